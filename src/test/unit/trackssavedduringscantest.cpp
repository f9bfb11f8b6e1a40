#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <chrono>

#include "test/unit/eventwait.h"
#include "test/unit/scanlibrary.h"
#include "track/cue.h"
#include "track/globaltrackcache.h"
#include "track/track.h"
#include "util/db/dbwriteturns.h"

// The saves of tracks in use, made on the window's thread by the track
// cache's timer, while another connection holds the database's write lock:
// a scan on the scanner's connection, or any other writer.

namespace {

constexpr int kHangGuardMs = 120000;
// Far above a save's own short limit (and a busy machine's late wake-ups),
// far below the lock's time-out, which a save must never wait.
constexpr auto kShortWait = DbWriteTurns::kLockTimeout / 10;

// The program's saver: every save goes to the collection. Counts the timed
// saves.
class SavingLibrary : public ScanLibrary {
  public:
    void saveEvictedTrack(Track* pTrack) noexcept override {
        collection().saveTrack(pTrack);
    }
    void saveCachedTrack(Track* pTrack) override {
        ++m_timedSaves;
        collection().saveTrack(pTrack);
    }

    int timedSaves() const {
        return m_timedSaves;
    }

    // A track in the library from a file outside the watched folders,
    // loaded as a deck holds it.
    TrackPointer loadTrack(const QString& path) {
        if (!writeTinyWav(path, 7, 44100)) {
            return TrackPointer();
        }
        return collection().getTrackDAO().addSingleTrack(QFileInfo(path), true);
    }

    // The hot cues the library holds for the track.
    int storedHotCues(TrackId trackId) const {
        return queryInt(QStringLiteral("SELECT COUNT(*) FROM cues WHERE hotcue >= 0 AND "
                                       "track_id = %1")
                                .arg(trackId.toString()));
    }

  private:
    int m_timedSaves = 0;
};

void setHotCue(const TrackPointer& pTrack, int number) {
    const CuePointer pCue = pTrack->createAndAddCue();
    pCue->setType(Cue::kTypeCue);
    pCue->setHotCue(number);
    pCue->setPosition(1000.0 * (number + 1));
}

class TimedSaveTest : public testing::Test {
  protected:
    void SetUp() override {
        GlobalTrackCache::setDirtyTrackSaveDelay(std::chrono::milliseconds(20));
    }
    void TearDown() override {
        GlobalTrackCache::setDirtyTrackSaveDelay(GlobalTrackCache::kDirtyTrackSaveDelay);
    }
};

// Another connection holds a write transaction while a loaded track is
// edited: the window's thread does not wait for it, the save fails and is
// tried again until it lands; a later edit is saved at its first try.
TEST_F(TimedSaveTest, SaveRefusedByAnotherWriterLandsOnItsRetry) {
    SavingLibrary library;
    const QString path = QFileInfo(library.musicRoot()).dir().filePath(QStringLiteral("loaded.wav"));
    const TrackPointer pTrack = library.loadTrack(path);
    ASSERT_TRUE(pTrack);
    ASSERT_TRUE(pTrack->getId().isValid());
    ASSERT_FALSE(pTrack->isDirty());

    const QString connectionName = QUuid::createUuid().toString();
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        other.setDatabaseName(library.database().databaseName());
        ASSERT_TRUE(other.open());
        QSqlQuery lock(other);
        ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));

        DbWriteTurns::resetLockWaitsOfThisThread();
        setHotCue(pTrack, 1);
        // Two refused tries: the first and its retry.
        ASSERT_TRUE(waitForEvents([&] { return library.timedSaves() >= 2; }, kHangGuardMs));
        EXPECT_TRUE(pTrack->isDirty());
        EXPECT_EQ(0, library.storedHotCues(pTrack->getId()));
        // Each refused try waited a moment, not the lock's time-out.
        EXPECT_LT(DbWriteTurns::lockWaitTimeOfThisThread(), kShortWait * library.timedSaves());
        EXPECT_LT(DbWriteTurns::longestLockWaitOfThisThread(), kShortWait);

        ASSERT_TRUE(lock.exec(QStringLiteral("COMMIT")));
        ASSERT_TRUE(waitForEvents([&] { return !pTrack->isDirty(); }, kHangGuardMs));
        EXPECT_EQ(1, library.storedHotCues(pTrack->getId()));
    }
    QSqlDatabase::removeDatabase(connectionName);

    // The back-off starts again: the next edit lands with one save.
    const int savesBefore = library.timedSaves();
    setHotCue(pTrack, 2);
    ASSERT_TRUE(waitForEvents([&] { return !pTrack->isDirty(); }, kHangGuardMs));
    EXPECT_EQ(savesBefore + 1, library.timedSaves());
    EXPECT_EQ(2, library.storedHotCues(pTrack->getId()));
}

// The retry delays grow to a bound; while a lock refuses the save they stay
// below the time a scan holds its next batch back for the turn asked for,
// so that the retry finds the scan waiting.
TEST_F(TimedSaveTest, RetryDelaysGrowToTheirBounds) {
    for (const bool refusedByLock : {false, true}) {
        SCOPED_TRACE(refusedByLock);
        const auto max = refusedByLock ? GlobalTrackCache::kLockedRetryDelayMax
                                       : GlobalTrackCache::kRetryDelayMax;
        std::chrono::milliseconds previous{0};
        for (int failures = 1; failures <= 40; ++failures) {
            const auto delay = GlobalTrackCache::retryDelay(failures, refusedByLock);
            EXPECT_GE(delay, previous);
            EXPECT_LE(delay, max);
            previous = delay;
        }
        EXPECT_EQ(GlobalTrackCache::kRetryDelayMin, GlobalTrackCache::retryDelay(1, refusedByLock));
        EXPECT_EQ(max, previous);
    }
    EXPECT_LT(GlobalTrackCache::kLockedRetryDelayMax, DbWriteTurns::kRequestLifetime);
}

// A first scan of 5,000 files while a loaded track's hot cue is set: the
// hot cue reaches the library while the scan still runs, the window's
// thread never waits for the scan's lock, and the scan completes.
TEST_F(TimedSaveTest, HotCueSetDuringALargeScanIsSavedWhileItRuns) {
    constexpr int kFolders = 100;
    constexpr int kTracksPerFolder = 50;
    SavingLibrary library;
    ASSERT_TRUE(library.writeTree(kFolders, kTracksPerFolder));
    const QString path = QFileInfo(library.musicRoot()).dir().filePath(QStringLiteral("loaded.wav"));
    const TrackPointer pTrack = library.loadTrack(path);
    ASSERT_TRUE(pTrack);

    // The window's event loop: the longest gap between two runs of a timer
    // that asks to run at once, for the report.
    QElapsedTimer sinceTick;
    qint64 longestGapMs = 0;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGapMs = std::max(longestGapMs, sinceTick.restart());
    });

    bool finished = false;
    QObject::connect(library.scanner(), &LibraryScanner::scanFinished, &tick,
            [&] { finished = true; }, Qt::QueuedConnection);
    DbWriteTurns::resetLockWaitsOfThisThread();
    QElapsedTimer scanTime;
    scanTime.start();
    sinceTick.start();
    tick.start();
    library.scanner()->scan();

    // Once the first batch is in, while thousands of files are still to
    // come.
    ASSERT_TRUE(waitForEvents(
            [&] {
                return finished ||
                        library.queryInt("SELECT COUNT(*) FROM library") >
                        LibraryScanner::kBatchTracks / 2;
            },
            kHangGuardMs));
    ASSERT_FALSE(finished) << "the scan ended before the hot cue was set";
    setHotCue(pTrack, 1);
    QElapsedTimer sinceHotCue;
    sinceHotCue.start();
    ASSERT_TRUE(waitForEvents(
            [&] { return finished || library.storedHotCues(pTrack->getId()) == 1; },
            kHangGuardMs));
    const qint64 hotCueMs = sinceHotCue.elapsed();
    const int tracksWhenSaved = library.queryInt("SELECT COUNT(*) FROM library");
    EXPECT_FALSE(finished) << "the hot cue was saved only after the scan";
    EXPECT_EQ(1, library.storedHotCues(pTrack->getId()));

    ASSERT_TRUE(waitForEvents([&] { return finished; }, kHangGuardMs));
    tick.stop();
    const qint64 scanMs = scanTime.elapsed();
    QCoreApplication::processEvents();
    EXPECT_EQ(kFolders * kTracksPerFolder + 1, library.queryInt("SELECT COUNT(*) FROM library"));
    EXPECT_EQ(kFolders + 1, library.queryInt("SELECT COUNT(*) FROM LibraryHashes"));
    // The window's thread waited for no lock of the scan beyond the short
    // tries of its saves.
    const auto waited = DbWriteTurns::lockWaitTimeOfThisThread();
    EXPECT_LT(DbWriteTurns::longestLockWaitOfThisThread(), kShortWait);
    std::printf("Scan of %d files: %lld ms; the hot cue saved after %lld ms with %d tracks "
                "stored; the window's thread waited %lld ms for locks in all, the longest "
                "gap of its event loop was %lld ms\n",
            kFolders * kTracksPerFolder,
            static_cast<long long>(scanMs),
            static_cast<long long>(hotCueMs),
            tracksWhenSaved,
            static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()),
            static_cast<long long>(longestGapMs));
}

} // namespace
