/*
 * Checks that LCS returns the longest unbroken run of characters two strings share, blanks
 * included, and an empty string when they share none.
 */
#include <gtest/gtest.h>

#include <QString>

#include "util/lcs.h"

TEST(LCS, BasicLCS) {
    ASSERT_STREQ(qPrintable(QString("FOO")), qPrintable(LCS("FOO", "FOO")));
    ASSERT_STREQ(qPrintable(QString()), qPrintable(LCS("FOO", "BAR")));
    ASSERT_STREQ(qPrintable(QString("FOO")), qPrintable(LCS("FOO", "FOO BAR")));
    ASSERT_STREQ(qPrintable(QString("FOO")), qPrintable(LCS("FOO", "BAR FOO")));
    ASSERT_STREQ(qPrintable(QString("FOO")), qPrintable(LCS("FOO", "BAR FOO BAZ")));
    // A match with gaps could reach " FOO B", so this case pins the result to contiguous text.
    ASSERT_STREQ(qPrintable(QString(" FOO ")), qPrintable(LCS("QUUX FOO FROB", "BAR FOO BAZ")));
}
