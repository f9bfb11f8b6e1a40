/*
 * Checks that RescalerUtils::linearToOneByX, which takes a value, the two bounds of its linear
 * range and the top of the target range, and oneByXToLinear, which goes the other way, hit the
 * ends of their ranges and undo each other inside them.
 */
#include <gtest/gtest.h>

#include "util/rescaler.h"

namespace {

class RescalerUtilsTest : public testing::Test {
};

TEST_F(RescalerUtilsTest, Test) {
    // The ends of the linear range map onto the ends of [1, 1000].
    EXPECT_DOUBLE_EQ(1000, RescalerUtils::linearToOneByX(10, 0, 10, 1000));
    EXPECT_DOUBLE_EQ(1000, RescalerUtils::linearToOneByX(1, 0, 1, 1000));
    EXPECT_DOUBLE_EQ(1000, RescalerUtils::linearToOneByX(0, -1, 0, 1000));
    EXPECT_DOUBLE_EQ(1, RescalerUtils::linearToOneByX(0, 0, 10, 1000));
    EXPECT_DOUBLE_EQ(1, RescalerUtils::linearToOneByX(0, 0, 1, 1000));
    EXPECT_DOUBLE_EQ(1, RescalerUtils::linearToOneByX(-1, -1, 0, 1000));
    // And back.
    EXPECT_DOUBLE_EQ(1000, RescalerUtils::oneByXToLinear(1000, 0, 1000, 1000));
    // 1000 is both the top of the [1, 1000] scale and the upper linear bound, so moving the lower
    // bound does not change the result.
    EXPECT_DOUBLE_EQ(1000, RescalerUtils::oneByXToLinear(1000, -1000, 1000, 1000));
    EXPECT_DOUBLE_EQ(1000, RescalerUtils::oneByXToLinear(1000, 500, 1000, 1000));
    EXPECT_DOUBLE_EQ(0, RescalerUtils::oneByXToLinear(1, 0, 1000, 1000));
    // Round trips inside the ranges.
    EXPECT_NEAR(100,
            RescalerUtils::oneByXToLinear(
                    RescalerUtils::linearToOneByX(100, 0, 1000, 1000), 0, 1000, 1000),
            0.0000000001);
    EXPECT_NEAR(50,
            RescalerUtils::oneByXToLinear(
                    RescalerUtils::linearToOneByX(50, 0, 100, 100), 0, 100, 100),
            0.0000000001);
    // 50 is the midpoint of [-50, 150], so the offset of a negative lower bound has to be undone
    // too.
    EXPECT_NEAR(50,
            RescalerUtils::oneByXToLinear(
                    RescalerUtils::linearToOneByX(50, -50, 150, 1000), -50, 150, 1000),
            0.0000000001);
}

} // anonymous namespace
