/*
 * Records the SQL data statements that a connection runs, asks SQLite for the plan of each, and
 * fails a lookup whose plan scans a listed table. The recorder hooks into the connection's trace
 * callback for as long as it lives. The fixture clears it before each lookup, runs the lookup and
 * then goes through the recorded plan lines. The tests insert their tracks, playlists and crates
 * before the recorder exists, so those statements are not judged. Lookups of one list run in order
 * on the same database, and later ones see what earlier ones changed. The last test turns the
 * check on a statement that has to be caught.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <sqlite3.h>

#include <functional>
#include <utility>
#include <vector>

#include "library/crate/crate.h"
#include "library/dao/analysisdao.h"
#include "library/dao/cuedao.h"
#include "library/dao/directorydao.h"
#include "library/dao/playlistdao.h"
#include "library/dao/trackdao.h"
#include "library/trackcollection.h"
#include "test/librarytest.h"
#include "track/track.h"

// The lookups of the track, playlist, crate, directory and analysis storage
// must find their rows by index: a plan that scans a table which grows with
// the collection makes each lookup cost in proportion to the collection,
// and adding or checking a collection cost its square. The statements are
// the ones the storage really runs, recorded from its connection, and each
// plan is taken while the statement runs (temporary tables included).

namespace {

// Tables with a row per track, cue, entry or folder of the collection.
const QStringList kGrowingTables = {"library", "track_locations", "cues", "PlaylistTracks",
        "crate_tracks", "track_analysis", "LibraryHashes"};

// The driver's handle is a QVariant that stores a sqlite3 pointer, and data() returns the address
// of that stored value, hence the double pointer. Nothing checks the type, so the connection must
// be an open SQLite one.
sqlite3* rawHandle(const QSqlDatabase& database) {
    return *static_cast<sqlite3* const*>(database.driver()->handle().data());
}

// The query plan lines of every statement the connection starts while the
// recorder lives, in order.
class QueryPlanRecorder {
  public:
    struct Plan {
        QString statement;
        // One entry for each row of the plan, or one that starts with "ERROR " when the plan could
        // not be prepared. It may be empty, as for a plain INSERT of values.
        QStringList details;
    };

    explicit QueryPlanRecorder(const QSqlDatabase& database)
            : m_pDb(rawHandle(database)) {
        // A connection has a single trace callback, so a second recorder on it would replace this
        // one. The callback keeps this pointer, so the recorder has to stay where it was built.
        sqlite3_trace_v2(m_pDb, SQLITE_TRACE_STMT, &QueryPlanRecorder::onStatement, this);
    }
    // Unhooks the callback before the recorder goes away, as the next statement would otherwise
    // call into a dead object. The connection must therefore outlive the recorder.
    ~QueryPlanRecorder() {
        sqlite3_trace_v2(m_pDb, 0, nullptr, nullptr);
    }

    const std::vector<Plan>& plans() const {
        return m_plans;
    }
    void clear() {
        m_plans.clear();
    }

  private:
    // Static because SQLite takes a plain function and hands the recorder back as the context. For
    // this event the third argument is the prepared statement that is starting.
    static int onStatement(unsigned, void* pContext, void* pStatement, void*) {
        auto* pRecorder = static_cast<QueryPlanRecorder*>(pContext);
        // The plan's own statement comes through here as well.
        if (!pRecorder->m_explaining) {
            pRecorder->m_explaining = true;
            // sqlite3_sql returns the text as it was prepared, with its placeholders and not the
            // bound values.
            pRecorder->explain(sqlite3_sql(static_cast<sqlite3_stmt*>(pStatement)));
            pRecorder->m_explaining = false;
        }
        return 0;
    }

    // Parameters stay unbound: the plan does not depend on their values.
    void explain(const char* pSql) {
        static const QRegularExpression kDataStatement(
                QStringLiteral("^(SELECT|INSERT|UPDATE|DELETE|REPLACE|WITH)\\b"),
                QRegularExpression::CaseInsensitiveOption);
        const QString statement = QString::fromUtf8(pSql).simplified();
        if (!kDataStatement.match(statement).hasMatch()) {
            return;
        }
        Plan plan{statement, {}};
        // The original text is explained, not the simplified one: joining the lines would change
        // blanks inside string literals and let a line comment swallow what follows it.
        const QByteArray sql = QByteArrayLiteral("EXPLAIN QUERY PLAN ") + pSql;
        sqlite3_stmt* pExplain = nullptr;
        if (sqlite3_prepare_v2(m_pDb, sql.constData(), sql.size(), &pExplain, nullptr) !=
                SQLITE_OK) {
            // The error is stored as a plan line so that the statement fails the check instead of
            // passing with no lines to look at.
            plan.details << QStringLiteral("ERROR ") + QString::fromUtf8(sqlite3_errmsg(m_pDb));
        }
        // A failed prepare leaves pExplain null, so the loop is skipped. Column 3 of a plan row
        // holds its readable text, after the two node numbers and an unused column.
        while (pExplain && sqlite3_step(pExplain) == SQLITE_ROW) {
            plan.details << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(pExplain, 3)));
        }
        sqlite3_finalize(pExplain);
        m_plans.push_back(std::move(plan));
    }

    sqlite3* m_pDb;
    // Set while a plan is being taken, so that the recorder does not record its own statements.
    bool m_explaining = false;
    std::vector<Plan> m_plans;
};

// A plan line that reads a whole growing table (or a whole index of it).
bool scansGrowingTable(const QString& detail) {
    const QStringList words = detail.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.size() >= 2 && words[0] == QLatin1String("SCAN") &&
            kGrowingTables.contains(words[1]);
}

class LibraryQueryPlanTest : public LibraryTest {
  protected:
    TrackDAO& trackDao() {
        return collection()->getTrackDAO();
    }

    // The DAO wants the three steps in this order: prepare, add each track, finish. The ids come
    // back in the order of the paths, which the tests rely on when they use ids[0] to ids[2].
    QList<TrackId> addTracks(const QStringList& paths) {
        QList<TrackId> trackIds;
        trackDao().addTracksPrepare();
        for (const QString& path : paths) {
            TrackPointer pTrack = Track::createUncached(QFileInfo(path));
            pTrack->setDuration(100.0);
            trackIds.append(trackDao().addTracksAddTrack(pTrack, false));
        }
        EXPECT_TRUE(trackDao().addTracksFinish(false));
        return trackIds;
    }

    // Runs each lookup and expects a search, never a scan of a growing
    // table, in every statement it runs.
    using Lookup = std::pair<const char*, std::function<void()>>;
    void expectSearchesOnly(const std::vector<Lookup>& lookups) {
        // One recorder serves the whole list and is created only here, after the caller's own
        // setup.
        QueryPlanRecorder recorder(dbConnection());
        for (const auto& [name, lookup] : lookups) {
            // Adds the lookup's name to each failure below, including those raised inside the
            // lookup itself.
            SCOPED_TRACE(name);
            recorder.clear();
            lookup();
            // Without this, a lookup answered from memory would pass with nothing checked.
            EXPECT_FALSE(recorder.plans().empty()) << "no statement ran";
            for (const QueryPlanRecorder::Plan& plan : recorder.plans()) {
                for (const QString& detail : plan.details) {
                    EXPECT_FALSE(scansGrowingTable(detail) || detail.startsWith("ERROR"))
                            << qPrintable(detail) << " in: " << qPrintable(plan.statement);
                }
            }
        }
    }
};

TEST_F(LibraryQueryPlanTest, TrackLookupsSearch) {
    const QList<TrackId> ids = addTracks({"/music/a/one.mp3", "/music/a/two.mp3",
            "/music/b/three.mp3"});
    ASSERT_EQ(3, ids.size());
    // The order matters: the entries that hide, mark and relocate /music/b come last, because
    // earlier ones still look up its file at the old path.
    expectSearchesOnly({
            {"id by location",
                    [&] { EXPECT_EQ(ids[1], trackDao().getTrackId("/music/a/two.mp3")); }},
            {"location by id",
                    [&] { EXPECT_EQ("/music/b/three.mp3", trackDao().getTrackLocation(ids[2])); }},
            {"track by id", [&] { EXPECT_TRUE(trackDao().getTrackFromDB(ids[0])); }},
            {"tracks in a folder",
                    [&] { EXPECT_EQ(2, trackDao().getTrackIds(QDir("/music/a")).size()); }},
            {"ids of files",
                    [&] {
                        // The files are given in another order than they were added, so the result
                        // must follow the argument: the third id, then the first.
                        const QList<QFileInfo> files = {
                                QFileInfo("/music/b/three.mp3"), QFileInfo("/music/a/one.mp3")};
                        EXPECT_EQ(QList<TrackId>({ids[2], ids[0]}),
                                trackDao().resolveTrackIds(files, TrackDAO::ResolveTrackIdFlags()));
                    }},
            {"add a known file",
                    [&] {
                        // The file is already in the library from the setup. Statements run by the
                        // prepare and finish steps are checked along with those of the lookup.
                        trackDao().addTracksPrepare();
                        trackDao().addTracksAddTrack(
                                Track::createUncached(QFileInfo("/music/a/one.mp3")), true);
                        trackDao().addTracksFinish(false);
                    }},
            {"hide a folder", [&] { trackDao().markTracksAsTarvoDeleted("/music/b"); }},
            {"missing folder", [&] { markTrackLocationsAsDeleted(dbConnection(), "/music/b"); }},
            {"relocate a folder",
                    [&] {
                        // Only three.mp3 lies in /music/b, so one track moves; being hidden and
                        // marked missing by the entries above does not exclude it.
                        EXPECT_EQ(1, collection()->getDirectoryDAO()
                                             .relocateDirectory("/music/b", "/music/c")
                                             .size());
                    }},
    });
}

TEST_F(LibraryQueryPlanTest, PlaylistCrateCueAndAnalysisLookupsSearch) {
    const QList<TrackId> ids = addTracks({"/music/a/one.mp3", "/music/a/two.mp3",
            "/music/b/three.mp3"});
    ASSERT_EQ(3, ids.size());
    PlaylistDAO& playlists = collection()->getPlaylistDAO();
    const int playlistId = playlists.createPlaylist("list");
    ASSERT_TRUE(playlists.appendTracksToPlaylist(ids, playlistId));
    CrateId crateId;
    Crate crate;
    crate.setName("crate");
    ASSERT_TRUE(collection()->insertCrate(crate, &crateId));
    ASSERT_TRUE(collection()->addCrateTracks(crateId, ids));
    // The track gets one analysis with arbitrary bytes, so the analysis lookup has exactly one row
    // to find.
    AnalysisDao::AnalysisInfo analysis;
    analysis.trackId = ids[0];
    analysis.type = AnalysisDao::AnalysisWaveform;
    analysis.data = QByteArray(16, 'x');
    ASSERT_TRUE(collection()->getAnalysisDAO().saveAnalysis(&analysis));

    // Later entries build on earlier ones. The playlist starts with three tracks, the insertion at
    // position 2 makes four, and only then is there a position 4 to move to 1. Purging ids[0]
    // comes last, as its analysis is looked up before that.
    expectSearchesOnly({
            {"playlist tracks", [&] { EXPECT_EQ(ids, playlists.getTrackIds(playlistId)); }},
            {"last position", [&] { EXPECT_EQ(3, playlists.getMaxPosition(playlistId)); }},
            {"insert into a playlist",
                    [&] {
                        EXPECT_EQ(1, playlists.insertTracksIntoPlaylist({ids[2]}, playlistId, 2));
                    }},
            {"move in a playlist", [&] { EXPECT_TRUE(playlists.moveTrack(playlistId, 4, 1)); }},
            {"remove from a playlist", [&] { playlists.removeTrackFromPlaylist(playlistId, 2); }},
            {"crates of a track",
                    [&] {
                        // The result is read lazily, so next() is what shows that the crate was
                        // found.
                        auto result = collection()->crates().selectTrackCratesSorted(ids[1]);
                        EXPECT_TRUE(result.next());
                    }},
            {"tracks of a crate",
                    [&] { EXPECT_EQ(3u, collection()->crates().countCrateTracks(crateId)); }},
            {"cues of a track",
                    [&] { EXPECT_TRUE(collection()->getCueDAO().saveTrackCues(ids[1], {})); }},
            {"analyses of a track",
                    [&] {
                        EXPECT_EQ(1,
                                collection()->getAnalysisDAO().getAnalysesForTrack(ids[0]).size());
                    }},
            {"purge a track", [&] { EXPECT_TRUE(collection()->purgeTracks({ids[0]})); }},
    });
}

// The check itself: a lookup on a column without an index is caught.
TEST_F(LibraryQueryPlanTest, ScanOfAGrowingTableIsCaught) {
    // Created before the query runs, as it sees only statements that start during its life.
    QueryPlanRecorder recorder(dbConnection());
    QSqlQuery query(dbConnection());
    // The table may be empty: the plan depends on the schema, not on finding a row.
    ASSERT_TRUE(query.exec("SELECT id FROM library WHERE title = 'x'"));
    // Exactly one: the EXPLAIN that the recorder runs itself must not show up as a plan.
    ASSERT_EQ(1u, recorder.plans().size());
    ASSERT_FALSE(recorder.plans()[0].details.isEmpty());
    EXPECT_TRUE(scansGrowingTable(recorder.plans()[0].details[0]));
    // Two lines that must pass: a search in a growing table, and a scan of a table that is not in
    // the list.
    EXPECT_FALSE(scansGrowingTable("SEARCH library USING INTEGER PRIMARY KEY (rowid=?)"));
    EXPECT_FALSE(scansGrowingTable("SCAN Playlists"));
}

} // namespace
