/*
 * Checks the gain pair that EngineXfader::getXfadeGains writes for a position, a curve transform
 * and a mode. Table cases go through expectGains, which derives the calibration from the same
 * transform; the other tests call the function directly to pass a mismatched calibration, a null
 * output or a tighter tolerance. In the expected values of additive mode the louder side stays at
 * 1, while constant power keeps the sum of the squared gains at 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/enginexfader.h"

namespace {

constexpr double kAdditive = 0.0;
constexpr double kConstantPower = 1.0;

// Inputs of the call first, then the expected gains. All fields but reverse are doubles, so values
// in the wrong order still compile.
struct XfadeCase {
    double curve;
    double transform;
    double position;
    bool reverse;
    double left;
    double right;
};

void expectGains(const XfadeCase& c) {
    SCOPED_TRACE(testing::Message() << "mode " << c.curve << ", transform " << c.transform
                                    << ", position " << c.position << ", reverse " << c.reverse);
    // No expected gain is negative, so an output the call leaves unwritten fails the comparison.
    double left = -1;
    double right = -1;
    EngineXfader::getXfadeGains(c.position, c.transform,
            EngineXfader::getPowerCalibration(c.transform), c.curve, c.reverse, &left, &right);
    EXPECT_NEAR(c.left, left, 1e-6);
    EXPECT_NEAR(c.right, right, 1e-6);
}

// Ends and centre in both modes, plain and reversed, for slow, linear and
// steep curves.
TEST(EngineXfaderTest, EndsAndCentreInEveryMode) {
    const double sqrtHalf = std::sqrt(0.5);
    for (const double transform : {0.6, 1.0, 2.0, 500.3, 1000.0}) {
        for (const bool reverse : {false, true}) {
            // Reversing swaps the expected gains, not the position. The parameters come in another
            // order than the fields of XfadeCase.
            const auto swapped = [reverse](double left, double right, double position,
                                         double curve, double transform) {
                return reverse ? XfadeCase{curve, transform, position, reverse, right, left}
                               : XfadeCase{curve, transform, position, reverse, left, right};
            };
            expectGains(swapped(1.0, 0.0, -1.0, kAdditive, transform));
            expectGains(swapped(1.0, 1.0, 0.0, kAdditive, transform));
            expectGains(swapped(0.0, 1.0, 1.0, kAdditive, transform));
            expectGains(swapped(1.0, 0.0, -1.0, kConstantPower, transform));
            expectGains(swapped(sqrtHalf, sqrtHalf, 0.0, kConstantPower, transform));
            expectGains(swapped(0.0, 1.0, 1.0, kConstantPower, transform));
        }
    }
}

TEST(EngineXfaderTest, WorkedValues) {
    for (const XfadeCase& c : {
                 // In additive mode the fading side gets 1 - |position|^transform: 0.5 with
                 // transform 2 gives 1 - 0.25 = 0.75. The squares of a constant power pair add up
                 // to 1, such as 0.1 + 0.9 for transform 1.
                 XfadeCase{kAdditive, 1, 0.5, false, 0.5, 1.0},
                 XfadeCase{kAdditive, 1, -0.5, false, 1.0, 0.5},
                 XfadeCase{kAdditive, 2, 0.5, false, 0.75, 1.0},
                 XfadeCase{kAdditive, 0.6, 0.5, false, 0.340246, 1.0},
                 XfadeCase{kConstantPower, 1, 0.5, false, 0.316228, 0.948683},
                 XfadeCase{kConstantPower, 2, 0.5, false, 0.141421, 0.989949},
                 XfadeCase{kConstantPower, 1, 0.5, true, 0.948683, 0.316228},
         }) {
        expectGains(c);
    }
}

TEST(EngineXfaderTest, ConstantPowerKeepsThePowerAlongTheWay) {
    // The step 0.125 is exact in binary, so the loop reaches 1.0 itself.
    for (double position = -1.0; position <= 1.0; position += 0.125) {
        double left = 0;
        double right = 0;
        EngineXfader::getXfadeGains(position, 2.0, EngineXfader::getPowerCalibration(2.0),
                kConstantPower, false, &left, &right);
        EXPECT_NEAR(1.0, left * left + right * right, 1e-12) << position;
    }
}

TEST(EngineXfaderTest, OnlyExactlyOneIsConstantPower) {
    // Gains of 1 on both sides rule out constant power, where the squares would have to sum to 1,
    // not 2.
    for (const double curve : {0.999, 2.0, std::numeric_limits<double>::quiet_NaN()}) {
        double left = 0;
        double right = 0;
        // Additive ignores the calibration: a wild one changes nothing.
        EngineXfader::getXfadeGains(0.0, 1.0, 7.0, curve, false, &left, &right);
        EXPECT_EQ(1.0, left) << curve;
        EXPECT_EQ(1.0, right) << curve;
    }
}

// With the engine's uncalibrated defaults the raw gains at the centre are
// both 1, and the left side is recomputed from the right.
TEST(EngineXfaderTest, EqualRawGainsInConstantPowerGiveTheRightSide) {
    double left = -1;
    double right = -1;
    EngineXfader::getXfadeGains(0.0, 500.3, 0.65, kConstantPower, false, &left, &right);
    EXPECT_EQ(0.0, left);
    EXPECT_EQ(1.0, right);
}

TEST(EngineXfaderTest, NullOutputsAreLeftAlone) {
    double gain = -1;
    // One null pointer stops both writes; otherwise gain would become 0.5 here and 1 in the second
    // call.
    EngineXfader::getXfadeGains(0.5, 1.0, 0.5, kAdditive, false, &gain, nullptr);
    EXPECT_EQ(-1, gain);
    EngineXfader::getXfadeGains(0.5, 1.0, 0.5, kAdditive, false, nullptr, &gain);
    EXPECT_EQ(-1, gain);
}

TEST(EngineXfaderTest, PowerCalibrationHalvesTheCentre) {
    for (const double transform : {0.6, 1.0, 2.0, 500.3}) {
        // For transform 2 the calibration must be about 0.7071, whose square is 0.5.
        EXPECT_NEAR(0.5, std::pow(EngineXfader::getPowerCalibration(transform), transform), 1e-12);
    }
}

} // namespace
