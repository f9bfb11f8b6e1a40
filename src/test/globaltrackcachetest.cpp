/*
 * Tests that cached tracks stay reachable while somebody holds a strong reference and leave the
 * cache once the last one is gone. The fixture creates the cache with itself as saver and destroys
 * it again, so every test starts with an empty cache. Two tests check reference counts and
 * eviction on a single thread. The third lets a worker edit titles while the main thread resolves
 * the same file and edits artists, so either thread may drop the last reference.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QtDebug>

#include <atomic>

#include "test/tarvotest.h"
#include "track/globaltrackcache.h"
#include "track/track.h"

namespace {

// Resolved against the working directory, so the tests must be started from the directory that
// contains src/test.
const QDir kTestDir(QDir::current().absoluteFilePath("src/test/id3-test-data"));
const QFileInfo kTestFile(kTestDir.absoluteFilePath("cover-test.flac"));
const QFileInfo kTestFile2(kTestDir.absoluteFilePath("cover-test.ogg"));

void deleteTrack(Track* pTrack) {
    // At once, not deferred.
    delete pTrack;
}

// Looks up tracks by id and modifies them in a loop, but never adds one to the cache. The owner
// must call stop(), empty the cache and wait() before destroying it.
class TrackTitleThread : public QThread {
  public:
    TrackTitleThread()
            : m_stop(false) {
    }

    ~TrackTitleThread() override {
        // Pairs with the store at the end of run(): QThread::wait() orders
        // nothing that a thread checker can see (Qt is not instrumented).
        m_stop.load();
        m_recentTrackPtr.reset();
    }

    void stop() {
        m_stop.store(true);
    }

    void run() override {
        int loopCount = 0;
        // The stop flag alone does not end the loop: evictions may still be pending. The temporary
        // locker is gone before the body runs, so the lookup below takes its own.
        while (!(m_stop.load() && GlobalTrackCacheLocker().isEmpty())) {
            // Drop the previous iteration's track.
            m_recentTrackPtr.reset();
            // Alternates between 0 and 1, the same two ids that the test assigns with i % 2.
            const TrackId trackId(loopCount % 2);
            auto track = GlobalTrackCacheLocker().lookupTrackById(trackId);
            if (track) {
                ASSERT_EQ(trackId, track->getId());
                // Either way the title changes.
                if (track->getTitle().isEmpty()) {
                    // For example, an empty title becomes "Title 4" and the next visit clears it
                    // again.
                    track->setTitle(QString("Title %1").arg(QString::number(loopCount)));
                } else {
                    track->setTitle(QString());
                }
                ASSERT_TRUE(track->isDirty());
            }
            m_recentTrackPtr = std::move(track);
            ++loopCount;
        }
        // An empty cache implies that this thread holds no track.
        ASSERT_TRUE(!m_recentTrackPtr);
        qDebug() << "Finished" << loopCount << " thread loops";
        // Publishes the end of the loop to the destructor.
        m_stop.store(true);
    }

  private:
    TrackPointer m_recentTrackPtr;
    std::atomic<bool> m_stop;
};

class GlobalTrackCacheTest : public TarvoTest, public virtual GlobalTrackCacheSaver {
  public:
    void saveEvictedTrack(Track* pTrack) override {
        ASSERT_FALSE(pTrack == nullptr);
    }

  protected:
    GlobalTrackCacheTest() {
        // The cache calls back into this object, which therefore has to outlive it.
        GlobalTrackCache::createInstance(this, deleteTrack);
    }

    ~GlobalTrackCacheTest() override {
        // Done in the destructor body, while the saveEvictedTrack() override is still in place.
        GlobalTrackCache::destroyInstance();
        m_recentTrackPtr.reset();
    }

    TrackPointer m_recentTrackPtr;
};

TEST_F(GlobalTrackCacheTest, resolveByFileInfo) {
    ASSERT_TRUE(GlobalTrackCacheLocker().isEmpty());

    const TrackId trackId(1);

    TrackPointer track;
    {
        // The inner scope ends the resolver and its reference, taking the count from 2 to 1.
        GlobalTrackCacheResolver resolver(kTestFile);
        track = resolver.getTrack();
        EXPECT_TRUE(static_cast<bool>(track));
        // The resolver holds the other reference.
        EXPECT_EQ(2, track.use_count());

        resolver.initTrackIdAndUnlockCache(trackId);
    }
    // The cache keeps no strong reference.
    EXPECT_EQ(1, track.use_count());

    TrackWeakPointer trackWeak(track);
    EXPECT_EQ(1, trackWeak.use_count());

    TrackPointer trackCopy = track;
    EXPECT_EQ(2, trackCopy.use_count());
    EXPECT_EQ(2, track.use_count());
    EXPECT_EQ(2, trackWeak.use_count());

    trackCopy.reset();
    EXPECT_EQ(1, track.use_count());
    EXPECT_EQ(1, trackWeak.use_count());

    TrackPointer trackById = GlobalTrackCacheLocker().lookupTrackById(trackId);
    EXPECT_EQ(track, trackById);
    EXPECT_EQ(2, trackById.use_count());
    EXPECT_EQ(2, track.use_count());
    EXPECT_EQ(2, trackWeak.use_count());

    trackById.reset();
    EXPECT_EQ(1, trackWeak.use_count());
    EXPECT_EQ(track, TrackPointer(trackWeak.lock()));

    // The last strong reference: evicted and saved at once on this thread.
    track.reset();

    EXPECT_EQ(0, trackWeak.use_count());
    EXPECT_EQ(TrackPointer(), TrackPointer(trackWeak.lock()));

    // A named locker spans both checks, whereas the temporaries above last for one statement.
    GlobalTrackCacheLocker cacheLocker;
    trackById = cacheLocker.lookupTrackById(trackId);
    EXPECT_EQ(TrackPointer(), trackById);
    EXPECT_TRUE(cacheLocker.isEmpty());
}

TEST_F(GlobalTrackCacheTest, concurrentDelete) {
    ASSERT_TRUE(GlobalTrackCacheLocker().isEmpty());

    TrackTitleThread workerThread;
    workerThread.start();

    for (int i = 0; i < 250000; ++i) {
        m_recentTrackPtr.reset();

        TrackId trackId;
        TrackPointer track;
        {
            GlobalTrackCacheResolver resolver(kTestFile);
            track = resolver.getTrack();
            EXPECT_TRUE(static_cast<bool>(track));
            trackId = track->getId();
            // If the worker still holds the track from i = 0, then i = 1 resolves that same track
            // with id 0, which must be kept instead of assigning 1.
            if (!trackId.isValid()) {
                // Just allocated.
                trackId = TrackId(i % 2);
                resolver.initTrackIdAndUnlockCache(trackId);
            }
        }

        track = GlobalTrackCacheLocker().lookupTrackById(trackId);
        EXPECT_TRUE(static_cast<bool>(track));

        track->setArtist(QString("Artist %1").arg(QString::number(i)));

        // The move leaves the local pointer null, so the next lookup succeeds only because this
        // member keeps the track alive.
        m_recentTrackPtr = std::move(track);

        track = GlobalTrackCacheLocker().lookupTrackById(trackId);
        EXPECT_TRUE(static_cast<bool>(track));

        // Evictions queued by the other thread run here.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    // With this reference still held, the cache would never become empty and neither loop below
    // nor in the worker could end.
    m_recentTrackPtr.reset();

    workerThread.stop();

    // Drain the queued evictions until the cache is empty.
    while (!GlobalTrackCacheLocker().isEmpty()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

    // Must follow the draining: the worker exits only on an empty cache, and its queued evictions
    // need this thread's event processing.
    workerThread.wait();
}

TEST_F(GlobalTrackCacheTest, evictWhileMoving) {
    ASSERT_TRUE(GlobalTrackCacheLocker().isEmpty());

    // The temporary resolver dies with the statement, leaving track1 as the sole owner. No id is
    // assigned here.
    TrackPointer track1 = GlobalTrackCacheResolver(kTestFile).getTrack();
    EXPECT_TRUE(static_cast<bool>(track1));

    TrackPointer track2 = GlobalTrackCacheResolver(kTestFile2).getTrack();
    EXPECT_TRUE(static_cast<bool>(track2));

    // The first track loses its only reference inside the assignment.
    track1 = std::move(track2);

    EXPECT_TRUE(static_cast<bool>(track1));

    // Drops the second track. The cache is empty afterwards only if the assignment has already
    // evicted the first one.
    track1.reset();

    EXPECT_TRUE(GlobalTrackCacheLocker().isEmpty());
}

} // anonymous namespace
