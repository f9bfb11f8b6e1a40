/*
 * Checks that the play count and the played flag of a PlayCounter change together. Each step reads
 * both before and after the call and compares them, so the same sequence works from any starting
 * count.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "track/playcounter.h"

namespace {

class PlayCounterTest : public testing::Test {
  protected:
    void resetPlayCounter(PlayCounter* pPlayCounter) {
        *pPlayCounter = PlayCounter();
        const bool isPlayedAfter = pPlayCounter->isPlayed();
        const int timesPlayedAfter = pPlayCounter->getTimesPlayed();
        EXPECT_FALSE(isPlayedAfter);
        EXPECT_EQ(0, timesPlayedAfter);
    }

    void checkSetPlayed(PlayCounter* pPlayCounter, bool bPlayed) {
        const int timesPlayedBefore = pPlayCounter->getTimesPlayed();
        const bool isPlayedBefore = pPlayCounter->isPlayed();
        pPlayCounter->setPlayedAndUpdateTimesPlayed(bPlayed);
        const bool isPlayedAfter = pPlayCounter->isPlayed();
        const int timesPlayedAfter = pPlayCounter->getTimesPlayed();
        if (bPlayed) {
            EXPECT_TRUE(isPlayedAfter);
            EXPECT_EQ(timesPlayedBefore + 1, timesPlayedAfter);
        } else {
            EXPECT_FALSE(isPlayedAfter);
            // Only taking back a played state lowers the count, and never below 0. Clearing a flag
            // that isn't set leaves the count alone.
            if (isPlayedBefore) {
                EXPECT_EQ(std::max(0, timesPlayedBefore - 1), timesPlayedAfter);
            } else {
                EXPECT_EQ(timesPlayedBefore, timesPlayedAfter);
            }
        }
    }

    void checkPlaySequence(PlayCounter* pPlayCounter) {
        // The flag may be set or not at this point, depending on how the caller built the counter;
        // the check handles both.
        checkSetPlayed(pPlayCounter, false);
        checkSetPlayed(pPlayCounter, true);
        checkSetPlayed(pPlayCounter, false);
        checkSetPlayed(pPlayCounter, true);
        checkSetPlayed(pPlayCounter, true);
        // From here on the result no longer depends on the starting count. The steps below give 1,
        // 0, 0, 1, 2, 1: the second false in a row changes nothing, and a repeated true counts
        // again.
        resetPlayCounter(pPlayCounter);
        checkSetPlayed(pPlayCounter, true);
        checkSetPlayed(pPlayCounter, false);
        checkSetPlayed(pPlayCounter, false);
        checkSetPlayed(pPlayCounter, true);
        checkSetPlayed(pPlayCounter, true);
        checkSetPlayed(pPlayCounter, false);
        EXPECT_EQ(PlayCounter(1), *pPlayCounter);
        resetPlayCounter(pPlayCounter);
        EXPECT_EQ(PlayCounter(), *pPlayCounter);
    }
};

TEST_F(PlayCounterTest, DefaultCounstructor) {
    PlayCounter playCounter;
    EXPECT_EQ(0, playCounter.getTimesPlayed());
    checkPlaySequence(&playCounter);
}

TEST_F(PlayCounterTest, InitializingCounstructor) {
    PlayCounter playCounter(5);
    EXPECT_EQ(5, playCounter.getTimesPlayed());
    checkPlaySequence(&playCounter);
}

} // anonymous namespace
