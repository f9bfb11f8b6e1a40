/*
 * Checks that the records a track cache holds equal what Qt's SQL layer reads from the same
 * database, in value, type and nullness. The fixture stores rows of mixed kinds, lets the cache
 * read, change and drop them, and compares column by column with a plain query. Further tests put
 * the raw SqliteStatement beside QSqlQuery on in-memory databases, including reads over values
 * already held. The last one fills a record from a track object and then replaces it by the row's.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <cmath>
#include <memory>

#include "library/basetrackcache.h"
#include "test/librarytest.h"
#include "track/track.h"
#include "util/db/sqlitestatement.h"

namespace {

// Rows of the track source with every kind of value a column can hold:
// NULLs, texts, integers, reals and blobs, also where a column holds
// another kind than it is declared with.
class TrackCacheIndexTest : public LibraryTest {
  protected:
    TrackCacheIndexTest()
            : m_pCache(collection()->getTrackSource()) {
        // The locations go in first, as the library rows refer to them by id: track 11 to location
        // 1, 12 to 2 and 13 to 3.
        exec("INSERT INTO track_locations (id, location, directory, filename, filesize, "
             "fs_deleted, needs_verification) VALUES "
             "(1, '/music/a/one.mp3', '/music/a', 'one.mp3', 100, 0, 0), "
             "(2, '/music/b/two.flac', '/music/b', 'two.flac', NULL, 1, 0), "
             "(3, '/music/c/three.ogg', '/music/c', 'three.ogg', 7, NULL, 1)");
        // Row 1 sets most columns; row 2 leaves them NULL; row 3 stores
        // texts in number columns, numbers in text columns and blobs.
        exec("INSERT INTO library (id, artist, title, album, year, genre, tracknumber, "
             "location, comment, url, duration, bitrate, samplerate, cuepoint, bpm, "
             "replaygain, wavesummaryhex, channels, datetime_added, tarvo_deleted, played, "
             "timesplayed, rating, key, key_id, bpm_lock, header_parsed, coverart_source, "
             "coverart_type, coverart_location, coverart_hash) VALUES "
             "(11, 'Ärtist', 'Title', 'Album', '1999', 'Genre', '7', 1, 'comment', "
             "'http://x', 123.5, 320, 44100, 5, 128.25, 0.5, x'00ff10', 2, "
             "'2020-01-02T03:04:05', 0, 1, 3, 4, 'Am', 21, 1, 1, 1, 2, 'cover.jpg', 4660), "
             "(12, NULL, NULL, NULL, NULL, NULL, NULL, 2, NULL, NULL, NULL, NULL, NULL, "
             "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
             "NULL, NULL, NULL, NULL, NULL), "
             "(13, 42, x'0102', 'x', 2001, '', '', 3, '', '', 'long', 'high', 48000.0, "
             "-1, '120', 'loud', 'text', 1, 17, 0, 0, 0, 0, '', 0, 0, 0, 0, 0, x'', -5)");
    }

    // The assertion leaves just this helper, so a test that calls it runs on after a failed
    // statement, with the failure recorded. When the constructor calls it, the fatal failure keeps
    // GoogleTest from running the test body.
    void exec(const QString& statement) {
        QSqlQuery query(dbConnection());
        ASSERT_TRUE(query.exec(statement)) << qPrintable(query.lastError().text());
    }

    // Lists the columns in the cache's own field order, so that one number addresses the same
    // column in the query's result and in the cache.
    QString columnsJoined() const {
        QStringList columns;
        for (int i = 0; i < m_pCache->columnCount(); ++i) {
            columns.append(m_pCache->columnNameForFieldIndex(i));
        }
        return columns.join(QLatin1Char(','));
    }

    // Every held column of the tracks equals, in value and type, what the
    // connection's own query layer reads for them.
    void expectIndexAsQueried(const QList<TrackId>& trackIds) {
        QSqlQuery query(dbConnection());
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT %1 FROM library_view ORDER BY id")
                                       .arg(columnsJoined())))
                << qPrintable(query.lastError().text());
        int rows = 0;
        while (query.next()) {
            // The id has to be the cache's first field, since column 0 of the result is taken as
            // the track id.
            const TrackId trackId(query.value(0));
            if (!trackIds.contains(trackId)) {
                continue;
            }
            ++rows;
            ASSERT_TRUE(m_pCache->isCached(trackId)) << trackId.toString().toStdString();
            for (int column = 0; column < m_pCache->columnCount(); ++column) {
                SCOPED_TRACE(QStringLiteral("track %1, column %2")
                                     .arg(trackId.toString(),
                                             m_pCache->columnNameForFieldIndex(column))
                                     .toStdString());
                const QVariant expected = query.value(column);
                const QVariant actual = m_pCache->data(trackId, column);
                // Type and nullness are compared on their own because QVariant's equality is too
                // lenient: an integer 3 equals a real 3.0, and a null string equals an empty one.
                EXPECT_EQ(expected.userType(), actual.userType());
                EXPECT_EQ(expected.isNull(), actual.isNull());
                EXPECT_EQ(expected, actual) << qPrintable(expected.toString()) << " / "
                                            << qPrintable(actual.toString());
            }
        }
        // Without this count an id that has no row in the view would go unnoticed, since the loop
        // looks just at rows that exist. The list must hold no id twice, or the count cannot
        // match.
        EXPECT_EQ(trackIds.size(), rows);
    }

    // The ids of the three library rows that the constructor inserts.
    const QList<TrackId> m_ids{TrackId(11), TrackId(12), TrackId(13)};
    std::shared_ptr<BaseTrackCache> m_pCache;
};

// Takes the records through a full build, two rounds of changes and a removal. The UPDATE
// statements go straight to the database, so the cache is told which tracks to read again before
// each comparison.
TEST_F(TrackCacheIndexTest, ReadRecordsEqualTheQueryLayersValues) {
    ASSERT_TRUE(m_pCache);
    ASSERT_TRUE(m_pCache->buildIndex());
    expectIndexAsQueried(m_ids);

    // Changed rows read again replace what was held.
    exec("UPDATE library SET artist=NULL, album='Albun', title='', bpm='fast', "
         "wavesummaryhex=NULL, coverart_location=x'ff' WHERE id=11");
    exec("UPDATE library SET genre=' ', comment='x' WHERE id=13");
    // Goes the other way than the change to track 11: artist and duration turn from NULL into
    // values, while the rating is NULL before and after.
    exec("UPDATE library SET artist='new', duration=1.25, rating=NULL WHERE id=12");
    m_pCache->updateTracksInIndex({TrackId(11), TrackId(12), TrackId(13)});
    expectIndexAsQueried(m_ids);

    // Values of the same size or kind that differ only in content, and
    // values that change their kind, replace the held ones; a read of
    // unchanged rows leaves the records as they were.
    exec("UPDATE library SET comment='commenT', wavesummaryhex=x'00ff11', coverart_hash=4661, "
         "duration=123.25, year=1999, rating='4', bpm_lock=NULL WHERE id=11");
    // The title changes from x'0102' to x'0103', two bytes both times, so a comparison by size
    // would keep the old one. The wave summary turns from a text into an empty blob, which is not
    // the same as NULL.
    exec("UPDATE library SET title=x'0103', artist=NULL, samplerate=48000, "
         "wavesummaryhex=x'' WHERE id=13");
    exec("UPDATE library SET artist='', duration=-0.0, coverart_location='' WHERE id=12");
    // The first pass reads the changes, the second reads the same rows with nothing changed.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        m_pCache->updateTracksInIndex({TrackId(11), TrackId(12), TrackId(13)});
        expectIndexAsQueried(m_ids);
    }

    // Drops the record from the cache and leaves the library row alone, which is why
    // ensureCached() can read the track back and all three tracks compare equal again.
    m_pCache->slotTracksRemoved({TrackId(13)});
    EXPECT_FALSE(m_pCache->isCached(TrackId(13)));
    m_pCache->ensureCached(TrackId(13));
    expectIndexAsQueried(m_ids);
}

TEST_F(TrackCacheIndexTest, StatementsThatFailLeaveTheIndexAlone) {
    ASSERT_TRUE(m_pCache->buildIndex());
    // Names a column that does not exist, so SQLite refuses the statement itself. The next one is
    // valid SQL but selects no id, so its rows cannot be matched to tracks. Both must report false
    // and keep the records built before.
    EXPECT_FALSE(m_pCache->updateIndexWithQuery("SELECT no_such_column FROM library_view"));
    EXPECT_FALSE(m_pCache->updateIndexWithQuery("SELECT artist FROM library_view"));
    expectIndexAsQueried(m_ids);
}

// An in-memory connection of its own name, for one test.
class MemoryDatabase {
  public:
    // Does not report a failed open; the tests assert isOpen() before they use the connection. The
    // local handle is gone when the constructor ends, which leaves m_database as the handle held
    // here.
    explicit MemoryDatabase(const QString& name)
            : m_name(name) {
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", name);
        database.setDatabaseName(":memory:");
        database.open();
        m_database = database;
    }
    // The order matters: Qt wants no handle to a connection left when it is removed by name, so
    // the member is closed and replaced by an empty one first. Queries on the connection must be
    // gone by then, too.
    ~MemoryDatabase() {
        m_database.close();
        m_database = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    // A copy would close the connection and remove the same name a second time.
    MemoryDatabase(const MemoryDatabase&) = delete;
    MemoryDatabase& operator=(const MemoryDatabase&) = delete;
    const QSqlDatabase& database() const {
        return m_database;
    }

  private:
    const QString m_name;
    QSqlDatabase m_database;
};

// The raw statement gives each kind of value as the connection's query
// layer does, so that records read either way sort and compare alike.
TEST(SqliteStatementTest, ValuesAsTheQueryLayerGivesThem) {
    const MemoryDatabase memory("SqliteStatementTest");
    const QSqlDatabase& database = memory.database();
    ASSERT_TRUE(database.isOpen());
    {
        // Picks values that a careless conversion would damage. -9007199254740993 is one beyond
        // what a double holds exactly, so a detour over double would give ...992. char(0x1F600)
        // needs two UTF-16 units, x'ff41c3' is no valid UTF-8, and the last text has a zero byte
        // inside, so its length must not be taken from a terminator.
        const QString statement = QStringLiteral(
                "SELECT NULL, 0, -9007199254740993, 1.5, 1e300, '', 'täxt', x'', x'00ff', "
                "CAST(NULL AS INTEGER), CAST(3 AS TEXT), '1' + 1, char(0x1F600), "
                "CAST(x'ff41c3' AS TEXT), 'a' || char(0) || 'b'");
        // Both statements live in this inner block, so they are finished before the connection is
        // closed and removed.
        QSqlQuery expected(database);
        ASSERT_TRUE(expected.exec(statement));
        ASSERT_TRUE(expected.next());
        SqliteStatement actual(database, statement);
        ASSERT_TRUE(actual.isValid()) << qPrintable(actual.errorText());
        ASSERT_TRUE(actual.next());
        ASSERT_EQ(15, actual.columnCount());
        for (int column = 0; column < actual.columnCount(); ++column) {
            SCOPED_TRACE(column);
            EXPECT_EQ(expected.value(column).userType(), actual.value(column).userType());
            EXPECT_EQ(expected.value(column).isNull(), actual.value(column).isNull());
            EXPECT_EQ(expected.value(column), actual.value(column));
        }
        // next() gives false at the end as well as on an error; the empty error text tells that
        // this was the end.
        EXPECT_FALSE(actual.next());
        EXPECT_TRUE(actual.errorText().isEmpty());
    }
}

// Read over whatever a record held before, a value ends up as value()
// gives it: same type, nullness, content, and sign of a zero.
TEST(SqliteStatementTest, ReadOverHeldValuesGivesTheValue) {
    const MemoryDatabase memory("SqliteStatementRead");
    const QSqlDatabase& database = memory.database();
    ASSERT_TRUE(database.isOpen());
    {
        const QString statement = QStringLiteral(
                "SELECT NULL, 0, 3, -9007199254740993, 0.0, -0.0, 1.5, '', 'abc', 'täxt', "
                "x'', x'00ff', CAST(x'ff41c3' AS TEXT)");
        // Holds near misses on purpose: "abd" has the length of 'abc' and "abcd" begins like it,
        // int 3 and qlonglong 3 differ in type alone, and typed nulls stand beside empty values.
        // Date and bool are types that the statement's columns do not give, so they have to be
        // replaced whole.
        const QVariant held[] = {
                QVariant(),
                QVariant(QVariant::String),
                QVariant(QString("")),
                QVariant(QString("abc")),
                QVariant(QString("abd")),
                QVariant(QString("abcd")),
                QVariant(QString("täxt")),
                QVariant(0),
                QVariant(3),
                QVariant(qlonglong(0)),
                QVariant(qlonglong(3)),
                QVariant(QVariant::LongLong),
                QVariant(0.0),
                QVariant(-0.0),
                QVariant(1.5),
                QVariant(QVariant::Double),
                QVariant(QByteArray()),
                QVariant(QByteArray("")),
                QVariant(QByteArray("\x00\xff", 2)),
                QVariant(QByteArray("\x00\xfe", 2)),
                QVariant(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC)),
                QVariant(true),
        };
        SqliteStatement query(database, statement);
        ASSERT_TRUE(query.isValid()) << qPrintable(query.errorText());
        ASSERT_TRUE(query.next());
        for (int column = 0; column < query.columnCount(); ++column) {
            // value() is the reference; the test above compares it with the query layer.
            const QVariant expected = query.value(column);
            for (const QVariant& before : held) {
                SCOPED_TRACE(QStringLiteral("column %1 over %2 %3")
                                     .arg(column)
                                     .arg(before.typeName(), before.toString())
                                     .toStdString());
                // Starts from a new copy for each pair, otherwise the second read would run over
                // the result of the first and not over the held value.
                QVariant actual = before;
                query.readValue(column, &actual);
                EXPECT_EQ(expected.userType(), actual.userType());
                EXPECT_EQ(expected.isNull(), actual.isNull());
                EXPECT_EQ(expected, actual);
                // 0.0 and -0.0 compare equal, so the comparison above cannot see a lost sign.
                if (expected.userType() == QMetaType::Double) {
                    EXPECT_EQ(std::signbit(expected.toDouble()), std::signbit(actual.toDouble()));
                }
            }
        }
        // An equal text stays the string that was held.
        QVariant text = QString("abc");
        // Remembers the address of the characters. Column 8 is 'abc', equal to the held text, so
        // readValue() must leave the string in place; assigning a newly built one would change the
        // address although the content is equal.
        const QChar* const pHeldText = static_cast<const QString*>(text.constData())->constData();
        query.readValue(8, &text);
        EXPECT_EQ(pHeldText, static_cast<const QString*>(text.constData())->constData());
    }
}

TEST(SqliteStatementTest, ColumnsByNameIgnoreCase) {
    const MemoryDatabase memory("SqliteStatementNames");
    const QSqlDatabase& database = memory.database();
    ASSERT_TRUE(database.isOpen());
    {
        // Two columns match "id" when case is ignored. The first one wins, so "id" gives 0 even
        // though column 2 is spelled exactly that way. A name without a column gives -1.
        SqliteStatement query(database, "SELECT 1 AS Id, 2 AS name, 3 AS id");
        ASSERT_TRUE(query.isValid());
        EXPECT_EQ(0, query.columnIndex("Id"));
        EXPECT_EQ(0, query.columnIndex("id"));
        EXPECT_EQ(1, query.columnIndex("NAME"));
        EXPECT_EQ(-1, query.columnIndex("other"));
    }
}

// A track object fills each column from its own field, as the table's row
// for it would read.
TEST_F(TrackCacheIndexTest, TrackObjectsFillTheirColumns) {
    TrackPointer pTrack = Track::createUncached(QFileInfo("/music/d/four.mp3"));
    pTrack->setType("mp3");
    pTrack->setArtist("Artist");
    pTrack->setTitle("Title");
    pTrack->setAlbum("Album");
    pTrack->setAlbumArtist("Album artist");
    pTrack->setYear("2004");
    pTrack->setGenre("Genre");
    pTrack->setComposer("Composer");
    pTrack->setGrouping("Grouping");
    pTrack->setTrackNumber("9");
    pTrack->setComment("Comment");
    pTrack->setDuration(61.5);
    pTrack->setBitrate(256);
    pTrack->setSampleRate(44100);
    pTrack->setBpm(99.0);
    pTrack->setRating(3);
    pTrack->setBpmLocked(true);
    CoverInfoRelative cover;
    cover.source = CoverInfo::GUESSED;
    cover.type = CoverInfo::FILE;
    cover.coverLocation = "front.png";
    cover.hash = 77;
    pTrack->setCoverInfo(cover);
    TrackDAO& trackDao = collection()->getTrackDAO();
    // The track is added between addTracksPrepare() and addTracksFinish(), and its id is used
    // after the finish has succeeded.
    trackDao.addTracksPrepare();
    const TrackId trackId = trackDao.addTracksAddTrack(pTrack, false);
    ASSERT_TRUE(trackDao.addTracksFinish(false));
    ASSERT_TRUE(trackId.isValid());
    // From here on pTrack is the object that the DAO gives for the stored id, no longer the one
    // filled above.
    pTrack = trackDao.getTrack(trackId);
    ASSERT_TRUE(pTrack);
    // Drops any record the cache may already hold, so that what is compared below was written by
    // updateTrackInIndex().
    m_pCache->slotTracksRemoved({trackId});
    ASSERT_TRUE(m_pCache->updateTrackInIndex(pTrack));
    ASSERT_TRUE(m_pCache->isCached(trackId));

    struct Case {
        const char* column;
        QVariant value;
    };
    // The types count as much as the values. The cover hash needs fromValue() because a plain 77
    // would make an int variant, not a quint16. Gain, date added and key were not set above, so
    // their expected values are asked from the track object.
    const Case cases[] = {
            {"artist", QString("Artist")},
            {"title", QString("Title")},
            {"album", QString("Album")},
            {"album_artist", QString("Album artist")},
            {"year", QString("2004")},
            {"genre", QString("Genre")},
            {"composer", QString("Composer")},
            {"grouping", QString("Grouping")},
            {"tracknumber", QString("9")},
            {"filetype", QString("mp3")},
            {"location", QString("/music/d/four.mp3")},
            {"comment", QString("Comment")},
            {"duration", 61.5},
            {"bitrate", 256},
            {"bpm", 99.0},
            {"replaygain", pTrack->getReplayGain().getRatio()},
            {"datetime_added", pTrack->getDateAdded()},
            {"timesplayed", 0},
            {"played", false},
            {"rating", 3},
            {"key", pTrack->getKeyText()},
            {"key_id", static_cast<int>(pTrack->getKey())},
            {"bpm_lock", true},
            {"coverart_source", static_cast<int>(CoverInfo::GUESSED)},
            {"coverart_type", static_cast<int>(CoverInfo::FILE)},
            {"coverart_location", QString("front.png")},
            {"coverart_hash", QVariant::fromValue<quint16>(77)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const int column = m_pCache->fieldIndex(QString(c.column));
        ASSERT_GE(column, 0);
        const QVariant value = m_pCache->data(trackId, column);
        EXPECT_EQ(c.value.userType(), value.userType());
        EXPECT_EQ(c.value, value) << qPrintable(c.value.toString()) << " / "
                                  << qPrintable(value.toString());
    }
    // Read again, the record is the row's.
    m_pCache->updateTracksInIndex({trackId});
    // This compares types as well: "played" came from the object as a bool, while SQLite has no
    // boolean type and the query gives a number. The reading must therefore replace values that
    // merely compare equal.
    expectIndexAsQueried({trackId});

    // Lets go of the track object while the track cache is still there.
    pTrack.reset();
    EXPECT_TRUE(m_pCache->buildIndex());
}

} // namespace
