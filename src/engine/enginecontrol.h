#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>

#include "engine/hint.h"
#include "preferences/usersettings.h"
#include "track/trackpointer.h"

class EngineBuffer;
class EngineMaster;
struct GroupFeatureState;

// The deck's position record, in samples of interleaved stereo.
struct SampleOfTrack {
    double current;
    double total;
    double rate; // the track's sample rate in Hz
};

// The position record shared lock-free between one writer (the engine
// thread) and any number of readers. A reader gets either the previous or
// the new record, never a mix: a writer claims a slot of an eight-slot
// ring that no reader holds, fills it and then publishes it.
class SampleOfTrackRing final {
  public:
    SampleOfTrackRing();
    SampleOfTrackRing(const SampleOfTrackRing&) = delete;
    SampleOfTrackRing& operator=(const SampleOfTrackRing&) = delete;

    // Any thread; never blocks the writer.
    SampleOfTrack read() const;
    // The one writer; never blocks.
    void write(const SampleOfTrack& value);

  private:
    static constexpr int32_t kFree = std::numeric_limits<int32_t>::max();
    static constexpr uint32_t kSlotCount = 8;

    struct Slot {
        SampleOfTrack value{0.0, 0.0, 0.0}; // written by the writer holding the slot
        mutable std::atomic<int32_t> readers{kFree};
    };

    std::array<Slot, kSlotCount> m_slots;
    std::atomic<uint32_t> m_readIndex{0};  // slot last published
    std::atomic<uint32_t> m_writeIndex{1}; // counter from which the writer takes slots
};

// The base of every deck control that the deck's engine buffer drives once
// per callback. The engine buffer calls the hooks in the order of its
// control list: setCurrentSample then process of each control after the
// audio of a callback, hintReader while building the read hints,
// notifySeek after every seek and trackLoaded after a load.
class EngineControl : public QObject {
    Q_OBJECT
  public:
    EngineControl(const QString& group, UserSettingsPointer pConfig);
    ~EngineControl() override;

    QString getGroup() const {
        return m_group;
    }
    // Any thread: the last published position record.
    SampleOfTrack getSampleOfTrack() const {
        return m_sampleOfTrack.read();
    }

    void setEngineBuffer(EngineBuffer* pEngineBuffer) {
        m_pEngineBuffer = pEngineBuffer;
    }
    EngineBuffer* getEngineBuffer() const {
        return m_pEngineBuffer;
    }
    EngineMaster* getEngineMaster() const {
        return m_pEngineMaster;
    }

    // Engine thread hooks; the base does nothing unless it says otherwise.
    // rate is the signed sample-consumption rate of this callback.
    virtual void process(double rate, double currentSample, int bufferSize);
    virtual void hintReader(HintVector* pHintList);
    // At construction: stores the master.
    virtual void setEngineMaster(EngineMaster* pEngineMaster);
    // Publishes the record.
    virtual void setCurrentSample(double currentSample, double totalSamples, double trackSampleRate);
    virtual void collectFeatures(GroupFeatureState* pGroupFeatures);
    virtual void notifySeek(double newPosition);
    // On the thread that delivers the reader's load result; null when the
    // deck was emptied.
    virtual void trackLoaded(TrackPointer pNewTrack);
    // The read-ahead manager's question to the deck's looping control: the
    // position at which the next loop jump triggers reading from
    // currentSample in the given direction, with the jump's target in
    // *pTarget; -1 for both when no loop applies (the base).
    virtual double nextTrigger(bool reverse, double currentSample, double* pTarget);

  protected:
    UserSettingsPointer getConfig() const {
        return m_pConfig;
    }

  private:
    const QString m_group;
    const UserSettingsPointer m_pConfig;
    SampleOfTrackRing m_sampleOfTrack;
    EngineMaster* m_pEngineMaster; // not owned; set at construction
    EngineBuffer* m_pEngineBuffer; // not owned; set at construction
};
