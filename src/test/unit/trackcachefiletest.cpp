/*
 * Checks how a library table model follows its database: when rows written by another thread
 * become visible, and how many rows SQLite hands out for a search and for reading cells. The
 * tracks get texts computed from their number, so the row count expected for a search can be
 * worked out by hand.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QSet>

#include <sqlite3.h>

#include <thread>

#include "library/librarytablemodel.h"
#include "test/tarvotest.h"
#include "test/unit/filelibrary.h"

namespace {

// The artist repeats after seven tracks and the title is unique. Track 9 gets "Artist 2", "Title
// 9" and album "even"; the album "odd" belongs to the numbers divisible by two, which the counts
// below rely on.
void fields(int i, QString* pArtist, QString* pTitle, QString* pAlbum) {
    *pArtist = QStringLiteral("Artist %1").arg(i % 7);
    *pTitle = QStringLiteral("Title %1").arg(i);
    *pAlbum = i % 2 ? QStringLiteral("even") : QStringLiteral("odd");
}

int countRows(unsigned int, void* pContext, void*, void*) {
    ++*static_cast<int*>(pContext);
    return 0;
}

class TrackCacheFileTest : public TarvoTest {
  protected:
    FileLibrary m_library;
};

TEST_F(TrackCacheFileTest, TracksAddedOnAnotherThreadShowAfterTheQueuedSignal) {
    ASSERT_TRUE(m_library.schemaCreated());
    FileLibrary::insertTracks(m_library.database(), 0, 3, fields);
    LibraryTableModel model(nullptr, m_library.collection());
    model.select();
    ASSERT_EQ(3, model.rowCount());

    struct Case {
        const char* search;
        int before;
        int after;
    };
    // Tracks 3 to 6 come with the first case, 7 to 10 with the second, 11 to
    // 14 with the third.
    const Case cases[] = {{"", 3, 7}, {"\"Title 9\"", 0, 1}, {"odd", 6, 8}};
    // Before the third case tracks 0 to 10 exist, six of them with album "odd"; of 11 to 14,
    // tracks 12 and 14 add two, which gives 8.
    int first = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        model.search(QString::fromLatin1(c.search));
        ASSERT_EQ(c.before, model.rowCount());
        TrackDAO* pTrackDao = &m_library.collection()->getTrackDAO();
        const DbConnectionPoolPtr pPool = m_library.pool();
        std::thread worker([pPool, pTrackDao, first] {
            // A database connection belongs to one thread, so the worker takes its own from the
            // pool. The pooler is declared first and thus outlives the connection handle.
            const DbConnectionPooler pooler(pPool);
            const QSqlDatabase database = DbConnectionPooled(pPool);
            const QList<TrackId> ids = FileLibrary::insertTracks(database, first, 4, fields);
            QMetaObject::invokeMethod(pTrackDao,
                    "databaseTracksChanged",
                    Qt::QueuedConnection,
                    Q_ARG(QSet<TrackId>, QSet<TrackId>(ids.begin(), ids.end())));
        });
        worker.join();
        first += 4;
        // Nothing is read before the signal arrives.
        EXPECT_EQ(c.before, model.rowCount());
        // Delivers the queued call on this thread; the model can change only from here on.
        QCoreApplication::processEvents();
        EXPECT_EQ(c.after, model.rowCount());
        model.search(QString());
    }
}

TEST_F(TrackCacheFileTest, ScrollingReadsNoRowAndSelectReadsEachOnce) {
    FileLibrary::insertTracks(m_library.database(), 0, 500, fields);
    LibraryTableModel model(nullptr, m_library.collection());
    sqlite3* pDb = FileLibrary::handle(m_library.database());
    struct Case {
        const char* search;
        int rows;
    };
    // Numbers 3, 10, 17 up to 493 have the remainder 3 by seven: 71 tracks.
    const Case cases[] = {{"", 500}, {"odd", 250}, {"\"Artist 3\"", 71}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        int rowsRead = 0;
        sqlite3_trace_v2(pDb, SQLITE_TRACE_ROW, countRows, &rowsRead);
        model.search(QString::fromLatin1(c.search));
        // Ends the trace while rowsRead, which the callback writes through a pointer, still
        // exists.
        sqlite3_trace_v2(pDb, 0, nullptr, nullptr);
        ASSERT_EQ(c.rows, model.rowCount());
        // The model's own table, then the matching records.
        EXPECT_EQ(500 + c.rows, rowsRead);

        rowsRead = 0;
        sqlite3_trace_v2(pDb, SQLITE_TRACE_ROW, countRows, &rowsRead);
        for (int row = 0; row < model.rowCount(); ++row) {
            for (int column = 0; column < model.columnCount(); ++column) {
                model.data(model.index(row, column));
            }
        }
        sqlite3_trace_v2(pDb, 0, nullptr, nullptr);
        EXPECT_EQ(0, rowsRead);
    }
}

} // namespace
