#pragma once

#include "effects/effectparameterslotbase.h"

class ControlPushButton;

// A button (toggle) parameter slot. GUI thread.
class EffectButtonParameterSlot : public EffectParameterSlotBase {
    Q_OBJECT
  public:
    EffectButtonParameterSlot(const QString& group, unsigned int iParameterSlotNumber);
    ~EffectButtonParameterSlot() override;

    // "button_parameter1" for slot 0.
    static QString buttonParameterItemPrefix(unsigned int index) {
        return QStringLiteral("button_parameter%1").arg(index + 1);
    }

    QString debugString() const {
        return QStringLiteral("EffectButtonParameterSlot(%1,%2)")
                .arg(m_group)
                .arg(m_iParameterSlotNumber);
    }

    void loadEffect(EffectPointer pEffect);
    void clear();

    QDomElement toXml(QDomDocument* pDoc) const override;
    void loadParameterSlotFromXml(const QDomElement& parameterElement) override;

  public slots:
    void slotParameterValueChanged(double value);
    void slotValueChanged(double v);

  private:
    ControlPushButton* m_pControlValue;
};
