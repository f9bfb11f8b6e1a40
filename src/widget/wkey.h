#pragma once

#include "control/controlproxy.h"
#include "widget/wlabel.h"

// Shows the musical key of a deck, optionally with its detuning in cents
// from the deck's "visual_key_distance". GUI thread.
class WKey : public WLabel {
    Q_OBJECT
  public:
    explicit WKey(const QString& group, QWidget* pParent = nullptr);

    // Reads the flags only; the text changes with the next value.
    void setup(const QDomNode& node, const SkinContext& context) override;

    void onConnectedControlChanged(double parameter, double value) override;

  public slots:
    void setValue(double dValue);
    void preferencesUpdated(double dValue);
    void setCents();

  private:
    double m_dOldValue;
    bool m_displayCents;
    bool m_displayKey;
    ControlProxy m_preferencesUpdated;
    ControlProxy m_engineKeyDistance;
};
