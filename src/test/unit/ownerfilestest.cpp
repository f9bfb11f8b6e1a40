/*
 * Checks that the tarvo helpers give new folders mode 0700 and new files mode 0600, while what
 * already exists keeps its mode. The tests work in a fresh temporary folder, call a helper and
 * read the result back from disk through modeOf. Where modes are compared, ScopedUmask first sets
 * the umask, which belongs to the whole process, and puts it back when the scope ends. The last
 * test follows the mode of a database file through to the journals SQLite makes beside it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include "util/ownerfiles.h"

namespace {

// The permission bits of a path; -1 when it does not exist.
int modeOf(const QString& path) {
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        return -1;
    }
    // The mask drops the file type and keeps the permission, set-id and sticky bits: a regular
    // file's 0100600 becomes 0600. No result can equal -1, so a missing path fails every mode
    // comparison.
    return static_cast<int>(status.st_mode & 07777);
}

// The process's umask for the time of a test: what the helpers make must
// not depend on it.
class ScopedUmask {
  public:
    explicit ScopedUmask(mode_t mask)
            : m_previous(::umask(mask)) {
    }
    // Runs on an early return from a failed ASSERT too, so a changed umask does not leak into
    // later tests.
    ~ScopedUmask() {
        ::umask(m_previous);
    }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

  private:
    const mode_t m_previous;
};

// A mask of 0 strips nothing, so it shows any extra bits a helper asks for; 077 alone would hide
// them, as 0666 becomes 0600 under it.
constexpr mode_t kUmasks[] = {022, 0, 077, 002};

TEST(OwnerFilesTest, MissingFoldersAreMadeForTheOwnerOnlyAndTheOthersKeepTheirMode) {
    for (const mode_t mask : kUmasks) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        // A folder the user made, readable by others.
        ASSERT_EQ(0, ::chmod(QFile::encodeName(root.path()).constData(), 0755));
        const QString users = root.filePath(QStringLiteral("music"));
        ASSERT_EQ(0, ::mkdir(QFile::encodeName(users).constData(), 0775));
        // mkdir is subject to the umask in force, which under 022 turns 0775 into 0755; chmod is
        // not, so the starting mode is certain.
        ASSERT_EQ(0, ::chmod(QFile::encodeName(users).constData(), 0775));
        // Set only after the starting folders are ready, and declared after root, so the umask is
        // restored before the temporary folder is removed.
        const ScopedUmask umask(mask);

        const QString inner = users + QStringLiteral("/a/b/settings");
        ASSERT_TRUE(tarvo::makeOwnerOnlyPath(inner));
        // The folders in between are checked as well as the last one, since all three were
        // missing.
        for (const QString& made : {users + QStringLiteral("/a"),
                     users + QStringLiteral("/a/b"),
                     inner}) {
            EXPECT_EQ(0700, modeOf(made)) << made.toStdString();
        }
        EXPECT_EQ(0755, modeOf(root.path()));
        EXPECT_EQ(0775, modeOf(users));

        // Again on what exists: nothing changes, a folder the user opened
        // up afterwards included.
        ASSERT_EQ(0, ::chmod(QFile::encodeName(inner).constData(), 0750));
        EXPECT_TRUE(tarvo::makeOwnerOnlyPath(inner));
        EXPECT_EQ(0750, modeOf(inner));
        EXPECT_TRUE(tarvo::makeOwnerOnlyPath(inner + QStringLiteral("/")));
    }
}

TEST(OwnerFilesTest, AFolderCannotBeMadeWhereAFileIs) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString file = root.filePath(QStringLiteral("file"));
    ASSERT_TRUE(tarvo::createOwnerOnlyFile(file));
    EXPECT_FALSE(tarvo::makeOwnerOnlyPath(file));
    // Here the file stands in the middle of the path, where a folder would be needed.
    EXPECT_FALSE(tarvo::makeOwnerOnlyPath(file + QStringLiteral("/below")));
    EXPECT_FALSE(tarvo::makeOwnerOnlyPath(QString()));
}

TEST(OwnerFilesTest, NewFilesAreTheOwnersFromTheStartAndOldOnesKeepTheirMode) {
    for (const mode_t mask : kUmasks) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const ScopedUmask umask(mask);

        const QString created = root.filePath(QStringLiteral("created"));
        ASSERT_TRUE(tarvo::createOwnerOnlyFile(created));
        EXPECT_EQ(0600, modeOf(created));

        const QString opened = root.filePath(QStringLiteral("opened"));
        {
            // The inner scopes matter: the QFile destructor flushes and closes, so the next block
            // sees the written bytes on disk.
            QFile file(opened);
            ASSERT_TRUE(tarvo::openOwnerOnly(&file, QIODevice::WriteOnly | QIODevice::Text));
            EXPECT_EQ(0600, modeOf(opened));
            EXPECT_EQ(5, file.write("first"));
        }
        // Writing only replaces the contents; appending adds to them.
        {
            QFile file(opened);
            // WriteOnly without Append truncates in Qt. If the old "first" stayed, writing "new"
            // over it would leave "newst".
            ASSERT_TRUE(tarvo::openOwnerOnly(&file, QIODevice::WriteOnly));
            EXPECT_EQ(3, file.write("new"));
        }
        {
            QFile file(opened);
            ASSERT_TRUE(tarvo::openOwnerOnly(&file, QIODevice::WriteOnly | QIODevice::Append));
            EXPECT_EQ(4, file.write(" end"));
        }
        {
            QFile file(opened);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(QByteArray("new end"), file.readAll());
        }

        // An existing file keeps its mode and, when only made sure of, its
        // contents.
        ASSERT_EQ(0, ::chmod(QFile::encodeName(opened).constData(), 0644));
        EXPECT_TRUE(tarvo::createOwnerOnlyFile(opened));
        EXPECT_EQ(0644, modeOf(opened));
        {
            QFile file(opened);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(QByteArray("new end"), file.readAll());
        }
        {
            QFile file(opened);
            ASSERT_TRUE(tarvo::openOwnerOnly(&file, QIODevice::WriteOnly));
        }
        // That open emptied the file, so only the mode is left to compare.
        EXPECT_EQ(0644, modeOf(opened));

        QFile reading(opened);
        // The file exists and was read above, so it is the ReadOnly request itself that is
        // refused.
        EXPECT_FALSE(tarvo::openOwnerOnly(&reading, QIODevice::ReadOnly));
        QFile missingFolder(root.filePath(QStringLiteral("missing/file")));
        // Neither helper makes the parent folder; makeOwnerOnlyPath has to come first.
        EXPECT_FALSE(tarvo::openOwnerOnly(&missingFolder, QIODevice::WriteOnly));
        EXPECT_FALSE(tarvo::createOwnerOnlyFile(root.filePath(QStringLiteral("missing/file"))));
    }
}

// The library's database is made as an empty file of mode 0600 before
// SQLite opens it: SQLite's journals, of both kinds, take the database's
// mode whatever the umask.
TEST(OwnerFilesTest, SqliteJournalsTakeTheModeOfTheDatabaseFile) {
    for (const char* journalMode : {"DELETE", "WAL"}) {
        SCOPED_TRACE(journalMode);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        // With nothing stripped by the umask, a journal's 0600 can only come from the database
        // file.
        const ScopedUmask umask(0);
        const QString path = root.filePath(QStringLiteral("library.sqlite"));
        ASSERT_TRUE(tarvo::createOwnerOnlyFile(path));
        const QString connection = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(
                    QStringLiteral("PRAGMA journal_mode=%1").arg(QLatin1String(journalMode))));
            ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE t (x INTEGER)")));
            ASSERT_TRUE(db.transaction());
            // Beginning a transaction writes nothing yet; it is this insert that brings the
            // rollback journal into being.
            ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO t VALUES (1)")));
            // The journals exist while the transaction is open.
            QStringList journals;
            // DELETE mode uses "-journal", WAL mode "-wal" and "-shm", so each pass finds only
            // some of these names.
            for (const char* suffix : {"-journal", "-wal", "-shm"}) {
                const QString journal = path + QLatin1String(suffix);
                if (QFile::exists(journal)) {
                    journals.append(journal);
                    EXPECT_EQ(0600, modeOf(journal)) << journal.toStdString();
                }
            }
            // Without this the loop could pass having compared no journal at all.
            EXPECT_FALSE(journals.isEmpty());
            ASSERT_TRUE(db.commit());
            EXPECT_EQ(0600, modeOf(path));
        }
        // The connection may be removed only once db and query are gone, hence the block around
        // them.
        QSqlDatabase::removeDatabase(connection);
    }
}

} // namespace
