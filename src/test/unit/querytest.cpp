/*
 * Tests the database helpers from the bottom up: id conversion and text escaping without a
 * connection, then escaping, transaction guards and prepared queries on a real SQLite file. The
 * tests with a connection share a fixture that creates a fresh file and an empty table t for each
 * test, so row counts start from zero. The last test stands apart, because it needs two
 * connections in two threads that compete for the write lock of one file. Its outcome depends on
 * the order in which the two transactions read, write and commit.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "test/unit/messagecapture.h"
#include "util/db/dbconnectionpool.h"
#include "util/db/dbconnectionpooled.h"
#include "util/db/dbconnectionpooler.h"
#include "util/db/dbid.h"
#include "util/db/fieldescaper.h"
#include "util/db/fwdsqlquery.h"
#include "util/db/fwdsqlqueryselectresult.h"
#include "util/db/sqllikewildcardescaper.h"
#include "util/db/sqltransaction.h"

namespace {

TEST(DbIdValueOfTest, AcceptsNonNegativeIntegers) {
    struct Case {
        QVariant variant;
        int value;
    };
    // Invalid input gives -1: a negative number, a null variant, an empty string, or text such as
    // "12abc" that is a number only at its start. Zero is a valid id.
    const Case cases[] = {
            {QVariant(5), 5},
            {QVariant(QStringLiteral("17")), 17},
            {QVariant(0), 0},
            {QVariant(-3), -1},
            {QVariant(), -1},
            {QVariant(QStringLiteral("12abc")), -1},
            {QVariant(QStringLiteral("")), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.variant.toString()));
        EXPECT_EQ(c.value, DbId::valueOf(c.variant));
        EXPECT_EQ(c.value >= 0, DbId(c.variant).isValid());
    }
    EXPECT_EQ(QVariant(42), DbId(42).toVariant());
    EXPECT_EQ(QStringLiteral("42"), DbId(42).toString());
}

// Doubling the escape character has to come before the wildcards are prefixed. In the other order
// "50%_off!" would become "50!%!_off!" and then "50!!%!!_off!!", where the added escapes are
// themselves escaped and the wildcards work again.
TEST(SqlLikeWildcardEscaperTest, EscapesTheEscapeCharacterFirst) {
    struct Case {
        const char* text;
        char escape;
        const char* escaped;
    };
    // The escape character may itself be a wildcard. With '%' as escape, the '%' in "a%b_c" is
    // doubled once and not prefixed again, while '_' gets a '%' in front.
    const Case cases[] = {
            {"50%_off!", '!', "50!%!_off!!"},
            {"xx4xx%yy_yy", '4', "xx44xx4%yy4_yy"},
            {"a%b_c", '%', "a%%b%_c"},
            {"a%b_c", '_', "a_%b__c"},
            {"plain", '!', "plain"},
            {"", '!', ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QString::fromLatin1(c.escaped),
                SqlLikeWildcardEscaper::apply(QString::fromLatin1(c.text), QLatin1Char(c.escape)));
    }
}

TEST(FieldEscaperTest, WithoutDriverQuotesItself) {
    // A default-constructed QSqlDatabase is invalid and has no usable driver, so the quoting seen
    // here has to come from the escaper.
    const FieldEscaper escaper{QSqlDatabase()};
    EXPECT_EQ(QStringLiteral("'O''Brien'"), escaper.escapeString(QStringLiteral("O'Brien")));
    EXPECT_EQ(QStringLiteral("''''"), escaper.escapeString(QStringLiteral("'")));
    // An empty string and a null string differ: the first is an empty SQL literal, the second the
    // keyword NULL without quotes.
    EXPECT_EQ(QStringLiteral("''"), escaper.escapeString(QStringLiteral("")));
    EXPECT_EQ(QStringLiteral("NULL"), escaper.escapeString(QString()));
    EXPECT_EQ(QStringLiteral("'a','b'"),
            escaper.joinEscapedStrings(QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

// A file database of its own with the calling thread's connection.
class QueryOnConnectionTest : public testing::Test {
  protected:
    // Members are initialised in the order of their declaration: the directory has to exist before
    // the pool's parameters name a file in it, and m_pooler is set up before the connection is
    // fetched from the pool.
    QueryOnConnectionTest()
            : m_pPool(std::make_shared<DbConnectionPool>(
                      tarvo::DbConnection::Params{QStringLiteral("QSQLITE"),
                              QStringLiteral("localhost"),
                              m_dir.filePath(QStringLiteral("query.sqlite")),
                              QStringLiteral("tarvo"),
                              QString()},
                      QStringLiteral("QUERY"))),
              m_pooler(m_pPool),
              m_database(DbConnectionPooled(m_pPool)) {
    }

    // These checks are not in the constructor because the ASSERT macros return from the enclosing
    // function, which a constructor does not allow.
    void SetUp() override {
        ASSERT_TRUE(m_database.isOpen());
        QSqlQuery query(m_database);
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE t (x INTEGER, s TEXT)")));
    }

    // EXPECT is used because ASSERT needs a function that returns void.
    int rowCount() {
        QSqlQuery query(m_database);
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM t")));
        EXPECT_TRUE(query.next());
        return query.value(0).toInt();
    }

    // Returns the outcome instead of checking it, so that each test can stop at its own line.
    bool insert(int x) {
        QSqlQuery query(m_database);
        return query.exec(QStringLiteral("INSERT INTO t (x) VALUES (%1)").arg(x));
    }

    // Destruction runs in reverse order, so the database handle, the pooler and the test's
    // reference to the pool go before the directory is deleted.
    QTemporaryDir m_dir;
    DbConnectionPoolPtr m_pPool;
    DbConnectionPooler m_pooler;
    QSqlDatabase m_database;
};

TEST_F(QueryOnConnectionTest, EscapedTextReachesSqlUnchanged) {
    const FieldEscaper escaper(m_database);
    EXPECT_EQ(QStringLiteral("'O''Brien'"), escaper.escapeString(QStringLiteral("O'Brien")));
    const QSet<QString> set{QStringLiteral("a")};
    EXPECT_EQ(QStringLiteral("'a'"), escaper.joinEscapedStrings(set));

    // The first text would end a naively quoted literal and drop the table. The others check
    // doubled quotes, a backslash, which is an ordinary character in SQLite, text beyond ASCII,
    // and blanks at both ends.
    const QStringList texts = {QStringLiteral("x'); DROP TABLE t; --"),
            QStringLiteral("''"), QStringLiteral("back\\slash"),
            QString::fromUtf8("\u00e4\u266f \"quoted\""), QStringLiteral("  blanks  ")};
    for (const QString& text : texts) {
        SCOPED_TRACE(qPrintable(text));
        QSqlQuery query(m_database);
        // Selecting the literal makes SQLite parse it and hand back the value it understood.
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT ") + escaper.escapeString(text)));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(text, query.value(0).toString());
    }
    // The table survived.
    EXPECT_EQ(0, rowCount());
}

TEST_F(QueryOnConnectionTest, EscapedWildcardsMatchLiterally) {
    QSqlQuery insertQuery(m_database);
    ASSERT_TRUE(insertQuery.exec(
            QStringLiteral("INSERT INTO t (s) VALUES ('50%'), ('500'), ('5_0'), ('510')")));
    const FieldEscaper escaper(m_database);
    struct Case {
        const char* search;
        int matches;
    };
    for (const Case c : {Case{"50%", 1}, Case{"5_0", 1}, Case{"50", 2}}) {
        SCOPED_TRACE(c.search);
        // Only the appended '%' acts as a wildcard. "50%" becomes "50!%%" and finds just '50%';
        // "5_0" becomes "5!_0%" and finds '5_0' but neither '500' nor '510'; "50" becomes "50%"
        // and finds '50%' and '500'.
        const QString pattern =
                SqlLikeWildcardEscaper::apply(QString::fromLatin1(c.search), QLatin1Char('!')) +
                QLatin1Char('%');
        QSqlQuery query(m_database);
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM t WHERE s LIKE %1 ESCAPE '!'")
                                       .arg(escaper.escapeString(pattern))));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(c.matches, query.value(0).toInt());
    }
}

// Each block ends the guard's life before the rows are counted, so the count shows what the
// destructor left behind. Only row 2 is committed, so the count goes from 0 to 1 and stays there.
TEST_F(QueryOnConnectionTest, TransactionRollsBackUnlessCommitted) {
    {
        SqlTransaction transaction(m_database);
        EXPECT_TRUE(transaction.isActive());
        ASSERT_TRUE(insert(1));
    }
    EXPECT_EQ(0, rowCount());
    {
        SqlTransaction transaction(m_database);
        ASSERT_TRUE(insert(2));
        EXPECT_TRUE(transaction.commit());
        EXPECT_FALSE(transaction.isActive());
        EXPECT_FALSE(transaction.commit()); // nothing left to commit
    }
    EXPECT_EQ(1, rowCount());
    {
        SqlTransaction transaction(m_database);
        ASSERT_TRUE(insert(3));
        EXPECT_TRUE(transaction.rollback());
        EXPECT_FALSE(transaction.isActive());
    }
    EXPECT_EQ(1, rowCount());
}

TEST_F(QueryOnConnectionTest, TransactionOnClosedDatabaseFails) {
    SqlTransaction transaction(m_database);
    ASSERT_TRUE(transaction.isActive());
    // Copies of a QSqlDatabase share one connection, so closing the copy also closes it for
    // m_database and the guard.
    QSqlDatabase copy = m_database;
    copy.close();
    EXPECT_FALSE(transaction.commit());
    // A failed commit or rollback does not end the guard's active state; only success does.
    EXPECT_TRUE(transaction.isActive());
    EXPECT_FALSE(transaction.rollback());
    EXPECT_TRUE(transaction.isActive());

    SqlTransaction closed(m_database);
    EXPECT_FALSE(closed.isActive());
}

// A refused commit keeps the guard active; leaving its scope rolls back, so
// nothing of it survives and the connection is usable again.
TEST_F(QueryOnConnectionTest, RefusedCommitRollsBackAtTheEndOfTheScope) {
    QSqlQuery query(m_database);
    ASSERT_TRUE(query.exec("PRAGMA foreign_keys = ON"));
    ASSERT_TRUE(query.exec("CREATE TABLE parent (id INTEGER PRIMARY KEY)"));
    // The deferred constraint moves the foreign key check from the INSERT to the COMMIT, which is
    // what makes the commit fail.
    ASSERT_TRUE(query.exec("CREATE TABLE child (parent_id INTEGER REFERENCES parent(id) "
                           "DEFERRABLE INITIALLY DEFERRED)"));
    {
        SqlTransaction transaction(m_database);
        ASSERT_TRUE(transaction.isActive());
        // There is no parent row 7, yet the insert itself succeeds.
        ASSERT_TRUE(query.exec("INSERT INTO child VALUES (7)"));
        EXPECT_FALSE(transaction.commit());
        EXPECT_TRUE(transaction.isActive());
    }
    ASSERT_TRUE(query.exec("SELECT COUNT(*) FROM child"));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(0, query.value(0).toInt());
    // SQLite has no nested BEGIN, so this guard can be active only if the refused transaction is
    // really gone.
    SqlTransaction next(m_database);
    EXPECT_TRUE(next.isActive());
    EXPECT_TRUE(next.commit());
}

TEST_F(QueryOnConnectionTest, GuardThatNeverBeganLeavesTheOuterTransaction) {
    SqlTransaction outer(m_database);
    ASSERT_TRUE(outer.isActive());
    ASSERT_TRUE(insert(1));
    {
        // SQLite refuses a nested BEGIN, so this guard never begins.
        SqlTransaction inner(m_database);
        EXPECT_FALSE(inner.isActive());
        EXPECT_FALSE(inner.commit());
        EXPECT_FALSE(inner.rollback());
    }
    // This succeeds only while the outer transaction is still open, which shows that the inner
    // guard's destructor did not roll it back.
    ASSERT_TRUE(outer.rollback());
    EXPECT_EQ(0, rowCount());
}

TEST_F(QueryOnConnectionTest, FwdSqlQueryReportsItsFailures) {
    FwdSqlQuery broken(m_database, QStringLiteral("SELEKT nothing"));
    EXPECT_FALSE(broken.isPrepared());
    EXPECT_TRUE(broken.hasError());
    // Executing a statement that failed to prepare reports failure again.
    EXPECT_FALSE(broken.execPrepared());

    ASSERT_TRUE(insert(1));
    ASSERT_TRUE(insert(0));
    ASSERT_TRUE(insert(7));
    // Ordering by rowid returns the rows as inserted, 1, 0, 7, which the boolean checks below rely
    // on.
    FwdSqlQuery query(m_database, QStringLiteral("SELECT x FROM t WHERE x >= :min ORDER BY rowid"));
    ASSERT_TRUE(query.isPrepared());
    query.bindValue(QStringLiteral(":min"), 0);
    ASSERT_TRUE(query.execPrepared());
    EXPECT_EQ(0, query.fieldIndex(QStringLiteral("x")));
    // A name that is not in the result gives a negative index.
    EXPECT_GT(0, query.fieldIndex(QStringLiteral("missing")));
    ASSERT_TRUE(query.next());
    EXPECT_TRUE(query.fieldValueBoolean(0));
    ASSERT_TRUE(query.next());
    EXPECT_FALSE(query.fieldValueBoolean(0));
    ASSERT_TRUE(query.next());
    EXPECT_TRUE(query.fieldValueBoolean(0)); // 7: reported, read as true
    EXPECT_FALSE(query.next());
}

TEST_F(QueryOnConnectionTest, TimingsOnlyAtTraceLevel) {
    // Runs one query at the given log level and returns the captured lines that contain "took".
    // The scope and the capture end with the call, so the two runs do not mix.
    const auto timingLines = [this](int logLevel) {
        const LogLevelScope scope(logLevel);
        const MessageCapture capture;
        FwdSqlQuery query(m_database, QStringLiteral("SELECT COUNT(*) FROM t"));
        EXPECT_TRUE(query.execPrepared());
        return capture.messages().filter(QStringLiteral("took"));
    };
    EXPECT_TRUE(timingLines(3).isEmpty());
    const QStringList lines = timingLines(4);
    // One line for preparing and one for executing, in that order.
    ASSERT_EQ(2, lines.size());
    EXPECT_TRUE(lines[0].contains(QStringLiteral("Preparing \"SELECT COUNT(*) FROM t\" took")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("Executing \"SELECT COUNT(*) FROM t\" took")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" us")));
}

TEST_F(QueryOnConnectionTest, SelectResultReleasesItsQuery) {
    ASSERT_TRUE(insert(1));
    ASSERT_TRUE(insert(2));
    FwdSqlQuery query(m_database, QStringLiteral("SELECT x FROM t"));
    ASSERT_TRUE(query.execPrepared());
    // The query is moved into the result, so from here on it is reached only through the result.
    FwdSqlQuerySelectResult result(std::move(query));
    EXPECT_TRUE(result.next());
    EXPECT_TRUE(result.release());
    // Only the first release has a query to give up; after it the result acts like the
    // default-constructed one below.
    EXPECT_FALSE(result.release());
    EXPECT_FALSE(result.next());

    FwdSqlQuerySelectResult empty;
    EXPECT_FALSE(empty.next());
    EXPECT_FALSE(empty.release());
}

// Another connection on the same file holds an uncommitted write for a
// moment. A transaction that reads before it writes fails on its write
// when deferred, at once and without waiting; an immediate one waits for
// the other commit and then succeeds.
TEST(SqlTransactionLockTest, ImmediateWaitsForAnotherWriterWhereDeferredFails) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString filePath = dir.filePath("locks.sqlite");
    const QString name = QStringLiteral("SqlTransactionLockTest");
    {
        // The block makes all handles to this connection end before removeDatabase(), which
        // otherwise warns that the connection is still in use.
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", name);
        database.setDatabaseName(filePath);
        ASSERT_TRUE(database.open());
        QSqlQuery query(database);
        ASSERT_TRUE(query.exec("CREATE TABLE t (x INTEGER)"));

        // Joined however the test ends.
        struct JoinedThread {
            std::thread thread;
            ~JoinedThread() {
                // Destroying a joinable std::thread terminates the program, which a failed ASSERT
                // could otherwise cause. After an explicit join, or if no thread was started,
                // there is nothing to do.
                if (thread.joinable()) {
                    thread.join();
                }
            }
        };
        // Returns once the other connection holds its write.
        const auto startOtherWriter = [&filePath](JoinedThread* pThread) {
            std::promise<bool> writing;
            std::future<bool> written = writing.get_future();
            // The lambda is mutable because set_value() changes the promise it owns. The path is
            // captured by reference and outlives the thread, which is joined before the test
            // returns. Assigning to a thread that is still joinable would terminate the program,
            // so the first writer is joined before the second starts.
            pThread->thread = std::thread([&filePath, writing = std::move(writing)]() mutable {
                const QString otherName = QStringLiteral("SqlTransactionLockTestOther");
                {
                    // A Qt database connection may be used only in the thread that made it, so
                    // this thread opens its own under another name.
                    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", otherName);
                    other.setDatabaseName(filePath);
                    QSqlQuery otherQuery(other);
                    const bool ok = other.open() && otherQuery.exec("BEGIN") &&
                            otherQuery.exec("INSERT INTO t VALUES (1)");
                    // Reported before the sleep, so the test goes on while the write lock is held.
                    // A failed step sends false, which stops the test at its ASSERT.
                    writing.set_value(ok);
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    otherQuery.exec("COMMIT");
                    otherQuery.clear();
                    other.close();
                }
                QSqlDatabase::removeDatabase(otherName);
            });
            return written.get();
        };

        JoinedThread otherWriter;
        ASSERT_TRUE(startOtherWriter(&otherWriter));
        {
            SqlTransaction deferred(database);
            ASSERT_TRUE(deferred.isActive());
            // The read leaves this transaction with a shared lock. SQLite does not wait when such
            // a transaction asks for the write lock that another holds, since the other's commit
            // may be waiting for this reader.
            ASSERT_TRUE(query.exec("SELECT COUNT(*) FROM t"));
            query.finish();
            EXPECT_FALSE(query.exec("INSERT INTO t VALUES (2)"));
        }
        // The guard has rolled back by now, which frees its read lock and lets the other writer
        // commit.
        otherWriter.thread.join();

        ASSERT_TRUE(startOtherWriter(&otherWriter));
        {
            // Asks for the write lock at BEGIN, before any read, where SQLite can wait. The busy
            // timeout of Qt's driver, five seconds by default, is far longer than the 300 ms hold.
            SqlTransaction immediate(database, SqlTransaction::Mode::Immediate);
            EXPECT_TRUE(immediate.isActive());
            ASSERT_TRUE(query.exec("SELECT COUNT(*) FROM t"));
            ASSERT_TRUE(query.next());
            // The other write is committed by now.
            EXPECT_EQ(2, query.value(0).toInt());
            query.finish();
            EXPECT_TRUE(query.exec("INSERT INTO t VALUES (3)"));
            EXPECT_TRUE(immediate.commit());
        }
        otherWriter.thread.join();
        ASSERT_TRUE(query.exec("SELECT COUNT(*) FROM t"));
        ASSERT_TRUE(query.next());
        // Two rows come from the two runs of the other writer and one from the immediate
        // transaction; the deferred insert left none.
        EXPECT_EQ(3, query.value(0).toInt());
        // The statement is released first, since an open one would keep the connection from
        // closing properly.
        query.clear();
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // anonymous namespace
