#pragma once

#include <QObject>
#include <QString>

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
        return m_mode;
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
        return m_dOldBpm;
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
        return m_dBeatLength;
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
    SyncMode m_mode;

    int m_iOldSampleRate;
    double m_dOldBpm;
    double m_dBeatLength;   // frames per beat
    double m_dClockPosition; // frames since the last beat
};
