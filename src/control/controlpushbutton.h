#pragma once

#include "control/controlobject.h"

// A button control. Its MIDI press and release logic follows its mode and
// number of states (ControlPushButtonBehavior).
class ControlPushButton : public ControlObject {
    Q_OBJECT
  public:
    enum ButtonMode {
        PUSH = 0,              // 1 while pressed, 0 when released
        TOGGLE = 1,            // each press steps to the next state
        POWERWINDOW = 2,       // short press toggles, long press is momentary
        LONGPRESSLATCHING = 3, // short press is momentary, long press latches
        TRIGGER = 4,           // 1 while pressed, 0 when released
    };

    explicit ControlPushButton(
            const ConfigKey& key, bool persist = false, double defaultValue = 0.0);
    ~ControlPushButton() override;

    ButtonMode getButtonMode() const {
        return m_buttonMode;
    }
    // Both install a new behaviour, discarding a running long-press timer.
    void setButtonMode(ButtonMode mode);
    void setStates(int numberOfStates);
    int getNumberOfStates() const {
        return m_numberOfStates;
    }

  private:
    void installBehavior();

    ButtonMode m_buttonMode;
    int m_numberOfStates;
};
