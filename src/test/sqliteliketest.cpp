/*
 * Checks DbConnection::likeCompareLatinLow against SQL LIKE patterns: letter case and diacritics
 * are ignored on either side, wildcards may repeat, and an escape character turns a wildcard into
 * a plain one.
 */
#include <gtest/gtest.h>

#include <QChar>
#include <QString>

#include "util/db/dbconnection.h"

using tarvo::DbConnection;

namespace {

class SqliteLikeTest : public testing::Test {
};

TEST_F(SqliteLikeTest, PatternTest) {
    // Fresh strings for every call: the comparison folds them in place.
    QString pattern = QString::fromUtf8("%väth%");
    QString string = QString::fromUtf8("Orvo Väthke");
    QChar esc;
    EXPECT_TRUE(DbConnection::likeCompareLatinLow(&pattern, &string, esc));

    pattern = QString::fromUtf8("%vath%");
    string = QString::fromUtf8("Orvo Väthke");
    // The null QChar occurs in none of these patterns, so every % and _ keeps its wildcard
    // meaning.
    esc = QChar();
    EXPECT_TRUE(DbConnection::likeCompareLatinLow(&pattern, &string, esc));

    pattern = QString::fromUtf8("%väth%");
    string = QString::fromUtf8("Orvo Vathke");
    esc = QChar();
    EXPECT_TRUE(DbConnection::likeCompareLatinLow(&pattern, &string, esc));

    pattern = QString::fromUtf8("%v_th%");
    string = QString::fromUtf8("Orvo Väthke");
    esc = QChar();
    EXPECT_TRUE(DbConnection::likeCompareLatinLow(&pattern, &string, esc));

    pattern = QString::fromUtf8("%v_th%%");
    string = QString::fromUtf8("Orvo Väthke");
    esc = QChar();
    EXPECT_TRUE(DbConnection::likeCompareLatinLow(&pattern, &string, esc));

    // One way to match: % takes "Orvo ", v meets V, the next % takes nothing, _ takes ä, % again
    // nothing, then th, and %% takes "ke".
    pattern = QString::fromUtf8("%v%_%th%%");
    string = QString::fromUtf8("Orvo Väthke");
    esc = QChar();
    EXPECT_TRUE(DbConnection::likeCompareLatinLow(&pattern, &string, esc));

    // With ! as escape, the % after it has to meet the literal % in "V%thke".
    pattern = QString::fromUtf8("%v!%th%");
    string = QString::fromUtf8("Orvo V%thke");
    esc = QLatin1Char('!');
    EXPECT_TRUE(DbConnection::likeCompareLatinLow(&pattern, &string, esc));

    // Folding turns ë into e, not a, so ä finds no partner.
    pattern = QString::fromUtf8("%ä%");
    string = QString::fromUtf8("Miëlko");
    esc = QChar();
    EXPECT_FALSE(DbConnection::likeCompareLatinLow(&pattern, &string, esc));
}

} // anonymous namespace
