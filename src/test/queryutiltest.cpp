/*
 * Checks the two helpers that prepare text for SQL statements: one quotes string values through a
 * database connection, the other escapes wildcards for LIKE.
 */
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QString>

#include "library/tarvodb.h"
#include "test/tarvotest.h"
#include "util/db/dbconnectionpooled.h"
#include "util/db/dbconnectionpooler.h"
#include "util/db/fieldescaper.h"
#include "util/db/sqllikewildcardescaper.h"

namespace {

// The calling thread's connection to a database file of its own, without a
// schema; the members are destroyed in reverse order.
class QueryUtilTest : public TarvoTest {
  protected:
    QueryUtilTest()
            : m_tarvoDb(config(), false),
              m_dbConnectionPooler(m_tarvoDb.connectionPool()),
              m_dbConnection(DbConnectionPooled(m_tarvoDb.connectionPool())) {
    }

    TarvoDb m_tarvoDb;
    // Declared between the database and the connection, so it is set up before m_dbConnection is
    // taken from the pool and is destroyed after it.
    const DbConnectionPooler m_dbConnectionPooler;
    QSqlDatabase m_dbConnection;
};

TEST_F(QueryUtilTest, FieldEscaperEscapesQuotes) {
    FieldEscaper f(m_dbConnection);

    EXPECT_STREQ(qPrintable(QString("'foobar'")),
            qPrintable(f.escapeString("foobar")));

    EXPECT_STREQ(qPrintable(QString("'foobar''s'")),
            qPrintable(f.escapeString("foobar's")));
}

TEST_F(QueryUtilTest, SqlLikeWildcardEscaperEscapesForLike) {
    // With '4' as the escape character, % becomes 4% and _ becomes 4_. A 4 in the text is doubled,
    // or LIKE would take it for an escape.
    EXPECT_STREQ(qPrintable(QString("xx44xx4%yy4_yy")),
            qPrintable(SqlLikeWildcardEscaper::apply("xx4xx%yy_yy", '4')));
}

} // anonymous namespace
