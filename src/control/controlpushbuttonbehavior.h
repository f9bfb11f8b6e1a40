#pragma once

#include <memory>

#include "control/controlnumericbehavior.h"

class QTimer;

// The MIDI press and release logic of a push button (see
// ControlPushButton::ButtonMode). Long presses are measured with a
// single-shot timer of 300 ms started on the press.
class ControlPushButtonBehavior : public ControlNumericBehavior {
  public:
    static constexpr int kLongPressLatchingTimeMillis = 300;
    static constexpr int kPowerWindowTimeMillis = 300;

    ControlPushButtonBehavior(int buttonMode, int numberOfStates);
    ~ControlPushButtonBehavior() override;

    // Controller input thread (the main thread).
    void setValueFromMidi(
            MidiOpCode opcode, double midiValue, ControlDoublePrivate* pControl) override;

    // Created on the first call, in the calling thread.
    QTimer* getTimer();

  private:
    // True while less than the timer's interval has passed since its start.
    bool pressIsShort() const;

    const int m_buttonMode;
    const int m_numberOfStates;
    std::unique_ptr<QTimer> m_pTimer;
};
