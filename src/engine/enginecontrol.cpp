#include "engine/enginecontrol.h"

SampleOfTrackRing::SampleOfTrackRing() = default;

SampleOfTrack SampleOfTrackRing::read() const {
    uint32_t slot = m_readIndex.load(std::memory_order_acquire) % kSlotCount;
    for (;;) {
        const Slot& candidate = m_slots[slot];
        // A positive count before our decrement means that no writer holds
        // the slot, and none can claim it until we give our count back.
        const int32_t before = candidate.readers.fetch_sub(1, std::memory_order_acq_rel);
        if (before > 0) {
            const SampleOfTrack value = candidate.value;
            candidate.readers.fetch_add(1, std::memory_order_acq_rel);
            return value;
        }
        candidate.readers.fetch_add(1, std::memory_order_acq_rel);
        slot = (slot + kSlotCount - 1) % kSlotCount;
    }
}

void SampleOfTrackRing::write(const SampleOfTrack& value) {
    for (;;) {
        const uint32_t slot = m_writeIndex.fetch_add(1, std::memory_order_acq_rel) % kSlotCount;
        Slot& candidate = m_slots[slot];
        int32_t expected = kFree;
        if (!candidate.readers.compare_exchange_strong(expected, 0, std::memory_order_acq_rel)) {
            continue; // readers inside: take the next slot
        }
        candidate.value = value;
        candidate.readers.fetch_add(kFree, std::memory_order_acq_rel);
        m_readIndex.store(slot, std::memory_order_release);
        return;
    }
}

EngineControl::EngineControl(const QString& group, UserSettingsPointer pConfig)
        : m_group(group),
          m_pConfig(pConfig),
          m_pEngineMaster(nullptr),
          m_pEngineBuffer(nullptr) {
}

EngineControl::~EngineControl() = default;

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
    m_sampleOfTrack.write(SampleOfTrack{currentSample, totalSamples, trackSampleRate});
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

double EngineControl::nextTrigger(bool reverse, double currentSample, double* pTarget) {
    Q_UNUSED(reverse);
    Q_UNUSED(currentSample);
    *pTarget = -1.0;
    return -1.0;
}
