/*
 * Runs search texts through the query parser against a real test database and checks the SQL
 * condition each one yields. The fixture stores every sample track as a database row and keeps a
 * second track object with the same id and fields in memory. A text can thus be answered twice, by
 * SQLite through toSql() and by match() on the objects, and the two sets of ids compared. Further
 * tests pin the exact SQL of single terms, and run texts full of quotes, comment marks and huge
 * repetitions while row counts must stay the same.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>
#include <string>
#include <vector>

#include "library/crate/crate.h"
#include "library/querynode.h"
#include "library/searchqueryparser.h"
#include "test/librarytest.h"
#include "track/playcounter.h"
#include "track/track.h"

namespace {

// What a bare word searches in the library view.
const QStringList kSearchColumns = {"artist", "title", "album", "comment", "crate"};

// Raw values of one sample track, written to both the stored track and its twin in memory. Texts
// are UTF-8 and the duration is in seconds, so the 90.0 of the first row is what "1:30" asks for,
// with 89.5 just below it.
struct TrackFields {
    const char* artist;
    const char* title;
    const char* comment;
    const char* year;
    double bpm;
    double duration;
    int bitrate;
    int rating;
    int timesPlayed;
    const char* key;
};

// A small library of tracks whose texts carry quotes, accents, blanks and
// SQL punctuation, and whose numbers sit on the edges of the queries below.
const TrackFields kTracks[] = {
        {"Fen Quorla", "Colorvision", "", "1999", 128.0, 90.0, 320, 5, 0, "Am"},
        {"O'Brien", "It's; over", "--", "2000", 127.12, 89.5, 192, 0, 3, "C"},
        {"Ölsen Ümlaut", "Café", "asdf  ewe", "2010", 140.5, 150.0, 128, 3, 1, "F#m"},
        {"asdf", "zxcv", "test ASDF test", "", 0.0, 200.0, 256, 1, 0, ""},
        {"", "/* not a comment */", "back\\slash", "2000", 129.0, 60.0, 320, 2, 7, "Bb"},
        {"DROP TABLE library", "\"quoted\"", "a\"b", "1999", 127.123456, 199.99, 0, 4, 2, "Em"},
        {"Quorla", "Fen", "semi;colon", "2020", 99.5, 3600.0, 96, 0, 0, "Am"},
        {"zxcv asdf", "ASDF ZXCV", "trailing ", "2005", 127.13, 150.5, 160, 5, 1, "G"},
};

// The fixture is built anew for each test, so no test sees rows left by another. A position in
// kTracks is also the position in m_tracks, and the crates name their tracks by it.
class SearchQueryLibraryTest : public LibraryTest {
  protected:
    SearchQueryLibraryTest()
            : m_parser(collection()) {
        TrackDAO& trackDao = collection()->getTrackDAO();
        // Tracks are added between addTracksPrepare() and addTracksFinish(). The crates follow,
        // because they need the ids that the adds return.
        trackDao.addTracksPrepare();
        int index = 0;
        for (const TrackFields& fields : kTracks) {
            // The paths run from track0 to track7, so "location:track3" fits one track and
            // "location:/library/" fits all of them.
            const QFileInfo fileInfo(QStringLiteral("/library/track%1.mp3").arg(index++));
            TrackPointer pTrack = Track::createUncached(fileInfo);
            setFields(pTrack, fields);
            const TrackId trackId = trackDao.addTracksAddTrack(pTrack, false);
            EXPECT_TRUE(trackId.isValid());
            // A track object of the id with the same fields, as the search
            // sees it in memory.
            TrackPointer pLibraryTrack = Track::createUncachedWithId(fileInfo, trackId);
            setFields(pLibraryTrack, fields);
            // The date added is not part of TrackFields. It is copied from the stored track once
            // that has been added, so that the date queries see the same value on both sides.
            pLibraryTrack->setDateAdded(pTrack->getDateAdded());
            m_tracks.push_back(pLibraryTrack);
        }
        trackDao.addTracksFinish();

        // Track 2 is in two crates and tracks 4 and 7 are in none, so plain and negated crate
        // terms both have tracks to find. The last two names carry quotes and "--", which the SQL
        // has to escape or keep inside its literal.
        addCrate("test", {0, 1, 2});
        addCrate("somecrate", {2, 3});
        addCrate("testA'1", {1, 5});
        addCrate("a\"b; --", {6});

        // The library as the table models search it: the file location as
        // text, and an unset text as the empty text. A NULL column would
        // make every negated condition on it NULL in SQL (selecting
        // nothing) where match() negates an empty text.
        exec("CREATE TEMPORARY VIEW search_tracks AS SELECT library.id AS id, "
             "COALESCE(artist, '') AS artist, COALESCE(title, '') AS title, "
             "COALESCE(album, '') AS album, COALESCE(album_artist, '') AS album_artist, "
             "CAST(COALESCE(year, '') AS TEXT) AS year, COALESCE(genre, '') AS genre, "
             "COALESCE(composer, '') AS composer, COALESCE(grouping, '') AS grouping, "
             "COALESCE(comment, '') AS comment, CAST(COALESCE(tracknumber, '') AS TEXT) AS tracknumber, "
             "COALESCE(key, '') AS key, key_id, bpm, bitrate, duration, rating, "
             "timesplayed, datetime_added, track_locations.location AS location "
             "FROM library JOIN track_locations ON library.location = track_locations.id");
    }

    static void setFields(const TrackPointer& pTrack, const TrackFields& fields) {
        pTrack->setArtist(QString::fromUtf8(fields.artist));
        pTrack->setTitle(QString::fromUtf8(fields.title));
        pTrack->setComment(QString::fromUtf8(fields.comment));
        pTrack->setYear(QString::fromUtf8(fields.year));
        pTrack->setSampleRate(44100);
        pTrack->setBpm(fields.bpm);
        pTrack->setDuration(fields.duration);
        pTrack->setBitrate(fields.bitrate);
        pTrack->setRating(fields.rating);
        pTrack->setPlayCounter(PlayCounter(fields.timesPlayed));
        pTrack->setKeyText(QString::fromUtf8(fields.key), tarvo::track::io::key::USER);
    }

    // The indices are positions in m_tracks, so the tracks must be there before a crate names
    // them; at() throws on a position out of range.
    void addCrate(const QString& name, const QList<int>& trackIndices) {
        Crate crate;
        crate.setName(name);
        CrateId crateId;
        ASSERT_TRUE(collection()->insertCrate(crate, &crateId));
        QList<TrackId> trackIds;
        for (int index : trackIndices) {
            trackIds.append(m_tracks.at(index)->getId());
        }
        ASSERT_TRUE(collection()->addCrateTracks(crateId, trackIds));
    }

    // Returns void because ASSERT_TRUE needs that. A failure leaves only this helper, and the
    // caller goes on, with the statement and the error in the test output.
    void exec(const QString& sql) {
        QSqlQuery query(dbConnection());
        ASSERT_TRUE(query.exec(sql)) << qPrintable(sql) << ": "
                                     << qPrintable(query.lastError().text());
    }

    // The ids that the condition selects; false when SQLite refuses it.
    bool selectIds(const QString& condition, QSet<TrackId>* pIds) {
        QString sql = QStringLiteral("SELECT id FROM search_tracks");
        // A query without conditions has an empty SQL text and means all tracks. A WHERE with
        // nothing after it would be a syntax error.
        if (!condition.isEmpty()) {
            // The condition goes in as plain SQL text with no bound values, so the escaping done
            // by toSql() is what gets tested.
            sql += QStringLiteral(" WHERE ") + condition;
        }
        // The view is temporary and exists only on the connection that created it, so this has to
        // be the one that exec() uses.
        QSqlQuery query(dbConnection());
        if (!query.exec(sql)) {
            ADD_FAILURE() << qPrintable(query.lastError().text());
            return false;
        }
        while (query.next()) {
            // Ids are added to whatever the set already holds, so callers pass an empty one.
            pIds->insert(TrackId(query.value(0)));
        }
        return true;
    }

    // The objects in m_tracks carry the ids of their database rows, which makes this set
    // comparable with the one from selectIds().
    QSet<TrackId> matchIds(const QueryNode& query) const {
        QSet<TrackId> ids;
        for (const TrackPointer& pTrack : m_tracks) {
            if (query.match(pTrack)) {
                ids.insert(pTrack->getId());
            }
        }
        return ids;
    }

    int countRows(const QString& table) {
        QSqlQuery query(dbConnection());
        // The table name is joined into the text because SQL cannot bind an identifier. A failed
        // count gives -1, which no real count can be, so a table that has vanished also shows up
        // as a difference.
        if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) || !query.next()) {
            return -1;
        }
        return query.value(0).toInt();
    }

    // The tables keep a fixed order, so two lists can be compared entry by entry.
    QList<int> countAllRows() {
        QList<int> counts;
        for (const char* table : {"library", "track_locations", "crates", "crate_tracks",
                     "cues", "playlists", "PlaylistTracks", "settings"}) {
            counts.append(countRows(QString::fromLatin1(table)));
        }
        return counts;
    }

    QString integrityCheck() {
        QSqlQuery query(dbConnection());
        // SQLite answers with the single row "ok" when it finds no problem, and otherwise with
        // descriptions, of which the first is returned.
        if (!query.exec(QStringLiteral("PRAGMA integrity_check")) || !query.next()) {
            return QStringLiteral("no answer");
        }
        return query.value(0).toString();
    }

    // A QSet has no fixed order, so the ids are sorted as numbers first: 10 and 2 give "2,10".
    // Equal sets give equal texts, and a failure prints readable ids.
    static std::string idsText(const QSet<TrackId>& ids) {
        QList<int> values;
        for (const TrackId& id : ids) {
            values.append(id.toVariant().toInt());
        }
        std::sort(values.begin(), values.end());
        QStringList texts;
        for (int value : values) {
            texts.append(QString::number(value));
        }
        return texts.join(QLatin1Char(',')).toStdString();
    }

    SearchQueryParser m_parser;
    std::vector<TrackPointer> m_tracks;
};

// The SQL of a query selects exactly the tracks that its match() accepts.
// The user's "%" and "_" stay LIKE wildcards in the SQL, so none of these
// queries types one; nor does one end a phrase with a blank, after which
// the SQL asks for one more character and match() does not.
TEST_F(SearchQueryLibraryTest, SqlSelectsWhatMatchAccepts) {
    // Only agreement is checked, so no expected tracks are listed. In "crate:test bpm:>100
    // -artist:fen", for example, tracks 0 to 2 are in the crate and above 100 BPM, and track 0 has
    // "Fen" as part of its artist, which leaves 1 and 2. The BPM values 127.12, 127.123456 and
    // 127.13 lie close together to reveal rounding.
    const char* const queries[] = {
            "",
            "asdf",
            "ASDF zxcv",
            "-asdf",
            "asdf -zxcv",
            "olsen",
            "ÖLSEN cafe",
            "o'brien",
            "\"it's; over\"",
            "\"fen quorla\"",
            "\"asdf  ewe\"",
            "comment:\"  \"",
            "artist:quorla",
            "-artist:quorla",
            "title:\"/* not\"",
            "comment:--",
            "comment:\\",
            "comment:a\"b",
            "crate:test",
            "-crate:test",
            "crate:\"testA'1\"",
            "crate:\"a\"b;",
            "ecrat",
            "-ecrat",
            "bpm:127.12",
            "bpm:127.123456",
            "bpm:>127.12",
            "bpm:>=127.12",
            "bpm:<127.12",
            "bpm:<=127.12",
            "bpm:127.12-129",
            "bpm:129-127",
            "-bpm:127.12-129",
            "bpm:0",
            "bpm:-5",
            "bpm:inf",
            "bpm:abc",
            "duration:1:30",
            "duration:>=1:30",
            "duration:<1m30s",
            "duration:2:30-3:20",
            "duration:>59:59",
            "duration:199.99",
            "bitrate:320",
            "bitrate:<150",
            "rating:>=4",
            "played:0",
            "played:>2",
            // The year is stored as text, which SQL compares as text with a
            // number: only equality with a plain year agrees.
            "year:2000",
            "key:Am",
            "~key:Am",
            "-key:C",
            "key:nokey",
            "location:track3",
            "location:/library/",
            "crate:test bpm:>100 -artist:fen",
            "~bpm fen",
            "added:t",
            "date_added:z",
            "dateadded:.",
            "-datetime_added:2",
    };
    // A failed ASSERT_TRUE returns from this lambda only, so the remaining queries still run.
    const auto expectSameTracks = [this](const QString& queryText, const QStringList& columns) {
        SCOPED_TRACE(qPrintable(queryText));
        const auto pQuery = m_parser.parseQuery(queryText, columns, QString());
        const QString sql = pQuery->toSql();
        QSet<TrackId> selected;
        ASSERT_TRUE(selectIds(sql, &selected)) << qPrintable(sql);
        EXPECT_EQ(idsText(matchIds(*pQuery)), idsText(selected)) << qPrintable(sql);
    };
    for (const char* text : queries) {
        expectSameTracks(QString::fromUtf8(text), kSearchColumns);
    }
    // Bare words with no column to search in find nothing.
    for (const char* text : {"asdf", "-asdf", "crate:test asdf", "-crate:test -asdf"}) {
        expectSameTracks(QString::fromUtf8(text), QStringList());
    }
}

// The SQL of terms that the parser suite leaves out.
TEST_F(SearchQueryLibraryTest, TermsGiveTheirSql) {
    // Here the whole SQL text must be equal, including spaces and number format. An empty text
    // stands for no condition.
    struct Case {
        const char* query;
        const char* sql;
    };
    // Minutes and seconds become seconds: 99999999 * 60 + 59 = 5999999999, which no longer fits 32
    // bits and must not turn into an exponent. 1e300 fits a double but 1e400 does not, hence the
    // "0". With IS, a NULL key_id compares as false, where "=" would give NULL, and so would its
    // negation.
    const Case cases[] = {
            // A negative number is no range.
            {"bpm:-5", "bpm = -5"},
            {"bpm:>=-5", "bpm >= -5"},
            // Six significant digits unless the number needs more.
            {"bpm:127.120", "bpm = 127.12"},
            {"bpm:127.123456", "bpm = 127.123456"},
            {"bpm:1e300", "bpm = 1e+300"},
            // Neither a number nor a range: a condition that is never true.
            {"bpm:129-127", "0"},
            {"bpm:abc", "0"},
            {"bpm:inf", "0"},
            {"bpm:1e400", "0"},
            {"-bpm:nan", "NOT (0)"},
            {"duration:1.5", "0"},
            {"duration:99999999:59", "duration = 5999999999"},
            // Seconds above 69 are no duration.
            {"duration:99999999:99", "0"},
            {"~duration:1:30", "duration = 90"},
            {"key:Am", "key_id IS 22"},
            {"~bpm", ""},
            {"-", ""},
            {"- -", ""},
            {"BPM:120", "artist LIKE '%bpm:120%'"},
            {"comment:\"a'b\"", "comment LIKE '%a''b%'"},
            {"comment:\"50%\"", "comment LIKE '%50%%'"},
            {"added:2027-01", "datetime_added LIKE '%2027-01%'"},
            {"key:nokey", "key LIKE '%nokey%'"},
            {"asdf asdf", "artist LIKE '%asdf%'"},
            // A no-break space is a blank too.
            {"comment:\"as\xC2\xA0\"", "comment LIKE '%as\xC2\xA0_%'"},
    };
    for (const Case& testCase : cases) {
        const QString query = QString::fromUtf8(testCase.query);
        SCOPED_TRACE(qPrintable(query));
        // With a single search column a bare word gives exactly one LIKE condition, which keeps
        // the expected texts short.
        const auto pQuery = m_parser.parseQuery(query, {"artist"}, QString());
        EXPECT_QSTRING_EQ(QString::fromUtf8(testCase.sql), pQuery->toSql());
    }
}

// Search texts a user could type, or paste, to break the SQL. Each gives a
// valid condition or none, and running it changes nothing in the library.
TEST_F(SearchQueryLibraryTest, HostileTextsGiveValidSqlAndChangeNothing) {
    const QList<int> rowsBefore = countAllRows();
    // A count that failed both before and after would compare as equal, so the first counts must
    // be real.
    ASSERT_FALSE(rowsBefore.contains(-1));

    // Joined in as a QChar because a null character inside a C string literal would end the text
    // there.
    const QString nul(QChar(QChar::Null));
    QStringList texts = {
            "'",
            "''",
            "\"",
            "\"\"\"",
            "artist:'",
            "x'; DROP TABLE library; --",
            "'; DELETE FROM library WHERE '1'='1",
            "comment:\"'); DROP TABLE crates; --\"",
            "crate:' OR 1=1 --",
            "crate:\"a'b\"",
            "-crate:'))",
            "artist:x' OR '1'='1",
            ";",
            ";;; VACUUM;",
            "--",
            "-- comment",
            "/*",
            "*/",
            "a /* b",
            "\\",
            "\\'",
            "artist:\\' OR 1=1 --",
            "as" + nul + "df",
            nul,
            "crate:" + nul + "x",
            "comment:\"a" + nul + "'\"",
            "-",
            "~",
            ":",
            "-:",
            "~-",
            "\"-\"",
            "bpm:",
            "bpm:>",
            "bpm:>=",
            "bpm:-",
            "bpm:--",
            "bpm:1e400",
            "bpm:-1e400",
            "bpm:1e400-1e401",
            "bpm:1e-400",
            "bpm:inf",
            "bpm:-inf",
            "bpm:nan",
            "bpm:0-inf",
            "bpm:>nan",
            "bpm:0x10",
            "rating:1 OR 1=1",
            "played:;",
            "year:2000)",
            "duration:99999999:99",
            "duration:1e400",
            "duration:" + QString(400, QLatin1Char('9')),
            "duration:" + QString(400, QLatin1Char('9')) + ":59",
            "duration:-",
            "duration::",
            "key:'",
            "~key:'; --",
            "added:'",
            "date_added:\"2027'\"",
            "%",
            "_",
            "%'%",
            QString(10000, QLatin1Char('a')),
            QString(10000, QLatin1Char('\'')),
            QString(10000, QLatin1Char('"')),
            QString(10000, QLatin1Char('-')),
            QString("a ").repeated(5000),
            QString("-a ").repeated(3333),
            QString("crate:x ").repeated(1250),
            QString("bpm:1-2 ").repeated(1250),
            QString("\"a ").repeated(5000),
            QString("(").repeated(10000),
    };
    // 2500 different words of three letters: more conditions than SQLite
    // nests by default.
    QStringList words;
    // Counts in base 26 with the lowest digit first: 0 gives "aaa", 1 "baa", 27 "bba" and 2499
    // "dsd". The words have to differ, since a repeated term collapses into one condition, as
    // "asdf asdf" does above.
    for (int i = 0; i < 2500; ++i) {
        words.append(QString(QChar('a' + i % 26)) + QChar('a' + i / 26 % 26) +
                QChar('a' + i / 676));
    }
    texts.append(words.join(QLatin1Char(' ')));
    // join() puts the separator only between words, so the first word gets its dash by hand: "-aaa
    // -baa -caa".
    texts.append(QLatin1Char('-') + words.join(QStringLiteral(" -")));
    texts.append(QStringLiteral("bpm:") + words.join(QStringLiteral(" crate:")));

    for (const QString& text : qAsConst(texts)) {
        // Some texts are 10000 characters or longer, so messages show just the start.
        SCOPED_TRACE(qPrintable(text.left(60)));
        const auto pQuery = m_parser.parseQuery(text, kSearchColumns, QString());
        const QString sql = pQuery->toSql();
        QSet<TrackId> selected;
        EXPECT_TRUE(selectIds(sql, &selected)) << qPrintable(sql.left(200));
        // The result is dropped on purpose: match() only has to cope with the text. The sets are
        // not compared because "%" and "_" occur here and are wildcards in the SQL alone.
        matchIds(*pQuery);
    }

    // Checked once after all texts have run, so a difference here does not tell which text caused
    // it.
    EXPECT_EQ(rowsBefore, countAllRows());
    EXPECT_EQ(QStringLiteral("ok"), integrityCheck());
}

} // namespace
