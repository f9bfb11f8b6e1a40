#pragma once

#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <atomic>

#include "engine/sync/syncable.h"
#include "preferences/usersettings.h"

class EngineChannel;
class InternalClock;

// The sync engine's notes on tempo changes ("tarvo.sync.tempo"). They are
// off unless enabled (QT_LOGGING_RULES="tarvo.sync.tempo.debug=true"),
// because tempo changes also reach the sync engine inside the audio
// callback, which must not format or write text.
Q_DECLARE_LOGGING_CATEGORY(syncTempoLog)

// The state that the sync engine keeps: the internal clock it owns, the
// master and the registered deck syncables, with the helpers that read the
// master's values and hand them on.
class BaseSyncableListener : public SyncableListener {
  public:
    explicit BaseSyncableListener(UserSettingsPointer pConfig);
    // Stores the internal clock's tempo under [InternalClock] bpm.
    ~BaseSyncableListener() override;

    // Registers a deck's syncable; a second registration is ignored.
    void addSyncableDeck(Syncable* pSyncable);

    // The master's channel; null without a master and while the internal
    // clock is master.
    EngineChannel* getMaster() const;
    Syncable* getMasterSyncable() const {
        return m_pMasterSyncable.load();
    }
    // The first registered syncable of the group; never the clock.
    Syncable* getSyncableForGroup(const QString& group) const;
    InternalClock* getInternalClock() const {
        return m_pInternalClock;
    }

    // Engine thread, once per callback, before and after the channels.
    void onCallbackStart(int sampleRate, int bufferSize);
    void onCallbackEnd(int sampleRate, int bufferSize);

  protected:
    // The master's values, or the internal clock's without a master.
    double masterBpm() const;
    double masterBeatDistance() const;
    double masterBaseBpm() const;

    // The clock first (unless it is the source), then every other synced
    // syncable in registration order.
    void setMasterBpm(Syncable* pSource, double bpm);
    void setMasterInstantaneousBpm(Syncable* pSource, double bpm);
    void setMasterBeatDistance(Syncable* pSource, double beatDistance);
    void setMasterParams(Syncable* pSource, double beatDistance, double baseBpm, double bpm);

    // A synced syncable with a known base tempo is registered.
    bool syncDeckExists() const;
    int playingSyncDeckCount() const;
    // Tells the one synced, playing syncable, when there is exactly one.
    void checkUniquePlayingSyncable();

    Syncable* internalClockSyncable() const;

    UserSettingsPointer m_pConfig;
    InternalClock* m_pInternalClock; // owned
    // Borrowed, may be null. Written by mode requests in the requesting
    // thread and read by the engine thread every callback: atomic, and read
    // once per use, so a reader never follows a pointer that another
    // thread cleared in between.
    std::atomic<Syncable*> m_pMasterSyncable;
    // Borrowed, registration order. Filled while the decks are built, before
    // the engine runs; afterwards only read (never detached), from any thread.
    QList<Syncable*> m_syncables;
};
