/*
 * Checks that plays announced while another process holds an exclusive lock on the library
 * database still land in the history playlist, in play order, once the lock is gone. The fixture
 * puts tracks into the library; the test starts a sqlite3 shell as the lock holder, announces the
 * plays through PlayerInfo and then runs the event loop until the entries appear. Each of these
 * steps runs on the test's thread and is measured for CPU time and lock wait. The lock has to be
 * confirmed before the first play, and the playlist is read only after the holder has ended.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "library/dao/playlistdao.h"
#include "library/library.h"
#include "library/setlogfeature.h"
#include "mixer/playerinfo.h"
#include "test/unit/libraryhubfixture.h"
#include "track/track.h"
#include "util/db/dbwriteturns.h"

namespace {

// Eight times the 1000 ms that one turn may wait for the lock, so a turn that sat out the whole
// lock would fail the test.
constexpr std::chrono::seconds kLockHeld{8};

// CPU time stands still while the thread sleeps or blocks, so a wait for the lock does not show up
// here and is measured separately. Two readings can be compared only when both come from the same
// thread.
std::chrono::nanoseconds threadCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The history while another process holds the library's write lock.
class SetlogLockedDatabaseTest : public LibraryHubFixture {
  protected:
    SetlogLockedDatabaseTest()
            : m_pSetlog(m_pLibrary->setlogFeature()) {
        const QList<TrackId> ids = FileLibrary::insertTracks(dbConnection(), 0, 2,
                [](int n, QString* pArtist, QString* pTitle, QString*) {
                    *pArtist = QStringLiteral("History");
                    *pTitle = QString::number(n);
                });
        // The play signal carries track objects, not ids, so the tracks are loaded here. Their
        // order in m_tracks is the order of play and of the expected entries.
        for (const TrackId& id : ids) {
            m_tracks.append(collection()->getTrackDAO().getTrack(id));
        }
    }

    // A failed query gives a list with one default id, so it cannot pass for an empty playlist;
    // with a size of 1 it also stays below the 2 entries that the waiting loop looks for.
    QList<TrackId> entries(int playlistId) {
        QList<TrackId> trackIds;
        QSqlQuery query(dbConnection());
        query.prepare(QStringLiteral(
                "SELECT track_id FROM PlaylistTracks WHERE playlist_id = ? ORDER BY position"));
        query.addBindValue(playlistId);
        if (!query.exec()) {
            return {TrackId()};
        }
        while (query.next()) {
            trackIds.append(TrackId(query.value(0)));
        }
        return trackIds;
    }

    SetlogFeature* m_pSetlog;
    QList<TrackPointer> m_tracks;
};

TEST_F(SetlogLockedDatabaseTest, PlaysWhileAnotherProcessHoldsTheLockLandAfterIt) {
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty()) {
        GTEST_SKIP() << "no sqlite3 command";
    }
    ASSERT_EQ(2, m_tracks.size());
    // Looked up before the lock is taken, so that the lookup itself cannot be held up by it.
    const int playlistId = m_pSetlog->currentPlaylistId();
    ASSERT_NE(-1, playlistId);

    QProcess holder;
    holder.start(sqlite3, {dbConnection().databaseName()});
    ASSERT_TRUE(holder.waitForStarted(10000));
    // The shell works through the script in order: the SELECT prints its word after the BEGIN,
    // which is the test's sign to go on, and the sleep then keeps the transaction open until the
    // COMMIT.
    holder.write(QStringLiteral("BEGIN EXCLUSIVE;\nSELECT 'locked';\n.shell sleep %1\n"
                                "COMMIT;\n.quit\n")
                         .arg(kLockHeld.count())
                         .toUtf8());
    holder.closeWriteChannel();
    QByteArray said;
    // The output may come in pieces, so it is collected until the word is complete. A timeout or
    // an early exit of the shell ends the loop too, and the assertion below tells these apart from
    // success.
    while (!said.contains("locked") && holder.waitForReadyRead(10000)) {
        said += holder.readAllStandardOutput();
    }
    ASSERT_TRUE(said.contains("locked")) << holder.readAllStandardError().toStdString();

    // Both plays come while the lock is held. Each turn of the window's
    // thread waits for the lock at most as long as a history entry may
    // (the connection's own limit is seconds) and spends little CPU time.
    std::chrono::nanoseconds longestTurn{0};
    std::chrono::nanoseconds longestLockWait{0};
    // Keeps the maximum of the single turns, not their sum: lock waits of 30 ms and then 40 ms
    // leave 40 ms in longestLockWait. The differences are needed because both clocks keep running
    // across turns.
    const auto turn = [&](auto step) {
        const std::chrono::nanoseconds cpuBefore = threadCpuTime();
        const std::chrono::nanoseconds waitBefore = DbWriteTurns::lockWaitTimeOfThisThread();
        step();
        longestTurn = std::max(longestTurn, threadCpuTime() - cpuBefore);
        longestLockWait = std::max(
                longestLockWait, DbWriteTurns::lockWaitTimeOfThisThread() - waitBefore);
    };
    const std::chrono::nanoseconds waitedBefore = DbWriteTurns::lockWaitTimeOfThisThread();
    // The play count must already be 1 when the emit returns, without the event loop having run:
    // it does not wait for the database.
    for (const TrackPointer& pTrack : m_tracks) {
        turn([&] { emit PlayerInfo::instance().currentPlayingTrackChanged(pTrack); });
        EXPECT_EQ(1, pTrack->getPlayCounter().getTimesPlayed());
    }
    QElapsedTimer guard;
    guard.start();
    bool landed = false;
    while (!landed && guard.elapsed() < 60000) {
        turn([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); });
        QThread::msleep(10);
        // The playlist is read only once the holder has ended, because a read under the exclusive
        // lock would itself have to wait. The zero timeout lets QProcess notice the exit without
        // blocking. This query and the sleep above lie outside turn(), so they do not count
        // towards the longest turn.
        if (holder.state() == QProcess::NotRunning || holder.waitForFinished(0)) {
            landed = entries(playlistId).size() >= 2;
        }
    }
    holder.waitForFinished(30000);
    EXPECT_EQ(0, holder.exitCode()) << holder.readAllStandardError().toStdString();
    // The writes were tried while the lock was held.
    EXPECT_GT(DbWriteTurns::lockWaitTimeOfThisThread(), waitedBefore);
    ASSERT_TRUE(landed);
    EXPECT_EQ((QList<TrackId>{m_tracks.at(0)->getId(), m_tracks.at(1)->getId()}),
            entries(playlistId));
    std::printf("The longest turn took %.1f ms, its lock wait %.1f ms\n",
            longestTurn.count() / 1e6,
            longestLockWait.count() / 1e6);
    EXPECT_LT(longestLockWait, std::chrono::milliseconds(1000)) << longestLockWait.count()
                                                                << " ns";
    EXPECT_LT(longestTurn, std::chrono::milliseconds(50)) << longestTurn.count() << " ns";
}

} // namespace
