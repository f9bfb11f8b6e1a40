/*
 * Checks how Duration turns spans into text and whole units, that PerformanceTimer copes with long
 * spans, and that tarvo::Time can be frozen for tests. The timer tests compare readings taken one
 * after another, so the order of the calls matters.
 */
#include <gtest/gtest.h>

#include <QDebug>
#include <QString>
#include <limits>

#include "util/duration.h"
#include "util/performancetimer.h"
#include "util/time.h"

namespace {

using tarvo::Duration;
using tarvo::DurationDebug;

TEST(DurationFormatTest, SecondsWithoutClockFormAreUnknown) {
    for (double seconds : {-0.001,
                 std::numeric_limits<double>::quiet_NaN(),
                 std::numeric_limits<double>::infinity(),
                 1e300}) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(QStringLiteral("?"),
                Duration::formatSeconds(seconds, Duration::Precision::MILLISECONDS));
    }
    // Days beyond one keep counting; the fraction is cut.
    EXPECT_EQ(QStringLiteral("2d, 01:00:01.99"),
            Duration::formatSeconds(2 * 86400 + 3601.999, Duration::Precision::CENTISECONDS));
}

TEST(DurationFormatTest, DebugTextByPrecision) {
    // This is 3723 s, 4 ms, 5 us and 6 ns, so each precision shows one more group of digits. The
    // unlisted precision -1 falls back to nanoseconds.
    const Duration d = Duration::fromNanos(Q_INT64_C(3723004005006));
    struct Case {
        int precision;
        const char* text;
    };
    for (const Case c : {Case{0, "3723s"},
                 Case{1, "3723004ms"},
                 Case{2, "3723004005us"},
                 Case{3, "3723004005006ns"},
                 Case{-1, "3723004005006ns"}}) {
        QString text;
        // The temporary QDebug writes to the string when the statement ends and may add a space,
        // hence trimmed() below.
        QDebug(&text) << DurationDebug(d, c.precision);
        EXPECT_EQ(QString::fromLatin1(c.text), text.trimmed());
    }
}

TEST(DurationFormatTest, ConversionsTruncateTowardZero) {
    // Just short of -2 s: rounding down would give -2 seconds, truncation gives -1.
    const Duration d = Duration::fromNanos(-1999999999);
    EXPECT_EQ(-1999999, d.toIntegerMicros());
    EXPECT_EQ(-1999, d.toIntegerMillis());
    EXPECT_EQ(-1, d.toIntegerSeconds());
    EXPECT_EQ(-1500000000, Duration::fromSeconds(-1.5).toIntegerNanos());
}

// The counter runs in nanoseconds since its origin, which is far more than
// 9.2e9 ticks: a tick count multiplied by 1e9 before the division would
// have overflowed long ago.
TEST(PerformanceTimerOverflowTest, LongSpansStayExact) {
    // Without start() the timer counts from the counter's origin, so elapsed() is the raw reading.
    const PerformanceTimer neverStarted;
    const qint64 sinceOrigin = neverStarted.elapsed().toIntegerNanos();
    EXPECT_GT(sinceOrigin, 0);
    EXPECT_LE(sinceOrigin, PerformanceTimer::now());
    // Read later than sinceOrigin and expected to count from the same origin, so it cannot be
    // smaller.
    EXPECT_GE(tarvo::Time::elapsed().toIntegerNanos(), sinceOrigin);

    PerformanceTimer timer;
    timer.start();
    const Duration first = timer.restart();
    EXPECT_GE(first.toIntegerNanos(), 0);
    EXPECT_LT(first.toIntegerSeconds(), 5);
    EXPECT_GE(timer.elapsed().toIntegerNanos(), 0);
}

TEST(TimeTest, TestModeFreezesTheClock) {
    // Test mode is global state and has to be switched off again below, or later tests would see a
    // stopped clock.
    tarvo::Time::setTestMode(true);
    tarvo::Time::setTestElapsedTime(Duration::fromNanos(10000000));
    EXPECT_EQ(10000000, tarvo::Time::elapsed().toIntegerNanos());
    EXPECT_EQ(10000000, tarvo::Time::elapsed().toIntegerNanos());
    tarvo::Time::setTestMode(false);
    EXPECT_NE(10000000, tarvo::Time::elapsed().toIntegerNanos());
}

} // namespace
