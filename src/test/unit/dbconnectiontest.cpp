/*
 * Checks the LIKE comparison, the text folding and the collation that DbConnection adds to SQLite,
 * and the pool that gives a thread its own connection. The pool tests work on SQLite files in a
 * temporary directory. A DbConnectionPooler holds the current thread's connection for its scope,
 * and DbConnectionPooled turns the pool into that connection's QSqlDatabase, so the pooler has to
 * exist first. Connections are named after the pool with a running number, and the tests look
 * these names up in Qt's registry to see whether a connection is still there.
 */
#include <gtest/gtest.h>

#include <QCollator>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "util/db/dbconnection.h"
#include "util/db/dbconnectionpool.h"
#include "util/db/dbconnectionpooled.h"
#include "util/db/dbconnectionpooler.h"
#include "test/unit/messagecapture.h"

using tarvo::DbConnection;

namespace {

// One comparison: pattern and string are UTF-8, and result is 1 for a match and 0 for none.
struct LikeCase {
    const char* pattern;
    const char* string;
    char escape; // 0: no escape character
    int result;
};

TEST(DbConnectionLikeTest, MatchesBySqlLikeRulesOnFoldedText) {
    // The folding maps one character to one: U+00DC becomes "u", so the pattern reads "muller" and
    // does not match "mueller". Wildcards combine as well: "%_%_%" asks for at least two
    // characters, so "a" fails and "ab" matches.
    const LikeCase cases[] = {
            {"%vath%", "Orvo V\u00e4thke", '!', 1},
            {"%v_th%", "Orvo V\u00e4thke", '!', 1},
            {"%v%_%th%%", "Orvo V\u00e4thke", '!', 1},
            {"%v!%th%", "Orvo V%thke", '!', 1},
            {"%v!%th%", "Orvo V\u00e4thke", '!', 0},
            {"_", "a", '!', 1},
            {"%_", "a", '!', 1},
            {"a_", "a", '!', 0},
            {"", "", '!', 1},
            {"", "a", '!', 0},
            {"%", "", '!', 1},
            // Without an escape character "!" is a literal.
            {"50!%", "50!%", 0, 1},
            {"50!%", "50%", 0, 0},
            // An escaped "_" matches only itself; the escape escapes itself.
            {"a!_b", "a_b", '!', 1},
            {"a!_b", "axb", '!', 0},
            {"a!!b", "a!b", '!', 1},
            // A trailing lone escape character is ignored.
            {"ab!", "ab", '!', 1},
            // "%" and "_" are tested before the escape character, so an
            // escape character equal to "%" stays a wildcard.
            {"a%", "abc", '%', 1},
            {"%_%_%", "a", 0, 0},
            {"%_%_%", "ab", 0, 1},
            // Upper case and accents fold on both sides.
            {"\u00c9COLE", "\u00e9cole", 0, 1},
            {"%STRASSE", "Hauptstrasse", 0, 1},
            {"M\u00dcLLER", "mueller", 0, 0},
            // Exact length: "_" needs one character, no more.
            {"___", "abcd", 0, 0},
            {"%c", "abcd", 0, 0},
            {"%d", "abcd", 0, 1},
    };
    for (const LikeCase& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " LIKE " + c.string);
        // The comparison takes pointers to non-const strings, so every case gets fresh copies.
        QString pattern = QString::fromUtf8(c.pattern);
        QString string = QString::fromUtf8(c.string);
        // A null QChar stands for "no escape character".
        const QChar escape = c.escape ? QChar(QLatin1Char(c.escape)) : QChar();
        EXPECT_EQ(c.result, DbConnection::likeCompareLatinLow(&pattern, &string, escape));
    }
}

TEST(DbConnectionLikeTest, MakeLatinLowFoldsInPlaceKeepingTheLength) {
    struct Case {
        const char* text;
        const char* folded;
    };
    // Where a character decomposes into several, only the first is kept: U+00BD yields "1", a
    // fraction slash and "2", and becomes "1".
    const Case cases[] = {
            {"\u00c0\u00c9\u00ce\u00f5\u00fc\u00e7", "aeiouc"},
            {"ABC xyz 123", "abc xyz 123"},
            {"20\u00b0C", "20\u00b0c"}, // the degree sign stays
            {"\u00df", "\u00df"},       // no decomposition, not upper case
            {"\u0130", "i"},            // dotted capital I decomposes to I
            {"\u03a9", "\u03c9"},       // Greek capital omega
            {"\u00bd", "1"},            // compatibility decomposition
            {"\u022c\u1e4d", "oo"},       // two accents each: the base letter
            {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString text = QString::fromUtf8(c.text);
        const int length = text.length();
        // The folding gets a raw pointer and a length, so it can replace characters but cannot
        // make the string grow.
        DbConnection::makeLatinLow(text.data(), text.length());
        EXPECT_EQ(length, text.length());
        EXPECT_EQ(QString::fromUtf8(c.folded), text);
    }
}

TEST(DbConnectionLikeTest, CollateLexicographicallyAppendsTheCollation) {
    // The name must be the one under which the collation is registered with SQLite;
    // expectCollatorOrder() runs a query with it and fails if the two drift apart.
    EXPECT_EQ(QStringLiteral("title COLLATE tarvoLexicographicalCollationFunc"),
            DbConnection::collateLexicographically(QStringLiteral("title")));
}

// The collation orders exactly as the connection's collator does.
void expectCollatorOrder(const QSqlDatabase& database) {
    // Mixed case, accents and digits make the collator's order differ from a plain comparison of
    // code points, which would put "Zulu" before "apple".
    const QStringList names = {QStringLiteral("zebra"), QString::fromUtf8("\u00c9mile"),
            QStringLiteral("emile"), QStringLiteral("Zulu"), QStringLiteral("apple"),
            QString::fromUtf8("\u00e4rger"), QStringLiteral("Banana"), QStringLiteral("10"),
            QStringLiteral("9")};
    QSqlQuery query(database);
    // A failed ASSERT leaves only this helper, not the calling test. The table is created here, so
    // the helper can run just once per database.
    ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE names (name TEXT)")));
    for (const QString& name : names) {
        ASSERT_TRUE(query.prepare(QStringLiteral("INSERT INTO names VALUES (:name)")));
        query.bindValue(QStringLiteral(":name"), name);
        ASSERT_TRUE(query.exec());
    }
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT name FROM names ORDER BY ") +
            DbConnection::collateLexicographically(QStringLiteral("name"))))
            << qPrintable(query.lastError().text());
    QStringList sorted;
    while (query.next()) {
        sorted.append(query.value(0).toString());
    }
    QStringList expected = names;
    QCollator collator;
    // The expected order is computed, not written out, because it depends on the locale of the
    // machine. The stable sort keeps names that compare equal in the order of insertion.
    std::stable_sort(expected.begin(), expected.end(),
            [&collator](const QString& lhs, const QString& rhs) {
                return collator.compare(lhs, rhs) < 0;
            });
    EXPECT_EQ(expected, sorted);
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty directory and
// no database.
class DbConnectionPoolTest : public testing::Test {
  protected:
    // SQLite needs no password. It is set so that PasswordIsNeverLogged has a distinctive text to
    // search the messages for.
    static constexpr const char* kPassword = "s3cretPassw0rd";

    DbConnection::Params params(const QString& filePath) const {
        DbConnection::Params params;
        params.type = QStringLiteral("QSQLITE");
        params.hostName = QStringLiteral("localhost");
        params.filePath = filePath;
        params.userName = QStringLiteral("tarvo");
        params.password = QString::fromLatin1(kPassword);
        return params;
    }

    // Pools made here share one database file per test; the name only sets the prefix of their
    // connection names. Making a pool opens no connection for the thread yet.
    DbConnectionPoolPtr makePool(const QString& name) const {
        return std::make_shared<DbConnectionPool>(
                params(m_dir.filePath(QStringLiteral("test.sqlite"))), name);
    }

    // Outlives the local variables of a test body, so their connections are closed before the
    // directory is removed.
    QTemporaryDir m_dir;
};

TEST_F(DbConnectionPoolTest, SqlLikeAndCollationAreInstalled) {
    const auto pPool = makePool(QStringLiteral("LIKE"));
    // Declared after the pool and therefore destroyed before it, which gives the connection back
    // while the pool still exists.
    const DbConnectionPooler pooler(pPool);
    ASSERT_TRUE(pooler.isPooling());
    QSqlDatabase database = DbConnectionPooled(pPool);
    ASSERT_TRUE(database.isOpen());

    struct Case {
        const char* sql;
        QVariant result;
    };
    // SQLite's built-in LIKE ignores case for ASCII letters only, so the accented cases match only
    // with the installed function. In 'V!%%' the first percent sign is literal and the second a
    // wildcard: 'V%thke' matches, while the name with the umlaut does not.
    const Case cases[] = {
            {"SELECT 'Orvo V\u00e4thke' LIKE '%VATH%'", QVariant(1)},
            {"SELECT '\u00c9cole' LIKE '\u00e9COLE'", QVariant(1)},
            {"SELECT 'V%thke' LIKE 'V!%%' ESCAPE '!'", QVariant(1)},
            {"SELECT 'V\u00e4thke' LIKE 'V!%%' ESCAPE '!'", QVariant(0)},
            {"SELECT 'a!b' LIKE 'a!b'", QVariant(1)},
            {"SELECT 'abc' LIKE 'abc' ESCAPE ''", QVariant(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        QSqlQuery query(database);
        ASSERT_TRUE(query.exec(QString::fromUtf8(c.sql))) << qPrintable(query.lastError().text());
        ASSERT_TRUE(query.next());
        EXPECT_EQ(c.result.toInt(), query.value(0).toInt());
    }

    // NULL on either side gives no result.
    QSqlQuery nullQuery(database);
    ASSERT_TRUE(nullQuery.exec(QStringLiteral("SELECT NULL LIKE 'a', 'a' LIKE NULL")));
    ASSERT_TRUE(nullQuery.next());
    // isNull() is needed here, as toInt() would turn a NULL into 0 and make it look like "no
    // match".
    EXPECT_TRUE(nullQuery.value(0).isNull());
    EXPECT_TRUE(nullQuery.value(1).isNull());

    expectCollatorOrder(database);
}

// Texts stored as UTF-16 reach the collation without conversion.
TEST_F(DbConnectionPoolTest, CollationOnUtf16Database) {
    const auto pPool = makePool(QStringLiteral("UTF16"));
    const DbConnectionPooler pooler(pPool);
    ASSERT_TRUE(pooler.isPooling());
    const QSqlDatabase database = DbConnectionPooled(pPool);
    QSqlQuery query(database);
    // SQLite accepts an encoding only while the database is still empty, so this has to run before
    // the helper creates its table.
    ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA encoding = 'UTF-16le'")));
    expectCollatorOrder(database);
    // SQLite ignores a change of encoding that comes too late without an error, so the value is
    // read back to prove that the sort ran on UTF-16 text.
    ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA encoding")));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(QStringLiteral("UTF-16le"), query.value(0).toString());
}

TEST_F(DbConnectionPoolTest, OneConnectionPerThread) {
    const auto pPool = makePool(QStringLiteral("POOL"));
    const DbConnectionPooler pooler(pPool);
    ASSERT_TRUE(pooler.isPooling());
    const DbConnection* pFirst = pPool->threadLocalConnection();
    ASSERT_NE(nullptr, pFirst);
    // Numbering starts at 1 for each pool.
    EXPECT_EQ(QStringLiteral("POOL-1"), pFirst->name());

    // A second connection in the same thread is refused; the first stays.
    EXPECT_FALSE(pPool->createThreadLocalConnection());
    EXPECT_EQ(pFirst, pPool->threadLocalConnection());
    QSqlDatabase database = DbConnectionPooled(pPool);
    EXPECT_TRUE(database.isOpen());
    // The QSqlDatabase handed out is the pooled connection itself, under its registered name, and
    // not a new one.
    EXPECT_EQ(QStringLiteral("POOL-1"), database.connectionName());
}

TEST_F(DbConnectionPoolTest, PooledWithoutPoolOrConnectionIsInvalid) {
    // No pool at all, then a pool for which this thread has no pooler: both convert to an invalid
    // QSqlDatabase, so callers can test isValid().
    EXPECT_FALSE(QSqlDatabase(DbConnectionPooled()).isValid());
    const auto pPool = makePool(QStringLiteral("NONE"));
    EXPECT_FALSE(QSqlDatabase(DbConnectionPooled(pPool)).isValid());
    EXPECT_FALSE(DbConnectionPooler().isPooling());
}

TEST_F(DbConnectionPoolTest, FailedOpenLeavesTheThreadWithoutConnection) {
    // SQLite creates a missing file but not a missing directory, so opening fails.
    const auto pPool = std::make_shared<DbConnectionPool>(
            params(m_dir.filePath(QStringLiteral("missing/dir/test.sqlite"))),
            QStringLiteral("FAIL"));
    const DbConnectionPooler pooler(pPool);
    EXPECT_FALSE(pooler.isPooling());
    EXPECT_EQ(nullptr, pPool->threadLocalConnection());
    // The next attempt gets the next number.
    const DbConnectionPooler again(pPool);
    EXPECT_FALSE(again.isPooling());
    // A failed attempt must not leave its name registered either, or dead entries would pile up
    // with every retry.
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("FAIL-1")));
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("FAIL-2")));
}

TEST_F(DbConnectionPoolTest, DestroyedConnectionLeavesQtRegistry) {
    const auto pPool = makePool(QStringLiteral("REG"));
    {
        const DbConnectionPooler pooler(pPool);
        ASSERT_TRUE(pooler.isPooling());
        // Shows that the name is registered while the pooler lives; otherwise the check after the
        // block would prove nothing.
        EXPECT_TRUE(QSqlDatabase::contains(QStringLiteral("REG-1")));
    }
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("REG-1")));
    EXPECT_EQ(nullptr, pPool->threadLocalConnection());
    // Closing an open transaction rolls it back.
    {
        const DbConnectionPooler pooler(pPool);
        // The query and this handle are declared after the pooler and so go first. Nothing uses
        // the connection any more when the pooler removes it.
        QSqlDatabase database = DbConnectionPooled(pPool);
        QSqlQuery query(database);
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE t (x INTEGER)")));
        // The table was created before the transaction and stays. The insert is neither committed
        // nor rolled back here; leaving the block closes the connection in the middle of the
        // transaction.
        ASSERT_TRUE(database.transaction());
        ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO t VALUES (1)")));
    }
    const DbConnectionPooler pooler(pPool);
    const QSqlDatabase database = DbConnectionPooled(pPool);
    QSqlQuery query(database);
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM t")));
    ASSERT_TRUE(query.next());
    // The query succeeds because the table exists, and 0 shows that the row went with the
    // transaction.
    EXPECT_EQ(0, query.value(0).toInt());
}

TEST_F(DbConnectionPoolTest, TwoThreadsUseTheirOwnConnections) {
    const auto pPool = makePool(QStringLiteral("THREADS"));
    const DbConnectionPooler pooler(pPool);
    ASSERT_TRUE(pooler.isPooling());
    {
        const QSqlDatabase database = DbConnectionPooled(pPool);
        QSqlQuery query(database);
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE t (name TEXT)")));
        // No transaction is open, so the row is committed at once and visible to the connections
        // opened by the threads.
        ASSERT_TRUE(query.exec(QString::fromUtf8("INSERT INTO t VALUES ('Orvo V\u00e4thke')")));
    }

    // Both threads query at the same time, each on its own connection; the
    // thread's LIKE and the rows written by the other connection are seen.
    std::atomic<int> ready{0};
    // Each thread writes only to the name and counter passed to it. The main thread reads them
    // after the joins, so they need no lock.
    auto work = [&pPool, &ready](QString* pName, int* pMatches) {
        const DbConnectionPooler threadPooler(pPool);
        // Counted before the check for a connection: a thread that failed and returned early would
        // otherwise leave the other one waiting for ever.
        ++ready;
        if (!threadPooler.isPooling()) {
            return;
        }
        QSqlDatabase database = DbConnectionPooled(pPool);
        *pName = database.connectionName();
        // Holds each thread until both have tried to connect, so that the queries overlap.
        while (ready.load() < 2) {
            QThread::yieldCurrentThread();
        }
        for (int i = 0; i < 200; ++i) {
            QSqlQuery query(database);
            // One row matches, so each successful query adds 1 and 200 rounds give 200. A failed
            // query adds nothing and shows up as a lower total.
            if (query.exec(QStringLiteral("SELECT COUNT(*) FROM t WHERE name LIKE '%VATH%'")) &&
                    query.next()) {
                *pMatches += query.value(0).toInt();
            }
        }
    };
    QString name1;
    QString name2;
    int matches1 = 0;
    int matches2 = 0;
    // Plain threads: their join is a synchronisation that ThreadSanitizer
    // sees (Qt's own waits are not instrumented).
    std::thread thread1(work, &name1, &matches1);
    std::thread thread2(work, &name2, &matches2);
    thread1.join();
    thread2.join();

    EXPECT_EQ(200, matches1);
    EXPECT_EQ(200, matches2);
    const QStringList names = {name1, name2};
    // The main thread holds number 1. Which thread gets 2 and which 3 depends on timing, so the
    // names are looked up in either order.
    EXPECT_TRUE(names.contains(QStringLiteral("THREADS-2")));
    EXPECT_TRUE(names.contains(QStringLiteral("THREADS-3")));
    // The threads' connections are gone with their poolers.
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("THREADS-2")));
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("THREADS-3")));
}

// While a statement runs SQLite refuses to replace the collation and the
// LIKE function: initialising reports that instead of claiming success.
TEST_F(DbConnectionPoolTest, FailedInstallationIsReported) {
    // Used without a pool, so that open() and initialize() can be called separately and a
    // statement can be started between them.
    DbConnection connection(params(m_dir.filePath(QStringLiteral("init.sqlite"))),
            QStringLiteral("INIT"));
    ASSERT_TRUE(connection.open());
    {
        const QSqlDatabase database = connection;
        QSqlQuery query(database);
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE t (x INTEGER)")));
        ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO t VALUES (1), (2)")));
        QSqlQuery running(database);
        // With two rows in the table and only the first one fetched, the statement is still active
        // when initialize() is called.
        running.setForwardOnly(true);
        ASSERT_TRUE(running.exec(QStringLiteral("SELECT x FROM t")));
        ASSERT_TRUE(running.next());
        const MessageCapture capture;
        EXPECT_FALSE(connection.initialize());
        // The exact count shows that a refusal does not end the installation early: further
        // messages must follow the first.
        EXPECT_EQ(3, capture.count(QStringLiteral("Failed to install")));
        // Finishing resets the statement and frees the functions, so the same connection can then
        // be initialised.
        running.finish();
        EXPECT_TRUE(connection.initialize());
    }
}

// A thread that ends without giving its connection back leaves nothing
// behind; nor does a pool that goes while a thread still holds one.
TEST_F(DbConnectionPoolTest, ConnectionsEndWithTheirThreadOrThePool) {
    // Not const, because the pool is dropped and replaced further down.
    DbConnectionPoolPtr pPool = makePool(QStringLiteral("ENDS"));
    // Calls the pool directly: a pooler would return the connection at the end of its scope, and
    // the end of the thread would not be put to the test.
    std::thread ending([&pPool] { EXPECT_TRUE(pPool->createThreadLocalConnection()); });
    ending.join();
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("ENDS-1")));

    // Step 1 means that the thread holds its connection, step 2 that it may end.
    std::atomic<int> step{0};
    std::thread holding([&pPool, &step] {
        EXPECT_TRUE(pPool->createThreadLocalConnection());
        step = 1;
        while (step.load() < 2) {
            QThread::yieldCurrentThread();
        }
    });
    // Without this wait the pool could be gone before the thread has created its connection.
    while (step.load() < 1) {
        QThread::yieldCurrentThread();
    }
    EXPECT_TRUE(QSqlDatabase::contains(QStringLiteral("ENDS-2")));
    // The lambdas captured the pointer by reference, so this is the only owner and the pool is
    // destroyed here, while the thread is still running.
    pPool.reset();
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("ENDS-2")));
    // The thread's end finds nothing left of the pool.
    step = 2;
    // Joined only after the registry check, so the removal of ENDS-2 is the pool's doing and not
    // the thread's.
    holding.join();

    // A pooler on a QThread: its connection is gone with the thread.
    pPool = makePool(QStringLiteral("QTHREAD"));
    std::unique_ptr<QThread> pThread(QThread::create([&pPool] {
        EXPECT_TRUE(pPool->createThreadLocalConnection());
    }));
    pThread->start();
    // The thread must have finished before its object is deleted, since destroying a running
    // QThread aborts the program.
    pThread->wait();
    pThread.reset();
    // A new pool counts from 1 again, hence the number.
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("QTHREAD-1")));
}

TEST_F(DbConnectionPoolTest, PasswordIsNeverLogged) {
    const LogLevelScope logLevel(4); // everything down to trace
    // Created before the pools, so messages from opening, use and closing are all captured; both
    // blocks below end before the messages are read.
    const MessageCapture capture;
    {
        const auto pPool = makePool(QStringLiteral("SECRET"));
        const DbConnectionPooler pooler(pPool);
        ASSERT_TRUE(pooler.isPooling());
        // A refused second connection and a failing query are provoked on purpose, as error
        // messages are a likely place for connection parameters to appear.
        EXPECT_FALSE(pPool->createThreadLocalConnection());
        QSqlDatabase database = DbConnectionPooled(pPool);
        QSqlQuery query(database);
        EXPECT_FALSE(query.exec(QStringLiteral("SELECT * FROM missing")));
    }
    {
        // A connection that cannot be opened takes another path through the code, with error
        // messages of its own.
        const auto pPool = std::make_shared<DbConnectionPool>(
                params(m_dir.filePath(QStringLiteral("missing/dir/x.sqlite"))),
                QStringLiteral("SECRET-FAIL"));
        const DbConnectionPooler pooler(pPool);
        EXPECT_FALSE(pooler.isPooling());
    }
    const QStringList messages = capture.messages();
    // The logging itself was on: the connection names appear.
    EXPECT_TRUE(messages.filter(QStringLiteral("SECRET-1")).size() > 0);
    EXPECT_TRUE(messages.filter(QStringLiteral("SECRET-FAIL-1")).size() > 0);
    // On failure the offending messages are printed, which shows where the password got out.
    EXPECT_TRUE(messages.filter(QString::fromLatin1(kPassword)).isEmpty())
            << qPrintable(messages.filter(QString::fromLatin1(kPassword)).join('\n'));
}

} // anonymous namespace
