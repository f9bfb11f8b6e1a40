/*
 * Gives a control a range by installing a behaviour for it, and hands the step counts to the
 * companion buttons.
 */
#include "control/controlpotmeter.h"

#include "control/controlpotmeterbehavior.h"

ControlPotmeter::ControlPotmeter(const ConfigKey& key,
        double minValue,
        double maxValue,
        bool allowOutOfBounds,
        bool ignoreNops,
        bool track,
        bool persist,
        double defaultValue)
        : ControlObject(key, ignoreNops, track, persist, defaultValue),
          m_allowOutOfBounds(allowOutOfBounds),
          m_controls(key) {
    // Sets the default value to the middle of the range, in place of the one given to the base
    // class.
    setRange(minValue, maxValue, allowOutOfBounds, persist);
}

ControlPotmeter::~ControlPotmeter() = default;

void ControlPotmeter::setStepCount(int count) {
    m_controls.setStepCount(count);
}

void ControlPotmeter::setSmallStepCount(int count) {
    m_controls.setSmallStepCount(count);
}

void ControlPotmeter::setRange(
        double minValue, double maxValue, bool allowOutOfBounds, bool persist) {
    m_allowOutOfBounds = allowOutOfBounds;
    if (!m_pControl) {
        return;
    }
    m_pControl->setBehavior(
            new ControlPotmeterBehavior(minValue, maxValue, allowOutOfBounds));
    // A range of -1 to 3 gives 1.
    const double middle = minValue + (maxValue - minValue) * 0.5;
    m_pControl->setDefaultValue(middle);
    // A persistent control keeps the value it already has.
    if (!persist) {
        m_pControl->set(middle, this);
    }
}
