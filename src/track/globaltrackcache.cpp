#include "track/globaltrackcache.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <set>
#include <utility>

#include "track/track.h"
#include "util/assert.h"
#include "util/db/dbwriteturns.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("GlobalTrackCache");

constexpr std::size_t kUnorderedCollectionMinCapacity = 1024;

std::atomic<std::chrono::milliseconds> s_dirtyTrackSaveDelay{
        GlobalTrackCache::kDirtyTrackSaveDelay};

} // anonymous namespace

GlobalTrackCache* GlobalTrackCache::s_pInstance = nullptr;
int GlobalTrackCache::s_instanceUsers = 0;
std::mutex GlobalTrackCache::s_instanceMutex;
std::condition_variable GlobalTrackCache::s_instanceReleased;

void GlobalTrackCacheEntry::TrackDeleter::operator()(Track* pTrack) const {
    DEBUG_ASSERT(pTrack);
    if (kLogger.traceEnabled()) {
        pTrack->dumpObjectInfo();
    }
    if (kLogger.debugEnabled()) {
        kLogger.debug() << "Deleting" << pTrack;
    }
    if (m_deleteTrackFn) {
        // Track objects may be deleted at once, e.g. by tests.
        (*m_deleteTrackFn)(pTrack);
    } else {
        pTrack->deleteLater();
    }
}

void EvictAndSaveFunctor::operator()(Track* plainPtr) {
    Q_UNUSED(plainPtr);
    DEBUG_ASSERT(plainPtr == m_cacheEntryPtr->getPlainPtr());
    // The entry must not stay in the control block of the expired
    // pointer group: the entry's weak pointer would keep both alive.
    GlobalTrackCache::evictAndSaveCachedTrack(std::move(m_cacheEntryPtr));
}

// Locker

GlobalTrackCacheLocker::GlobalTrackCacheLocker()
        : m_pInstance(nullptr) {
    lockCache();
}

GlobalTrackCacheLocker::GlobalTrackCacheLocker(GlobalTrackCacheLocker&& moveable)
        : m_pInstance(std::exchange(moveable.m_pInstance, nullptr)) {
}

GlobalTrackCacheLocker::~GlobalTrackCacheLocker() {
    unlockCache();
}

void GlobalTrackCacheLocker::lockCache() {
    DEBUG_ASSERT(!m_pInstance);
    GlobalTrackCache* pInstance = GlobalTrackCache::acquireInstance();
    if (!pInstance) {
        // Callers such as uncached imports lock unconditionally; without a
        // cache there is nothing to guard.
        kLogger.warning() << "No cache to lock";
        return;
    }
    if (kLogger.traceEnabled()) {
        kLogger.trace() << "Locking cache";
    }
    pInstance->m_mutex.lock();
    if (kLogger.traceEnabled()) {
        kLogger.trace() << "Cache is locked";
    }
    m_pInstance = pInstance;
}

void GlobalTrackCacheLocker::unlockCache() {
    if (m_pInstance) {
        if (kLogger.traceEnabled()) {
            kLogger.trace() << "Unlocking cache";
        }
        m_pInstance->m_mutex.unlock();
        if (kLogger.traceEnabled()) {
            kLogger.trace() << "Cache is unlocked";
        }
        m_pInstance = nullptr;
        GlobalTrackCache::releaseInstance();
    }
}

bool GlobalTrackCacheLocker::isEmpty() const {
    if (!m_pInstance) {
        return true;
    }
    return m_pInstance->isEmpty();
}

TrackPointer GlobalTrackCacheLocker::lookupTrackById(const TrackId& trackId) const {
    if (!m_pInstance) {
        return TrackPointer();
    }
    return m_pInstance->lookupById(trackId);
}

void GlobalTrackCacheLocker::relocateCachedTracks(
        GlobalTrackCacheRelocator* pRelocator) const {
    if (m_pInstance) {
        m_pInstance->relocateTracks(pRelocator);
    }
}

void GlobalTrackCacheLocker::purgeTrackId(const TrackId& trackId) {
    if (m_pInstance) {
        m_pInstance->purgeTrackId(trackId);
    }
}

// Resolver

GlobalTrackCacheResolver::GlobalTrackCacheResolver(QFileInfo fileInfo,
        SecurityTokenPointer pSecurityToken)
        : GlobalTrackCacheResolver(std::move(fileInfo), TrackId(), std::move(pSecurityToken)) {
}

GlobalTrackCacheResolver::GlobalTrackCacheResolver(QFileInfo fileInfo,
        TrackId trackId,
        SecurityTokenPointer pSecurityToken)
        : m_lookupResult(GlobalTrackCacheLookupResult::NONE) {
    if (m_pInstance) {
        m_pInstance->resolve(this, std::move(fileInfo), trackId, std::move(pSecurityToken));
    }
}

GlobalTrackCacheResolver::~GlobalTrackCacheResolver() {
    // Released while the cache is still locked: on the cache's thread the
    // eviction of a last pointer then runs at once, locking recursively.
    m_trackRef = TrackRef();
    m_strongPtr.reset();
    unlockCache();
}

void GlobalTrackCacheResolver::initLookupResult(
        GlobalTrackCacheLookupResult lookupResult,
        TrackPointer&& strongPtr,
        TrackRef&& trackRef) {
    DEBUG_ASSERT(m_lookupResult == GlobalTrackCacheLookupResult::NONE);
    DEBUG_ASSERT(!m_strongPtr);
    m_lookupResult = lookupResult;
    m_strongPtr = std::move(strongPtr);
    m_trackRef = std::move(trackRef);
}

void GlobalTrackCacheResolver::initTrackIdAndUnlockCache(TrackId trackId) {
    VERIFY_OR_DEBUG_ASSERT(m_pInstance && m_strongPtr) {
        unlockCache();
        return;
    }
    // A track found by its location may have an id although the reference
    // built from the file info has none: it keeps its id.
    const TrackId existingId = m_strongPtr->getId();
    if (existingId.isValid()) {
        m_trackRef = TrackRef(m_trackRef, existingId);
    } else if (!m_trackRef.hasId()) {
        m_trackRef = m_pInstance->initTrackId(m_strongPtr, m_trackRef, trackId);
    }
    unlockCache();
}

// Cache

//static
GlobalTrackCache* GlobalTrackCache::acquireInstance() {
    std::lock_guard<std::mutex> lock(s_instanceMutex);
    if (s_pInstance) {
        ++s_instanceUsers;
    }
    return s_pInstance;
}

//static
void GlobalTrackCache::releaseInstance() {
    std::lock_guard<std::mutex> lock(s_instanceMutex);
    DEBUG_ASSERT(s_instanceUsers > 0);
    if (--s_instanceUsers == 0) {
        s_instanceReleased.notify_all();
    }
}

//static
void GlobalTrackCache::createInstance(GlobalTrackCacheSaver* pSaver,
        DeleteTrackFn deleteTrackFn) {
    std::lock_guard<std::mutex> lock(s_instanceMutex);
    VERIFY_OR_DEBUG_ASSERT(!s_pInstance) {
        kLogger.warning() << "Cache instance already exists";
        return;
    }
    s_pInstance = new GlobalTrackCache(pSaver, deleteTrackFn);
}

//static
void GlobalTrackCache::destroyInstance() {
    GlobalTrackCache* pInstance = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_instanceMutex);
        pInstance = s_pInstance;
    }
    VERIFY_OR_DEBUG_ASSERT(pInstance) {
        kLogger.warning() << "No cache instance to destroy";
        return;
    }
    // Queued evictions still find the cache.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    {
        // New users find no cache; those that have it finish first.
        std::unique_lock<std::mutex> lock(s_instanceMutex);
        s_pInstance = nullptr;
        s_instanceReleased.wait(lock, [] { return s_instanceUsers == 0; });
    }
    // The destructor saves every track that is still indexed. Deferred
    // deletion alone would never run where no event loop handles it
    // (as in the tests), and those tracks would be lost unsaved.
    if (QThread::currentThread() == pInstance->thread()) {
        delete pInstance;
    } else {
        pInstance->deleteLater();
    }
}

//static
void GlobalTrackCache::evictAndSaveCachedTrack(GlobalTrackCacheEntryPointer cacheEntryPtr) {
    GlobalTrackCache* pInstance = acquireInstance();
    if (!pInstance) {
        kLogger.warning() << "Cannot evict and save" << cacheEntryPtr->getPlainPtr()
                          << "after singleton has already been destroyed!";
        // Released here: the track is deleted unsaved when this was the
        // entry's last reference.
        return;
    }
    if (QThread::currentThread() == pInstance->thread()) {
        // On the cache's thread the eviction runs at once.
        QMetaObject::invokeMethod(pInstance,
                "evictAndSave",
                Qt::DirectConnection,
                Q_ARG(GlobalTrackCacheEntryPointer, std::move(cacheEntryPtr)));
    } else {
        // From any other thread it is queued to the cache's thread. The
        // entry travels through a queue of our own, and the event is posted
        // with its lock held, so that the whole hand-over is ordered by a
        // lock that thread checkers can see (Qt's own event queue is
        // invisible to them). One posted event drains every entry queued
        // before it runs.
        std::lock_guard<std::mutex> lock(pInstance->m_pendingMutex);
        const bool wasEmpty = pInstance->m_pendingEvictions.empty();
        pInstance->m_pendingEvictions.push_back(std::move(cacheEntryPtr));
        if (wasEmpty) {
            QMetaObject::invokeMethod(pInstance, "slotEvictAndSavePending", Qt::QueuedConnection);
        }
    }
    releaseInstance();
}

void GlobalTrackCache::slotEvictAndSavePending() {
    std::vector<GlobalTrackCacheEntryPointer> pendingEvictions;
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        pendingEvictions.swap(m_pendingEvictions);
    }
    for (auto& cacheEntryPtr : pendingEvictions) {
        evictAndSave(std::move(cacheEntryPtr));
    }
}

GlobalTrackCache::GlobalTrackCache(GlobalTrackCacheSaver* pSaver, DeleteTrackFn deleteTrackFn)
        : m_pSaver(pSaver),
          m_deleteTrackFn(deleteTrackFn),
          m_tracksById(kUnorderedCollectionMinCapacity) {
    qRegisterMetaType<GlobalTrackCacheEntryPointer>("GlobalTrackCacheEntryPointer");
    m_dirtyTrackSaveTimer.setSingleShot(true);
    m_dirtyTrackSaveTimer.setInterval(static_cast<int>(s_dirtyTrackSaveDelay.load().count()));
    connect(&m_dirtyTrackSaveTimer, &QTimer::timeout, this, &GlobalTrackCache::slotSaveDirtyTracks);
}

void GlobalTrackCache::setDirtyTrackSaveDelay(std::chrono::milliseconds delay) {
    s_dirtyTrackSaveDelay = delay;
}

void GlobalTrackCache::slotTrackDirty() {
    if (!m_dirtyTrackSaveTimer.isActive()) {
        m_dirtyTrackSaveTimer.start(static_cast<int>(s_dirtyTrackSaveDelay.load().count()));
    }
}

void GlobalTrackCache::slotSaveDirtyTracks() {
    // Strong pointers, so that no track goes while it is saved; they are
    // released with the cache unlocked, where a last one evicts as usual.
    std::vector<TrackPointer> dirtyTracks;
    {
        std::unique_lock<std::recursive_mutex> lock(m_mutex);
        if (!m_pSaver) {
            return;
        }
        for (const auto& idAndEntry : m_tracksById) {
            TrackPointer pTrack = idAndEntry.second->getSavingWeakPtr().lock();
            if (pTrack && pTrack->isDirty()) {
                dirtyTracks.push_back(std::move(pTrack));
            }
        }
    }
    // Saved with the cache unlocked: a scan that holds the database's write
    // lock may need the cache for its next track, and this thread must not
    // wait for the scan.
    bool changedWhileSaved = false;
    bool failed = false;
    bool refusedByLock = false;
    {
        const DbLockWaitLimit lockWaitLimit(kTimedSaveLockWait);
        for (const TrackPointer& pTrack : dirtyTracks) {
            const quint64 changeCount = pTrack->getChangeCount();
            m_pSaver->saveCachedTrack(pTrack.get());
            if (pTrack->isDirty()) {
                if (pTrack->getChangeCount() != changeCount) {
                    changedWhileSaved = true;
                } else {
                    failed = true;
                }
            }
        }
        refusedByLock = lockWaitLimit.refusals() > 0;
    }
    if (failed) {
        ++m_failedTimedSaves;
        const std::chrono::milliseconds delay = retryDelay(m_failedTimedSaves, refusedByLock);
        if (refusedByLock) {
            if (kLogger.debugEnabled()) {
                kLogger.debug() << "The database is busy: saving again in" << delay.count()
                                << "ms";
            }
        } else {
            kLogger.warning() << "Saving a track in use failed" << m_failedTimedSaves
                              << "times in a row: trying again in" << delay.count() << "ms";
        }
        m_dirtyTrackSaveTimer.start(static_cast<int>(delay.count()));
    } else {
        m_failedTimedSaves = 0;
        if (changedWhileSaved) {
            slotTrackDirty();
        }
    }
    dirtyTracks.clear();
}

// static
std::chrono::milliseconds GlobalTrackCache::retryDelay(int failedSaves, bool refusedByLock) {
    const std::chrono::milliseconds max = refusedByLock ? kLockedRetryDelayMax : kRetryDelayMax;
    std::chrono::milliseconds delay = kRetryDelayMin;
    for (int i = 1; i < failedSaves && delay < max; ++i) {
        delay *= 2;
    }
    return std::min(delay, max);
}

GlobalTrackCache::~GlobalTrackCache() {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    // Every track still indexed is saved exactly once, also when its
    // location entry names it under another key (after a move).
    std::set<const GlobalTrackCacheEntry*> savedEntries;
    const auto saveEntry = [this, &savedEntries](const GlobalTrackCacheEntryPointer& entryPtr) {
        if (!savedEntries.insert(entryPtr.get()).second) {
            return;
        }
        Track* pTrack = entryPtr->getPlainPtr();
        pTrack->disconnect();
        pTrack->blockSignals(true);
        saveEvictedTrack(pTrack);
    };
    for (const auto& idAndEntry : m_tracksById) {
        saveEntry(idAndEntry.second);
    }
    for (const auto& locationAndEntry : m_tracksByCanonicalLocation) {
        saveEntry(locationAndEntry.second);
    }
    // Entries that no pending eviction holds go with their tracks.
    m_tracksById.clear();
    m_tracksByCanonicalLocation.clear();
    {
        std::lock_guard<std::mutex> pendingLock(m_pendingMutex);
        m_pendingEvictions.clear();
    }
    m_pSaver = nullptr;
}

std::size_t GlobalTrackCache::TrackIdHash::operator()(const TrackId& trackId) const {
    return qHash(trackId);
}

bool GlobalTrackCache::isEmpty() const {
    return m_tracksById.empty() && m_tracksByCanonicalLocation.empty();
}

//static
TrackRef GlobalTrackCache::createTrackRef(const Track& track) {
    return TrackRef::fromFileInfo(track.getFileInfo(), track.getId());
}

TrackPointer GlobalTrackCache::lookupById(const TrackId& trackId) {
    const auto it = m_tracksById.find(trackId);
    if (it == m_tracksById.end()) {
        if (kLogger.traceEnabled()) {
            kLogger.trace() << "Cache miss for" << trackId;
        }
        return TrackPointer();
    }
    if (kLogger.traceEnabled()) {
        kLogger.trace() << "Cache hit for" << trackId << it->second->getPlainPtr();
    }
    return revive(it->second);
}

TrackPointer GlobalTrackCache::lookupByRef(const TrackRef& trackRef) {
    if (trackRef.hasId()) {
        return lookupById(trackRef.getId());
    }
    return lookupByCanonicalLocation(trackRef.getCanonicalLocation());
}

TrackPointer GlobalTrackCache::lookupByCanonicalLocation(const QString& canonicalLocation) {
    const auto it = m_tracksByCanonicalLocation.find(canonicalLocation);
    if (it == m_tracksByCanonicalLocation.end()) {
        if (kLogger.traceEnabled()) {
            kLogger.trace() << "Cache miss for" << canonicalLocation;
        }
        return TrackPointer();
    }
    if (kLogger.traceEnabled()) {
        kLogger.trace() << "Cache hit for" << canonicalLocation << it->second->getPlainPtr();
    }
    return revive(it->second);
}

TrackPointer GlobalTrackCache::revive(const GlobalTrackCacheEntryPointer& entryPtr) {
    TrackPointer strongPtr = entryPtr->getSavingWeakPtr().lock();
    if (strongPtr) {
        if (kLogger.traceEnabled()) {
            kLogger.trace() << "Found alive track" << entryPtr->getPlainPtr();
        }
        return strongPtr;
    }
    // The last pointer is gone and the eviction is pending; the pending
    // evictAndSave() will find the track revived and skip it.
    if (kLogger.debugEnabled()) {
        kLogger.debug() << "Reviving zombie track" << entryPtr->getPlainPtr();
    }
    strongPtr = TrackPointer(entryPtr->getPlainPtr(), EvictAndSaveFunctor(entryPtr));
    entryPtr->setSavingWeakPtr(strongPtr);
    return strongPtr;
}

void GlobalTrackCache::resolve(GlobalTrackCacheResolver* pCacheResolver,
        QFileInfo fileInfo,
        TrackId trackId,
        SecurityTokenPointer pSecurityToken) {
    DEBUG_ASSERT(pCacheResolver);
    if (trackId.isValid()) {
        if (kLogger.debugEnabled()) {
            kLogger.debug() << "Resolving track by id" << trackId;
        }
        TrackPointer strongPtr = lookupById(trackId);
        if (strongPtr) {
            if (kLogger.debugEnabled()) {
                kLogger.debug() << "Cache hit - found track by id" << trackId << strongPtr.get();
            }
            TrackRef trackRef = createTrackRef(*strongPtr);
            pCacheResolver->initLookupResult(GlobalTrackCacheLookupResult::HIT,
                    std::move(strongPtr),
                    std::move(trackRef));
            return;
        }
    }
    TrackRef trackRef = TrackRef::fromFileInfo(fileInfo, trackId);
    if (trackRef.hasCanonicalLocation()) {
        if (kLogger.debugEnabled()) {
            kLogger.debug() << "Resolving track by canonical location"
                            << trackRef.getCanonicalLocation();
        }
        // By the location alone, also with an id that the id index lacks:
        // one file has one track.
        TrackPointer strongPtr = lookupByCanonicalLocation(trackRef.getCanonicalLocation());
        if (strongPtr) {
            if (kLogger.debugEnabled()) {
                kLogger.debug() << "Cache hit - found track by canonical location"
                                << trackRef.getCanonicalLocation() << strongPtr.get();
            }
            if (trackId.isValid()) {
                const TrackId cachedId = strongPtr->getId();
                if (!cachedId.isValid()) {
                    trackRef = initTrackId(strongPtr, trackRef, trackId);
                } else {
                    // Not the id asked for (that one missed above): the
                    // track keeps its own.
                    kLogger.warning() << "Cache hit - found track by canonical location"
                                      << trackRef.getCanonicalLocation() << "with id" << cachedId
                                      << "instead of" << trackId;
                    trackRef = createTrackRef(*strongPtr);
                }
            }
            pCacheResolver->initLookupResult(GlobalTrackCacheLookupResult::HIT,
                    std::move(strongPtr),
                    std::move(trackRef));
            return;
        }
    }
    if (!m_pSaver) {
        kLogger.warning() << "Cache miss - caching has already been deactivated" << trackRef;
        return;
    }
    if (kLogger.debugEnabled()) {
        kLogger.debug() << "Cache miss - allocating track" << trackRef;
    }
    auto deletingPtr = std::unique_ptr<Track, GlobalTrackCacheEntry::TrackDeleter>(
            new Track(std::move(fileInfo), std::move(pSecurityToken), trackId),
            GlobalTrackCacheEntry::TrackDeleter(m_deleteTrackFn));
    const auto cacheEntryPtr = std::make_shared<GlobalTrackCacheEntry>(std::move(deletingPtr));
    TrackPointer savingPtr(cacheEntryPtr->getPlainPtr(), EvictAndSaveFunctor(cacheEntryPtr));
    cacheEntryPtr->setSavingWeakPtr(savingPtr);

    if (kLogger.debugEnabled()) {
        kLogger.debug() << "Cache miss - inserting new track into cache" << trackRef
                        << savingPtr.get();
    }
    if (trackRef.hasId()) {
        // An existing mapping stays in place.
        m_tracksById.insert(std::make_pair(trackRef.getId(), cacheEntryPtr));
    }
    if (trackRef.hasCanonicalLocation()) {
        m_tracksByCanonicalLocation.insert(
                std::make_pair(trackRef.getCanonicalLocation(), cacheEntryPtr));
    }
    // Queued slot calls and deleteLater of cached tracks run in the main
    // thread.
    if (QCoreApplication::instance()) {
        savingPtr->moveToThread(QCoreApplication::instance()->thread());
    }
    // Changes to a track in use are saved soon, not only when it goes.
    connect(savingPtr.get(), &Track::dirty, this, &GlobalTrackCache::slotTrackDirty,
            Qt::QueuedConnection);
    pCacheResolver->initLookupResult(GlobalTrackCacheLookupResult::MISS,
            std::move(savingPtr),
            std::move(trackRef));
}

TrackRef GlobalTrackCache::initTrackId(const TrackPointer& strongPtr,
        const TrackRef& trackRef,
        TrackId trackId) {
    DEBUG_ASSERT(strongPtr);
    DEBUG_ASSERT(trackId.isValid());
    TrackRef trackRefWithId(trackRef, trackId);
    const EvictAndSaveFunctor* pDeleter = std::get_deleter<EvictAndSaveFunctor>(strongPtr);
    VERIFY_OR_DEBUG_ASSERT(pDeleter && pDeleter->getCacheEntryPointer()) {
        kLogger.warning() << "Cannot give an id to a track that is not cached" << trackRef;
        return trackRef;
    }
    m_tracksById.insert(std::make_pair(trackId, pDeleter->getCacheEntryPointer()));
    strongPtr->setId(trackId);
    return trackRefWithId;
}

void GlobalTrackCache::purgeTrackId(TrackId trackId) {
    const auto it = m_tracksById.find(trackId);
    if (it == m_tracksById.end()) {
        return;
    }
    it->second->getPlainPtr()->resetId();
    m_tracksById.erase(it);
}

void GlobalTrackCache::relocateTracks(GlobalTrackCacheRelocator* pRelocator) {
    if (kLogger.debugEnabled()) {
        kLogger.debug() << "Relocating tracks";
    }
    std::map<QString, GlobalTrackCacheEntryPointer> relocatedTracksByCanonicalLocation;
    for (const auto& locationAndEntry : m_tracksByCanonicalLocation) {
        const QString& oldCanonicalLocation = locationAndEntry.first;
        const GlobalTrackCacheEntryPointer& entryPtr = locationAndEntry.second;
        Track* pTrack = entryPtr->getPlainPtr();
        const TrackId trackId = pTrack->getId();
        QFileInfo fileInfo = pTrack->getFileInfo();
        fileInfo.refresh();
        TrackRef trackRef = TrackRef::fromFileInfo(fileInfo, trackId);
        if (!trackRef.hasCanonicalLocation() && trackId.isValid() && pRelocator) {
            const QFileInfo relocatedFileInfo =
                    pRelocator->relocateCachedTrack(trackId, fileInfo);
            if (relocatedFileInfo != pTrack->getFileInfo()) {
                pTrack->relocate(relocatedFileInfo, SecurityTokenPointer());
            }
            trackRef = TrackRef::fromFileInfo(relocatedFileInfo, trackId);
        }
        if (!trackRef.hasCanonicalLocation()) {
            kLogger.warning() << "Failed to relocate track" << oldCanonicalLocation << trackRef;
            continue;
        }
        if (trackRef.getCanonicalLocation() != oldCanonicalLocation) {
            if (kLogger.debugEnabled()) {
                kLogger.debug() << "Relocating track"
                                << "from" << oldCanonicalLocation
                                << "to" << trackRef.getCanonicalLocation();
            }
        }
        // Of two entries that arrive at the same location the first keeps it.
        relocatedTracksByCanonicalLocation.insert(
                std::make_pair(trackRef.getCanonicalLocation(), entryPtr));
    }
    m_tracksByCanonicalLocation.swap(relocatedTracksByCanonicalLocation);
}

void GlobalTrackCache::evictAndSave(GlobalTrackCacheEntryPointer cacheEntryPtr) {
    DEBUG_ASSERT(cacheEntryPtr);
    if (cacheEntryPtr->getPlainPtr()->isDirty()) {
        // Saved with the cache locked: first let a scan that holds the
        // write lock (and may wait for the cache) commit.
        DbWriteTurns::waitForTurn();
    }
    GlobalTrackCacheLocker cacheLocker;
    if (!cacheEntryPtr->getSavingWeakPtr().expired()) {
        if (kLogger.debugEnabled()) {
            kLogger.debug() << "Skip to evict and save a revived or reallocated track"
                            << cacheEntryPtr->getPlainPtr();
        }
        return;
    }
    Track* pTrack = cacheEntryPtr->getPlainPtr();
    if (!evict(pTrack)) {
        if (kLogger.debugEnabled()) {
            kLogger.debug() << "Skip to save an already evicted track again" << pTrack;
        }
        return;
    }
    pTrack->disconnect();
    pTrack->blockSignals(true);
    saveEvictedTrack(pTrack);
    // The locker unlocks before the entry pointer is released: when no
    // other functor holds the entry, the track is deleted afterwards.
    cacheLocker.unlockCache();
    cacheEntryPtr.reset();
}

bool GlobalTrackCache::evict(Track* plainPtr) {
    DEBUG_ASSERT(plainPtr);
    const TrackRef trackRef = createTrackRef(*plainPtr);
    if (kLogger.debugEnabled()) {
        kLogger.debug() << "Evicting track" << trackRef << plainPtr;
    }
    bool evicted = false;
    if (trackRef.hasId()) {
        const auto it = m_tracksById.find(trackRef.getId());
        if (it != m_tracksById.end() && it->second->getPlainPtr() == plainPtr) {
            m_tracksById.erase(it);
            evicted = true;
        }
    }
    bool evictedByLocation = false;
    if (trackRef.hasCanonicalLocation()) {
        const auto it = m_tracksByCanonicalLocation.find(trackRef.getCanonicalLocation());
        if (it != m_tracksByCanonicalLocation.end() && it->second->getPlainPtr() == plainPtr) {
            m_tracksByCanonicalLocation.erase(it);
            evictedByLocation = true;
        }
    }
    if (!evictedByLocation) {
        // The file vanished or moved since the track was indexed: find the
        // entry under its old key, or it would be revived after saving.
        for (auto it = m_tracksByCanonicalLocation.begin();
                it != m_tracksByCanonicalLocation.end();
                ++it) {
            if (it->second->getPlainPtr() == plainPtr) {
                m_tracksByCanonicalLocation.erase(it);
                evictedByLocation = true;
                break;
            }
        }
    }
    return evicted || evictedByLocation;
}

void GlobalTrackCache::saveEvictedTrack(Track* pEvictedTrack) const {
    DEBUG_ASSERT(pEvictedTrack);
    if (m_pSaver) {
        m_pSaver->saveEvictedTrack(pEvictedTrack);
    }
}
