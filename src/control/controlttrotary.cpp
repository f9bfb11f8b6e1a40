/*
 * Creates the platter control and installs its squared response when m_pControl is set.
 */
#include "control/controlttrotary.h"

#include "control/controlttrotarybehavior.h"

ControlTTRotary::ControlTTRotary(const ConfigKey& key)
        : ControlObject(key, true, false, false, 0.0) {
    if (m_pControl) {
        m_pControl->setBehavior(new ControlTTRotaryBehavior());
    }
}
