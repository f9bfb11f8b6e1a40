/*
 * Pins down the unit conversions, arithmetic, comparisons and text output of the duration type.
 * The conversion tests build a value from one unit and read it back in four, once with a small
 * number that falls below the coarser units and once with a large one that needs 64 bits in the
 * finer units. The remaining tests cover the operators, including negative results and the zero
 * value of a default-constructed duration.
 */
#include <gtest/gtest.h>

#include "util/duration.h"

namespace tarvo {
namespace {

TEST(DurationTest, Nanos) {
    const Duration d = Duration::fromNanos(255);
    EXPECT_EQ(255, d.toIntegerNanos());
    // Integer conversions drop the fraction: 255 ns is 0.255 microseconds and reads as 0.
    EXPECT_EQ(0, d.toIntegerMicros());
    EXPECT_EQ(0, d.toIntegerMillis());
    EXPECT_EQ(0, d.toIntegerSeconds());

    const Duration d2 = Duration::fromNanos(1e9);
    // The literal 1e9 is a double, so the expected value is cast to qint64 to compare integers
    // with integers.
    EXPECT_EQ(qint64(1e9), d2.toIntegerNanos());
    EXPECT_EQ(qint64(1e6), d2.toIntegerMicros());
    EXPECT_EQ(qint64(1e3), d2.toIntegerMillis());
    EXPECT_EQ(1, d2.toIntegerSeconds());
}

TEST(DurationTest, Micros) {
    const Duration d = Duration::fromMicros(255);
    EXPECT_EQ(255000, d.toIntegerNanos());
    EXPECT_EQ(255, d.toIntegerMicros());
    // 255 microseconds are less than one millisecond, so this and the seconds below read as 0.
    EXPECT_EQ(0, d.toIntegerMillis());
    EXPECT_EQ(0, d.toIntegerSeconds());

    const Duration d2 = Duration::fromMicros(1e9);
    EXPECT_EQ(qint64(1e12), d2.toIntegerNanos());
    EXPECT_EQ(qint64(1e9), d2.toIntegerMicros());
    EXPECT_EQ(qint64(1e6), d2.toIntegerMillis());
    EXPECT_EQ(qint64(1e3), d2.toIntegerSeconds());
}

TEST(DurationTest, Millis) {
    const Duration d = Duration::fromMillis(255);
    EXPECT_EQ(255000000, d.toIntegerNanos());
    EXPECT_EQ(255000, d.toIntegerMicros());
    EXPECT_EQ(255, d.toIntegerMillis());
    EXPECT_EQ(0, d.toIntegerSeconds());

    const Duration d2 = Duration::fromMillis(1e9);
    // 1e9 ms are 1e15 ns, far beyond 32 bits, so a narrower intermediate type would break the
    // conversion.
    EXPECT_EQ(qint64(1e15), d2.toIntegerNanos());
    EXPECT_EQ(qint64(1e12), d2.toIntegerMicros());
    EXPECT_EQ(qint64(1e9), d2.toIntegerMillis());
    EXPECT_EQ(qint64(1e6), d2.toIntegerSeconds());
}

TEST(DurationTest, Seconds) {
    const Duration d = Duration::fromSeconds(255);
    // 255 s are 255,000,000,000 ns, which does not fit a 32-bit int, hence the 64-bit literal
    // macro.
    EXPECT_EQ(Q_INT64_C(255000000000), d.toIntegerNanos());
    EXPECT_EQ(255000000, d.toIntegerMicros());
    EXPECT_EQ(255000, d.toIntegerMillis());
    EXPECT_EQ(255, d.toIntegerSeconds());

    const Duration d2 = Duration::fromSeconds(1e9);
    // The largest value tested: 1e18 ns still fits a signed 64-bit integer, whose limit is about
    // 9.22e18. Ten times as many seconds would overflow it.
    EXPECT_EQ(qint64(1e18), d2.toIntegerNanos());
    EXPECT_EQ(qint64(1e15), d2.toIntegerMicros());
    EXPECT_EQ(qint64(1e12), d2.toIntegerMillis());
    EXPECT_EQ(qint64(1e9), d2.toIntegerSeconds());
}

TEST(DurationTest, Add) {
    const Duration d = Duration::fromSeconds(5);
    const Duration d2 = Duration::fromSeconds(2);
    const Duration d3 = d + d2;
    // The operands are read again to show that the binary operator leaves them unchanged.
    EXPECT_EQ(5, d.toIntegerSeconds());
    EXPECT_EQ(2, d2.toIntegerSeconds());
    EXPECT_EQ(7, d3.toIntegerSeconds());
}

TEST(DurationTest, AssignAdd) {
    Duration d = Duration::fromSeconds(5);
    const Duration d2 = Duration::fromSeconds(2);
    d += d2;
    EXPECT_EQ(7, d.toIntegerSeconds());
    EXPECT_EQ(2, d2.toIntegerSeconds());
}

TEST(DurationTest, Subtract) {
    const Duration d = Duration::fromSeconds(5);
    const Duration d2 = Duration::fromSeconds(2);
    const Duration d3 = d - d2;
    EXPECT_EQ(5, d.toIntegerSeconds());
    EXPECT_EQ(2, d2.toIntegerSeconds());
    EXPECT_EQ(3, d3.toIntegerSeconds());
}

TEST(DurationTest, AssignSubtract) {
    Duration d = Duration::fromSeconds(5);
    const Duration d2 = Duration::fromSeconds(10);
    d -= d2;
    // Durations are signed: 5 s minus 10 s gives -5 s and is not clamped to zero.
    EXPECT_EQ(-5, d.toIntegerSeconds());
    EXPECT_EQ(10, d2.toIntegerSeconds());
}

TEST(DurationTest, ScalarMultiply) {
    // Default construction yields zero, which is why it equals 2 ns multiplied by 0.
    const Duration d;
    const Duration d2 = Duration::fromNanos(2);
    const Duration d3 = Duration::fromNanos(-2);
    EXPECT_EQ(d, d2 * 0);
    EXPECT_EQ(d3, d2 * -1);
    EXPECT_EQ(d2, d3 * -1);
    // The factor may also stand on the left, which takes a separate operator overload.
    EXPECT_EQ(d3, -1 * d2);
}

TEST(DurationTest, AssignScalarMultiply) {
    Duration d = Duration::fromNanos(2);
    d *= -2;
    EXPECT_EQ(Duration::fromNanos(-4), d);
}

TEST(DurationTest, Equals) {
    const Duration d = Duration::fromSeconds(5);
    const Duration d2 = Duration::fromSeconds(2);
    const Duration d3 = Duration::fromSeconds(5);
    EXPECT_TRUE(d == d);
    EXPECT_TRUE(d == d3);
    EXPECT_TRUE(d != d2);
}

TEST(DurationTest, LessThan) {
    const Duration d;
    const Duration d2 = Duration::fromNanos(1);
    // Comparing a value with itself covers the equality half of the operator.
    EXPECT_TRUE(d <= d);
    EXPECT_TRUE(d < d2);
    EXPECT_TRUE(d <= d2);
    EXPECT_FALSE(d2 < d);
    EXPECT_FALSE(d2 <= d);
}

TEST(DurationTest, GreaterThan) {
    const Duration d = Duration::fromNanos(1);
    const Duration d2;
    EXPECT_TRUE(d >= d);
    EXPECT_TRUE(d > d2);
    EXPECT_TRUE(d >= d2);
    EXPECT_FALSE(d2 > d);
    EXPECT_FALSE(d2 >= d);
}

TEST(DurationTest, Format) {
    EXPECT_STREQ("255 ns", qPrintable(Duration::fromNanos(255).formatNanosWithUnit()));
    EXPECT_STREQ("-255 ns", qPrintable(Duration::fromNanos(-255).formatNanosWithUnit()));
    // The unit stays at nanoseconds for large values too; a full second is not rescaled to "1 s".
    EXPECT_STREQ("1000000000 ns", qPrintable(Duration::fromNanos(1e9).formatNanosWithUnit()));
}

} // namespace
} // namespace tarvo
