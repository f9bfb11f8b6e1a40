/*
 * Writes the same values once through SqliteStatement or the track DAO's batch and once through
 * QSqlQuery, then reads both rows back and compares them column by column. storedRow does the
 * reading and keeps the storage class next to the value, so a number stored as text does not pass
 * for a number. A batch is a fixed sequence: addTracksPrepare, any number of addTracksAddTrack,
 * then addTracksFinish, whose argument true rolls the batch back. Further tests cover failing
 * statements, files added twice and a batch after a rollback.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include "library/dao/librarytablerow.h"
#include "library/dao/trackdao.h"
#include "library/trackcollection.h"
#include "test/librarytest.h"
#include "track/keyutils.h"
#include "track/track.h"
#include "util/db/sqlitestatement.h"
#include "util/db/sqltransaction.h"

// The batch inserts run on the connection's SQLite handle; what they store
// must be what the query layer would have stored from the same values.
namespace {

// Every column of the table as "typeof(x)|quote(x)", by column name.
QMap<QString, QString> storedRow(const QSqlDatabase& db, const QString& table, qint64 rowId,
        const QStringList& skipped = {}) {
    // The names come from the table itself, so a column added to the schema later is compared
    // without a change here. Columns that must differ between two rows, such as the id, are left
    // out through skipped.
    QStringList columns;
    {
        QSqlQuery info(db);
        EXPECT_TRUE(info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)));
        while (info.next()) {
            // Field 0 of table_info is the column's number, field 1 its name.
            const QString name = info.value(1).toString();
            if (!skipped.contains(name)) {
                columns << name;
            }
        }
    }
    QStringList selected;
    for (const QString& column : qAsConst(columns)) {
        // quote() writes the value as an SQL literal: the text 12 reads "text|'12'", the integer
        // 12 "integer|12" and a null "null|NULL". Reading the plain values through QVariant would
        // blur such differences.
        selected << QStringLiteral("typeof(\"%1\") || '|' || quote(\"%1\")").arg(column);
    }
    QSqlQuery query(db);
    EXPECT_TRUE(query.exec(QStringLiteral("SELECT %1 FROM %2 WHERE rowid=%3")
                                   .arg(selected.join(','), table)
                                   .arg(rowId)));
    QMap<QString, QString> row;
    // Without a row of that id the map stays empty, and two empty maps compare equal. A caller
    // that compares two rows has to make sure that they exist.
    if (query.next()) {
        for (int i = 0; i < columns.size(); ++i) {
            row.insert(columns[i], query.value(i).toString());
        }
    }
    return row;
}

// The DAO's writes are read back through dbConnection(). Tests that count the rows of the whole
// library table rely on starting with an empty one.
class TrackBatchInsertTest : public LibraryTest {
  protected:
    TrackDAO& trackDao() {
        return collection()->getTrackDAO();
    }
};

// Each kind of value the DAOs bind, in columns of every affinity: the raw
// statement stores the same storage class and value as the query layer.
TEST_F(TrackBatchInsertTest, RawStatementStoresValuesAsTheQueryLayer) {
    QSqlQuery create(dbConnection());
    // The declared type decides what SQLite does with a bound value: the text "12" becomes an
    // integer in column i and stays text in t. Column n has no type and, like b, keeps values as
    // they are bound.
    ASSERT_TRUE(create.exec("CREATE TABLE bound (t TEXT, i INTEGER, r REAL, b BLOB, n)"));

    QDateTime withMillis(QDate(2024, 2, 29), QTime(23, 59, 58, 123), Qt::UTC);
    // The cases sit where two conversions are likely to part. Null and empty strings and byte
    // arrays are separate values; explicit lengths keep a zero inside the data; lone surrogates
    // have no valid UTF-8 form. 255 letters plus an é are 256 UTF-16 units but 257 bytes in UTF-8.
    // Dates come with and without milliseconds, with a three-digit year, and in UTC, local time
    // and a fixed offset.
    const QVariant cases[] = {
            QVariant(QString()),
            QVariant(QStringLiteral("")),
            QVariant(QString::fromUtf8("Björk – Jóga")),
            QVariant(QStringLiteral("12")),
            QVariant(QStringLiteral(" 12 ")),
            QVariant(QStringLiteral("1e3")),
            QVariant(QString::fromUtf16(u"a\0b", 3)),
            QVariant(QString::fromUtf16(u"\x7f\x80\xff")),
            QVariant(QString::fromUtf16(u"\U0001F3B5 pair")),
            QVariant(QString(1, QChar(0xD834)) + QStringLiteral("lone high")),
            QVariant(QStringLiteral("lone low") + QChar(0xDD1E)),
            QVariant(QString(256, QLatin1Char('a'))),
            QVariant(QString(257, QLatin1Char('a'))),
            QVariant(QString(255, QLatin1Char('a')) + QChar(0xE9)),
            QVariant(0),
            QVariant(-7),
            QVariant(true),
            QVariant(static_cast<uint>(65535)),
            QVariant(static_cast<qint64>(1) << 40),
            QVariant(0.1),
            QVariant(123.456),
            QVariant(0.1f),
            QVariant(1.5f),
            QVariant(QByteArray()),
            QVariant(QByteArray("")),
            QVariant(QByteArray("\x00\x01z", 3)),
            QVariant(withMillis),
            QVariant(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC)),
            QVariant(QDateTime(QDate(987, 6, 5), QTime(4, 3, 2, 1), Qt::UTC)),
            QVariant(QDateTime(QDate(2024, 7, 1), QTime(12, 30), Qt::LocalTime)),
            QVariant(QDateTime(QDate(2024, 7, 1), QTime(12, 30), Qt::OffsetFromUTC, 3600)),
            QVariant(QDateTime()),
            QVariant(),
    };
    SqliteStatement raw(dbConnection(), "INSERT INTO bound VALUES (?,?,?,?,?)");
    ASSERT_TRUE(raw.isValid()) << qPrintable(raw.errorText());
    QSqlQuery viaQt(dbConnection());
    ASSERT_TRUE(viaQt.prepare("INSERT INTO bound VALUES (?,?,?,?,?)"));
    for (const QVariant& value : cases) {
        SCOPED_TRACE(qPrintable(QStringLiteral("%1 %2").arg(value.typeName(), value.toString())));
        // QSqlQuery counts its placeholders from 0, the raw statement from 1, hence i and i + 1
        // for the same column.
        for (int i = 0; i < 5; ++i) {
            viaQt.bindValue(i, value);
            // Texts through both binds.
            if (i % 2 == 1 && value.userType() == QMetaType::QString) {
                // Texts reach columns i and b (indexes 1 and 3) this way and t, r and n through
                // bind(). The null string is among the cases, so both ways must store it as the
                // query layer does.
                raw.bindText(i + 1, value.toString());
            } else {
                raw.bind(i + 1, value);
            }
        }
        ASSERT_TRUE(viaQt.exec());
        // Has to be read before the raw insert: SQLite keeps the last row id per connection, and
        // both statements share one.
        const qint64 qtRow = viaQt.lastInsertId().toLongLong();
        ASSERT_TRUE(raw.exec()) << qPrintable(raw.errorText());
        const qint64 rawRow = raw.lastInsertRowId();
        // Were both ids the same, the comparison below would set a row against itself and pass
        // whatever was stored.
        ASSERT_NE(qtRow, rawRow);
        EXPECT_EQ(storedRow(dbConnection(), "bound", qtRow),
                storedRow(dbConnection(), "bound", rawRow));
    }
}

TEST_F(TrackBatchInsertTest, RawStatementReportsErrors) {
    SqliteStatement broken(dbConnection(), "INSERT INTO no_such_table VALUES (?)");
    EXPECT_FALSE(broken.isValid());
    // Running a statement that failed to prepare is allowed and just returns false; the message
    // from preparing is still there afterwards.
    EXPECT_FALSE(broken.exec());
    EXPECT_TRUE(broken.errorText().contains("no_such_table")) << qPrintable(broken.errorText());

    SqliteStatement location(dbConnection(),
            "INSERT INTO track_locations (location,directory,filename) VALUES (?,?,?)");
    ASSERT_TRUE(location.isValid());
    // The first run inserts the location; the second, with the same values, breaks a constraint of
    // the table. failedOnConstraint() lets a caller tell this from other failures.
    for (int run = 0; run < 2; ++run) {
        location.bindText(1, "/m/a.wav");
        location.bindText(2, "/m");
        location.bindText(3, "a.wav");
        const bool inserted = location.exec();
        EXPECT_EQ(run == 0, inserted);
        EXPECT_EQ(run == 1, location.failedOnConstraint());
    }
    // A failure does not stick to the next run.
    location.bindText(1, "/m/b.wav");
    // The same statement object runs a third time without being prepared again, and the error
    // state of the second run must be gone afterwards.
    EXPECT_TRUE(location.exec());
    EXPECT_EQ(0, location.errorCode());
    EXPECT_FALSE(location.failedOnConstraint());

    // Without an open connection nothing prepares.
    SqliteStatement unconnected(QSqlDatabase(), "SELECT 1");
    // A default-built QSqlDatabase has no connection behind it; the statement then behaves like
    // one with broken SQL, invalid and with exec() giving false.
    EXPECT_FALSE(unconnected.isValid());
    EXPECT_FALSE(unconnected.exec());
}

// A track with values in every column, added through the batch, and the
// same track written by the query layer with the same statement: every
// column but the ids holds the same.
TEST_F(TrackBatchInsertTest, BatchRowMatchesTheQueryLayersRow) {
    const TrackPointer pTrack = Track::createUncached(QFileInfo("/m/folder/track.wav"));
    pTrack->setArtist(QString::fromUtf8("Artïst"));
    // Empty but not null, so a path that stored one as the other would show.
    pTrack->setTitle(QStringLiteral(""));
    pTrack->setAlbum(QStringLiteral("Album"));
    pTrack->setYear(QStringLiteral("1999"));
    pTrack->setGenre(QStringLiteral("Genre"));
    pTrack->setTrackNumber(QStringLiteral("3"));
    pTrack->setTrackTotal(QStringLiteral("12"));
    pTrack->setComment(QStringLiteral("a\nb"));
    pTrack->setType(QStringLiteral("wav"));
    pTrack->setDuration(123.456789);
    pTrack->setBitrate(1411);
    pTrack->setSampleRate(44100);
    pTrack->setChannels(2);
    pTrack->setRating(4);
    pTrack->setCuePoint(1234.5);
    pTrack->setBpm(128.25);
    pTrack->setBpmLocked(true);
    tarvo::ReplayGain replayGain;
    replayGain.setRatio(0.7);
    // 0.1f widened to a double is not 0.1, so the two paths must widen it alike to store the same
    // number.
    replayGain.setPeak(0.1f);
    pTrack->setReplayGain(replayGain);
    pTrack->setKeyText(QStringLiteral("Am"), tarvo::track::io::key::USER);
    CoverInfoRelative cover;
    cover.source = CoverInfoRelative::GUESSED;
    cover.type = CoverInfoRelative::FILE;
    cover.coverLocation = QStringLiteral("cover.jpg");
    cover.hash = 54321;
    pTrack->setCoverInfo(cover);
    pTrack->setMetadataSynchronized(true);

    ASSERT_TRUE(trackDao().addTracksPrepare());
    const TrackId trackId = trackDao().addTracksAddTrack(pTrack, false);
    ASSERT_TRUE(trackDao().addTracksFinish(false));
    ASSERT_TRUE(trackId.isValid());
    // Nothing above sets this date, yet the track must have it once the batch is done: the row
    // written by hand below binds it, and a later date of its own would make the rows differ.
    ASSERT_TRUE(pTrack->getDateAdded().isValid());

    QSqlQuery locationQuery(dbConnection());
    // library.location holds the id of a row in track_locations, not a path, so the join leads
    // from the track to its location row.
    ASSERT_TRUE(locationQuery.exec(
            QStringLiteral("SELECT track_locations.id FROM track_locations JOIN library ON "
                           "library.location = track_locations.id WHERE library.id=%1")
                    .arg(trackId.toVariant().toLongLong())));
    ASSERT_TRUE(locationQuery.next());
    const qint64 locationRow = locationQuery.value(0).toLongLong();
    const QMap<QString, QString> location =
            storedRow(dbConnection(), "track_locations", locationRow, {"id"});
    EXPECT_EQ("text|'/m/folder/track.wav'", location.value("location"));
    EXPECT_EQ("text|'/m/folder'", location.value("directory"));
    EXPECT_EQ("text|'track.wav'", location.value("filename"));
    EXPECT_EQ("integer|0", location.value("fs_deleted"));
    EXPECT_EQ("integer|0", location.value("needs_verification"));

    QSqlQuery insert(dbConnection());
    ASSERT_TRUE(insert.prepare(
            "INSERT INTO library "
            "(artist,title,album,album_artist,year,genre,tracknumber,tracktotal,composer,"
            "grouping,filetype,location,comment,url,duration,rating,key,key_id,bitrate,"
            "samplerate,cuepoint,bpm,replaygain,replaygain_peak,wavesummaryhex,timesplayed,"
            "played,channels,tarvo_deleted,header_parsed,beats_version,beats_sub_version,"
            "beats,bpm_lock,keys_version,keys_sub_version,keys,coverart_source,coverart_type,"
            "coverart_location,coverart_hash,datetime_added) "
            "VALUES (:artist,:title,:album,:album_artist,:year,:genre,:tracknumber,:tracktotal,"
            ":composer,:grouping,:filetype,:location,:comment,:url,:duration,:rating,:key,"
            ":key_id,:bitrate,:samplerate,:cuepoint,:bpm,:replaygain,:replaygain_peak,"
            ":wavesummaryhex,:timesplayed,:played,:channels,:tarvo_deleted,:header_parsed,"
            ":beats_version,:beats_sub_version,:beats,:bpm_lock,:keys_version,"
            ":keys_sub_version,:keys,:coverart_source,:coverart_type,:coverart_location,"
            ":coverart_hash,:datetime_added)"));
    // Takes the column values from the track; the binds that follow add what belongs to the row.
    // :location reuses the location row the batch made, so that this column compares equal too.
    LibraryTableRow::bindValues(&insert, *pTrack);
    insert.bindValue(":datetime_added", pTrack->getDateAdded());
    insert.bindValue(":location", locationRow);
    insert.bindValue(":tarvo_deleted", 0);
    // A null byte array, stored as NULL and not as an empty blob; the check for "null|NULL" below
    // holds the batch to the same.
    insert.bindValue(":wavesummaryhex", QByteArray());
    ASSERT_TRUE(insert.exec());
    const qint64 qtRow = insert.lastInsertId().toLongLong();

    const QMap<QString, QString> batchRow = storedRow(dbConnection(), "library",
            trackId.toVariant().toLongLong(), {"id"});
    const QMap<QString, QString> qtRowValues =
            storedRow(dbConnection(), "library", qtRow, {"id"});
    // Needed before the comparison, which two empty maps would pass.
    ASSERT_FALSE(batchRow.isEmpty());
    EXPECT_EQ(qtRowValues, batchRow);
    // Fixed values besides the comparison, since that alone would not notice a value that both
    // paths store wrongly in the same way.
    EXPECT_EQ("null|NULL", batchRow.value("wavesummaryhex"));
    EXPECT_EQ("integer|54321", batchRow.value("coverart_hash"));
    EXPECT_EQ("real|0.7", batchRow.value("replaygain"));

    // Read back, the row gives the track's values.
    const TrackPointer pStored = trackDao().getTrack(trackId);
    ASSERT_TRUE(pStored);
    EXPECT_EQ(pTrack->getArtist(), pStored->getArtist());
    EXPECT_EQ(pTrack->getDateAdded(), pStored->getDateAdded());
    EXPECT_EQ(pTrack->getKeyText(), pStored->getKeyText());
    EXPECT_EQ(pTrack->getReplayGain().getPeak(), pStored->getReplayGain().getPeak());
}

// Batches one after the other on the same DAO each prepare their own
// statements; adding a file twice gives one row.
TEST_F(TrackBatchInsertTest, BatchesAddEachFileOnce) {
    QList<TrackId> ids;
    for (int batch = 0; batch < 2; ++batch) {
        ASSERT_TRUE(trackDao().addTracksPrepare());
        for (const char* path : {"/m/a.wav", "/m/b.wav", "/m/a.wav"}) {
            ids << trackDao().addTracksAddTrack(Track::createUncached(QFileInfo(path)), false);
        }
        ASSERT_TRUE(trackDao().addTracksFinish(false));
    }
    ASSERT_EQ(6, ids.size());
    EXPECT_TRUE(ids[0].isValid());
    EXPECT_TRUE(ids[1].isValid());
    EXPECT_NE(ids[0], ids[1]);
    // The paths come as a, b, a in both batches, so the ids must read a, b, a, a, b, a. Adding a
    // known file gives the valid id of its existing row, both within a batch and in a later one.
    EXPECT_EQ(QList<TrackId>({ids[0], ids[1], ids[0], ids[0], ids[1], ids[0]}), ids);
    QSqlQuery count(dbConnection());
    ASSERT_TRUE(count.exec("SELECT COUNT(*) FROM library"));
    ASSERT_TRUE(count.next());
    EXPECT_EQ(2, count.value(0).toInt());

    // A rolled back batch leaves nothing, and the next one works.
    ASSERT_TRUE(trackDao().addTracksPrepare());
    EXPECT_TRUE(trackDao()
                        .addTracksAddTrack(Track::createUncached(QFileInfo("/m/c.wav")), false)
                        .isValid());
    // The id handed out for c.wav was valid inside the batch, but its row goes with the rollback,
    // so ids may be kept only after a batch has finished without one.
    trackDao().addTracksFinish(true);
    ASSERT_TRUE(trackDao().addTracksPrepare());
    const TrackId again =
            trackDao().addTracksAddTrack(Track::createUncached(QFileInfo("/m/c.wav")), false);
    ASSERT_TRUE(trackDao().addTracksFinish(false));
    EXPECT_TRUE(again.isValid());
    ASSERT_TRUE(count.exec("SELECT COUNT(*) FROM library"));
    ASSERT_TRUE(count.next());
    // a, b and one c: the rolled back row is not counted, and neither it nor its location keeps
    // the file from being added again.
    EXPECT_EQ(3, count.value(0).toInt());
}

} // namespace
