/*
 * Runs a deck's audio through one of two sources, its playback engine or the live input, and then
 * through pregain, pre-fader effects and the level meter. Passthrough is requested through a
 * control, accepted only with a configured input, and mirrored in an atomic flag that the audio
 * callback reads. In each callback receiveBuffer supplies the input pointer, isActive decides
 * whether the deck takes part, and process consumes the pointer.
 */
#include "engine/enginedeck.h"

#include <QDebug>

#include "control/controlobject.h"
#include "control/controlpushbutton.h"
#include "engine/enginebuffer.h"
#include "engine/enginepregain.h"
#include "util/sampleutil.h"

EngineDeck::EngineDeck(const ChannelHandleAndGroup& handleGroup,
        UserSettingsPointer pConfig,
        EngineMaster* pMixingEngine,
        EffectsManager* pEffectsManager,
        EngineChannel::Orientation defaultOrientation)
        : EngineChannel(handleGroup, defaultOrientation, pEffectsManager),
          m_pConfig(pConfig),
          m_pBuffer(nullptr),
          m_pPregain(nullptr),
          m_bPassthroughIsActive(false),
          m_bPassthroughWasActive(false),
          m_wasActive(false) {
    m_pInputConfigured = new ControlObject(ConfigKey(getGroup(), "input_configured"));
    m_pPassing = new ControlPushButton(ConfigKey(getGroup(), "passthrough"));
    m_wasActive = false;

    m_pInputConfigured->setReadOnly();
    m_pPassing->setButtonMode(ControlPushButton::POWERWINDOW);
    m_bPassthroughIsActive = false;
    m_bPassthroughWasActive = false;

    // Requests to change passthrough go to the slot first; the control takes the new value only if
    // the slot confirms it.
    m_pPassing->connectValueChangeRequest(
            this, &EngineDeck::slotPassthroughChangeRequest, Qt::DirectConnection);
    connect(m_pPassing, &ControlObject::valueChangedFromEngine,
            this, &EngineDeck::slotPassingToggle, Qt::DirectConnection);

    // Both find the deck's passthrough control, which exists now.
    m_pPregain = new EnginePregain(getGroup());
    m_pBuffer = new EngineBuffer(getGroup(), pConfig, this, pMixingEngine);
}

EngineDeck::~EngineDeck() {
    delete m_pPassing;
    delete m_pBuffer;
    delete m_pPregain;
    delete m_pInputConfigured;
}

void EngineDeck::process(CSAMPLE* pOut, const int iBufferSize) {
    const CSAMPLE* pSampleBuffer = m_sampleBuffer;
    // With passthrough on but no input yet, a deck that was not passing through keeps playing its
    // engine buffer.
    if (m_bPassthroughIsActive.load() && pSampleBuffer) {
        SampleUtil::copy(pOut, pSampleBuffer, iBufferSize);
        m_bPassthroughWasActive = true;
        // The pointer serves one callback only. If no new input arrives, the next call finds null
        // and outputs silence instead of repeating old samples.
        m_sampleBuffer = nullptr;
        // Live input has no playback speed of its own, so pregain is told normal speed without
        // scratching.
        m_pPregain->setSpeedAndScratching(1.0, false);
    } else if (m_bPassthroughWasActive) {
        // Passthrough ended or its input stopped: one silent buffer.
        SampleUtil::clear(pOut, iBufferSize);
        m_bPassthroughWasActive = false;
        // Returning here skips pregain, effects and the meter for the silent buffer.
        return;
    } else {
        m_pBuffer->process(pOut, iBufferSize);
        m_pPregain->setSpeedAndScratching(m_pBuffer->getSpeed(), m_pBuffer->getScratching());
        m_bPassthroughWasActive = false;
    }

    // The order matters: effects receive the signal after pregain, and the meter shows the level
    // after both.
    m_pPregain->process(pOut, iBufferSize);
    processPreFaderEffects(pOut, iBufferSize);
    m_vuMeter.process(pOut, iBufferSize);
}

void EngineDeck::collectFeatures(GroupFeatureState* pGroupFeatures) const {
    m_pBuffer->collectFeatures(pGroupFeatures);
    m_vuMeter.collectFeatures(pGroupFeatures);
    m_pPregain->collectFeatures(pGroupFeatures);
}

void EngineDeck::postProcess(const int iBufferSize) {
    m_pBuffer->postProcess(iBufferSize);
}

EngineBuffer* EngineDeck::getEngineBuffer() {
    return m_pBuffer;
}

bool EngineDeck::isActive() {
    bool active = false;
    if (m_bPassthroughWasActive && !m_bPassthroughIsActive.load()) {
        // One more callback for the silent buffer that ends passthrough.
        active = true;
    } else if (m_pBuffer->isTrackLoaded()) {
        active = true;
    } else if (m_bPassthroughIsActive.load() && m_sampleBuffer) {
        active = true;
    }

    if (active) {
        // m_wasActive remembers the last answer, so the meter is reset once on the change from
        // active to inactive, not in every idle callback.
        m_wasActive = true;
    } else if (m_wasActive) {
        // The meters fall to 0 at once instead of freezing.
        m_vuMeter.reset();
        m_wasActive = false;
    }
    return active;
}

void EngineDeck::receiveBuffer(
        AudioInput /*input*/, const CSAMPLE* pBuffer, unsigned int /*iNumFrames*/) {
    // Just the pointer is kept, not the samples, so the buffer must stay valid until process has
    // run.
    m_sampleBuffer = m_bPassthroughIsActive.load() ? pBuffer : nullptr;
}

void EngineDeck::setInputConfigured(AudioInput input, double value) {
    if (input.getType() != AudioPath::VINYLCONTROL) {
        qDebug() << "WARNING: EngineDeck connected to AudioInput for a non-vinylcontrol type!";
        return;
    }
    m_pInputConfigured->setAndConfirm(value);
    // Drops any input pointer left from before the change, so process cannot read it afterwards.
    m_sampleBuffer = nullptr;
}

void EngineDeck::onInputConfigured(AudioInput input) {
    setInputConfigured(input, 1.0);
}

void EngineDeck::onInputUnconfigured(AudioInput input) {
    setInputConfigured(input, 0.0);
}

void EngineDeck::slotPassingToggle(double v) {
    m_bPassthroughIsActive.store(v > 0.0);
}

void EngineDeck::slotPassthroughChangeRequest(double v) {
    // Switching on without a configured input only emits the signal and leaves the control as it
    // was. Switching off, v = 0, skips this test and is confirmed even when the input is already
    // gone.
    if (v > 0.0 && !(m_pInputConfigured->get() > 0.0)) {
        emit noPassthroughInputConfigured();
        return;
    }
    m_pPassing->setAndConfirm(v);
}
