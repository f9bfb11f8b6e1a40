#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <chrono>

#include "library/librarytablemodel.h"
#include "util/db/dbconnection.h"
#include "test/unit/scanlibrary.h"

namespace {

constexpr int kGeneratedTracks = 150000;
constexpr int kFolders = 8;
constexpr int kFilesPerFolder = 2;
// What the window's thread may spend in one turn of its event loop.
constexpr std::chrono::milliseconds kLongestTurn{50};

std::chrono::nanoseconds threadCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Runs this thread's event loop turn by turn until done() holds, and
// returns the most thread CPU time that one turn took; the wall clock only
// guards against a hang.
template<typename Done>
std::chrono::nanoseconds longestTurnUntil(Done done, bool* pTimedOut) {
    QTimer tick;
    tick.start(10);
    QElapsedTimer guard;
    guard.start();
    std::chrono::nanoseconds longest{0};
    *pTimedOut = false;
    while (!done()) {
        if (guard.elapsed() > 180000) {
            *pTimedOut = true;
            break;
        }
        const std::chrono::nanoseconds before = threadCpuTime();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        longest = std::max(longest, threadCpuTime() - before);
    }
    return longest;
}

// A scanned tree of a few small files, and kGeneratedTracks rows inserted
// by SQL in the same folders: the folders' hashes are stored, so a rescan
// finds them unchanged and reads none of the generated rows' files.
class LibraryModelRefreshTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_library.writeTree(kFolders, kFilesPerFolder));
        ASSERT_TRUE(m_library.scanAndWait());
        const quint32 seed = QRandomGenerator::global()->generate();
        std::printf("Generated rows from seed %u\n", seed);
        QSqlQuery query(m_library.database());
        ASSERT_TRUE(query.exec(QStringLiteral("BEGIN")));
        for (int folder = 0; folder < kFolders; ++folder) {
            const int count = kGeneratedTracks / kFolders;
            ASSERT_TRUE(query.exec(QStringLiteral(
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                    "INSERT INTO track_locations (location, filename, directory, filesize, "
                    "fs_deleted, needs_verification) SELECT '%2' || '/gen' || i || '.wav', "
                    "'gen' || i || '.wav', '%2', 1000, 0, 0 FROM n")
                                           .arg(count)
                                           .arg(m_library.folderPath(folder))))
                    << query.lastError().text().toStdString();
        }
        ASSERT_TRUE(query.exec(QStringLiteral(
                "INSERT INTO library (artist, title, album, genre, location, duration, "
                "bitrate, samplerate, channels, bpm, filetype, tarvo_deleted, played, "
                "timesplayed, rating, coverart_source, coverart_type, header_parsed) "
                "SELECT 'Artist ' || ((id * %1) % 9973), 'Title ' || id, "
                "'Album ' || ((id * %1) % 997), 'Genre', id, 180, 320, 44100, 2, "
                "120, 'wav', 0, 0, 0, 0, 1, 0, 1 FROM track_locations WHERE id NOT IN "
                "(SELECT location FROM library)")
                                       .arg(seed % 100003 + 1)))
                << query.lastError().text().toStdString();
        ASSERT_TRUE(query.exec(QStringLiteral("UPDATE library SET coverart_source = 1 "
                                              "WHERE coverart_source IS NULL OR "
                                              "coverart_source = 0")));
        ASSERT_TRUE(query.exec(QStringLiteral("COMMIT")));
        m_tracks = m_library.queryInt(QStringLiteral("SELECT COUNT(*) FROM library"));
        ASSERT_EQ(kGeneratedTracks + kFolders * kFilesPerFolder, m_tracks);
    }

    // Connects the model as the library connects its main table.
    void connectModel(LibraryTableModel* pModel) {
        QObject::connect(m_library.scanner(),
                &LibraryScanner::libraryChanged,
                pModel,
                &BaseSqlTableModel::refresh);
    }

    // Scans and returns the longest turn of this thread until the scan has
    // finished and, when one started, the model's background select is in.
    std::chrono::nanoseconds scanTurns(LibraryTableModel* pModel, bool* pTimedOut) {
        bool finished = false;
        bool selecting = false;
        bool selected = false;
        const auto onFinished = QObject::connect(m_library.scanner(),
                &LibraryScanner::scanFinished,
                pModel,
                [&] { finished = true; });
        const auto onChanged = QObject::connect(m_library.scanner(),
                &LibraryScanner::libraryChanged,
                pModel,
                [&] { selecting = true; });
        const auto onSelected = QObject::connect(
                pModel, &BaseSqlTableModel::backgroundSelectDone, [&] { selected = true; });
        m_library.scanner()->scan();
        const std::chrono::nanoseconds longest = longestTurnUntil(
                [&] { return finished && (!selecting || selected); }, pTimedOut);
        QObject::disconnect(onFinished);
        QObject::disconnect(onChanged);
        QObject::disconnect(onSelected);
        return longest;
    }

    ScanLibrary m_library;
    int m_tracks = 0;
};

TEST_F(LibraryModelRefreshTest, RescansOfALargeLibraryNeverHoldTheWindow) {
    LibraryTableModel model(nullptr, &m_library.collection());
    connectModel(&model);
    {
        QSignalSpy done(&model, &BaseSqlTableModel::backgroundSelectDone);
        model.selectInBackground();
        ASSERT_TRUE(done.wait(120000));
    }
    ASSERT_EQ(m_tracks, model.rowCount());

    // Nothing new: nothing is sent, nothing selected.
    {
        QSignalSpy changed(m_library.scanner(), &LibraryScanner::libraryChanged);
        QSignalSpy moved(m_library.scanner(), &LibraryScanner::tracksMoved);
        QSignalSpy tracksChanged(m_library.scanner(), &LibraryScanner::tracksChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::rowsInserted);
        bool timedOut = false;
        const std::chrono::nanoseconds longest = scanTurns(&model, &timedOut);
        ASSERT_FALSE(timedOut);
        EXPECT_EQ(0, changed.count());
        EXPECT_EQ(0, moved.count());
        EXPECT_EQ(0, tracksChanged.count());
        EXPECT_EQ(0, resets.count());
        std::printf("Nothing new: the longest turn took %.1f ms\n", longest.count() / 1e6);
        EXPECT_LT(longest, kLongestTurn) << longest.count() << " ns";
        EXPECT_EQ(m_tracks, model.rowCount());
    }

    // New files in a new folder and in one of the scanned ones: the model
    // is selected again, on the worker, and holds them in their order.
    const QString newFolder = m_library.folderPath(kFolders);
    ASSERT_TRUE(QDir().mkpath(newFolder));
    constexpr int kNewFiles = 12;
    for (int i = 0; i < kNewFiles; ++i) {
        const QString path = i % 2 ? m_library.trackPath(kFolders, i)
                                   : m_library.trackPath(0, kFilesPerFolder + i);
        ASSERT_TRUE(writeTinyWav(path, 1000 + i));
    }
    {
        QSignalSpy changed(m_library.scanner(), &LibraryScanner::libraryChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        bool timedOut = false;
        const std::chrono::nanoseconds longest = scanTurns(&model, &timedOut);
        ASSERT_FALSE(timedOut);
        EXPECT_EQ(1, changed.count());
        EXPECT_EQ(1, inserted.count());
        std::printf("New files: the longest turn took %.1f ms\n", longest.count() / 1e6);
        EXPECT_LT(longest, kLongestTurn) << longest.count() << " ns";
    }
    // The generated rows of the changed folder have no files: they are
    // gone from the view, the new files are in it.
    const int shown = m_library.queryInt(QStringLiteral(
            "SELECT COUNT(*) FROM library INNER JOIN track_locations ON "
            "library.location = track_locations.id WHERE tarvo_deleted = 0 AND "
            "fs_deleted = 0"));
    EXPECT_EQ(shown, model.rowCount());
    // Sorted by artist, as the view's default says, with the library's
    // collation.
    QStringList expectedArtists;
    QSqlQuery query(m_library.database());
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT artist FROM library INNER JOIN "
                                          "track_locations ON library.location = "
                                          "track_locations.id WHERE tarvo_deleted = 0 AND "
                                          "fs_deleted = 0 ORDER BY artist") +
            tarvo::DbConnection::collateLexicographically(QString()) + QStringLiteral(" ASC")));
    while (query.next()) {
        expectedArtists.append(query.value(0).toString());
    }
    const int artistColumn = model.fieldIndex(ColumnCache::Artist);
    const int locationColumn = model.fieldIndex(ColumnCache::Location);
    QStringList artists;
    QSet<QString> locations;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString artist = model.index(row, artistColumn).data().toString();
        artists.append(artist);
        if (artist.isEmpty()) {
            locations.insert(QDir::fromNativeSeparators(
                    model.index(row, locationColumn).data().toString()));
        }
    }
    EXPECT_TRUE(artists == expectedArtists);
    // The new files have no artist tag: they are all read.
    for (int i = 0; i < kNewFiles; ++i) {
        const QString path = i % 2 ? m_library.trackPath(kFolders, i)
                                   : m_library.trackPath(0, kFilesPerFolder + i);
        EXPECT_TRUE(locations.contains(path)) << path.toStdString();
    }
}

} // namespace
