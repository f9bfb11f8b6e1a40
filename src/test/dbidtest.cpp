/*
 * Checks which variants turn into a usable database id and which collapse into the invalid one.
 * Two helpers do the conversion and the shared checks, and the tests feed them numbers and
 * strings.
 */
#include <gtest/gtest.h>

#include <QString>
#include <QVariant>

#include "util/db/dbid.h"

namespace {

class DbIdTest : public testing::Test {
  protected:
    static DbId fromValidVariant(const QVariant& variant) {
        DbId actual(variant);
        EXPECT_TRUE(actual.isValid());
        EXPECT_NE(DbId(), actual);
        EXPECT_EQ(variant.toInt(), static_cast<int>(actual.value()));
        return actual;
    }

    // Expects equality with a default-constructed id, so the rejected number is not kept: -12 and
    // -1234 end up as the same invalid value.
    static DbId fromInvalidVariant(const QVariant& variant) {
        DbId actual(variant);
        EXPECT_FALSE(actual.isValid());
        EXPECT_EQ(DbId(), actual);
        return actual;
    }
};

TEST_F(DbIdTest, DefaultConstructor) {
    EXPECT_FALSE(DbId().isValid());
}

TEST_F(DbIdTest, Invalid) {
    fromInvalidVariant(QVariant(-1));
    fromInvalidVariant(QVariant(-12));
    fromInvalidVariant(QVariant(-123));
    fromInvalidVariant(QVariant(-1234));
    fromInvalidVariant(QVariant(QStringLiteral("-1234")));
    fromInvalidVariant(QVariant(QStringLiteral("invalid id")));
}

TEST_F(DbIdTest, Valid) {
    // Zero is the smallest valid id; the invalid range starts at -1.
    fromValidVariant(QVariant(0));
    fromValidVariant(QVariant(1));
    fromValidVariant(QVariant(12));
    fromValidVariant(QVariant(123));
    fromValidVariant(QVariant(1234));
    // Strings are parsed as numbers with surrounding blanks ignored, so " 1234  " equals the id
    // made from the integer 1234.
    EXPECT_EQ(fromValidVariant(QVariant(1234)),
            fromValidVariant(QVariant(QStringLiteral(" 1234  "))));
}

} // anonymous namespace
