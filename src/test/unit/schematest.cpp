/*
 * Checks how SchemaManager brings a SQLite database to a requested revision, both with the
 * application's own schema file and with small XML files written by the tests. The fixture
 * supplies a database without running an upgrade; a test picks the file and the target version,
 * then inspects the tables, the stored version and the log. Two rules run through the tests: a
 * revision is applied as a whole or not at all, and a version that cannot be read or parsed stops
 * the upgrade. The version lives in the settings table, so the first revision of a test's own file
 * has to create that table if the upgrade is to succeed.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include "library/dao/settingsdao.h"
#include "library/schemamanager.h"
#include "library/tarvodb.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"
#include "util/db/dbconnectionpooled.h"
#include "util/db/dbconnectionpooler.h"

namespace {

// The database is in memory and belongs to one test, since the test framework builds a new fixture
// object for each. The handle is shared by copying: a copied QSqlDatabase refers to the same
// connection, so schema managers, queries and settings objects made from it see each other's
// uncommitted changes.
class SchemaFileTest : public TarvoTest {
  protected:
    SchemaFileTest()
            : m_db(config(), true),
              m_pooler(m_db.connectionPool()),
              m_database(DbConnectionPooled(m_db.connectionPool())) {
    }

    QStringList columns(const QString& table) const {
        QSqlQuery query(m_database);
        EXPECT_TRUE(query.exec("PRAGMA table_info(" + table + ")"));
        QStringList names;
        while (query.next()) {
            names << query.value(1).toString();
        }
        return names;
    }

    // The names of the schema's own objects of a type ("table", "index").
    QStringList schemaNames(const QString& type) const {
        QSqlQuery query(m_database);
        // Names starting with "sqlite_" belong to SQLite itself, such as the automatic indexes
        // behind UNIQUE columns. Binary collation sorts capitals before small letters, which the
        // expected lists follow: "Playlists" comes before "crates", and "PlaylistTracks" before
        // "Playlists".
        query.prepare("SELECT name FROM sqlite_master WHERE type=:type AND "
                      "name NOT LIKE 'sqlite_%' ORDER BY name COLLATE BINARY");
        query.bindValue(":type", type);
        EXPECT_TRUE(query.exec());
        QStringList names;
        while (query.next()) {
            names << query.value(0).toString();
        }
        return names;
    }

    QStringList tables() const {
        return schemaNames(QStringLiteral("table"));
    }

    QString writeSchemaFile(const QString& xml) const {
        // The name is the same on every call, so a later file replaces the earlier one. The QFile
        // is closed on return, which flushes the text before a caller hands the path to the schema
        // manager.
        const QString path = testDataDir().filePath("schema-under-test.xml");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(xml.toUtf8());
        return path;
    }

    // The order of these three matters: the pooler and the connection are both obtained from the
    // pool of m_db, so m_db has to be built first and destroyed last.
    const TarvoDb m_db;
    const DbConnectionPooler m_pooler;
    const QSqlDatabase m_database;
};

// Runs the full chain of revisions from an empty database and compares the end state, so a new
// revision that changes a table has to be matched here.
TEST_F(SchemaFileTest, FreshDatabaseMatchesTheFinalTables) {
    SchemaManager schemaManager(m_database);
    ASSERT_EQ(SchemaManager::Result::UpgradeSucceeded,
            schemaManager.upgradeToSchemaVersion(TarvoDb::kDefaultSchemaFile, 28));

    // The whole list is compared, so a table left over from a rebuild fails the test just as a
    // missing one does.
    const QStringList expectedTables = {"LibraryHashes", "PlaylistTracks", "Playlists",
            "crate_tracks", "crates", "cues", "directories", "itunes_library",
            "itunes_playlist_tracks", "itunes_playlists", "library", "rhythmbox_library",
            "rhythmbox_playlist_tracks", "rhythmbox_playlists", "settings", "track_analysis",
            "track_locations", "traktor_library", "traktor_playlist_tracks",
            "traktor_playlists"};
    EXPECT_EQ(expectedTables, tables());

    struct Case {
        const char* table;
        QStringList columns;
    };
    // Two of the imported libraries share this layout. The iTunes table is spelled out below
    // because it lacks "key" and has "grouping" and "album_artist" in addition.
    const QStringList importedLibrary = {"id", "artist", "title", "album", "year", "genre",
            "tracknumber", "location", "comment", "duration", "bitrate", "bpm", "key", "rating"};
    const QStringList importedPlaylistTracks = {"id", "playlist_id", "track_id", "position"};
    const Case cases[] = {
            {"settings", {"name", "value", "locked", "hidden"}},
            {"track_locations", {"id", "location", "filename", "directory", "filesize",
                                        "fs_deleted", "needs_verification"}},
            {"LibraryHashes", {"directory_path", "hash", "directory_deleted",
                                      "needs_verification"}},
            {"library", {"id", "artist", "title", "album", "year", "genre", "tracknumber",
                                "location", "comment", "url", "duration", "bitrate",
                                "samplerate", "cuepoint", "bpm", "wavesummaryhex",
                                "channels", "datetime_added", "tarvo_deleted", "played",
                                "header_parsed", "filetype", "replaygain", "timesplayed",
                                "rating", "key", "beats", "beats_version", "composer",
                                "bpm_lock", "beats_sub_version", "keys", "keys_version",
                                "keys_sub_version", "key_id", "grouping", "album_artist",
                                "coverart_source", "coverart_type", "coverart_location",
                                "coverart_hash", "replaygain_peak", "tracktotal"}},
            {"Playlists", {"id", "name", "position", "hidden", "date_created",
                                  "date_modified", "locked"}},
            {"PlaylistTracks", {"id", "playlist_id", "track_id", "position",
                                       "pl_datetime_added"}},
            {"cues", {"id", "track_id", "type", "position", "length", "hotcue", "label",
                             "color"}},
            {"crates", {"id", "name", "count", "show", "locked", "autodj_source"}},
            {"crate_tracks", {"crate_id", "track_id"}},
            {"track_analysis", {"id", "track_id", "type", "description", "version",
                                       "created", "data_checksum"}},
            {"directories", {"directory"}},
            {"itunes_library", {"id", "artist", "title", "album", "year", "genre",
                                       "tracknumber", "location", "comment", "duration",
                                       "bitrate", "bpm", "rating", "grouping",
                                       "album_artist"}},
            {"traktor_library", importedLibrary},
            {"rhythmbox_library", importedLibrary},
            {"itunes_playlists", {"id", "name"}},
            {"traktor_playlists", {"id", "name"}},
            {"rhythmbox_playlists", {"id", "name"}},
            {"itunes_playlist_tracks", importedPlaylistTracks},
            {"traktor_playlist_tracks", importedPlaylistTracks},
            {"rhythmbox_playlist_tracks", importedPlaylistTracks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // List equality includes the order, so a column that is present but in another position
        // fails as well.
        EXPECT_EQ(c.columns, columns(c.table));
    }

    // Defaults that stored rows rely on.
    QSqlQuery query(m_database);
    // Only the location is given, so the columns read next hold what the schema fills in by
    // itself.
    ASSERT_TRUE(query.exec("INSERT INTO library (location) VALUES (1)"));
    ASSERT_TRUE(query.exec("SELECT filetype, tracktotal, replaygain_peak, coverart_source, "
                           "key_id FROM library"));
    ASSERT_TRUE(query.next());
    EXPECT_EQ("?", query.value(0).toString());
    EXPECT_EQ("//", query.value(1).toString());
    EXPECT_EQ(-1.0, query.value(2).toDouble());
    EXPECT_EQ(0, query.value(3).toInt());
    EXPECT_EQ(0, query.value(4).toInt());
    ASSERT_TRUE(query.exec("INSERT INTO cues (track_id) VALUES (1)"));
    ASSERT_TRUE(query.exec("SELECT color, position, hotcue, label FROM cues"));
    ASSERT_TRUE(query.next());
    // 4294901760 is 0xFFFF0000, above the largest 32-bit int of 2147483647, so it has to be read
    // as a 64-bit number.
    EXPECT_EQ(4294901760LL, query.value(0).toLongLong());
    EXPECT_EQ(-1, query.value(1).toInt());
    EXPECT_EQ(-1, query.value(2).toInt());
    EXPECT_EQ("", query.value(3).toString());

    SettingsDAO settings(m_database);
    EXPECT_EQ("28", settings.getValue(SchemaManager::SETTINGS_VERSION_STRING));
    // The minimum stays far below the version: revision 28 still counts as compatible back to 3.
    EXPECT_EQ("3", settings.getValue(SchemaManager::SETTINGS_MINCOMPATIBLE_STRING));
}

// The rebuild of the library table renames it on the way: the references of
// the other tables must still name "library", or every insert into them
// fails once foreign keys are enforced.
TEST_F(SchemaFileTest, ReferencesNameExistingTables) {
    SchemaManager schemaManager(m_database);
    ASSERT_EQ(SchemaManager::Result::UpgradeSucceeded,
            schemaManager.upgradeToSchemaVersion(TarvoDb::kDefaultSchemaFile, 28));
    QSqlQuery query(m_database);
    // The stored SQL of every schema object is searched, so a reference to the temporary name is
    // found even where no statement below would touch it.
    ASSERT_TRUE(query.exec("SELECT COUNT(*) FROM sqlite_master WHERE sql LIKE '%library_old%'"));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(0, query.value(0).toInt());

    ASSERT_TRUE(query.exec("PRAGMA foreign_keys=ON"));
    // Parents come before children: the location before the library row that names it, and the
    // library row, the playlist and the crate before the rows that point to them. In another order
    // an insert could fail for a missing parent row, which is not what is tested.
    const char* const statements[] = {
            "INSERT INTO track_locations (id, location) VALUES (1, '/m/a.mp3')",
            "INSERT INTO library (id, location) VALUES (1, 1)",
            "INSERT INTO Playlists (id, name) VALUES (1, 'p')",
            "INSERT INTO crates (id, name) VALUES (1, 'c')",
            "INSERT INTO cues (track_id) VALUES (1)",
            "INSERT INTO PlaylistTracks (playlist_id, track_id, position) VALUES (1, 1, 1)",
            "INSERT INTO crate_tracks (crate_id, track_id) VALUES (1, 1)",
            "INSERT INTO track_analysis (track_id) VALUES (1)",
    };
    for (const char* statement : statements) {
        EXPECT_TRUE(query.exec(statement)) << statement << ": " << qPrintable(query.lastError().text());
    }
    EXPECT_TRUE(query.exec("PRAGMA foreign_keys=OFF"));
}

// Opening a library of the current version, already filled, adds the
// lookup indexes without a revision: the stored version, the rows and the
// tables stay as they were, and opening it again changes nothing.
TEST_F(SchemaFileTest, OpeningAddsTheLookupIndexesOnly) {
    SchemaManager schemaManager(m_database);
    ASSERT_EQ(SchemaManager::Result::UpgradeSucceeded,
            schemaManager.upgradeToSchemaVersion(TarvoDb::kDefaultSchemaFile, 28));
    QSqlQuery query(m_database);
    // The rows go in before the first opening, so the indexes are built over tables that already
    // hold data.
    ASSERT_TRUE(query.exec("INSERT INTO track_locations (id, location, directory) "
                           "VALUES (1, '/m/a.mp3', '/m')"));
    ASSERT_TRUE(query.exec("INSERT INTO library (id, location) VALUES (1, 1)"));
    const QStringList tablesBefore = tables();
    const auto indexes = [this] { return schemaNames(QStringLiteral("index")); };
    // The revisions themselves create just this one index; the other five in the list below come
    // from opening the library.
    EXPECT_EQ(QStringList{"track_analysis_track_id_index"}, indexes());

    // The first pass creates the indexes and the second meets them already in place, which must be
    // neither an error nor a change.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        ASSERT_TRUE(TarvoDb::initDatabaseSchema(m_database));
        EXPECT_EQ(QStringList({"crate_tracks_track_id_index", "cues_track_id_index",
                          "library_location_index", "playlist_tracks_playlist_id_position_index",
                          "track_analysis_track_id_index", "track_locations_directory_index"}),
                indexes());
        EXPECT_EQ(tablesBefore, tables());
        EXPECT_EQ("28", SettingsDAO(m_database).getValue(SchemaManager::SETTINGS_VERSION_STRING));
        // The join yields exactly one row only if both inserted rows are still there, still linked
        // and not duplicated.
        ASSERT_TRUE(query.exec("SELECT library.id FROM library INNER JOIN track_locations ON "
                               "library.location = track_locations.id"));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(1, query.value(0).toInt());
        EXPECT_FALSE(query.next());
    }
}

// The minimum does not simply grow with the version: at revision 6 it is 6 itself, and revision 7
// lowers it to 3.
TEST_F(SchemaFileTest, MinimumCompatibleVersionFollowsTheRevision) {
    struct Case {
        int target;
        const char* minCompatible;
    };
    for (const Case c : {Case{6, "6"}, Case{7, "3"}}) {
        SCOPED_TRACE(c.target);
        QSqlQuery(m_database).exec("DROP TABLE IF EXISTS settings");
        // The names are collected in full before the first DROP, because SQLite refuses to drop a
        // table while a query on the schema is still being read. With the settings table gone the
        // version counts as 0 again, so the second case also starts from revision 1.
        for (const QString& table : tables()) {
            QSqlQuery(m_database).exec("DROP TABLE " + table);
        }
        SchemaManager schemaManager(m_database);
        ASSERT_EQ(SchemaManager::Result::UpgradeSucceeded,
                schemaManager.upgradeToSchemaVersion(TarvoDb::kDefaultSchemaFile, c.target));
        EXPECT_EQ(c.minCompatible,
                SettingsDAO(m_database).getValue(SchemaManager::SETTINGS_MINCOMPATIBLE_STRING));
    }
}

TEST_F(SchemaFileTest, CompatibilityWithoutStoredMinimum) {
    // One revision is enough here: it creates the settings table, and the versions below are
    // written by hand without their revisions having run.
    SchemaManager(m_database).upgradeToSchemaVersion(TarvoDb::kDefaultSchemaFile, 1);
    SettingsDAO settings(m_database);
    QSqlQuery(m_database).exec("DELETE FROM settings WHERE name = '" +
            SchemaManager::SETTINGS_MINCOMPATIBLE_STRING + "'");
    // Version 7 without a stored minimum is taken as compatible back to 3, the same value that
    // revision 7 stores.
    settings.setValue(SchemaManager::SETTINGS_VERSION_STRING, 7);
    EXPECT_TRUE(SchemaManager(m_database).isBackwardsCompatibleWithVersion(3));
    EXPECT_FALSE(SchemaManager(m_database).isBackwardsCompatibleWithVersion(2));
    // Version 8 has no such exception: without a stored minimum it is compatible with 8 but not
    // with 7.
    settings.setValue(SchemaManager::SETTINGS_VERSION_STRING, 8);
    EXPECT_FALSE(SchemaManager(m_database).isBackwardsCompatibleWithVersion(7));
    EXPECT_TRUE(SchemaManager(m_database).isBackwardsCompatibleWithVersion(8));
}

// A version that cannot be parsed is no version 0: no revision may run on
// a library whose tables are there.
TEST_F(SchemaFileTest, InvalidStoredVersions) {
    // Real tables have to exist, so that starting over from revision 1 would collide with them.
    SchemaManager(m_database).upgradeToSchemaVersion(TarvoDb::kDefaultSchemaFile, 1);
    SettingsDAO settings(m_database);
    // "3x" is among them because a number followed by other text must not pass as version 3.
    for (const char* version : {"abc", "-1", "", "3x"}) {
        SCOPED_TRACE(version);
        settings.setValue(SchemaManager::SETTINGS_VERSION_STRING, version);
        const LogLevelScope logLevel(2);
        const MessageCapture capture;
        EXPECT_EQ(SchemaManager::Result::UpgradeFailed,
                SchemaManager(m_database).upgradeToSchemaVersion(TarvoDb::kDefaultSchemaFile, 28));
        // The result alone would not show that nothing ran, as a repeated revision 1 could also
        // fail on the existing tables. The log tells the two apart. The text has to stay in step
        // with the manager's message, since a check for absence also passes when the wording
        // differs.
        EXPECT_TRUE(capture.messages().filter("Upgrading to database schema to version").isEmpty());
        EXPECT_FALSE(capture.messages().filter("version is unknown").isEmpty());
    }
}

// Another connection holds the database locked: the version cannot be read,
// and the upgrade stops before any revision.
TEST_F(SchemaFileTest, UnreadableVersionStopsTheUpgrade) {
    // A file is used because two separate connections have to open the same database. One left by
    // an earlier run would already have a version, so it is removed first.
    const QString path = testDataDir().filePath("locked.sqlite");
    QFile::remove(path);
    {
        // Both handles and the query live in this block, so they are gone before removeDatabase()
        // below; Qt warns about a connection that is still in use when it is removed.
        QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", "schema-lock-holder");
        QSqlDatabase reader = QSqlDatabase::addDatabase("QSQLITE", "schema-lock-reader");
        holder.setDatabaseName(path);
        reader.setDatabaseName(path);
        // Without this the reader would wait for the lock for some time before giving up. The
        // option takes effect only when set before open().
        reader.setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
        ASSERT_TRUE(holder.open());
        ASSERT_TRUE(reader.open());
        // The file is brought to revision 5, so a version that cannot be read is distinct from the
        // 0 of an empty database.
        ASSERT_EQ(SchemaManager::Result::UpgradeSucceeded,
                SchemaManager(holder).upgradeToSchemaVersion(TarvoDb::kDefaultSchemaFile, 5));
        QSqlQuery lock(holder);
        // In SQLite's default journal mode an exclusive transaction keeps other connections from
        // reading too, so even the reader's query for the version fails.
        ASSERT_TRUE(lock.exec("BEGIN EXCLUSIVE"));
        {
            const LogLevelScope logLevel(2);
            const MessageCapture capture;
            SchemaManager schemaManager(reader);
            // The version must be negative: 0 would mean an empty database and let the upgrade
            // start at revision 1.
            EXPECT_GT(0, schemaManager.currentVersion());
            EXPECT_EQ(SchemaManager::Result::UpgradeFailed,
                    schemaManager.upgradeToSchemaVersion(TarvoDb::kDefaultSchemaFile, 28));
            const QStringList messages = capture.messages();
            EXPECT_FALSE(messages.filter("Failed to read the database schema version").isEmpty());
            EXPECT_TRUE(messages.filter("Upgrading to database schema to version").isEmpty());
            QString value;
            // A locked database makes readValue() return false, whereas a missing settings table
            // counts as a successful read of a null value.
            EXPECT_FALSE(SettingsDAO(reader).readValue(
                    SchemaManager::SETTINGS_VERSION_STRING, &value));
        }
        ASSERT_TRUE(lock.exec("ROLLBACK"));
        // Once the lock is released the reader finds 5 again, so the failed upgrade left the file
        // as it was.
        EXPECT_EQ(5, SchemaManager(reader).currentVersion());
        holder.close();
        reader.close();
    }
    QSqlDatabase::removeDatabase("schema-lock-holder");
    QSqlDatabase::removeDatabase("schema-lock-reader");
}

// A transaction already open on the connection would take the revision's
// statements while the revision could not roll them back.
TEST_F(SchemaFileTest, RevisionInsideAnOpenTransactionIsNotApplied) {
    // The fixture's handle is const and cannot start a transaction. The copy refers to the same
    // connection, so the schema manager meets the transaction opened here.
    QSqlDatabase connection = m_database;
    ASSERT_TRUE(connection.transaction());
    SchemaManager schemaManager(m_database);
    EXPECT_EQ(SchemaManager::Result::UpgradeFailed,
            schemaManager.upgradeToSchemaVersion(TarvoDb::kDefaultSchemaFile, 28));
    EXPECT_EQ(0, schemaManager.currentVersion());
    // The commit succeeds only if the upgrade left the outer transaction open. Committing rather
    // than rolling back also matters for the next check: a table created by the upgrade would be
    // kept and show up.
    ASSERT_TRUE(connection.commit());
    EXPECT_TRUE(tables().isEmpty());
}

// A ";" ends a statement only where the statement is complete.
TEST_F(SchemaFileTest, SemicolonsInsideStatements) {
    // Semicolons appear here in a quoted table name, a string, a comment, an empty statement and a
    // trigger body, and the last statement has none at all. Splitting at each one would cut the
    // trigger after its first INSERT.
    const QString path = writeSchemaFile(
            "<schema>"
            "<revision version=\"1\"><sql>"
            "CREATE TABLE settings (name TEXT UNIQUE NOT NULL, value TEXT, "
            "locked INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0);"
            "CREATE TABLE \"a;b\" (x TEXT DEFAULT 'x;y');\n"
            "-- a comment; with a semicolon\n"
            "CREATE TABLE log (n INTEGER);;\n"
            "CREATE TRIGGER count_rows AFTER INSERT ON \"a;b\" BEGIN "
            "INSERT INTO log VALUES (1); INSERT INTO log VALUES (2); END;"
            "INSERT INTO \"a;b\" VALUES ('1;2');"
            "INSERT INTO \"a;b\" DEFAULT VALUES"
            "</sql></revision>"
            "</schema>");
    ASSERT_EQ(SchemaManager::Result::UpgradeSucceeded,
            SchemaManager(m_database).upgradeToSchemaVersion(path, 1));
    QSqlQuery query(m_database);
    ASSERT_TRUE(query.exec("SELECT group_concat(x, '|') FROM \"a;b\""));
    ASSERT_TRUE(query.next());
    // The first row holds the literal '1;2' and the second the column default 'x;y', so neither
    // string was cut.
    EXPECT_EQ("1;2|x;y", query.value(0).toString());
    ASSERT_TRUE(query.exec("SELECT COUNT(*) FROM log"));
    ASSERT_TRUE(query.next());
    // Two rows were inserted and the trigger logs two entries for each, which makes 4. A count of
    // 2 would mean that half of the trigger body was lost.
    EXPECT_EQ(4, query.value(0).toInt());
}

TEST_F(SchemaFileTest, FailedRevisionKeepsThePreviousOne) {
    // Revision 2 fails at its second statement, after its CREATE TABLE has already succeeded, so
    // there is something to undo.
    const QString path = writeSchemaFile(
            "<schema>"
            "<revision version=\"1\"><sql>CREATE TABLE settings (name TEXT UNIQUE NOT NULL, "
            "value TEXT, locked INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0);"
            "CREATE TABLE a (x INTEGER)</sql></revision>"
            "<revision version=\"2\"><sql>CREATE TABLE b (x INTEGER); "
            "INSERT INTO nowhere VALUES (1)</sql></revision>"
            "</schema>");
    EXPECT_EQ(SchemaManager::Result::UpgradeFailed,
            SchemaManager(m_database).upgradeToSchemaVersion(path, 2));
    // Table b is gone and a remains: revision 1 was committed on its own before revision 2 began.
    // The stored version has to agree with the tables, so it stays at 1.
    EXPECT_EQ(QStringList({"a", "settings"}), tables());
    EXPECT_EQ("1", SettingsDAO(m_database).getValue(SchemaManager::SETTINGS_VERSION_STRING));
}

TEST_F(SchemaFileTest, FailedCommitIsAFailedUpgrade) {
    // A deferred foreign key is only checked at the commit, which then fails.
    QSqlQuery(m_database).exec("PRAGMA foreign_keys = ON");
    // The child row names parent 42, which does not exist. Being deferred, the constraint lets the
    // INSERT through, so every statement of the revision succeeds and just the commit is refused.
    const QString path = writeSchemaFile(
            "<schema>"
            "<revision version=\"1\"><sql>CREATE TABLE settings (name TEXT UNIQUE NOT NULL, "
            "value TEXT, locked INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0);"
            "CREATE TABLE parent (id INTEGER PRIMARY KEY);"
            "CREATE TABLE child (parent_id INTEGER REFERENCES parent(id) "
            "DEFERRABLE INITIALLY DEFERRED);"
            "INSERT INTO child VALUES (42)</sql></revision>"
            "</schema>");
    SchemaManager schemaManager(m_database);
    EXPECT_EQ(SchemaManager::Result::UpgradeFailed, schemaManager.upgradeToSchemaVersion(path, 1));
    EXPECT_EQ(0, schemaManager.currentVersion());
    // After a commit refused for this reason SQLite keeps the transaction open, and this
    // connection would still see the new tables. An empty list therefore shows that the revision
    // was rolled back.
    EXPECT_TRUE(tables().isEmpty());
}

// SchemaError stands for a file that cannot be used, as opposed to UpgradeFailed, which the tests
// above expect when SQL or the database fails.
TEST_F(SchemaFileTest, FileErrorsAreSchemaErrors) {
    struct Case {
        const char* xml;
        int target;
    };
    // In order: XML that breaks off, a comment node directly below the root, a revision without a
    // version, a file that lacks revision 1 on the way from 0 to 2, and a revision without SQL.
    // The second and fourth contain complete SQL that must not be run.
    const Case cases[] = {
            {"<schema><revision version=\"1\"><sql>CREATE TABLE", 1},
            {"<schema><!-- a comment --><revision version=\"1\"><sql>CREATE TABLE t (x)"
             "</sql></revision></schema>",
                    1},
            {"<schema><revision><sql>CREATE TABLE t (x)</sql></revision></schema>", 1},
            {"<schema><revision version=\"2\"><sql>CREATE TABLE t (x)</sql></revision></schema>",
                    2},
            {"<schema><revision version=\"1\"><description>no sql</description>"
             "</revision></schema>",
                    1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        const QString path = writeSchemaFile(c.xml);
        EXPECT_EQ(SchemaManager::Result::SchemaError,
                SchemaManager(m_database).upgradeToSchemaVersion(path, c.target));
        // This also guards the next case, which relies on starting from an empty database at
        // version 0.
        EXPECT_TRUE(tables().isEmpty());
    }
}

TEST_F(SchemaFileTest, SettingsWithoutTableGiveTheDefault) {
    SettingsDAO settings(m_database);
    EXPECT_TRUE(settings.getValue("x").isNull());
    EXPECT_EQ("fallback", settings.getValue("x", "fallback"));
    // Starting from a non-null text shows that readValue() clears the output when there is nothing
    // to read, instead of leaving the old value.
    QString value = "stale";
    // Success with a null value is what lets an empty database count as version 0 and be upgraded,
    // while a read that fails stops the upgrade.
    EXPECT_TRUE(settings.readValue("x", &value));
    EXPECT_TRUE(value.isNull());
    // A failed write is a warning, not a debug line.
    const MessageCapture capture;
    // Writing does need the table: setValue() reports the failure to its caller and does not
    // create the table.
    EXPECT_FALSE(settings.setValue("x", 1));
    EXPECT_FALSE(capture.messages().filter("SettingsDAO::setValue() failed").isEmpty());
}

} // namespace
