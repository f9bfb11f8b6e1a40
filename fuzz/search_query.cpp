// A library search as typed into the search box: the text is parsed, its
// SQL runs on a small in-memory library and its tree matches the library's
// tracks in memory. The SQL must be accepted, must change nothing, and
// must select what the in-memory match accepts where both compare alike.
#include <QDateTime>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzzsupport.h"
#include "library/crate/crate.h"
#include "library/querynode.h"
#include "library/searchqueryparser.h"
#include "library/tarvodb.h"
#include "library/trackcollection.h"
#include "track/playcounter.h"
#include "track/track.h"
#include "util/db/dbconnectionpooled.h"
#include "util/db/dbconnectionpooler.h"

namespace {

// Each search is answered twice from the same four tracks, once by SQLite and once by Track
// objects in memory, and the two answers are compared. SearchLibrary fills the database and the
// object list together, so that a row and its object share an id and field values. Its search()
// parses the text once and uses that one query tree for both toSql() and match(). A broken
// expectation ends in fail(), which aborts the process. The library is shared by all inputs, so
// the row counts taken after setup must still hold after each search.
const QStringList kSearchColumns = {"artist", "title", "album", "comment", "crate"};

struct TrackFields {
    const char* artist;
    const char* title;
    const char* comment;
    double bpm;
    double duration;
    int rating;
    const char* key;
};

// A track's position here is its index: it gives the file name, the day offset of its added date
// and the crate membership. The texts carry quotes, semicolons, comment marks, a backslash and
// non-ASCII letters, characters that matter to SQL quoting and text comparison. The last track has
// no key and a BPM of 0.
const TrackFields kTracks[] = {
        {"Fen Quorla", "Colorvision", "", 128.0, 90.0, 5, "Am"},
        {"O'Brien", "It's; over", "--", 127.12, 89.5, 0, "C"},
        {"Ölsen Ümlaut", "Café", "asdf  ewe", 140.5, 150.0, 3, "F#m"},
        {"asdf", "zxcv", "back\\slash /* x */", 0.0, 200.0, 1, ""},
};

const char* const kTables[] = {"library", "track_locations", "crates", "crate_tracks"};

// The user's "%" and "_" are LIKE wildcards only in SQL, and the columns
// of "year:" and "track:" hold text, which SQL compares as text with a
// number and match() reads as a number.
bool comparesAlike(const QString& text) {
    // These are plain substring tests on the whole text, so one "%" anywhere, as in "100%", turns
    // off the comparison of results. The SQL must still run and leave the row counts unchanged.
    return !text.contains(QLatin1Char('%')) && !text.contains(QLatin1Char('_')) &&
            !text.contains(QLatin1String("year:")) && !text.contains(QLatin1String("track:"));
}

// Aborting rather than returning lets the fuzzer keep the input as a crash. The detail is cut to
// 2000 characters because generated SQL can grow with the input.
[[noreturn]] void fail(const char* what, const QString& detail) {
    std::fprintf(stderr, "search_query: %s: %s\n", what, qPrintable(detail.left(2000)));
    std::abort();
}

// The library the searches run on, built once per process.
class SearchLibrary {
  public:
    // The initializers run in the order the members are declared, and each one needs those before
    // it. In the body, tracks come before crates, because addCrate() looks up ids in m_tracks.
    SearchLibrary()
            : m_pConfig(new UserSettings(m_settingsDir.filePath(QStringLiteral("fuzz.cfg")))),
              m_db(m_pConfig, true),
              m_pooler(m_db.connectionPool()),
              m_database(DbConnectionPooled(m_db.connectionPool())),
              m_collection(m_pConfig) {
        TarvoDb::initDatabaseSchema(m_database);
        m_collection.connectDatabase(m_database);
        int index = 0;
        for (const TrackFields& fields : kTracks) {
            addTrack(index++, fields);
        }
        // Track 0 is in one crate, track 1 in both, track 2 in the second only and track 3 in
        // none, so crate searches meet each kind of membership.
        addCrate(QStringLiteral("test"), {0, 1});
        addCrate(QStringLiteral("a'b; --"), {1, 2});
        // The library as the table models search it: the file location as
        // text, an unset text as the empty text.
        QSqlQuery view(m_database);
        // A temporary view exists only on the connection that created it, so searches must run on
        // m_database. COALESCE matters for negated conditions: NULL compared with a text gives
        // NULL, and NOT NULL is still not true, so a row with an unset field would drop out.
        if (!view.exec(QStringLiteral(
                    "CREATE TEMPORARY VIEW search_tracks AS SELECT library.id AS id, "
                    "COALESCE(artist, '') AS artist, COALESCE(title, '') AS title, "
                    "COALESCE(album, '') AS album, COALESCE(album_artist, '') AS album_artist, "
                    "CAST(COALESCE(year, '') AS TEXT) AS year, COALESCE(genre, '') AS genre, "
                    "COALESCE(composer, '') AS composer, COALESCE(grouping, '') AS grouping, "
                    "COALESCE(comment, '') AS comment, "
                    "CAST(COALESCE(tracknumber, '') AS TEXT) AS tracknumber, "
                    "COALESCE(key, '') AS key, key_id, bpm, bitrate, duration, rating, "
                    "timesplayed, datetime_added, track_locations.location AS location "
                    "FROM library JOIN track_locations ON library.location = track_locations.id"))) {
            fail("cannot create the view", view.lastError().text());
        }
        // Taken last, so that the rows added during setup are part of the baseline.
        m_rowCounts = countRows();
    }

    void search(const QString& text) {
        const SearchQueryParser parser(&m_collection);
        const auto pQuery = parser.parseQuery(text, kSearchColumns, QString());
        const QString condition = pQuery->toSql();
        QString sql = QStringLiteral("SELECT id FROM search_tracks");
        // A query without conditions gives no SQL text. The WHERE is then left out and all tracks
        // are selected, so match() must accept them all too.
        if (!condition.isEmpty()) {
            sql += QStringLiteral(" WHERE ") + condition;
        }
        QSqlQuery query(m_database);
        if (!query.exec(sql)) {
            fail("SQL refused", sql);
        }
        // Sets, because the SELECT has no ORDER BY and only membership counts.
        QSet<int> selected;
        while (query.next()) {
            selected.insert(query.value(0).toInt());
        }
        QSet<int> matched;
        for (const TrackPointer& pTrack : m_tracks) {
            if (pQuery->match(pTrack)) {
                matched.insert(pTrack->getId().toVariant().toInt());
            }
        }
        if (countRows() != m_rowCounts) {
            fail("library changed", sql);
        }
        if (comparesAlike(text) && selected != matched) {
            fail("SQL and match disagree", sql);
        }
    }

  private:
    // Stores one track as database rows and as an object. The location row goes in first because
    // the library row refers to its id, and the library row goes before the kept object because
    // that object needs the new track id.
    void addTrack(int index, const TrackFields& fields) {
        const QString location = QStringLiteral("/library/track%1.mp3").arg(index);
        QSqlQuery locationInsert(m_database);
        locationInsert.prepare(QStringLiteral(
                "INSERT INTO track_locations (location, filename, directory, fs_deleted, "
                "needs_verification) VALUES (:location, :filename, '/library', 0, 0)"));
        locationInsert.bindValue(QStringLiteral(":location"), location);
        locationInsert.bindValue(QStringLiteral(":filename"), QFileInfo(location).fileName());
        if (!locationInsert.exec()) {
            fail("cannot add location", location);
        }
        const QString keyText = QString::fromUtf8(fields.key);
        QSqlQuery libraryInsert(m_database);
        libraryInsert.prepare(QStringLiteral(
                "INSERT INTO library (artist, title, album, comment, bpm, duration, rating, "
                "key, key_id, datetime_added, location, tarvo_deleted) VALUES (:artist, :title, '', "
                ":comment, :bpm, :duration, :rating, :key, :key_id, :datetime_added, "
                ":location, 0)"));
        // This object only prepares values: the row is filled from its getters, so it holds the
        // texts and numbers as Track returns them, including the key number that belongs to the
        // key text.
        TrackPointer pTrack = Track::createUncached(QFileInfo(location));
        pTrack->setArtist(QString::fromUtf8(fields.artist));
        pTrack->setTitle(QString::fromUtf8(fields.title));
        pTrack->setAlbum(QStringLiteral(""));
        pTrack->setComment(QString::fromUtf8(fields.comment));
        pTrack->setSampleRate(44100);
        pTrack->setBpm(fields.bpm);
        pTrack->setDuration(fields.duration);
        pTrack->setRating(fields.rating);
        pTrack->setKeyText(keyText, tarvo::track::io::key::USER);
        libraryInsert.bindValue(QStringLiteral(":artist"), pTrack->getArtist());
        libraryInsert.bindValue(QStringLiteral(":title"), pTrack->getTitle());
        libraryInsert.bindValue(QStringLiteral(":comment"), pTrack->getComment());
        libraryInsert.bindValue(QStringLiteral(":bpm"), pTrack->getBpm());
        libraryInsert.bindValue(QStringLiteral(":duration"),
                pTrack->getDuration(Track::DurationRounding::NONE));
        libraryInsert.bindValue(QStringLiteral(":rating"), pTrack->getRating());
        libraryInsert.bindValue(QStringLiteral(":key"), pTrack->getKeyText());
        libraryInsert.bindValue(QStringLiteral(":key_id"), static_cast<int>(pTrack->getKey()));
        // Index 0 gets the base time and index 3 the same time three days later. Row and object
        // receive the same value, so date searches can agree.
        const QDateTime dateAdded =
                QDateTime(QDate(2027, 1, 1), QTime(12, 30, 15, 250), Qt::UTC).addDays(index);
        libraryInsert.bindValue(QStringLiteral(":datetime_added"), dateAdded);
        libraryInsert.bindValue(QStringLiteral(":location"), locationInsert.lastInsertId());
        if (!libraryInsert.exec()) {
            fail("cannot add track", location);
        }
        TrackPointer pLibraryTrack =
                Track::createUncachedWithId(QFileInfo(location), TrackId(libraryInsert.lastInsertId()));
        pLibraryTrack->setArtist(pTrack->getArtist());
        pLibraryTrack->setTitle(pTrack->getTitle());
        pLibraryTrack->setAlbum(pTrack->getAlbum());
        pLibraryTrack->setComment(pTrack->getComment());
        pLibraryTrack->setSampleRate(44100);
        pLibraryTrack->setBpm(fields.bpm);
        pLibraryTrack->setDuration(fields.duration);
        pLibraryTrack->setRating(fields.rating);
        pLibraryTrack->setKeyText(keyText, tarvo::track::io::key::USER);
        pLibraryTrack->setDateAdded(dateAdded);
        // Appended in kTracks order, so a position in m_tracks equals the track's index.
        m_tracks.push_back(pLibraryTrack);
    }

    void addCrate(const QString& name, const QList<int>& trackIndices) {
        Crate crate;
        crate.setName(name);
        CrateId crateId;
        if (!m_collection.insertCrate(crate, &crateId)) {
            fail("cannot add crate", name);
        }
        QList<TrackId> trackIds;
        for (int index : trackIndices) {
            trackIds.append(m_tracks.at(index)->getId());
        }
        if (!m_collection.addCrateTracks(crateId, trackIds)) {
            fail("cannot fill crate", name);
        }
    }

    // Gives one count per table in the order of kTables, so two results can be compared directly.
    // COUNT(*) yields a row even for an empty table, so a missing row means failure.
    QList<int> countRows() const {
        QList<int> counts;
        for (const char* table : kTables) {
            QSqlQuery query(m_database);
            if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)) ||
                    !query.next()) {
                fail("cannot count rows of", QLatin1String(table));
            }
            counts.append(query.value(0).toInt());
        }
        return counts;
    }

    // The order of these members matters: the folder must exist before the settings path is built
    // in it, and the pooler must come before the connection taken from the pool. Destruction runs
    // in reverse.
    QTemporaryDir m_settingsDir;
    UserSettingsPointer m_pConfig;
    TarvoDb m_db;
    DbConnectionPooler m_pooler;
    QSqlDatabase m_database;
    TrackCollection m_collection;
    std::vector<TrackPointer> m_tracks;
    QList<int> m_rowCounts;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialize();
    // Kept until the process ends: its connection outlives every input.
    static SearchLibrary* s_pLibrary = new SearchLibrary();
    // Returns only if the checks held, since each failure aborts.
    s_pLibrary->search(fuzz::toText(data, size));
    return 0;
}
