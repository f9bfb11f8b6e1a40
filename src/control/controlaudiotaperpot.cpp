/*
 * Gives the cell 1 as default and starting value, then installs the taper behaviour; without a
 * cell the constructor leaves everything as the base made it.
 */
#include "control/controlaudiotaperpot.h"

#include "control/controlaudiotaperpotbehavior.h"

ControlAudioTaperPot::ControlAudioTaperPot(
        const ConfigKey& key, double minDB, double maxDB, double neutralParameter)
        : ControlPotmeter(key, 0.0, 1.0, false, true, false, false, 0.0) {
    if (!m_pControl) {
        return;
    }
    m_pControl->setDefaultValue(1.0);
    m_pControl->set(1.0, this);
    m_pControl->setBehavior(new ControlAudioTaperPotBehavior(minDB, maxDB, neutralParameter));
}
