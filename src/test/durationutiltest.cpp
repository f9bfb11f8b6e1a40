/*
 * Checks how a number of seconds is rendered as clock text at three precisions. A single expected
 * string per case, written with milliseconds, is shortened to obtain the other two, so each case
 * tests all the precisions together.
 */
#include <gtest/gtest.h>

#include <QString>

#include "util/duration.h"

namespace {

using tarvo::Duration;

class DurationUtilTest : public testing::Test {
  protected:
    // The expected text at millisecond precision; the seconds precision
    // drops its ".zzz", the centiseconds precision its last digit.
    void checkFormatSeconds(const char* expectedMilliseconds, double dSeconds) {
        const QString expected = QString::fromUtf8(expectedMilliseconds);
        // The suffix ".zzz" takes four characters, so a shorter string could not be cut down to
        // the seconds form below.
        ASSERT_LE(4, expected.length());
        // For "01:01.123" this leaves "01:01", and the centiseconds form further down becomes
        // "01:01.12".
        const QString expectedSeconds = expected.left(expected.length() - 4);
        EXPECT_STREQ(qPrintable(expectedSeconds),
                qPrintable(Duration::formatSeconds(dSeconds, Duration::Precision::SECONDS)));
        const QString expectedCentiseconds = expected.left(expected.length() - 1);
        EXPECT_STREQ(qPrintable(expectedCentiseconds),
                qPrintable(Duration::formatSeconds(dSeconds, Duration::Precision::CENTISECONDS)));
        EXPECT_STREQ(qPrintable(expected),
                qPrintable(Duration::formatSeconds(dSeconds, Duration::Precision::MILLISECONDS)));
    }
};

TEST_F(DurationUtilTest, FormatSecondsNegative) {
    // Negative input has no clock form and yields a question mark at each precision.
    EXPECT_STREQ("?", qPrintable(Duration::formatSeconds(-1, Duration::Precision::SECONDS)));
    EXPECT_STREQ("?", qPrintable(Duration::formatSeconds(-1, Duration::Precision::CENTISECONDS)));
    EXPECT_STREQ("?", qPrintable(Duration::formatSeconds(-1, Duration::Precision::MILLISECONDS)));
}

TEST_F(DurationUtilTest, FormatSeconds) {
    checkFormatSeconds("00:00.000", 0);
    checkFormatSeconds("00:01.000", 1);
    checkFormatSeconds("00:59.000", 59);
    checkFormatSeconds("01:00.000", 60);
    checkFormatSeconds("01:01.123", 61.1234);
    // Digits are cut off, not rounded: at seconds precision this must read "59:59", not
    // "01:00:00".
    checkFormatSeconds("59:59.999", 3599.999);
    // The hours field appears from 3600 s on, and the day prefix from 86400 s on.
    checkFormatSeconds("01:00:00.000", 3600);
    checkFormatSeconds("23:59:59.000", 86399);
    checkFormatSeconds("1d, 00:00:00.000", 86400);
}

} // namespace
