/*
 * Turns the samples of one sound input into a mixer channel. receiveBuffer stores a pointer to
 * them, isActive tells the mixer whether there is something to play, and process copies them out
 * with the pregain and sets the pointer back to null. So each callback needs a new receiveBuffer
 * before isActive is asked.
 */
#include "engine/engineinputchannel.h"

#include "control/control.h"
#include "control/controlaudiotaperpot.h"
#include "control/controlobject.h"
#include "util/sampleutil.h"

EngineInputChannel::EngineInputChannel(const ChannelHandleAndGroup& handleGroup,
        EffectsManager* pEffectsManager,
        AudioPath::AudioPathType acceptedType,
        bool masterOn)
        : EngineChannel(handleGroup, EngineChannel::CENTER, pEffectsManager),
          m_acceptedType(acceptedType),
          m_pInputConfigured(new ControlObject(ConfigKey(getGroup(), "input_configured"))),
          m_pPregain(new ControlAudioTaperPot(ConfigKey(getGroup(), "pregain"), -12, 12, 0.5)) {
    m_pInputConfigured->setReadOnly();
    ControlDoublePrivate::insertAlias(
            ConfigKey(getGroup(), "enabled"), ConfigKey(getGroup(), "input_configured"));
    setMaster(masterOn);
}

EngineInputChannel::~EngineInputChannel() {
    delete m_pPregain;
    delete m_pInputConfigured;
}

bool EngineInputChannel::isActive() {
    // The flag stays set as long as the input is configured, the pointer for one callback; a
    // configured input that delivered nothing this time counts as inactive.
    if (m_pInputConfigured->get() > 0 && m_sampleBuffer != nullptr) {
        m_wasActive = true;
        return true;
    }
    // m_wasActive limits the reset to the first inactive call; later ones leave the meter alone.
    if (m_wasActive) {
        m_vuMeter.reset();
        m_wasActive = false;
    }
    return false;
}

void EngineInputChannel::receiveBuffer(
        AudioInput /*input*/, const CSAMPLE* pBuffer, unsigned int /*iNumFrames*/) {
    // Keeps the pointer without copying, so the samples must stay valid until process has read
    // them.
    m_sampleBuffer = pBuffer;
}

void EngineInputChannel::setInputConfigured(AudioInput input, double value) {
    if (input.getType() != m_acceptedType) {
        warnWrongInputType();
        return;
    }
    // Drops a pointer from the former setup before the flag changes.
    m_sampleBuffer = nullptr;
    m_pInputConfigured->setAndConfirm(value);
}

void EngineInputChannel::onInputConfigured(AudioInput input) {
    setInputConfigured(input, 1.0);
}

void EngineInputChannel::onInputUnconfigured(AudioInput input) {
    setInputConfigured(input, 0.0);
}

void EngineInputChannel::process(CSAMPLE* pOut, const int iBufferSize) {
    const CSAMPLE_GAIN pregain = static_cast<CSAMPLE_GAIN>(m_pPregain->get());
    const CSAMPLE* pSampleBuffer = m_sampleBuffer;
    if (pSampleBuffer != nullptr) {
        // Constant across the buffer: a knob change takes effect at the next.
        SampleUtil::copyWithGain(pOut, pSampleBuffer, pregain, iBufferSize);
        processPreFaderEffects(pOut, iBufferSize);
    } else {
        SampleUtil::clear(pOut, iBufferSize);
    }
    // An input buffer is used at most once.
    m_sampleBuffer = nullptr;
    m_vuMeter.process(pOut, iBufferSize);
}

void EngineInputChannel::collectFeatures(GroupFeatureState* pGroupFeatures) const {
    m_vuMeter.collectFeatures(pGroupFeatures);
}

void EngineInputChannel::postProcess(const int /*iBufferSize*/) {
}
