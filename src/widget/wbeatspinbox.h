#pragma once

#include <QDoubleSpinBox>

#include "control/controlproxy.h"
#include "preferences/configkey.h"
#include "widget/wbasewidget.h"

class QDomNode;
class SkinContext;
class WBeatLineEdit;

// Edits a length in beats. Shows and accepts musical fractions ("1/2",
// "1 1/2") besides plain numbers, steps by doubling and halving, and writes
// each committed value into its control (keyboard tracking is off, so
// typing alone writes nothing). GUI thread.
class WBeatSpinBox : public QDoubleSpinBox, public WBaseWidget {
    Q_OBJECT
  public:
    // An empty key leaves the widget without control: it still edits its
    // own value but writes nothing.
    WBeatSpinBox(QWidget* pParent,
            const ConfigKey& configKey,
            int decimals,
            double minimum,
            double maximum);

    void setup(const QDomNode& node, const SkinContext& context);

    void stepBy(int steps) override;

  public slots:
    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;

  private slots:
    void slotSpinboxValueChanged(double newValue);
    void slotControlValueChanged(double newValue);

  protected:
    bool event(QEvent* pEvent) override;

  private:
    // To the number of decimals the value is kept with.
    double roundToDecimals(double value) const;

    ControlProxy m_valueControl;
    double m_scaleFactor;
    WBeatLineEdit* m_pLineEdit;
};
