/*
 * Makes a control act as a button by giving it a behaviour built from a mode and a number of
 * states. Both are kept here, because changing either one replaces the whole behaviour and the new
 * one needs both.
 */
#include "control/controlpushbutton.h"

#include "control/controlpushbuttonbehavior.h"

ControlPushButton::ControlPushButton(const ConfigKey& key, bool persist, double defaultValue)
        : ControlObject(key, false, false, persist, defaultValue),
          m_buttonMode(PUSH),
          m_numberOfStates(2) {
    installBehavior();
}

ControlPushButton::~ControlPushButton() = default;

void ControlPushButton::setButtonMode(ButtonMode mode) {
    m_buttonMode = mode;
    installBehavior();
}

void ControlPushButton::setStates(int numberOfStates) {
    m_numberOfStates = numberOfStates;
    installBehavior();
}

void ControlPushButton::installBehavior() {
    // Without a control, the settings are only stored.
    if (m_pControl) {
        m_pControl->setBehavior(new ControlPushButtonBehavior(m_buttonMode, m_numberOfStates));
    }
}
