/*
 * Scales a stereo buffer by a gain built in steps: a loudness correction, times the pregain knob,
 * times a factor from the speed. setSpeedAndScratching must run before process, which compares old
 * and new speed to spot a reversal. The gain reached is kept in m_fPrevGain, so the next buffer
 * ramps on from it. The boost and enable controls are shared by all stages and counted in
 * s_shared.
 */
#include "engine/enginepregain.h"

#include <algorithm>
#include <cmath>

#include "control/controlaudiotaperpot.h"
#include "control/controlobject.h"
#include "util/sampleutil.h"

namespace {

const QString kReplayGainGroup = QStringLiteral("[ReplayGain]");
// Caps the correction alone, before the knob multiplies it: a correction of 12 becomes 10, and a
// knob at 2 then gives 20.
constexpr CSAMPLE_GAIN kMaxTotalGain = 10.0f;
// Below this gain the speed factor may also raise the gain, up to it.
constexpr CSAMPLE_GAIN kSpeedGainCap = 0.9f;

// One set of [ReplayGain] controls for all stages. Construction and
// destruction of stages happen on one thread; the last stage deletes them.
struct SharedReplayGainControls {
    int users = 0;
    ControlAudioTaperPot* pReplayGainBoost = nullptr;
    ControlAudioTaperPot* pDefaultBoost = nullptr;
    ControlObject* pEnableReplayGain = nullptr;
};

SharedReplayGainControls s_shared;

} // namespace

EnginePregain::EnginePregain(const QString& group)
        : m_pPotmeterPregain(new ControlAudioTaperPot(ConfigKey(group, "pregain"), -12, 12, 0.5)),
          m_pTotalGain(new ControlObject(ConfigKey(group, "total_gain"))),
          m_pCOReplayGain(new ControlObject(ConfigKey(group, "replaygain"))),
          m_pPassthroughEnabled(ControlObject::getControl(ConfigKey(group, "passthrough"))) {
    if (s_shared.pReplayGainBoost == nullptr) {
        s_shared.pReplayGainBoost =
                new ControlAudioTaperPot(ConfigKey(kReplayGainGroup, "ReplayGainBoost"), -12, 12, 0.5);
        s_shared.pDefaultBoost =
                new ControlAudioTaperPot(ConfigKey(kReplayGainGroup, "DefaultBoost"), -12, 12, 0.5);
        s_shared.pEnableReplayGain = new ControlObject(ConfigKey(kReplayGainGroup, "ReplayGainEnabled"));
    }
    ++s_shared.users;
}

EnginePregain::~EnginePregain() {
    delete m_pPotmeterPregain;
    delete m_pTotalGain;
    delete m_pCOReplayGain;
    // Other stages and their GUI proxies may still use the shared controls.
    if (--s_shared.users == 0) {
        delete s_shared.pEnableReplayGain;
        s_shared.pEnableReplayGain = nullptr;
        delete s_shared.pReplayGainBoost;
        // The constructor tests this pointer to decide whether to create all three controls; left
        // set, it would make a later stage use deleted ones.
        s_shared.pReplayGainBoost = nullptr;
        delete s_shared.pDefaultBoost;
        s_shared.pDefaultBoost = nullptr;
    }
}

void EnginePregain::process(CSAMPLE* pInOut, const int iBufferSize) {
    const CSAMPLE_GAIN fReplayGain = static_cast<CSAMPLE_GAIN>(m_pCOReplayGain->get());
    const bool passthrough = m_pPassthroughEnabled && m_pPassthroughEnabled->toBool();
    CSAMPLE_GAIN fReplayGainCorrection;
    if (s_shared.pEnableReplayGain->toBool() && !passthrough) {
        if (fReplayGain == 0) {
            // No ReplayGain known yet: the default boost, and a fade once it
            // arrives within a second.
            fReplayGainCorrection = static_cast<CSAMPLE_GAIN>(s_shared.pDefaultBoost->get());
            // Every buffer without a ReplayGain restarts the timer, so the fade is timed from the
            // last such buffer.
            m_bSmoothFade = true;
            m_timer.start();
        } else {
            fReplayGainCorrection =
                    static_cast<CSAMPLE_GAIN>(s_shared.pReplayGainBoost->get() * fReplayGain);
            if (m_bSmoothFade) {
                const double fadeSeconds = m_timer.elapsed().toDoubleSeconds();
                if (fadeSeconds < 1.0) {
                    fReplayGainCorrection = static_cast<CSAMPLE_GAIN>(
                            m_fPrevGain * (1.0 - fadeSeconds) +
                            fReplayGainCorrection * fadeSeconds);
                } else {
                    m_bSmoothFade = false;
                }
            }
        }
    } else {
        fReplayGainCorrection = 1.0f;
    }

    const CSAMPLE_GAIN totalGain = static_cast<CSAMPLE_GAIN>(m_pPotmeterPregain->get()) *
            std::clamp(fReplayGainCorrection, 0.0f, kMaxTotalGain);
    m_pTotalGain->set(totalGain);

    // Fades the deck out towards standstill: 0 at speed 0, 1 at speed 1.
    const double speedGain = std::log10(std::fabs(m_dSpeed) * 4 + 1) / std::log10(5.0);
    // Above 0.9 the speed can only lower the gain. Otherwise it may raise it to 0.9: a total of
    // 0.5 at speed 6 has a speed factor of 2, limited to 0.9 / 0.5 = 1.8. A total of 0 makes that
    // limit infinite, and the gain is still 0.
    CSAMPLE_GAIN gain;
    if (totalGain > kSpeedGainCap) {
        gain = static_cast<CSAMPLE_GAIN>(totalGain * std::min(speedGain, 1.0));
    } else {
        gain = static_cast<CSAMPLE_GAIN>(
                totalGain * std::min(static_cast<double>(kSpeedGainCap / totalGain), speedGain));
    }

    // The product is negative only when the sign flips between two buffers; a speed of exactly 0
    // takes the ordinary ramp, whose target is then 0.
    if (m_dOldSpeed * m_dSpeed < 0 && m_scratching) {
        // A scratch reversal passes through silence mid-buffer.
        const int halfSize = iBufferSize / 2;
        SampleUtil::applyRampingGain(pInOut, m_fPrevGain, 0, halfSize);
        SampleUtil::applyRampingGain(pInOut + halfSize, 0, gain, halfSize);
    } else if (gain == m_fPrevGain) {
        SampleUtil::applyGain(pInOut, gain, iBufferSize);
    } else {
        SampleUtil::applyRampingGain(pInOut, m_fPrevGain, gain, iBufferSize);
    }
    // Stored after every branch, since the next ramp must start where this buffer ended or the
    // level would jump.
    m_fPrevGain = gain;
}

// Reports the knob alone, without the correction or the speed factor.
void EnginePregain::collectFeatures(GroupFeatureState* pGroupFeatures) const {
    pGroupFeatures->gainValid = true;
    pGroupFeatures->gain = m_pPotmeterPregain->get();
}
