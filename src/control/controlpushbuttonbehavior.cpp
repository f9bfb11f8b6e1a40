/*
 * Turns controller messages into button values. A message is a press unless its opcode is note-off
 * or its value is 0, and the mode and the number of states then choose the value to write. The
 * modes that tell short from long presses start one shared timer on the press and ask it on the
 * release how long the button was held.
 */
#include "control/controlpushbuttonbehavior.h"

#include <QTimer>

#include "control/control.h"
#include "control/controlpushbutton.h"

ControlPushButtonBehavior::ControlPushButtonBehavior(int buttonMode, int numberOfStates)
        : m_buttonMode(buttonMode),
          m_numberOfStates(numberOfStates) {
}

ControlPushButtonBehavior::~ControlPushButtonBehavior() = default;

QTimer* ControlPushButtonBehavior::getTimer() {
    if (!m_pTimer) {
        m_pTimer = std::make_unique<QTimer>();
        m_pTimer->setSingleShot(true);
    }
    return m_pTimer.get();
}

bool ControlPushButtonBehavior::pressIsShort() const {
    // The timer has no slot; it only measures. remainingTime() reads the
    // clock, so the answer does not depend on the event loop having run.
    return m_pTimer && m_pTimer->isActive() && m_pTimer->remainingTime() > 0;
}

void ControlPushButtonBehavior::setValueFromMidi(
        MidiOpCode opcode, double midiValue, ControlDoublePrivate* pControl) {
    const bool pressed = opcode != MIDI_NOTE_OFF && midiValue != 0.0;
    // With another number of states a power window button falls through to the last line and is 1
    // while held.
    if (m_buttonMode == ControlPushButton::POWERWINDOW && m_numberOfStates == 2) {
        if (pressed) {
            pControl->set(pControl->get() == 0.0 ? 1.0 : 0.0, nullptr);
            getTimer()->start(kPowerWindowTimeMillis);
        } else if (!pressIsShort()) {
            pControl->set(0.0, nullptr);
        }
        return;
    }
    if (m_buttonMode == ControlPushButton::TOGGLE ||
            m_buttonMode == ControlPushButton::LONGPRESSLATCHING) {
        // Fewer than two states leave nothing to step to, and 0 would make the modulo below divide
        // by zero.
        if (m_numberOfStates < 2) {
            return;
        }
        if (pressed) {
            // With 3 states the value runs 0, 1, 2 and back to 0, as (2 + 1) % 3 is 0.
            const int next = (static_cast<int>(pControl->get()) + 1) % m_numberOfStates;
            pControl->set(next, nullptr);
            if (m_buttonMode == ControlPushButton::LONGPRESSLATCHING) {
                getTimer()->start(kLongPressLatchingTimeMillis);
            }
        } else if (m_buttonMode == ControlPushButton::LONGPRESSLATCHING &&
                pressIsShort() && pControl->get() >= 1.0) {
            // Takes back the step of the press: 0 became 1 and returns to 0. With two states, a
            // press on a latched button went from 1 to 0, fails the check for 1.0 and stays off.
            const int previous = (static_cast<int>(pControl->get()) - 1) % m_numberOfStates;
            pControl->set(previous, nullptr);
        }
        return;
    }
    pControl->set(pressed ? 1.0 : 0.0, nullptr);
}
