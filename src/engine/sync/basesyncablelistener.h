#pragma once

#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <atomic>

#include "engine/sync/syncable.h"
#include "engine/sync/syncrequestqueue.h"
#include "preferences/usersettings.h"
#include "util/realtimestategate.h"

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
    // From start to end the engine holds the sync modes: it applies the
    // mode requests that other threads queued at the start and at the end.
    void onCallbackStart(int sampleRate, int bufferSize);
    void onCallbackEnd(int sampleRate, int bufferSize);

    // Mode requests that could not be queued because the queue was full.
    int droppedModeRequests() const {
        return m_droppedModeRequests.load(std::memory_order_relaxed);
    }

  protected:
    // A change of sync modes that a thread asked for.
    struct ModeRequest {
        enum class Kind { SyncMode, EnableSync };
        Kind kind;
        Syncable* pSyncable;
        int value; // the SyncMode, or 1 to enable and 0 to disable
    };
    // Any thread. Only one thread at a time changes the modes, and nobody
    // waits for another: the request is applied now when this thread holds
    // the modes or may take them (see RealtimeStateGate), after the requests
    // queued before it; otherwise it is queued for the engine.
    void submitModeRequest(const ModeRequest& request);
    // Carries out a request, on the thread that holds the modes.
    virtual void applyModeRequest(const ModeRequest& request) = 0;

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

  private:
    static constexpr std::size_t kModeRequestCapacity = 256;

    // By the holder of the modes.
    void applyQueuedModeRequests();
    // Takes the modes while requests are queued and nobody holds them, so
    // that a request queued just as the holder left is not stranded.
    void applyQueuedModeRequestsWhenFree();

    RealtimeStateGate m_modeGate;
    SyncRequestQueue<ModeRequest, kModeRequestCapacity> m_modeRequests;
    bool m_bEngineHoldsModes = false; // engine thread, from callback start to end
    std::atomic<int> m_droppedModeRequests{0};
};
