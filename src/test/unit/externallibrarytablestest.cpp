/*
 * Writes tracks, playlists and playlist entries through ExternalLibraryTables and reads them back
 * with plain SQL, so the checks see what is stored and not only what the calls return. The class
 * and the queries share the fixture's database(), and the table names follow from the prefix given
 * to the constructor, as in traktor_library. A test stops at once when m_schemaCreated is false,
 * because nothing after it could succeed.
 */
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include "library/externallibrarytables.h"
#include "test/unit/librarydbfixture.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("ExternalLibraryTablesTest");

class ExternalLibraryTablesTest : public LibraryDbFixture {
  protected:
    // The rows of a statement, their values joined by "|".
    QStringList rows(const QString& statement) const {
        QSqlQuery query(database());
        // A statement that fails is reported here and the method carries on; next() then yields
        // nothing, so the caller gets an empty list.
        EXPECT_TRUE(query.exec(statement)) << qPrintable(statement);
        QStringList rows;
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i) {
                // Written out as a word so that a NULL column and an empty string give different
                // rows.
                values.append(query.value(i).isNull() ? QStringLiteral("NULL")
                                                      : query.value(i).toString());
            }
            rows.append(values.join(QLatin1Char('|')));
        }
        return rows;
    }

    static ExternalLibraryTables::ImportedTrack track(const QString& location) {
        ExternalLibraryTables::ImportedTrack track;
        track.title = QStringLiteral("T");
        track.location = location;
        // This is the value for the key column, not the identifier that insertTrack takes as its
        // first argument.
        track.key = QStringLiteral("8A");
        track.bpm = 127.5;
        track.rating = 4;
        return track;
    }
};

// Only a layout with the key column stores the track's key; the other
// leaves the column empty (NULL) as its import always did.
TEST_F(ExternalLibraryTablesTest, TheKeyIsStoredOnlyWithTheKeyColumn) {
    ASSERT_TRUE(m_schemaCreated);
    struct Case {
        const char* prefix;
        bool withKey;
        const char* row;
    };
    for (const Case& c : {Case{"rhythmbox", false, "T|/m/a.mp3|127.5|4|NULL"},
                 Case{"traktor", true, "T|/m/a.mp3|127.5|4|8A"}}) {
        ExternalLibraryTables tables(database(), c.prefix, c.withKey, kLogger);
        EXPECT_TRUE(tables.insertTrack(QStringLiteral("a"), track(QStringLiteral("/m/a.mp3"))));
        EXPECT_EQ(QStringList{c.row},
                rows(QStringLiteral("SELECT title, location, bpm, rating, key FROM %1_library")
                                .arg(c.prefix)))
                << c.prefix;
    }
}

// Entries name tracks by their keys: a second track of a location is not
// stored and leaves the first its key, an unknown key adds no entry.
TEST_F(ExternalLibraryTablesTest, EntriesFollowTheStoredKeys) {
    ASSERT_TRUE(m_schemaCreated);
    ExternalLibraryTables tables(database(), QStringLiteral("traktor"), true, kLogger);
    ASSERT_TRUE(tables.insertTrack(QStringLiteral("C:/:a"), track(QStringLiteral("C:/a"))));
    // The location C:/a is taken, so the identifier C:/:b never becomes known; the refused append
    // further down depends on that.
    EXPECT_FALSE(tables.insertTrack(QStringLiteral("C:/:b"), track(QStringLiteral("C:/a"))));
    ASSERT_TRUE(tables.insertTrack(QStringLiteral("C:/:c"), track(QStringLiteral("C:/c"))));
    const int playlistId = tables.insertPlaylist(QStringLiteral("Set"));
    ASSERT_LE(0, playlistId);
    EXPECT_EQ(-1, tables.insertPlaylist(QStringLiteral("Set")));
    EXPECT_TRUE(tables.appendToPlaylist(playlistId, QStringLiteral("C:/:c"), 1));
    EXPECT_FALSE(tables.appendToPlaylist(playlistId, QStringLiteral("C:/:b"), 2));
    // Position 2 is used again: the refused append left no row behind, so the join below gives
    // exactly two.
    EXPECT_TRUE(tables.appendToPlaylist(playlistId, QStringLiteral("C:/:a"), 2));
    EXPECT_EQ((QStringList{"Set|C:/c|1", "Set|C:/a|2"}),
            rows("SELECT p.name, l.location, t.position FROM traktor_playlist_tracks t JOIN "
                 "traktor_playlists p ON p.id = t.playlist_id JOIN traktor_library l ON l.id = "
                 "t.track_id ORDER BY t.position"));

    tables.clear();
    for (const char* table : {"traktor_library", "traktor_playlists", "traktor_playlist_tracks"}) {
        EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM %1").arg(table)).isEmpty()) << table;
    }
}

} // namespace
