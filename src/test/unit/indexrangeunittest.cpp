/*
 * Runs IndexRange::forward() and backward() over a table of starts and lengths near the largest
 * and smallest SINT, and compares both the resulting bounds and the orientation.
 */
#include <gtest/gtest.h>

#include <limits>

#include "util/indexrange.h"

namespace {

using tarvo::IndexRange;

constexpr SINT kMax = std::numeric_limits<SINT>::max();
constexpr SINT kMin = std::numeric_limits<SINT>::min();

// A range whose end lies beyond SINT ends at its limit instead of
// wrapping around into a range of the other direction.
TEST(IndexRangeUnitTest, ForwardAndBackwardEndAtTheLimitsOfTheIndexType) {
    struct Case {
        bool forward;
        SINT start;
        SINT length;
        IndexRange expected;
    };
    // kMax - 4096 plus 8192 would pass the limit by 4096, so the range ends at kMax. Other rows
    // come close without being cut: kMin + kMax is -1, and 0 - kMax is kMin + 1, one above the
    // lower limit.
    const Case cases[] = {
            {true, kMax - 4096, 4096, IndexRange::between(kMax - 4096, kMax)},
            {true, kMax - 4096, 4095, IndexRange::between(kMax - 4096, kMax - 1)},
            {true, kMax - 4096, 8192, IndexRange::between(kMax - 4096, kMax)},
            {true, kMax, 1, IndexRange::between(kMax, kMax)},
            {true, -1, kMax, IndexRange::between(-1, kMax - 1)},
            {true, 0, kMax, IndexRange::between(0, kMax)},
            {true, kMin, kMax, IndexRange::between(kMin, -1)},
            {false, kMin + 4096, 4096, IndexRange::between(kMin + 4096, kMin)},
            {false, kMin + 4096, 8192, IndexRange::between(kMin + 4096, kMin)},
            {false, kMin, 1, IndexRange::between(kMin, kMin)},
            {false, 0, kMax, IndexRange::between(0, kMin + 1)},
            {false, kMax, kMax, IndexRange::between(kMax, 0)},
            {false, 1, kMax, IndexRange::between(1, kMin + 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.forward ? "forward" : "backward") << " from "
                                        << c.start << " by " << c.length);
        const IndexRange range = c.forward ? IndexRange::forward(c.start, c.length)
                                           : IndexRange::backward(c.start, c.length);
        EXPECT_EQ(c.expected, range);
        // Tests for "not the opposite direction" because a range cut to nothing, such as
        // forward(kMax, 1), is empty and need not report the direction it was asked for.
        EXPECT_NE(c.forward ? IndexRange::Orientation::Backward : IndexRange::Orientation::Forward,
                range.orientation());
    }
}

} // namespace
