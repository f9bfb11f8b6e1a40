/*
 * Picks the scale of an effect knob from its control hint and range. The knob starts with the
 * potmeter behaviour of its base, and each known hint hands the cell a new behaviour, which the
 * cell then owns. Neither the value nor the default is set here.
 */
#include "control/controleffectknob.h"

#include <cmath>

#include "control/controlaudiotaperpotbehavior.h"
#include "control/controlpotmeterbehavior.h"

namespace {

// The effect parameter control hints.
constexpr int kHintLinear = 1;
constexpr int kHintLinearInverse = 2;
constexpr int kHintLogarithmic = 3;
constexpr int kHintLogarithmicInverse = 4;

constexpr double kLogMinDB = -40.0;

} // namespace

ControlEffectKnob::ControlEffectKnob(const ConfigKey& key, double minValue, double maxValue)
        : ControlPotmeter(key, minValue, maxValue, false, true, false, false, 0.0) {
}

void ControlEffectKnob::setBehaviour(int controlHint, double minValue, double maxValue) {
    if (!m_pControl) {
        return;
    }
    switch (controlHint) {
    case kHintLinear:
        m_pControl->setBehavior(new ControlLinPotmeterBehavior(minValue, maxValue, false));
        break;
    case kHintLinearInverse:
        m_pControl->setBehavior(new ControlLinInvPotmeterBehavior(minValue, maxValue, false));
        break;
    case kHintLogarithmic:
        // The neutral point lies at the top, so the whole travel is attenuation: half travel is
        // -10 dB before the offset and gives about 0.24.
        if (minValue == 0 && maxValue == 1.0) {
            m_pControl->setBehavior(new ControlAudioTaperPotBehavior(-20, 0, 1));
        } else if (minValue == 0 && maxValue > 1.0) {
            // Value 1 sits at the centre; a maximum of 2 makes the upper half run from 0 to about
            // 6 dB.
            m_pControl->setBehavior(
                    new ControlAudioTaperPotBehavior(-12, 20 * std::log10(maxValue), 0.5));
        } else {
            // Reached when the minimum is not 0 or the maximum is below 1.
            m_pControl->setBehavior(
                    new ControlLogPotmeterBehavior(minValue, maxValue, kLogMinDB));
        }
        break;
    case kHintLogarithmicInverse:
        m_pControl->setBehavior(
                new ControlLogInvPotmeterBehavior(minValue, maxValue, kLogMinDB));
        break;
    default:
        break;
    }
}
