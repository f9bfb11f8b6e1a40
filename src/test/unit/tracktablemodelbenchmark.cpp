/*
 * Fills a FileLibrary with generated tracks, then hands timeAlternately two closures: one searches
 * through LibraryTableModel, the other steps a hand-built statement on the raw handle of the same
 * database. Both look for kWord, and the raw statement takes its column list from the model's
 * track source, so the two reads stay comparable. The row trace is switched on only after the
 * timing, so its callback neither slows the raw run nor counts its rows.
 */
#include <benchmark/benchmark.h>

#include <QStringList>

#include <sqlite3.h>

#include "library/librarytablemodel.h"
#include "test/unit/alternatetiming.h"
#include "test/unit/filelibrary.h"
#include "util/db/dbconnection.h"

// A search for a word that about 10 % of the tracks carry, sorted by
// artist, through the library model's select against the same search
// written by hand and run on the raw SQLite handle with the same LIKE and
// collation, reading the same columns. "ratio" is model / raw. Scrolling
// through all rows afterwards must read no row from the database:
// "rows_read_scrolling" counts the rows SQLite hands out meanwhile.
namespace {

const QString kWord = QStringLiteral("quorx");

// 7919 and 5000 share no factor, so the artists pass through all 5000 values before one repeats,
// in scattered order: tracks 0, 1 and 2 get 0, 2919 and 838. The product fits a 32-bit int for i
// up to 271181, which bounds the track count.
void fields(int i, QString* pArtist, QString* pTitle, QString* pAlbum) {
    *pArtist = QStringLiteral("Artist %1").arg((i * 7919) % 5000);
    *pTitle = i % 10 == 3 ? QStringLiteral("Title %1 %2").arg(i).arg(kWord)
                          : QStringLiteral("Title %1").arg(i);
    *pAlbum = QStringLiteral("Album %1").arg(i % 800);
}

// SQLite calls this for rows of any statement on the traced connection, so the counter behind
// pContext must outlive the trace.
int countRows(unsigned int, void* pContext, void*, void*) {
    ++*static_cast<int*>(pContext);
    return 0;
}

// The statement a developer would write for the same search.
QString handWrittenSql(const QStringList& columns) {
    const QString like = QStringLiteral("'%") + kWord + QStringLiteral("%'");
    QStringList conditions;
    for (const char* column : {"artist", "album", "album_artist", "location", "grouping",
                 "comment", "title", "genre"}) {
        conditions.append(QStringLiteral("%1 LIKE %2").arg(QString::fromLatin1(column), like));
    }
    conditions.append(QStringLiteral(
            "id IN (SELECT DISTINCT track_id FROM crate_tracks JOIN crates ON "
            "crate_id=crates.id WHERE name LIKE %1 ORDER BY track_id)")
                              .arg(like));
    // The values go in with one arg call, because chained calls would scan the inserted LIKE
    // patterns for place markers again. The parentheses keep the whole OR list under both deleted
    // flags.
    return QStringLiteral("SELECT %1 FROM library_view WHERE tarvo_deleted=0 AND fs_deleted=0 "
                          "AND (%2) ORDER BY %3 ASC")
            .arg(columns.join(QLatin1Char(',')),
                    conditions.join(QStringLiteral(" OR ")),
                    tarvo::DbConnection::collateLexicographically(QStringLiteral("lower(artist)")));
}

void BM_LibraryModelSearch(benchmark::State& state) {
    const int trackCount = static_cast<int>(state.range(0));
    FileLibrary library;
    FileLibrary::insertTracks(library.database(), 0, trackCount, fields);

    LibraryTableModel model(nullptr, library.collection());
    model.setSort(model.fieldIndex(ColumnCache::Artist), Qt::AscendingOrder);

    QStringList columns;
    for (int i = 0; i < library.collection()->getTrackSource()->columnCount(); ++i) {
        columns.append(library.collection()->getTrackSource()->columnNameForFieldIndex(i));
    }
    const QByteArray sql = handWrittenSql(columns).toUtf8();
    sqlite3* pDb = FileLibrary::handle(library.database());

    int rawRows = 0;
    const AlternateTimes times = timeAlternately(state,
            [&] {
                model.search(kWord);
                benchmark::DoNotOptimize(model.rowCount());
            },
            [&] {
                sqlite3_stmt* pStmt = nullptr;
                sqlite3_prepare_v2(pDb, sql.constData(), -1, &pStmt, nullptr);
                const int columnCount = sqlite3_column_count(pStmt);
                // Reset in each run, so the counter reports the rows of one run and not their sum.
                rawRows = 0;
                while (sqlite3_step(pStmt) == SQLITE_ROW) {
                    for (int i = 0; i < columnCount; ++i) {
                        // Stepping alone would leave the values unread; fetching each as text puts
                        // their decoding into the raw time.
                        benchmark::DoNotOptimize(sqlite3_column_text(pStmt, i));
                    }
                    ++rawRows;
                }
                sqlite3_finalize(pStmt);
            });

    int rowsRead = 0;
    sqlite3_trace_v2(pDb, SQLITE_TRACE_ROW, countRows, &rowsRead);
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            benchmark::DoNotOptimize(model.data(model.index(row, column)));
        }
    }
    // A zero mask removes the callback while rowsRead is still in scope.
    sqlite3_trace_v2(pDb, 0, nullptr, nullptr);

    state.counters["rows"] = model.rowCount();
    state.counters["raw_rows"] = rawRows;
    state.counters["model_ms"] = times.firstNs / 1e6;
    state.counters["raw_ms"] = times.secondNs / 1e6;
    state.counters["ratio"] = times.secondNs > 0 ? times.firstNs / times.secondNs : 0.0;
    state.counters["rows_read_scrolling"] = rowsRead;
}
BENCHMARK(BM_LibraryModelSearch)
        ->ArgName("tracks")
        ->Arg(10000)
        ->Arg(100000)
        ->UseManualTime()
        ->MinTime(3.0)
        ->Unit(benchmark::kMillisecond);

} // namespace
