/*
 * Sets a linear behaviour for the value range on the control's cell and turns step sizes into step
 * counts.
 */
#include "control/controllinpotmeter.h"

#include "control/controlpotmeterbehavior.h"

ControlLinPotmeter::ControlLinPotmeter(const ConfigKey& key,
        double minValue,
        double maxValue,
        double step,
        double smallStep,
        bool allowOutOfBounds)
        : ControlPotmeter(key, minValue, maxValue, allowOutOfBounds, true, false, false, 0.0) {
    if (m_pControl) {
        m_pControl->setBehavior(
                new ControlLinPotmeterBehavior(minValue, maxValue, allowOutOfBounds));
    }
    // Zero sets no count and so is never divided by; range 0..1 with step 0.25 gives 4.
    if (step != 0) {
        setStepCount(static_cast<int>((maxValue - minValue) / step));
    }
    if (smallStep != 0) {
        setSmallStepCount(static_cast<int>((maxValue - minValue) / smallStep));
    }
}
