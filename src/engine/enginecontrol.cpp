/*
 * Supplies the plumbing that deck controls share: access to the position record, seeks, the choice
 * of a sync target and empty default hooks. Seeks are forwarded to the attached engine buffer,
 * while the sync target is looked up through the master mixer, so each depends on its pointer
 * having been set first.
 */
#include "engine/enginecontrol.h"

#include "engine/enginebuffer.h"
#include "engine/enginechannel.h"
#include "engine/enginemaster.h"
#include "engine/sync/enginesync.h"

// The record pointer starts at the control's own ring, so getSampleOfTrack has something to read
// before an engine buffer is attached.
EngineControl::EngineControl(const QString& group, UserSettingsPointer pConfig)
        : m_group(group),
          m_pConfig(pConfig),
          m_sampleOfTrack(SampleOfTrack{0.0, 0.0, 0.0}),
          m_pSampleOfTrack(&m_sampleOfTrack),
          m_pEngineMaster(nullptr),
          m_pEngineBuffer(nullptr) {
}

EngineControl::~EngineControl() = default;

void EngineControl::setEngineBuffer(EngineBuffer* pEngineBuffer) {
    m_pEngineBuffer = pEngineBuffer;
    // Passing null switches reads back to the control's own record. The pointer itself is not
    // atomic, so it must not change while other threads read through it.
    m_pSampleOfTrack = pEngineBuffer ? &pEngineBuffer->sampleOfTrackRecord() : &m_sampleOfTrack;
}

void EngineControl::seekAbs(double sample) {
    if (m_pEngineBuffer) {
        m_pEngineBuffer->slotControlSeekAbs(sample);
    }
}

void EngineControl::seekExact(double sample) {
    if (m_pEngineBuffer) {
        m_pEngineBuffer->slotControlSeekExact(sample);
    }
}

EngineBuffer* EngineControl::pickSyncTarget() {
    if (!m_pEngineMaster) {
        return nullptr;
    }
    EngineSync* pEngineSync = m_pEngineMaster->getEngineSync();
    if (!pEngineSync) {
        return nullptr;
    }
    EngineChannel* pThisChannel = m_pEngineMaster->getChannel(m_group);
    if (!pThisChannel) {
        return nullptr;
    }
    EngineChannel* pChannel = pEngineSync->pickNonSyncSyncTarget(pThisChannel);
    // The chosen channel may have no playback engine, in which case its getEngineBuffer gives null
    // as well.
    return pChannel ? pChannel->getEngineBuffer() : nullptr;
}

void EngineControl::process(double rate, double currentSample, int bufferSize) {
    Q_UNUSED(rate);
    Q_UNUSED(currentSample);
    Q_UNUSED(bufferSize);
}

void EngineControl::hintReader(HintVector* pHintList) {
    Q_UNUSED(pHintList);
}

void EngineControl::setEngineMaster(EngineMaster* pEngineMaster) {
    m_pEngineMaster = pEngineMaster;
}

void EngineControl::setCurrentSample(
        double currentSample, double totalSamples, double trackSampleRate) {
    // Once attached, getSampleOfTrack reads the engine buffer's ring, so a value written here
    // would never be seen.
    if (m_pEngineBuffer) {
        return;
    }
    m_sampleOfTrack.setValue(SampleOfTrack{currentSample, totalSamples, trackSampleRate});
}

void EngineControl::collectFeatures(GroupFeatureState* pGroupFeatures) {
    Q_UNUSED(pGroupFeatures);
}

void EngineControl::notifySeek(double newPosition) {
    Q_UNUSED(newPosition);
}

void EngineControl::trackLoaded(TrackPointer pNewTrack) {
    Q_UNUSED(pNewTrack);
}
