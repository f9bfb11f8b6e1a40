#pragma once

#include <QObject>
#include <QString>
#include <atomic>

#include "engine/sync/clock.h"
#include "engine/sync/syncable.h"

class ControlLinPotmeter;
class ControlObject;
class ControlPushButton;

// A free-running beat clock in the group it is given ("[InternalClock]"):
// it counts frames against the sample rate and takes part in sync like a
// deck without a track. Its tempo, beat distance and master state are the
// controls bpm, beat_distance and sync_master.
class InternalClock : public QObject, public Clock, public Syncable {
    Q_OBJECT
  public:
    InternalClock(const char* pGroup, SyncableListener* pEngineSync);
    ~InternalClock() override;

    const QString& getGroup() const override {
        return m_group;
    }
    EngineChannel* getChannel() const override {
        return nullptr;
    }

    void notifySyncModeChanged(SyncMode mode) override;
    void notifyOnlyPlayingSyncable() override;
    void requestSyncPhase() override;
    SyncMode getSyncMode() const override {
        return m_mode.load(std::memory_order_relaxed);
    }
    bool isPlaying() const override {
        return false;
    }

    double getBeatDistance() const override;
    void setMasterBeatDistance(double beatDistance) override;
    double getBpm() const override;
    void setMasterBpm(double bpm) override;
    // The tempo with which the beat length was last computed.
    double getBaseBpm() const override {
        return m_dOldBpm.load(std::memory_order_relaxed);
    }
    void setMasterBaseBpm(double bpm) override;
    void setMasterParams(double beatDistance, double baseBpm, double bpm) override;
    void setInstantaneousBpm(double bpm) override;

    // Engine thread, once per callback, before and after the channels.
    // The buffer size counts interleaved stereo samples.
    void onCallbackStart(int sampleRate, int bufferSize);
    void onCallbackEnd(int sampleRate, int bufferSize);

    // Frames per beat.
    double getBeatLength() const {
        return m_dBeatLength.load(std::memory_order_relaxed);
    }

  private slots:
    void slotBpmChanged(double bpm);
    void slotBeatDistanceChanged(double beatDistance);
    void slotSyncMasterEnabledChangeRequest(double state);

  private:
    void updateBeatLength(int sampleRate, double bpm);

    const QString m_group;
    SyncableListener* m_pEngineSync; // borrowed
    ControlLinPotmeter* m_pClockBpm;
    ControlObject* m_pClockBeatDistance;
    ControlPushButton* m_pSyncMasterEnabled;
    // The engine thread advances the clock each callback while mode
    // changes and tempo or phase changes from controls arrive in the thread
    // that made them: every field that both sides touch is atomic, so the
    // engine never waits and never reads a torn value.
    std::atomic<SyncMode> m_mode;

    std::atomic<int> m_iOldSampleRate;
    std::atomic<double> m_dOldBpm;
    std::atomic<double> m_dBeatLength;    // frames per beat
    std::atomic<double> m_dClockPosition; // frames since the last beat
};
