/*
 * Checks that the difference from an earlier timer to a later one is negative, or zero if the
 * clock can't separate them.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "util/performancetimer.h"

namespace {

TEST(PerformanceTimerTest, DifferenceCanBeNegative) {
    PerformanceTimer earlier;
    earlier.start();
    const std::time_t startTime = std::time(nullptr);
    // Busy-wait until the clock tells the two start points apart.
    while (true) {
        const double elapsedSeconds = std::difftime(std::time(nullptr), startTime);
        PerformanceTimer later;
        later.start();
        const tarvo::Duration difference = earlier.difference(later);
        ASSERT_LE(difference.toIntegerNanos(), 0);
        if (difference.toIntegerNanos() < 0) {
            return;
        }
        // std::time usually counts whole seconds, so this ends the wait at the first new second.
        if (elapsedSeconds > 0.9) {
            ASSERT_EQ(0, difference.toIntegerNanos());
            SUCCEED() << "inconclusive: no high-resolution timer on this system?";
            return;
        }
    }
}

} // namespace
