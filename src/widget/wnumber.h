#pragma once

#include "widget/wlabel.h"

// A label that shows a number with a fixed count of decimals after (or in
// place of "%1" in) its skin text. GUI thread.
class WNumber : public WLabel {
    Q_OBJECT
  public:
    explicit WNumber(QWidget* pParent = nullptr);

    void setup(const QDomNode& node, const SkinContext& context) override;

    // Shows the value, not the parameter.
    void onConnectedControlChanged(double parameter, double value) override;

  public slots:
    virtual void setValue(double value);

  protected:
    // The fixed-point text of the value in the C locale.
    QString numberText(double value) const;

    int m_iNoDigits;
};
