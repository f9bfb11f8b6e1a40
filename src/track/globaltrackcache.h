#pragma once

#include <QFileInfo>
#include <QMetaType>
#include <QObject>
#include <mutex>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "track/trackid.h"
#include "track/trackpointer.h"
#include "track/trackref.h"
#include "util/sandbox.h"

class GlobalTrackCache;

// Receives every track that the cache evicts, with the cache locked, after
// the track left both indexes and its signals were disconnected and
// blocked. The track may be deleted as soon as the call returns.
class GlobalTrackCacheSaver {
  public:
    virtual void saveEvictedTrack(Track* pEvictedTrack) = 0;
    // Receives a dirty track that is still in use, soon after it changed,
    // on the cache's thread with the cache unlocked; the track stays
    // cached. Its database waits only briefly for another connection's
    // lock (DbLockWaitLimit): a save that fails keeps the track dirty and
    // is tried again. By default it is saved as an evicted one.
    virtual void saveCachedTrack(Track* pTrack) {
        saveEvictedTrack(pTrack);
    }
    virtual ~GlobalTrackCacheSaver() = default;
};

// Tells the cache where the file of a cached track is now.
class GlobalTrackCacheRelocator {
  public:
    // The given file info when the track's location is unknown.
    virtual QFileInfo relocateCachedTrack(TrackId trackId, QFileInfo fileInfo) = 0;
    virtual ~GlobalTrackCacheRelocator() = default;
};

// Deletes an evicted track; null means deleteLater.
typedef void (*DeleteTrackFn)(Track*);

// The one owner of a cached Track object. It lives as long as an index or
// a pending eviction refers to it; the track is deleted with it.
class GlobalTrackCacheEntry final {
  public:
    class TrackDeleter {
      public:
        explicit TrackDeleter(DeleteTrackFn deleteTrackFn = nullptr)
                : m_deleteTrackFn(deleteTrackFn) {
        }
        void operator()(Track* pTrack) const;

      private:
        DeleteTrackFn m_deleteTrackFn;
    };

    explicit GlobalTrackCacheEntry(std::unique_ptr<Track, TrackDeleter> deletingPtr)
            : m_deletingPtr(std::move(deletingPtr)) {
    }
    GlobalTrackCacheEntry(const GlobalTrackCacheEntry&) = delete;
    GlobalTrackCacheEntry& operator=(const GlobalTrackCacheEntry&) = delete;

    Track* getPlainPtr() const {
        return m_deletingPtr.get();
    }

    // The shared owner group that currently exists for the track; written
    // and read only with the cache locked.
    const TrackWeakPointer& getSavingWeakPtr() const {
        return m_savingWeakPtr;
    }
    void setSavingWeakPtr(TrackWeakPointer savingWeakPtr) {
        m_savingWeakPtr = std::move(savingWeakPtr);
    }

  private:
    std::unique_ptr<Track, TrackDeleter> m_deletingPtr;
    TrackWeakPointer m_savingWeakPtr;
};

typedef std::shared_ptr<GlobalTrackCacheEntry> GlobalTrackCacheEntryPointer;

Q_DECLARE_METATYPE(GlobalTrackCacheEntryPointer)

// The deleter of cached TrackPointer groups: when the last pointer goes it
// asks the cache (on the cache's thread) to evict and save the track.
class EvictAndSaveFunctor {
  public:
    explicit EvictAndSaveFunctor(GlobalTrackCacheEntryPointer cacheEntryPtr)
            : m_cacheEntryPtr(std::move(cacheEntryPtr)) {
    }

    void operator()(Track* plainPtr);

    const GlobalTrackCacheEntryPointer& getCacheEntryPointer() const {
        return m_cacheEntryPtr;
    }

  private:
    GlobalTrackCacheEntryPointer m_cacheEntryPtr;
};

// Scoped access to the cache from any thread: holds the cache's recursive
// mutex from construction until unlockCache() or destruction. Without a
// cache every operation is a no-op (with a warning on construction).
class GlobalTrackCacheLocker {
  public:
    GlobalTrackCacheLocker();
    GlobalTrackCacheLocker(GlobalTrackCacheLocker&& moveable);
    GlobalTrackCacheLocker(const GlobalTrackCacheLocker&) = delete;
    GlobalTrackCacheLocker& operator=(const GlobalTrackCacheLocker&) = delete;
    virtual ~GlobalTrackCacheLocker();

    void unlockCache();

    // True when neither index holds a track.
    bool isEmpty() const;

    // The cached track with that id, revived when its eviction is pending;
    // null otherwise.
    TrackPointer lookupTrackById(const TrackId& trackId) const;

    // Re-indexes every track by its current location, asking the relocator
    // (may be null) for tracks whose file has vanished.
    void relocateCachedTracks(GlobalTrackCacheRelocator* pRelocator) const;

    // Makes the track's id invalid and drops it from the id index; it stays
    // findable by location.
    void purgeTrackId(const TrackId& trackId);

  protected:
    GlobalTrackCache* m_pInstance;

  private:
    void lockCache();
};

enum class GlobalTrackCacheLookupResult {
    NONE = 0,
    HIT = 1,
    MISS = 2,
};

// Finds or creates the one track for a file: by id, then by canonical
// location, else a new track in the cache. The cache stays locked until
// initTrackIdAndUnlockCache() or destruction.
class GlobalTrackCacheResolver final : public GlobalTrackCacheLocker {
  public:
    explicit GlobalTrackCacheResolver(QFileInfo fileInfo,
            SecurityTokenPointer pSecurityToken = SecurityTokenPointer());
    GlobalTrackCacheResolver(QFileInfo fileInfo,
            TrackId trackId,
            SecurityTokenPointer pSecurityToken = SecurityTokenPointer());
    GlobalTrackCacheResolver(const GlobalTrackCacheResolver&) = delete;
    GlobalTrackCacheResolver(GlobalTrackCacheResolver&&) = delete;
    ~GlobalTrackCacheResolver() override;

    GlobalTrackCacheLookupResult getLookupResult() const {
        return m_lookupResult;
    }
    const TrackPointer& getTrack() const {
        return m_strongPtr;
    }
    const TrackRef& getTrackRef() const {
        return m_trackRef;
    }

    // Gives a newly resolved track its id (a track that already has one
    // keeps it), then unlocks the cache. Only after a successful resolution.
    void initTrackIdAndUnlockCache(TrackId trackId);

  private:
    friend class GlobalTrackCache;

    void initLookupResult(GlobalTrackCacheLookupResult lookupResult,
            TrackPointer&& strongPtr,
            TrackRef&& trackRef);

    GlobalTrackCacheLookupResult m_lookupResult;
    TrackPointer m_strongPtr;
    TrackRef m_trackRef;
};

// The process-wide cache of live tracks, indexed by id and by canonical
// location, so that at most one Track object exists per library track
// while anybody holds a pointer to it. Tracks leave it only when their
// last TrackPointer goes: they are evicted and handed to the saver.
//
// Lock order: this recursive mutex first, then a track's. Eviction and the
// saver run on the cache's thread with the cache locked.
class GlobalTrackCache : public QObject {
    Q_OBJECT
  public:
    // Not while an instance exists. A null saver deactivates caching.
    static void createInstance(GlobalTrackCacheSaver* pSaver,
            DeleteTrackFn deleteTrackFn = nullptr);
    // Processes pending events once, clears the singleton, waits until
    // lockers on other threads are done with the cache, and deletes it (at
    // once on its own thread, else deferred); its destructor saves every
    // track still indexed. Not while this thread holds a locker.
    static void destroyInstance();

    // Called by the deleter of cached track pointers, from any thread.
    static void evictAndSaveCachedTrack(GlobalTrackCacheEntryPointer cacheEntryPtr);

    // How long after a cached track became dirty its changes are saved,
    // together with those of every other dirty track, while it stays in use
    // (kDirtyTrackSaveDelay unless set).
    static constexpr std::chrono::milliseconds kDirtyTrackSaveDelay{2000};
    static void setDirtyTrackSaveDelay(std::chrono::milliseconds delay);
    // A timed save waits at most this long for another connection's lock
    // (a scan's): the window's thread runs it.
    static constexpr std::chrono::milliseconds kTimedSaveLockWait{20};
    // A timed save that left a track dirty without a change is tried again
    // after kRetryDelayMin, doubled with each further failure up to
    // kRetryDelayMax; while it is refused by a lock, up to
    // kLockedRetryDelayMax, within the time a scan holds back for it. A
    // save that lands starts again from the first.
    static constexpr std::chrono::milliseconds kRetryDelayMin{50};
    static constexpr std::chrono::milliseconds kLockedRetryDelayMax{250};
    static constexpr std::chrono::milliseconds kRetryDelayMax{30000};
    static std::chrono::milliseconds retryDelay(int failedSaves, bool refusedByLock);

  private slots:
    // On the cache's thread, with the cache locked.
    void evictAndSave(GlobalTrackCacheEntryPointer cacheEntryPtr);
    // Evicts what other threads released; queued to the cache's thread.
    void slotEvictAndSavePending();
    // A cached track became dirty; queued to the cache's thread.
    void slotTrackDirty();
    // Hands every dirty track in use to the saver.
    void slotSaveDirtyTracks();

  private:
    friend class GlobalTrackCacheLocker;
    friend class GlobalTrackCacheResolver;

    GlobalTrackCache(GlobalTrackCacheSaver* pSaver, DeleteTrackFn deleteTrackFn);
    ~GlobalTrackCache() override;

    // All of the following need the cache locked.
    TrackRef initTrackId(const TrackPointer& strongPtr,
            const TrackRef& trackRef,
            TrackId trackId);
    void purgeTrackId(TrackId trackId);
    void relocateTracks(GlobalTrackCacheRelocator* pRelocator);
    bool isEmpty() const;
    TrackPointer lookupById(const TrackId& trackId);
    TrackPointer lookupByRef(const TrackRef& trackRef);
    TrackPointer lookupByCanonicalLocation(const QString& canonicalLocation);
    TrackPointer revive(const GlobalTrackCacheEntryPointer& entryPtr);
    void resolve(GlobalTrackCacheResolver* pCacheResolver,
            QFileInfo fileInfo,
            TrackId trackId,
            SecurityTokenPointer pSecurityToken);
    bool evict(Track* plainPtr);
    void saveEvictedTrack(Track* pEvictedTrack) const;

    static TrackRef createTrackRef(const Track& track);

    struct TrackIdHash {
        std::size_t operator()(const TrackId& trackId) const;
    };

    // The instance for one user (a locker or a hand-over of an eviction),
    // or null; destroyInstance() deletes the cache only after every user
    // has released it.
    static GlobalTrackCache* acquireInstance();
    static void releaseInstance();

    // Guarded by s_instanceMutex together with the count of its users.
    static GlobalTrackCache* s_pInstance;
    static int s_instanceUsers;
    static std::mutex s_instanceMutex;
    static std::condition_variable s_instanceReleased;

    mutable std::recursive_mutex m_mutex;
    GlobalTrackCacheSaver* m_pSaver;
    QTimer m_dirtyTrackSaveTimer;
    // Timed saves in a row that failed; cache thread only.
    int m_failedTimedSaves = 0;
    DeleteTrackFn m_deleteTrackFn;
    std::unordered_map<TrackId, GlobalTrackCacheEntryPointer, TrackIdHash> m_tracksById;
    std::map<QString, GlobalTrackCacheEntryPointer> m_tracksByCanonicalLocation;

    // Released by other threads, waiting for slotEvictAndSavePending().
    std::mutex m_pendingMutex;
    std::vector<GlobalTrackCacheEntryPointer> m_pendingEvictions;
};
