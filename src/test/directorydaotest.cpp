/*
 * Exercises adding, removing, listing and relocating watched directories through the DAO of the
 * test collection. Some results are checked through the DAO's return values, others by reading the
 * table with plain SQL, which shows what was really stored. The relocation test also adds tracks,
 * since moving a directory reports the tracks it affects. Rows are deleted after each test so that
 * the expected counts start from empty tables.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>

#include "library/dao/directorydao.h"
#include "library/dao/trackdao.h"
#include "sources/soundsourceproxy.h"
#include "test/librarytest.h"
#include "track/track.h"

using ::testing::ElementsAre;

namespace {

// Table and column names are joined into the SQL text because identifiers cannot be bound as query
// values.
const QString kDirectoryTable = QStringLiteral("directories");
const QString kDirectoryColumn = QStringLiteral("directory");

class DirectoryDAOTest : public LibraryTest {
  protected:
    void SetUp() override {
        // The list must not be empty before its first entry is taken; a fatal failure here also
        // keeps the test body from running.
        const QStringList exts = SoundSourceProxy::getSupportedFileExtensions();
        ASSERT_FALSE(exts.isEmpty());
        m_supportedFileExt = "." + exts.first();
    }

    void TearDown() override {
        QSqlQuery query(dbConnection());
        query.prepare("DELETE FROM " + kDirectoryTable);
        query.exec();
        query.prepare("DELETE FROM library");
        query.exec();
        query.prepare("DELETE FROM track_locations");
        query.exec();
    }

    // Bypasses the DAO and returns the rows in whatever order the database yields them, as the
    // query has no ORDER BY.
    QStringList storedDirs() const {
        QSqlQuery query(dbConnection());
        query.prepare("SELECT " + kDirectoryColumn + " FROM " + kDirectoryTable);
        query.exec();
        QStringList dirs;
        while (query.next()) {
            dirs << query.value(0).toString();
        }
        return dirs;
    }

    // Includes the leading dot, so it can be appended directly to a base name such as "/a".
    QString m_supportedFileExt;
};

// Adds the middle directory first, then a duplicate, a trailing-slash variant and a child, which
// are all reported as already watched. The parent has to come last: once it is watched, the others
// would count as its children.
TEST_F(DirectoryDAOTest, addDirTest) {
    DirectoryDAO directoryDao = collection()->getDirectoryDAO();
    const QString testdir = QDir::tempPath() + "/TestDir/a";
    const QString testChild = QDir::tempPath() + "/TestDir/a/child";
    const QString testParent = QDir::tempPath() + "/TestDir";
    QDir(QDir::tempPath()).mkpath(testParent);
    QDir(QDir::tempPath()).mkpath(testdir);
    QDir(QDir::tempPath()).mkpath(testChild);

    int success = directoryDao.addDirectory(testdir);
    EXPECT_EQ(DirectoryDAO::ALL_FINE, success);
    success = directoryDao.addDirectory(testdir);
    EXPECT_EQ(DirectoryDAO::ALREADY_WATCHING, success);
    success = directoryDao.addDirectory(testdir + "/");
    EXPECT_EQ(DirectoryDAO::ALREADY_WATCHING, success);
    success = directoryDao.addDirectory(testChild);
    EXPECT_EQ(DirectoryDAO::ALREADY_WATCHING, success);
    success = directoryDao.addDirectory(testParent);
    EXPECT_EQ(DirectoryDAO::ALL_FINE, success);

    const QStringList dirs = storedDirs();
    // Adding the parent replaced the narrower entry, so one row remains instead of two.
    EXPECT_EQ(1, dirs.size());
    EXPECT_QSTRING_EQ(testParent, dirs.value(0));
}

TEST_F(DirectoryDAOTest, removeDirTest) {
    DirectoryDAO directoryDao = collection()->getDirectoryDAO();
    const QString testdir = testDataDir().absolutePath();

    directoryDao.addDirectory(testdir);
    const int success = directoryDao.removeDirectory(testdir);
    EXPECT_EQ(DirectoryDAO::ALL_FINE, success);

    EXPECT_EQ(0, storedDirs().size());
}

TEST_F(DirectoryDAOTest, getDirTest) {
    DirectoryDAO directoryDao = collection()->getDirectoryDAO();
    const QString testdir = "/a/c";
    // A relative path, expected back unchanged and in insertion order.
    const QString testdir2 = "b/d";

    directoryDao.addDirectory(testdir);
    directoryDao.addDirectory(testdir2);

    const QStringList dirs = directoryDao.getDirs();
    EXPECT_EQ(2, dirs.size());
    EXPECT_QSTRING_EQ(testdir, dirs.value(0));
    EXPECT_QSTRING_EQ(testdir2, dirs.value(1));
}

TEST_F(DirectoryDAOTest, relocateDirTest) {
    DirectoryDAO& directoryDao = collection()->getDirectoryDAO();
    const QString testdir = QDir::tempPath() + "/TestDir";
    const QString test2 = QDir::tempPath() + "/TestDir2";
    const QString testnew = QDir::tempPath() + "/TestDirNew";

    directoryDao.addDirectory(testdir);
    directoryDao.addDirectory(test2);

    TrackDAO& trackDao = collection()->getTrackDAO();
    // Tracks are added as a batch: prepare, add each one, then finish.
    trackDao.addTracksPrepare();
    trackDao.addTracksAddTrack(
            Track::createUncached(QFileInfo(testdir + "/a" + m_supportedFileExt)), false);
    trackDao.addTracksAddTrack(
            Track::createUncached(QFileInfo(testdir + "/b" + m_supportedFileExt)), false);
    trackDao.addTracksAddTrack(
            Track::createUncached(QFileInfo(test2 + "/c" + m_supportedFileExt)), false);
    trackDao.addTracksAddTrack(
            Track::createUncached(QFileInfo(test2 + "/d" + m_supportedFileExt)), false);
    trackDao.addTracksFinish(false);

    const QSet<TrackId> ids = directoryDao.relocateDirectory(testdir, testnew);
    // Only a and b lie below the moved directory. "TestDir" is also a plain text prefix of
    // "TestDir2", so matching without regard to the path separator would wrongly count c and d and
    // give 4.
    EXPECT_EQ(2, ids.size());

    QStringList dirs = directoryDao.getDirs();
    // Sorting makes the comparison independent of the stored order; "TestDir2" precedes
    // "TestDirNew" because '2' sorts before 'N'.
    std::sort(dirs.begin(), dirs.end());
    EXPECT_THAT(dirs, ElementsAre(test2, testnew));
}

} // namespace
