#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

#include "test/unit/messagecapture.h"
#include "track/globaltrackcache.h"
#include "track/track.h"

namespace {

// The cache with a saver that counts and remembers what it was given.
class CacheFixture : public testing::Test, public GlobalTrackCacheSaver {
  public:
    void saveEvictedTrack(Track* pTrack) override {
        ASSERT_NE(nullptr, pTrack);
        // The cache lock is held: another thread cannot resolve meanwhile.
        m_savedTitles << pTrack->getTitle();
        m_savedDirty << pTrack->isDirty();
        ++m_saveCount;
    }

  protected:
    CacheFixture() {
        EXPECT_TRUE(m_tempDir.isValid());
        m_file1 = createFile("one.flac");
        m_file2 = createFile("two.flac");
        GlobalTrackCache::createInstance(this, [](Track* pTrack) { delete pTrack; });
    }

    ~CacheFixture() override {
        if (!m_destroyed) {
            GlobalTrackCache::destroyInstance();
        }
    }

    void destroyCache() {
        GlobalTrackCache::destroyInstance();
        m_destroyed = true;
    }

    QFileInfo createFile(const QString& name) const {
        const QString path = m_tempDir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return QFileInfo(path);
    }

    static TrackPointer resolve(const QFileInfo& fileInfo, TrackId id = TrackId()) {
        GlobalTrackCacheResolver resolver(fileInfo);
        TrackPointer pTrack = resolver.getTrack();
        if (id.isValid()) {
            resolver.initTrackIdAndUnlockCache(id);
        }
        return pTrack;
    }

    QTemporaryDir m_tempDir;
    QFileInfo m_file1;
    QFileInfo m_file2;
    std::atomic<int> m_saveCount{0};
    QStringList m_savedTitles;
    QList<bool> m_savedDirty;
    bool m_destroyed = false;
};

TEST_F(CacheFixture, ResolvingTwiceGivesTheSameTrack) {
    GlobalTrackCacheLookupResult firstResult;
    TrackPointer pFirst;
    {
        GlobalTrackCacheResolver resolver(m_file1);
        firstResult = resolver.getLookupResult();
        pFirst = resolver.getTrack();
    }
    GlobalTrackCacheResolver resolver(m_file1);
    EXPECT_EQ(GlobalTrackCacheLookupResult::MISS, firstResult);
    EXPECT_EQ(GlobalTrackCacheLookupResult::HIT, resolver.getLookupResult());
    EXPECT_EQ(pFirst, resolver.getTrack());
    // Cached tracks live in the main thread.
    EXPECT_EQ(QCoreApplication::instance()->thread(), pFirst->thread());
}

TEST_F(CacheFixture, TrackIsSavedExactlyOnceWhenItsLastPointerGoes) {
    TrackPointer pTrack = resolve(m_file1, TrackId(7));
    pTrack->setTitle("changed");
    TrackPointer pCopy = pTrack;
    pTrack.reset();
    EXPECT_EQ(0, m_saveCount);
    pCopy.reset();
    EXPECT_EQ(1, m_saveCount);
    EXPECT_EQ(QStringList({"changed"}), m_savedTitles);
    EXPECT_EQ(QList<bool>({true}), m_savedDirty);
    EXPECT_TRUE(GlobalTrackCacheLocker().isEmpty());

    // Nothing pending saves it again.
    QCoreApplication::processEvents();
    EXPECT_EQ(1, m_saveCount);
}

// A pointer released on another thread queues the eviction; a lookup
// before it runs revives the same object, and the eviction then skips.
TEST_F(CacheFixture, ZombieIsRevivedAcrossThreads) {
    TrackPointer pTrack = resolve(m_file1, TrackId(3));
    Track* const pPlainTrack = pTrack.get();

    // A std::thread: its join orders the release for thread checkers.
    std::thread releasingThread([pTrack = std::move(pTrack)]() mutable {
        pTrack.reset();
    });
    releasingThread.join();
    EXPECT_EQ(0, m_saveCount);

    TrackPointer pRevived = GlobalTrackCacheLocker().lookupTrackById(TrackId(3));
    ASSERT_TRUE(pRevived);
    EXPECT_EQ(pPlainTrack, pRevived.get());

    // The queued eviction finds the track alive.
    QCoreApplication::processEvents();
    EXPECT_EQ(0, m_saveCount);
    EXPECT_FALSE(GlobalTrackCacheLocker().isEmpty());

    pRevived.reset();
    EXPECT_EQ(1, m_saveCount);
    EXPECT_TRUE(GlobalTrackCacheLocker().isEmpty());
}

// Both sides at once: every lookup of a live id yields a track with that
// id, every track is saved once, and the cache ends empty.
TEST_F(CacheFixture, ConcurrentReleaseAndLookupNeverDuplicates) {
    std::atomic<bool> stop{false};
    std::atomic<int> wrongIds{0};
    std::thread lookupThread([&]() {
        while (!stop.load()) {
            const TrackPointer pTrack = GlobalTrackCacheLocker().lookupTrackById(TrackId(1));
            if (pTrack && pTrack->getId() != TrackId(1)) {
                ++wrongIds;
            }
        }
    });
    for (int i = 0; i < 20000; ++i) {
        TrackPointer pTrack = resolve(m_file1, TrackId(1));
        ASSERT_TRUE(pTrack);
        EXPECT_EQ(TrackId(1), pTrack->getId());
        // Two resolutions while one pointer is held give one object.
        EXPECT_EQ(pTrack, resolve(m_file1));
        pTrack.reset();
        QCoreApplication::processEvents();
    }
    stop.store(true);
    lookupThread.join();
    while (!GlobalTrackCacheLocker().isEmpty()) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(0, wrongIds);
    EXPECT_GE(m_saveCount, 1);
}

TEST_F(CacheFixture, DestroyingTheCacheSavesEveryIndexedTrack) {
    TrackPointer pHeld = resolve(m_file1, TrackId(1));
    pHeld->setTitle("held");
    TrackPointer pOther = resolve(m_file2, TrackId(2));
    pOther->setTitle("other");
    destroyCache();
    // Both are saved, though one is still held elsewhere.
    EXPECT_EQ(2, m_saveCount);

    // Released after the cache is gone: only a warning, no second save.
    MessageCapture capture;
    pHeld.reset();
    pOther.reset();
    EXPECT_EQ(2, m_saveCount);
    EXPECT_TRUE(capture.messages().join('\n').contains("Cannot evict and save"));
}

TEST_F(CacheFixture, MovedTrackIsSavedOnceAtShutdown) {
    TrackPointer pTrack = resolve(m_file1, TrackId(1));
    // Indexed by location only.
    TrackPointer pOther = resolve(m_file2);
    // The first track's file now lies where the second one's is indexed:
    // shutting down must not drop the second one's entry unsaved.
    pTrack->relocate(m_file2);
    destroyCache();
    EXPECT_EQ(2, m_saveCount);
}

TEST_F(CacheFixture, EvictedTrackOfVanishedFileLeavesTheIndexes) {
    TrackPointer pTrack = resolve(m_file1);
    ASSERT_TRUE(QFile::remove(m_file1.absoluteFilePath()));
    pTrack.reset();
    EXPECT_EQ(1, m_saveCount);
    EXPECT_TRUE(GlobalTrackCacheLocker().isEmpty());
}

TEST_F(CacheFixture, PurgedTrackStaysFindableByLocation) {
    TrackPointer pTrack = resolve(m_file1, TrackId(9));
    GlobalTrackCacheLocker().purgeTrackId(TrackId(9));
    EXPECT_FALSE(pTrack->getId().isValid());
    EXPECT_FALSE(GlobalTrackCacheLocker().lookupTrackById(TrackId(9)));
    EXPECT_EQ(pTrack, resolve(m_file1));
}

TEST_F(CacheFixture, InitTrackIdKeepsAnExistingId) {
    TrackPointer pTrack = resolve(m_file1, TrackId(4));
    {
        GlobalTrackCacheResolver resolver(m_file1);
        resolver.initTrackIdAndUnlockCache(TrackId(5));
        // Unlocked: another locker on this thread would work anyway, so
        // check through the result.
    }
    EXPECT_EQ(TrackId(4), pTrack->getId());
    EXPECT_FALSE(GlobalTrackCacheLocker().lookupTrackById(TrackId(5)));
}

// A file cached by its location is found also with an id that the id
// index lacks: one file, one track. A track without an id takes the one
// asked for; a track with another id keeps its own.
TEST_F(CacheFixture, FileAndUncachedIdResolveToTheCachedTrack) {
    struct Case {
        const char* what;
        TrackId cachedId;  // invalid: cached by location only
        TrackId resolvedId;
        TrackId expectedId;
    };
    const Case cases[] = {
            {"cached without id", TrackId(), TrackId(8), TrackId(8)},
            {"cached with another id", TrackId(4), TrackId(8), TrackId(4)},
            {"cached with that id", TrackId(8), TrackId(8), TrackId(8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TrackPointer pCached = resolve(m_file1, c.cachedId);
        ASSERT_TRUE(pCached);
        MessageCapture capture;
        {
            GlobalTrackCacheResolver resolver(m_file1, c.resolvedId);
            EXPECT_EQ(GlobalTrackCacheLookupResult::HIT, resolver.getLookupResult());
            EXPECT_EQ(pCached, resolver.getTrack());
            EXPECT_EQ(c.expectedId, resolver.getTrackRef().getId());
        }
        EXPECT_EQ(c.expectedId, pCached->getId());
        EXPECT_EQ(pCached, GlobalTrackCacheLocker().lookupTrackById(c.expectedId));
        EXPECT_EQ(c.expectedId == c.resolvedId,
                GlobalTrackCacheLocker().lookupTrackById(c.resolvedId) == pCached);
        EXPECT_EQ(c.expectedId != c.resolvedId, capture.contains("instead of"));
    }
}

// Both sides at once: one thread resolves a file alone, the other the same
// file with an id; whichever comes first, both get the one track.
TEST_F(CacheFixture, ConcurrentResolutionsOfOneFileShareOneTrack) {
    for (int i = 0; i < 200; ++i) {
        const QFileInfo file = createFile(QStringLiteral("concurrent%1.flac").arg(i));
        const TrackId id(100 + i);
        std::atomic<int> ready{0};
        const auto startTogether = [&ready] {
            ++ready;
            while (ready.load() < 2) {
            }
        };
        TrackPointer pByFile;
        TrackPointer pById;
        std::thread byFile([&] {
            startTogether();
            pByFile = GlobalTrackCacheResolver(file).getTrack();
        });
        std::thread byId([&] {
            startTogether();
            pById = GlobalTrackCacheResolver(file, id).getTrack();
        });
        byFile.join();
        byId.join();
        ASSERT_TRUE(pByFile);
        ASSERT_EQ(pByFile, pById) << "iteration " << i;
        EXPECT_EQ(id, pByFile->getId());
    }
}

// Lockers and evictions on other threads while the owner destroys the
// cache: each either finds the whole cache or none, never a deleted one.
TEST_F(CacheFixture, DestructionWaitsForLockersOnOtherThreads) {
    MessageCapture capture;  // "No cache to lock", many times
    constexpr int kThreads = 4;
    std::atomic<int> started{0};
    std::atomic<bool> stop{false};
    std::atomic<int> lockedWithCache{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const QFileInfo file = m_file1;
            ++started;
            while (!stop.load()) {
                GlobalTrackCacheResolver resolver(t % 2 ? file : QFileInfo(m_file2), TrackId());
                if (resolver.getTrack()) {
                    ++lockedWithCache;
                }
            }
        });
    }
    while (started.load() < kThreads || lockedWithCache.load() < 100) {
        QCoreApplication::processEvents();
    }
    destroyCache();
    stop.store(true);
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_GE(lockedWithCache.load(), 100);
    EXPECT_TRUE(capture.contains("No cache to lock"));
}

TEST_F(CacheFixture, RelocationWithoutRelocatorDropsVanishedFiles) {
    TrackPointer pTrack = resolve(m_file1, TrackId(1));
    ASSERT_TRUE(QFile::remove(m_file1.absoluteFilePath()));
    {
        MessageCapture capture;
        GlobalTrackCacheLocker().relocateCachedTracks(nullptr);
        EXPECT_TRUE(capture.messages().join('\n').contains("Failed to relocate track"));
    }
    // Still in the id index.
    EXPECT_EQ(pTrack, GlobalTrackCacheLocker().lookupTrackById(TrackId(1)));
}

class MovedFileRelocator : public GlobalTrackCacheRelocator {
  public:
    explicit MovedFileRelocator(QFileInfo target)
            : m_target(std::move(target)) {
    }
    QFileInfo relocateCachedTrack(TrackId, QFileInfo) override {
        return m_target;
    }

  private:
    QFileInfo m_target;
};

TEST_F(CacheFixture, RelocationFollowsTheRelocator) {
    TrackPointer pTrack = resolve(m_file1, TrackId(1));
    const QFileInfo moved = createFile("moved.flac");
    ASSERT_TRUE(QFile::remove(m_file1.absoluteFilePath()));
    MovedFileRelocator relocator(moved);
    GlobalTrackCacheLocker().relocateCachedTracks(&relocator);
    EXPECT_EQ(moved.canonicalFilePath(), pTrack->getCanonicalLocation());
    EXPECT_EQ(pTrack, resolve(moved));
}

TEST(GlobalTrackCacheWithoutSaverTest, ResolvesNothing) {
    GlobalTrackCache::createInstance(nullptr);
    const QFileInfo fileInfo(QDir::current().absoluteFilePath("src/test/id3-test-data/cover-test.flac"));
    {
        MessageCapture capture;
        GlobalTrackCacheResolver resolver(fileInfo);
        EXPECT_EQ(GlobalTrackCacheLookupResult::NONE, resolver.getLookupResult());
        EXPECT_FALSE(resolver.getTrack());
        EXPECT_TRUE(capture.messages().join('\n').contains("caching has already been deactivated"));
    }
    GlobalTrackCache::destroyInstance();
}

TEST(GlobalTrackCacheWithoutInstanceTest, LockerIsANoOp) {
    MessageCapture capture;
    GlobalTrackCacheLocker locker;
    EXPECT_TRUE(locker.isEmpty());
    EXPECT_FALSE(locker.lookupTrackById(TrackId(1)));
    locker.purgeTrackId(TrackId(1));
    locker.relocateCachedTracks(nullptr);
    GlobalTrackCacheResolver resolver(QFileInfo("/nowhere.flac"));
    EXPECT_FALSE(resolver.getTrack());
    EXPECT_FALSE(capture.messages().isEmpty());
}

} // anonymous namespace
