#pragma once

#include <QMetaType>
#include <QString>

class EngineChannel;

enum SyncMode {
    SYNC_NONE = 0,     // takes no part in sync
    SYNC_FOLLOWER = 1, // follows the master's tempo and phase
    SYNC_MASTER = 2,   // is the master
};

Q_DECLARE_METATYPE(SyncMode)

// A participant of tempo and phase sync: a deck's sync control or the
// internal clock. Synced means a mode above SYNC_NONE.
class Syncable {
  public:
    virtual ~Syncable() = default;
    virtual const QString& getGroup() const = 0;
    // Null for the internal clock.
    virtual EngineChannel* getChannel() const = 0;

    // The sync engine tells the participant the mode it decided on.
    virtual void notifySyncModeChanged(SyncMode mode) = 0;
    // The participant is the only synced one that plays.
    virtual void notifyOnlyPlayingSyncable() = 0;
    // Align the beat phase to the master.
    virtual void requestSyncPhase() = 0;

    virtual SyncMode getSyncMode() const = 0;
    virtual bool isPlaying() const = 0;
    virtual double getBpm() const = 0;
    // 0 on a beat, rising towards 1 before the next.
    virtual double getBeatDistance() const = 0;
    // Tempo at unity rate; 0 when unknown.
    virtual double getBaseBpm() const = 0;

    virtual void setMasterBeatDistance(double beatDistance) = 0;
    virtual void setMasterBaseBpm(double bpm) = 0;
    virtual void setMasterBpm(double bpm) = 0;
    virtual void setMasterParams(double beatDistance, double baseBpm, double bpm) = 0;
    // The master's tempo within the current callback.
    virtual void setInstantaneousBpm(double bpm) = 0;
};

// What every syncable reports to; each operation takes the reporter first.
class SyncableListener {
  public:
    virtual ~SyncableListener() = default;
    virtual void requestSyncMode(Syncable* pSyncable, SyncMode mode) = 0;
    virtual void requestEnableSync(Syncable* pSyncable, bool enabled) = 0;
    virtual void notifyBpmChanged(Syncable* pSyncable, double bpm) = 0;
    virtual void requestBpmUpdate(Syncable* pSyncable, double bpm) = 0;
    virtual void notifyInstantaneousBpmChanged(Syncable* pSyncable, double bpm) = 0;
    virtual void notifyScratching(Syncable* pSyncable, bool scratching) = 0;
    virtual void notifyBeatDistanceChanged(Syncable* pSyncable, double beatDistance) = 0;
    virtual void notifyPlaying(Syncable* pSyncable, bool playing) = 0;
    virtual void notifyTrackLoaded(Syncable* pSyncable, double suggestedBpm) = 0;
};
