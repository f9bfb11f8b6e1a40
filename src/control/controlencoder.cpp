/*
 * Installs the pass-through encoder behaviour on the cell, if the control has one.
 */
#include "control/controlencoder.h"

#include "control/controlencoderbehavior.h"

ControlEncoder::ControlEncoder(const ConfigKey& key, bool ignoreNops)
        : ControlObject(key, ignoreNops, false, false, 0.0) {
    if (m_pControl) {
        m_pControl->setBehavior(new ControlEncoderBehavior());
    }
}
