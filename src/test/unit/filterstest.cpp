/*
 * Checks the edge cases of two window filters and a tap filter: a full window, a cleared one,
 * lengths out of range and pauses between taps. The window tests feed values whose results can be
 * worked out by hand. The tap test depends on real time: it sleeps past the maximum interval to
 * break a series, and needs the taps in between to follow within 200 ms.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QThread>

#include "util/movingaveragefilter.h"
#include "util/movinginterquartilemean.h"
#include "util/tapfilter.h"

namespace {

TEST(MovingInterquartileMeanEdgeTest, WindowDropsOldestAndWeighsBorders) {
    MovingInterquartileMean mean(5);
    for (double value : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0}) {
        mean.insert(value);
    }
    // A quarter of five is 1.25 values, so one value and a quarter of the next are cut at each
    // end. That leaves the weights 0.75, 1 and 0.75, which add up to 2.5.
    EXPECT_EQ(5, mean.size());
    // 2 ... 6 kept: (0.75 * 3 + 4 + 0.75 * 5) / 2.5
    EXPECT_DOUBLE_EQ((0.75 * 3 + 4 + 0.75 * 5) / 2.5, mean.mean());

    // Eight values: the plain mean of the middle four, outliers ignored.
    MovingInterquartileMean eight(8);
    for (double value : {-1000.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 1000.0}) {
        eight.insert(value);
    }
    EXPECT_DOUBLE_EQ(3.5, eight.mean());
}

TEST(MovingInterquartileMeanEdgeTest, ClearKeepsTheMeanUntilValuesArrive) {
    MovingInterquartileMean mean(4);
    mean.insert(2.0);
    mean.insert(4.0);
    mean.clear();
    EXPECT_EQ(0, mean.size());
    EXPECT_DOUBLE_EQ(3.0, mean.mean());
    // The value removed by an overflow after clear is the oldest new one.
    for (double value : {10.0, 20.0, 30.0, 40.0, 50.0}) {
        mean.insert(value);
    }
    EXPECT_EQ(4, mean.size());
    // 10 was pushed out, and of 20, 30, 40 and 50 the middle two count: (30 + 40) / 2.
    EXPECT_DOUBLE_EQ(35.0, mean.mean());
}

TEST(MovingAverageFilterTest, LengthIsLimitedAndAveragesTheWindow) {
    struct Case {
        int requested;
        int length;
    };
    // Requests are clamped to 1 ... 50, so zero and negative lengths still leave a window of one
    // value.
    for (const Case c : {Case{0, 1}, Case{-3, 1}, Case{1, 1}, Case{7, 7}, Case{50, 50}, Case{100, 50}}) {
        SCOPED_TRACE(c.requested);
        MovingAverageFilter filter;
        filter.setFilterLength(c.requested);
        EXPECT_EQ(c.length, filter.filterLength());
    }

    MovingAverageFilter filter;
    filter.setFilterLength(2);
    EXPECT_DOUBLE_EQ(2.0, filter.filter(4.0));   // (4 + 0) / 2
    EXPECT_DOUBLE_EQ(5.0, filter.filter(6.0));   // (4 + 6) / 2
    EXPECT_DOUBLE_EQ(7.0, filter.filter(8.0));   // (8 + 6) / 2
    EXPECT_DOUBLE_EQ(7.0, filter.lastAverage());
}

TEST(TapFilterTest, FirstTapAfterAPauseStartsASeries) {
    TapFilter filter(nullptr, 4, tarvo::Duration::fromMillis(200));
    QSignalSpy spy(&filter, &TapFilter::tapped);
    // Longer than the maximum interval since construction.
    QThread::msleep(250);
    filter.tap();
    // The first tap has no recent one to measure from and emits nothing, so n taps in a row give n
    // - 1 signals.
    EXPECT_EQ(0, spy.count());

    filter.tap();
    ASSERT_EQ(1, spy.count());
    const double averageLength = spy.at(0).at(0).toDouble();
    EXPECT_LE(0.0, averageLength);
    EXPECT_GT(200.0, averageLength);
    EXPECT_EQ(1, spy.at(0).at(1).toInt());

    filter.tap();
    ASSERT_EQ(2, spy.count());
    EXPECT_EQ(2, spy.at(1).at(1).toInt());

    // A pause clears the series again.
    QThread::msleep(250);
    filter.tap();
    EXPECT_EQ(2, spy.count());
    filter.tap();
    ASSERT_EQ(3, spy.count());
    EXPECT_EQ(1, spy.at(2).at(1).toInt());
}

} // anonymous namespace
