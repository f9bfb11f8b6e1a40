/*
 * Checks a moving mean that keeps the last values up to a window size and leaves out the lowest
 * and highest quarter of them. Each insert returns the new mean, and mean() reads the same result
 * later. The tests go from windows of 1 and 2, where nothing is cut, to windows of 7 and 9 with
 * extreme values. The filter keeps its state between inserts, so the order of the values matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include "util/movinginterquartilemean.h"

namespace {

class MovingInterquartileMeanTest : public testing::Test {
};

constexpr double kMaxAcceptedError = 0.0000005;

TEST_F(MovingInterquartileMeanTest, zeros1) {
    MovingInterquartileMean filter(1);
    for (int i = 0; i < 50; ++i) {
        EXPECT_DOUBLE_EQ(0.0, filter.insert(0)) << "Iteration i=" << i;
    }
    filter.insert(-4);
    EXPECT_DOUBLE_EQ(-4.0, filter.mean());
}

TEST_F(MovingInterquartileMeanTest, zeros2) {
    MovingInterquartileMean filter(2);
    EXPECT_DOUBLE_EQ(0.0, filter.insert(0));
    for (int i = 0; i < 50; ++i) {
        EXPECT_DOUBLE_EQ(0.0, filter.insert(0)) << "Iteration i=" << i;
    }
    filter.insert(-4);
    // One 0 has left the window, so the mean is (0 - 4) / 2.
    EXPECT_DOUBLE_EQ(-2.0, filter.mean());
}

TEST_F(MovingInterquartileMeanTest, integers1) {
    MovingInterquartileMean filter(1);
    for (int i = 1; i <= 50; ++i) {
        EXPECT_DOUBLE_EQ(i, filter.insert(i)) << "Iteration i=" << i;
    }
    filter.insert(-4);
    EXPECT_DOUBLE_EQ(-4.0, filter.mean());
}

TEST_F(MovingInterquartileMeanTest, integers2) {
    MovingInterquartileMean filter(2);
    EXPECT_DOUBLE_EQ(0.0, filter.insert(0));
    for (int i = 1; i <= 50; ++i) {
        // The window holds i - 1 and i; for i = 50 the mean is 49.5. The -4 then pushes out 49,
        // which leaves (50 - 4) / 2 = 23.
        EXPECT_DOUBLE_EQ((2 * i - 1) / 2.0, filter.insert(i)) << "Iteration i=" << i;
    }
    filter.insert(-4);
    EXPECT_DOUBLE_EQ(23.0, filter.mean());
}

TEST_F(MovingInterquartileMeanTest, integers9) {
    MovingInterquartileMean filter(9);
    for (int i = 0; i <= 50; ++i) {
        // The window holds at most 9 values: for i = 50 these are 42 to 50. Evenly spaced values
        // lose the same on both sides, so the plain mean, here 46, is also the interquartile mean.
        const int first = std::max(0, i - 8);
        double sum = 0.0;
        for (int j = first; j <= i; ++j) {
            sum += j;
        }
        EXPECT_DOUBLE_EQ(sum / (i - first + 1), filter.insert(i)) << "Iteration i=" << i;
    }
}

struct Row {
    double value;
    double expectedMean;
};

void expectMeans(MovingInterquartileMean* pFilter, std::initializer_list<Row> rows) {
    int i = 0;
    for (const Row& row : rows) {
        EXPECT_NEAR(row.expectedMean, pFilter->insert(row.value), kMaxAcceptedError)
                << "Iteration i=" << i;
        ++i;
    }
}

// Up to four values the expected result is the plain mean. With five, 1.25 values are cut at each
// end: (0.75 * 2.129674 + 16.345 + 0.75 * 77) / 2.5 = 30.2769022, so 12071 has no influence.
TEST_F(MovingInterquartileMeanTest, doubles7) {
    MovingInterquartileMean filter(7);
    expectMeans(&filter,
            {
                    {16.345, 16.345},
                    {2.129674, 9.237337},
                    {77, 31.8248913333},
                    {-40.23, 13.8111685},
                    {12071, 30.2769022},
                    {-12071, 12.286558},
                    {-15, 3.6191925714},
                    {0, -1.0508074285},
                    {1, -1.3735714285},
            });
}

TEST_F(MovingInterquartileMeanTest, doubles9) {
    MovingInterquartileMean filter(9);
    expectMeans(&filter,
            {
                    {0.0000567345, 0.0000567345},
                    {1547.12, 773.560028367},
                    {2.12655, 516.415535578},
                    {2.12687, 387.843369184},
                    {-1.12354, 1.48869802035},
                    {-0.988888, 0.898532444833},
                    {0.759845, 0.905984867},
                    {0.325784, 0.803058933625},
                    {-0.00345781, 0.595112194889},
                    {2.54123, 1.06771958722},
                    {0.0000001, 0.595099609444},
                    {-0.845548, 0.0573442311111},
                    {1.00574, 0.0573442311111},
                    {0.234511, 0.250574553889},
                    {0.00444412, 0.252138432222},
            });
}

} // anonymous namespace
