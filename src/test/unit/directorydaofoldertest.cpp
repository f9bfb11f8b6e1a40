/*
 * Checks what moving, adding and removing watched folders does to the library tables, and how
 * stored folder hashes become verified, deleted and removed. A test inserts rows through the
 * fixture, calls a DAO, then reads the tables back, so that both the returned value and the stored
 * state are compared. The DAOs and the checking queries work on the fixture's connection, which is
 * why a transaction opened by a test also affects the DAO.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QSet>
#include <QSqlQuery>
#include <QStringList>

#include "library/dao/directorydao.h"
#include "library/dao/libraryhashdao.h"
#include "library/dao/trackdao.h"
#include "test/unit/librarydbfixture.h"

namespace {

class DirectoryFolderTest : public LibraryDbFixture {
  protected:
    DirectoryFolderTest() {
        m_directoryDao.initialize(database());
    }

    QStringList locations() const {
        QSqlQuery query(database());
        // Ordered by id, so the list keeps the order of insertion whatever path a row holds after
        // a move.
        EXPECT_TRUE(query.exec("SELECT location FROM track_locations ORDER BY id"));
        QStringList result;
        while (query.next()) {
            result << query.value(0).toString();
        }
        return result;
    }

    DirectoryDAO m_directoryDao;
};

// Folders whose names hold LIKE wildcards, or differ only in case, are
// different folders on this file system.
TEST_F(DirectoryFolderTest, RelocationTouchesOnlyTheFolder) {
    struct Case {
        const char* folder;
        const char* neighbour;
    };
    // The first folder is moved and the neighbour must stay. In a LIKE pattern "_" matches any one
    // character, so "/m/a_b/%" would also take "/m/a1b/t.mp3", and "%" matches any run, so "100%"
    // would take "100x". LIKE in SQLite also ignores the case of ASCII letters. The quote would
    // end an SQL literal that is not escaped, and "/m/x" is a plain prefix of "/m/x2".
    const Case cases[] = {
            {"/m/a_b", "/m/a1b"},
            {"/m/100%", "/m/100x"},
            {"/m/100%", "/m/100%x"},
            {"/m/Music", "/m/music"},
            {"/m/Björk", "/m/Bjork"},
            {"/m/it's", "/m/its"},
            {"/m/x", "/m/x2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // locations() reads the whole table, so rows left by the previous case would show up in
        // the comparison.
        exec("DELETE FROM library");
        exec("DELETE FROM track_locations");
        const QString folder = QString::fromUtf8(c.folder);
        const QString neighbour = QString::fromUtf8(c.neighbour);
        const int own = insertTrackRow(folder + "/t.mp3");
        const int ownNested = insertTrackRow(folder + "/sub/u.mp3");
        insertTrackRow(neighbour + "/t.mp3");

        const QSet<TrackId> moved = m_directoryDao.relocateDirectory(folder, "/new");
        // Only the ids of the moved tracks come back, nested ones included; the part below the
        // folder is kept, so "/m/x/sub/u.mp3" becomes "/new/sub/u.mp3".
        EXPECT_EQ(QSet<TrackId>({TrackId(own), TrackId(ownNested)}), moved);
        EXPECT_EQ(QStringList({"/new/t.mp3", "/new/sub/u.mp3", neighbour + "/t.mp3"}),
                locations());
    }
}

TEST_F(DirectoryFolderTest, TrailingSeparatorOfTheOldFolder) {
    insertTrackRow("/music/a/t.mp3");
    // The old path ends in a separator and the new one does not: swapping the bare prefix would
    // give "/music/bt.mp3".
    const QSet<TrackId> moved = m_directoryDao.relocateDirectory("/music/a/", "/music/b");
    EXPECT_EQ(1, moved.size());
    EXPECT_EQ(QStringList({"/music/b/t.mp3"}), locations());
}

TEST_F(DirectoryFolderTest, FailedRelocationChangesNothing) {
    m_directoryDao.addDirectory("/music/a");
    insertTrackRow("/music/a/t.mp3");
    insertTrackRow("/music/a/u.mp3");
    // The second location cannot be rewritten: the whole relocation goes.
    insertTrackRow("/new/u.mp3");
    // The third track loses its library row but keeps its location row, so "/new/u.mp3" is still
    // taken when "/music/a/u.mp3" should move there. The id relies on the tables being empty at
    // the start.
    exec("DELETE FROM library WHERE id = 3");
    const QSet<TrackId> moved = m_directoryDao.relocateDirectory("/music/a", "/new");
    EXPECT_TRUE(moved.isEmpty());
    // "t.mp3" has no conflict of its own, yet it also keeps its old path: a relocation is done
    // completely or not at all.
    EXPECT_EQ(QStringList({"/music/a/t.mp3", "/music/a/u.mp3", "/new/u.mp3"}), locations());
    // The list of watched folders belongs to the same unit and still names the old folder.
    EXPECT_EQ(QStringList({"/music/a"}), m_directoryDao.getDirs());
}

// The folder column moves with the locations: the scanner and the missing
// folders are matched on it.
TEST_F(DirectoryFolderTest, RelocationMovesTheFolderColumnToo) {
    insertTrackRow("/m/a/t.mp3");
    insertTrackRow("/m/a/sub/u.mp3");
    // Shares the text "/m/a" with the moved folder but is not inside it.
    insertTrackRow("/m/ab/v.mp3");
    ASSERT_EQ(2, m_directoryDao.relocateDirectory("/m/a", "/new").size());
    QSqlQuery query(database());
    ASSERT_TRUE(query.exec("SELECT directory, location FROM track_locations ORDER BY id"));
    QStringList rows;
    while (query.next()) {
        rows << query.value(0).toString() + " " + query.value(1).toString();
    }
    EXPECT_EQ(QStringList({"/new /new/t.mp3", "/new/sub /new/sub/u.mp3", "/m/ab /m/ab/v.mp3"}),
            rows);
    // Uses the new folder name, and one row of the three must be marked: the track directly in
    // "/new" is not in "/new/sub" itself.
    markTrackLocationsAsDeleted(database(), "/new/sub");
    EXPECT_EQ(1, exec("SELECT COUNT(*) FROM track_locations WHERE fs_deleted = 1").toInt());
}

// Inside a transaction that is already open the storage cannot have one of
// its own: it changes nothing instead of writing outside its rollback.
TEST_F(DirectoryFolderTest, NoChangeWithoutATransactionOfItsOwn) {
    insertTrackRow("/m/a/t.mp3");
    ASSERT_EQ(DirectoryDAO::ALL_FINE, m_directoryDao.addDirectory("/m/a"));
    QSqlDatabase connection = database();
    // QSqlDatabase is a handle to a shared connection, so the DAO calls below run inside this
    // transaction.
    ASSERT_TRUE(connection.transaction());
    EXPECT_EQ(DirectoryDAO::QUERY_FAILED, m_directoryDao.addDirectory("/m/b"));
    EXPECT_TRUE(m_directoryDao.relocateDirectory("/m/a", "/new").isEmpty());
    // Committed rather than rolled back, so that anything the refused calls had written would be
    // visible to the checks below.
    ASSERT_TRUE(connection.commit());
    EXPECT_EQ(QStringList({"/m/a"}), m_directoryDao.getDirs());
    EXPECT_EQ(QStringList({"/m/a/t.mp3"}), locations());
}

TEST_F(DirectoryFolderTest, AddingNestedFolders) {
    // Containment follows Qt's directories, which must exist to be climbed.
    const QString root = testDataDir().absolutePath();
    // "a/b" and "A/b" differ only in case and must count as two folders.
    for (const char* dir : {"a/b", "a/c", "A/b"}) {
        ASSERT_TRUE(QDir(root).mkpath(dir));
    }
    EXPECT_EQ(DirectoryDAO::ALL_FINE, m_directoryDao.addDirectory(root + "/a/b"));
    EXPECT_EQ(DirectoryDAO::ALL_FINE, m_directoryDao.addDirectory(root + "/a/c"));
    EXPECT_EQ(DirectoryDAO::ALREADY_WATCHING, m_directoryDao.addDirectory(root + "/a/b/"));
    EXPECT_EQ(DirectoryDAO::ALL_FINE, m_directoryDao.addDirectory(root + "/A/b"));
    // Only the last watched folder inside the new one is replaced.
    EXPECT_EQ(DirectoryDAO::ALL_FINE, m_directoryDao.addDirectory(root + "/a"));
    // Adding "/a" replaced "/a/c", the last watched folder inside it, while "/a/b" stays listed
    // beside its parent. "/A/b" is not inside "/a" and is kept.
    EXPECT_EQ(QStringList({root + "/a/b", root + "/A/b", root + "/a"}),
            m_directoryDao.getDirs());
    // Removing a folder that is not watched is not an error.
    EXPECT_EQ(DirectoryDAO::ALL_FINE, m_directoryDao.removeDirectory("/not/watched"));
}

TEST_F(DirectoryFolderTest, DirectoryStatusesQuoteThePaths) {
    LibraryHashDAO hashDao;
    hashDao.initialize(database());
    hashDao.saveDirectoryHash("/m/it's", 1);
    hashDao.saveDirectoryHash("/m/its", 2);
    hashDao.saveDirectoryHash("/m/other", 3);
    // From here all three folders count as unverified. The next two calls take "/m/it's" and
    // "/m/other" out of that state, and the call with an empty list must touch no row, so only
    // "/m/its" is left to be marked as deleted.
    hashDao.invalidateAllDirectories();
    hashDao.updateDirectoryStatuses({"/m/it's"}, false, true);
    hashDao.updateDirectoryHash("/m/other", 4, 0);
    hashDao.updateDirectoryStatuses({}, true, false);
    hashDao.markUnverifiedDirectoriesAsDeleted();
    EXPECT_EQ(QStringList({"/m/its"}), hashDao.getDeletedDirectories());
    hashDao.removeDeletedDirectoryHashes();
    const QHash<QString, int> hashes = hashDao.getDirectoryHashes();
    // Three rows less the deleted one. The status update left the hash of "/m/it's" at 1, while
    // "/m/other" went from 3 to 4.
    EXPECT_EQ(2, hashes.size());
    EXPECT_EQ(1, hashes.value("/m/it's"));
    EXPECT_EQ(4, hashes.value("/m/other"));
    // A second row for one folder is refused.
    hashDao.saveDirectoryHash("/m/other", 5);
    EXPECT_EQ(4, hashDao.getDirectoryHashes().value("/m/other"));
}

} // namespace
