#include <gtest/gtest.h>

#include <utility>

#include "library/tarvodb.h"
#include "test/tarvotest.h"
#include "util/db/dbconnectionpooler.h"

namespace {

// Opens the library database file in the test data directory, without
// installing the schema.
class DbConnectionPoolTest : public TarvoTest {
  protected:
    DbConnectionPoolTest()
            : m_tarvoDb(config(), false) {
    }

    TarvoDb m_tarvoDb;
};

TEST_F(DbConnectionPoolTest, MoveSemantics) {
    DbConnectionPooler p1(m_tarvoDb.connectionPool());
    EXPECT_TRUE(p1.isPooling());

    DbConnectionPooler p2(std::move(p1));
    EXPECT_FALSE(p1.isPooling());
    EXPECT_TRUE(p2.isPooling());

    p1 = std::move(p2);
    EXPECT_TRUE(p1.isPooling());
    EXPECT_FALSE(p2.isPooling());
}

} // anonymous namespace
