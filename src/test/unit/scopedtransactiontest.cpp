/*
 * Runs ScopedTransaction on a real SQLite file and checks when its changes reach the database.
 * Inserts go through the connection that the guard manages; a second connection to the same file
 * counts the committed rows or holds a competing lock. Because that second connection cannot see
 * the rows of an open transaction, a count taken there tells a commit from a pending change. The
 * table is made anew for each test.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSqlQuery>
#include <memory>

#include "library/dao/scopedtransaction.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"

namespace {

// A database file with one table, open on two connections that do not
// wait for each other's locks.
class ScopedTransactionTest : public TarvoTest {
  protected:
    ScopedTransactionTest() {
        const QString path = testDataDir().filePath("guard.sqlite");
        // CREATE TABLE below fails on a file that already has the table, so a leftover file goes
        // first.
        QFile::remove(path);
        m_database = open(QStringLiteral("guard-first"), path);
        m_other = open(QStringLiteral("guard-other"), path);
        QSqlQuery query(m_database);
        EXPECT_TRUE(query.exec("CREATE TABLE items (name TEXT)"));
    }

    ~ScopedTransactionTest() override {
        m_database.close();
        m_other.close();
        // removeDatabase() expects that no QSqlDatabase of that name is still in use, and the
        // members count as such, so both are overwritten with empty objects before the names are
        // unregistered.
        m_database = QSqlDatabase();
        m_other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("guard-first"));
        QSqlDatabase::removeDatabase(QStringLiteral("guard-other"));
    }

    static QSqlDatabase open(const QString& name, const QString& path) {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(path);
        // Must come before open(), which applies the options. With no wait, a statement that meets
        // a lock fails at once, as the refused commit and the second immediate guard below
        // require.
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        EXPECT_TRUE(database.open());
        return database;
    }

    bool insert(const QString& name) {
        QSqlQuery query(m_database);
        query.prepare("INSERT INTO items (name) VALUES (:name)");
        query.bindValue(":name", name);
        return query.exec();
    }

    // Read through the other connection: what was committed.
    int committedRows() {
        QSqlQuery query(m_other);
        EXPECT_TRUE(query.exec("SELECT COUNT(*) FROM items"));
        EXPECT_TRUE(query.next());
        return query.value(0).toInt();
    }

    QSqlDatabase m_database;
    QSqlDatabase m_other;
};

TEST_F(ScopedTransactionTest, CommittedChangesStayAndTheRestRollsBack) {
    {
        ScopedTransaction transaction(m_database);
        ASSERT_TRUE(transaction.isActive());
        ASSERT_TRUE(insert("kept"));
        EXPECT_TRUE(transaction.commit());
        EXPECT_FALSE(transaction.isActive());
    }
    EXPECT_EQ(1, committedRows());
    {
        // No commit() follows, so the end of the scope must roll back both inserts: the count
        // stays 1, for "kept".
        ScopedTransaction transaction(m_database);
        ASSERT_TRUE(insert("dropped"));
        ASSERT_TRUE(insert("dropped too"));
    }
    EXPECT_EQ(1, committedRows());
    {
        ScopedTransaction transaction(m_database);
        ASSERT_TRUE(insert("rolled back"));
        EXPECT_TRUE(transaction.rollback());
        EXPECT_FALSE(transaction.isActive());
        // The guard may begin again after it ended.
        EXPECT_TRUE(transaction.transaction());
        ASSERT_TRUE(insert("second"));
        EXPECT_TRUE(transaction.commit());
    }
    // "kept" and "second" make 2; "rolled back" went with the first of this guard's two
    // transactions.
    EXPECT_EQ(2, committedRows());
}

TEST_F(ScopedTransactionTest, InactiveGuardRefusesAndChangesNothing) {
    const LogLevelScope logLevel(3);
    ScopedTransaction outer(m_database);
    ASSERT_TRUE(outer.isActive());
    {
        const MessageCapture capture;
        EXPECT_FALSE(outer.transaction());
        EXPECT_TRUE(capture.contains(
                "WARNING: Transaction already active and received transaction() request on"));
    }
    ASSERT_TRUE(insert("outer"));
    {
        // A second guard on the connection cannot begin.
        const MessageCapture capture;
        // SQLite refuses a BEGIN inside an open transaction, so this guard stays inactive. Its
        // commit() and rollback() must stop at the guard, because on the shared connection they
        // would end outer's transaction.
        ScopedTransaction nested(m_database);
        EXPECT_FALSE(nested.isActive());
        EXPECT_TRUE(capture.contains("ERROR: Could not start transaction on"));
        EXPECT_FALSE(nested.commit());
        EXPECT_FALSE(nested.rollback());
        EXPECT_TRUE(capture.contains("WARNING: commit() called on inactive transaction for"));
        EXPECT_TRUE(capture.contains("WARNING: rollback() called on inactive transaction for"));
    }
    // Neither the refused calls nor the nested guard's end touched the outer
    // transaction.
    EXPECT_TRUE(outer.isActive());
    EXPECT_EQ(0, committedRows());
    EXPECT_TRUE(outer.commit());
    EXPECT_EQ(1, committedRows());
    EXPECT_FALSE(outer.commit());
}

TEST_F(ScopedTransactionTest, RefusedCommitEndsTheTransaction) {
    // Held by pointer so that the guard can be destroyed while the reader still has its lock.
    auto pTransaction = std::make_unique<ScopedTransaction>(m_database);
    ASSERT_TRUE(insert("blocked"));
    // A reader on the other connection keeps the commit from writing.
    QSqlQuery reader(m_other);
    // BEGIN alone takes no lock; the SELECT takes a shared one, which the open transaction keeps.
    // The commit then finds the database busy, and SQLite leaves such a transaction open, so the
    // guard has to roll it back itself.
    ASSERT_TRUE(reader.exec("BEGIN"));
    ASSERT_TRUE(reader.exec("SELECT COUNT(*) FROM items"));
    ASSERT_TRUE(reader.next());
    EXPECT_FALSE(pTransaction->commit());
    EXPECT_FALSE(pTransaction->isActive());
    pTransaction.reset();
    reader.finish();
    ASSERT_TRUE(reader.exec("COMMIT"));
    // The refused change is gone, not left open to be committed with the
    // next guard's.
    ScopedTransaction next(m_database);
    ASSERT_TRUE(next.isActive());
    ASSERT_TRUE(insert("next"));
    EXPECT_TRUE(next.commit());
    QSqlQuery query(m_other);
    ASSERT_TRUE(query.exec("SELECT name FROM items"));
    QStringList names;
    while (query.next()) {
        names << query.value(0).toString();
    }
    EXPECT_EQ(QStringList{"next"}, names);
}

TEST_F(ScopedTransactionTest, ImmediateGuardHoldsTheWriteLockFromTheStart) {
    ScopedTransaction transaction(m_database, SqlTransaction::Mode::Immediate);
    ASSERT_TRUE(transaction.isActive());
    {
        ScopedTransaction other(m_other, SqlTransaction::Mode::Immediate);
        EXPECT_FALSE(other.isActive());
    }
    {
        // A deferred one begins; it only waits when it writes.
        ScopedTransaction other(m_other);
        EXPECT_TRUE(other.isActive());
    }
    EXPECT_TRUE(transaction.commit());
    // The commit gave up the write lock, so the request that failed above now succeeds.
    ScopedTransaction other(m_other, SqlTransaction::Mode::Immediate);
    EXPECT_TRUE(other.isActive());
}

} // namespace
