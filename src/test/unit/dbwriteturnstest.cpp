#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "util/db/dbwriteturns.h"

namespace {

// A connection of its own to a database file.
class Connection {
  public:
    explicit Connection(const QString& filePath) {
        sqlite3_open_v2(QFile::encodeName(filePath).constData(), &m_pDb,
                SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    }
    ~Connection() {
        sqlite3_close(m_pDb);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const {
        return m_pDb;
    }
    int exec(const char* statement) {
        return sqlite3_exec(m_pDb, statement, nullptr, nullptr, nullptr);
    }

  private:
    sqlite3* m_pDb = nullptr;
};

struct RefusedRead {
    int result = SQLITE_OK;
    // Asked right after the read gave up, on its thread.
    bool turnRequested = false;
};

// A read on a thread of its own, with the program's busy handler and a
// short wait limit, while another connection holds the exclusive lock.
RefusedRead readWhileLocked(const QString& filePath, bool backgroundWriter) {
    Connection writer(filePath);
    EXPECT_EQ(SQLITE_OK, writer.exec("BEGIN EXCLUSIVE"));
    RefusedRead read;
    std::thread reader([&] {
        if (backgroundWriter) {
            DbWriteTurns::markBackgroundWriterThread();
        }
        Connection connection(filePath);
        DbWriteTurns::installBusyHandler(connection.handle());
        const DbLockWaitLimit limit(std::chrono::milliseconds(20));
        read.result = connection.exec("SELECT COUNT(*) FROM rows");
        read.turnRequested = DbWriteTurns::isTurnRequested();
        // Given up: the request ends, so that no later test meets it.
        DbWriteTurns::turnTaken();
    });
    reader.join();
    EXPECT_EQ(SQLITE_OK, writer.exec("ROLLBACK"));
    return read;
}

// The background writer gives way to the turns that other threads ask
// for; its own waits, also before its first batch, ask for none.
TEST(DbWriteTurnsTest, TheBackgroundWritersWaitsAskForNoTurn) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString filePath = dir.filePath("turns.sqlite");
    {
        Connection setup(filePath);
        ASSERT_EQ(SQLITE_OK, setup.exec("CREATE TABLE rows (value INTEGER)"));
    }
    // A request of an earlier test lapses first.
    DbWriteTurns::yieldWhileTurnRequested();

    const RefusedRead background = readWhileLocked(filePath, true);
    EXPECT_EQ(SQLITE_BUSY, background.result);
    EXPECT_FALSE(background.turnRequested);

    const RefusedRead other = readWhileLocked(filePath, false);
    EXPECT_EQ(SQLITE_BUSY, other.result);
    EXPECT_TRUE(other.turnRequested);
}

} // namespace
