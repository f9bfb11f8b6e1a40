#pragma once

#include "engine/sync/basesyncablelistener.h"

// Keeps every synced deck and the internal clock at one tempo and beat
// phase: picks the master and hands its values to the followers. The
// internal clock leads whenever decks are synced and no deck was made
// master on request. The mode requests of other threads wait for the
// engine's next callback while a sound callback thread runs it (see
// BaseSyncableListener::submitModeRequest); every other operation runs to
// completion in the caller's thread.
class EngineSync : public BaseSyncableListener {
  public:
    explicit EngineSync(UserSettingsPointer pConfig);
    ~EngineSync() override;

    void requestSyncMode(Syncable* pSyncable, SyncMode mode) override;
    void requestEnableSync(Syncable* pSyncable, bool enabled) override;
    void notifyBpmChanged(Syncable* pSyncable, double bpm) override;
    void requestBpmUpdate(Syncable* pSyncable, double bpm) override;
    void notifyInstantaneousBpmChanged(Syncable* pSyncable, double bpm) override;
    void notifyScratching(Syncable* pSyncable, bool scratching) override;
    void notifyBeatDistanceChanged(Syncable* pSyncable, double beatDistance) override;
    void notifyPlaying(Syncable* pSyncable, bool playing) override;
    void notifyTrackLoaded(Syncable* pSyncable, double suggestedBpm) override;

    // A deck to match once, whatever the sync modes: of the registered
    // decks other than pDontPick that are active, on the master output
    // and have a tempo, the first that moves, else the first; null when
    // none qualifies.
    EngineChannel* pickNonSyncSyncTarget(EngineChannel* pDontPick) const;

    // Whether another synced syncable plays; false when the group's own
    // syncable is not synced.
    bool otherSyncedPlaying(const QString& group);

  protected:
    void applyModeRequest(const ModeRequest& request) override;

  private:
    void applySyncMode(Syncable* pSyncable, SyncMode mode);
    void applyEnableSync(Syncable* pSyncable, bool enabled);
    void activateMaster(Syncable* pSyncable);
    void activateFollower(Syncable* pSyncable);
    void deactivateSync(Syncable* pSyncable);
};
