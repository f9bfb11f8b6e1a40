/*
 * Ties the side-chain compressor to three controls: sample rate, strength and mode. Changes of
 * sample rate or strength go through applyParameters, which turns seconds into frames and hands
 * everything to setParameters. getGain expects clearKeys and processKey to have settled the key
 * flag for the buffer. Strength and mode are read from the settings at construction and written
 * back on each change and at destruction.
 */
#include "engine/enginetalkoverducking.h"

#include "control/controlpotmeter.h"
#include "control/controlproxy.h"
#include "control/controlpushbutton.h"

namespace {

constexpr CSAMPLE kDuckThreshold = 0.1f;
// Turned into frames by the sample rate: at 44100 the attack takes 2205 frames and the decay
// 22050.
constexpr double kAttackSeconds = 0.05;
constexpr double kDecaySeconds = 0.5;

} // namespace

EngineTalkoverDucking::EngineTalkoverDucking(UserSettingsPointer pConfig, const QString& group)
        : m_pConfig(pConfig),
          m_group(group) {
    m_pMasterSampleRate = new ControlProxy(m_group, "samplerate", this);
    m_pMasterSampleRate->connectValueChanged(
            this, &EngineTalkoverDucking::slotSampleRateChanged, Qt::DirectConnection);

    // Each control is set before its slot is connected, so construction
    // writes nothing back to the settings.
    m_pDuckStrength = new ControlPotmeter(ConfigKey(m_group, "duckStrength"), 0.0, 1.0);
    // The settings hold a percentage and the control a fraction: the default of 90 becomes 0.9.
    m_pDuckStrength->set(m_pConfig->getValue(ConfigKey(m_group, "duckStrength"), 90.0) / 100);
    connect(m_pDuckStrength,
            &ControlObject::valueChanged,
            this,
            &EngineTalkoverDucking::slotDuckStrengthChanged,
            Qt::DirectConnection);

    // Called directly because setting the control above reached no slot; without it the compressor
    // would keep its initial strength of 0.
    applyParameters(m_pMasterSampleRate->get(), m_pDuckStrength->get());

    m_pTalkoverDucking = new ControlPushButton(ConfigKey(m_group, "talkoverDucking"));
    m_pTalkoverDucking->setButtonMode(ControlPushButton::TOGGLE);
    m_pTalkoverDucking->setStates(3);
    m_pTalkoverDucking->set(m_pConfig->getValue(ConfigKey(m_group, "duckMode"), static_cast<double>(AUTO)));
    warnIfInvalidMode(m_pTalkoverDucking->get());
    connect(m_pTalkoverDucking,
            &ControlObject::valueChanged,
            this,
            &EngineTalkoverDucking::slotDuckModeChanged,
            Qt::DirectConnection);
}

EngineTalkoverDucking::~EngineTalkoverDucking() {
    // Read from the controls, so this must come before they are deleted.
    m_pConfig->set(ConfigKey(m_group, "duckStrength"), ConfigValue(m_pDuckStrength->get() * 100));
    m_pConfig->set(ConfigKey(m_group, "duckMode"), ConfigValue(m_pTalkoverDucking->get()));
    delete m_pDuckStrength;
    delete m_pTalkoverDucking;
}

void EngineTalkoverDucking::applyParameters(double sampleRate, double strength) {
    setParameters(kDuckThreshold,
            static_cast<CSAMPLE>(strength),
            static_cast<unsigned int>(sampleRate * kAttackSeconds),
            static_cast<unsigned int>(sampleRate * kDecaySeconds));
}

void EngineTalkoverDucking::warnIfInvalidMode(double mode) const {
    const int iMode = static_cast<int>(mode);
    if (iMode < OFF || iMode > MANUAL) {
        qWarning() << "Invalid ducking mode" << mode << "in" << m_group << ", ducking is off";
    }
}

void EngineTalkoverDucking::slotSampleRateChanged(double samplerate) {
    applyParameters(samplerate, m_pDuckStrength->get());
}

void EngineTalkoverDucking::slotDuckStrengthChanged(double strength) {
    applyParameters(m_pMasterSampleRate->get(), strength);
    m_pConfig->set(ConfigKey(m_group, "duckStrength"), ConfigValue(strength * 100));
}

// An invalid mode is stored as it is, so the constructor warns again when it is next loaded.
void EngineTalkoverDucking::slotDuckModeChanged(double mode) {
    warnIfInvalidMode(mode);
    m_pConfig->set(ConfigKey(m_group, "duckMode"), ConfigValue(mode));
}

EngineTalkoverDucking::TalkoverDuckSetting EngineTalkoverDucking::getMode() const {
    // Read once, so that the range check and the cast see the same value even if another thread
    // changes the control.
    const double mode = m_pTalkoverDucking->get();
    // Out of range (or NaN) counts as off, without a log line per buffer.
    if (!(mode >= OFF && mode < MANUAL + 1)) {
        return OFF;
    }
    return static_cast<TalkoverDuckSetting>(static_cast<int>(mode));
}

CSAMPLE EngineTalkoverDucking::getGain(int numFrames) {
    switch (getMode()) {
    case AUTO:
        // In the other modes the ratio stays where it was, and a return to AUTO goes on from
        // there.
        return static_cast<CSAMPLE>(calculateCompressedGain(numFrames));
    case MANUAL:
        return static_cast<CSAMPLE>(m_pDuckStrength->get());
    case OFF:
        break;
    }
    return 1.0f;
}
