#pragma once

#include "control/controlobject.h"

class ControlProxy;

// A lamp control that can blink. Blinking indicators of one period are in
// phase: on during the even intervals of the GUI tick clock
// ("[Master]" "guiTickTime"), toggled on the "[Master]" "guiTick50ms" ticks.
// Both tick controls belong to the GUI tick; the indicator only reads them.
// Runs in the thread that created it.
class ControlIndicator : public ControlObject {
    Q_OBJECT
  public:
    enum BlinkValue {
        BLINK_OFF = 0,
        BLINK_ON = 1,
        BLINK_500MS = 2, // on and off for 0.5 s each
        BLINK_250MS = 3, // on and off for 0.25 s each
    };

    explicit ControlIndicator(const ConfigKey& key);
    ~ControlIndicator() override;

    void setBlinkValue(BlinkValue value);
    BlinkValue getBlinkValue() const {
        return m_blinkValue;
    }

  signals:
    void blinkValueChanged();

  private slots:
    void slotGuiTick50ms(double cpuTime);
    void slotBlinkValueChanged();

  private:
    void toggle(double period);

    BlinkValue m_blinkValue;
    double m_nextSwitchTime; // seconds of the GUI tick clock
    ControlProxy* m_pCOTGuiTickTime;
    ControlProxy* m_pCOTGuiTick50ms;
};
