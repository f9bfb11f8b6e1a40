/*
 * Checks how gain ratios and peaks are parsed from text, normalized and reported as present or
 * undefined. The fixture's helpers each make one call and compare its outcome; the parsing helpers
 * check the success flag as well as the value, also for invalid text.
 */
#include <gtest/gtest.h>

#include <QString>
#include <cmath>

#include "track/replaygain.h"

namespace {

using tarvo::ReplayGain;

class ReplayGainTest : public testing::Test {
  protected:
    void ratioFromString(const QString& inputValue, bool expectedResult, double expectedValue) {
        // Starts as false, so a valid text passes only if the parser sets the flag.
        bool actualResult = false;
        const double actualValue = ReplayGain::ratioFromString(inputValue, &actualResult);
        EXPECT_EQ(expectedResult, actualResult) << qPrintable(inputValue);
        EXPECT_FLOAT_EQ(static_cast<float>(expectedValue), static_cast<float>(actualValue))
                << qPrintable(inputValue);
    }

    void peakFromString(const QString& inputValue, bool expectedResult, float expectedValue) {
        bool actualResult = false;
        const float actualValue = ReplayGain::peakFromString(inputValue, &actualResult);
        EXPECT_EQ(expectedResult, actualResult) << qPrintable(inputValue);
        EXPECT_FLOAT_EQ(expectedValue, actualValue) << qPrintable(inputValue);
    }

    // The argument is both the input and, if positive, the expected output. Zero and negative
    // ratios must become kRatioUndefined.
    void normalizeRatio(double expectedResult) {
        const double actualResult = ReplayGain::normalizeRatio(expectedResult);
        if (expectedResult > 0) {
            EXPECT_EQ(expectedResult, actualResult);
        } else {
            EXPECT_EQ(ReplayGain::kRatioUndefined, actualResult);
        }
    }

    void normalizePeak(float expectedResult) {
        const float actualResult = ReplayGain::normalizePeak(expectedResult);
        // Unlike a ratio, a peak of zero is a valid value and stays as it is; just negative peaks
        // become undefined.
        if (expectedResult >= 0) {
            EXPECT_EQ(expectedResult, actualResult);
        } else {
            EXPECT_EQ(ReplayGain::kPeakUndefined, actualResult);
        }
    }
};

TEST_F(ReplayGainTest, hasRatio) {
    EXPECT_FALSE(ReplayGain().hasRatio());
    EXPECT_FALSE(ReplayGain(ReplayGain::kRatioUndefined, 1.0f).hasRatio());
    // A ratio below zero counts as absent, just like the undefined one.
    EXPECT_FALSE(ReplayGain(-0.5, 1.0f).hasRatio());
    EXPECT_TRUE(ReplayGain(0.5, ReplayGain::kPeakUndefined).hasRatio());
    EXPECT_TRUE(ReplayGain(1.0, 0.0f).hasRatio());
}

TEST_F(ReplayGainTest, hasPeak) {
    EXPECT_FALSE(ReplayGain().hasPeak());
    EXPECT_FALSE(ReplayGain(1.0, ReplayGain::kPeakUndefined).hasPeak());
    EXPECT_FALSE(ReplayGain(1.0, -0.5f).hasPeak());
    // Ratio and peak are judged separately: the peak is present here although the ratio is
    // undefined.
    EXPECT_TRUE(ReplayGain(ReplayGain::kRatioUndefined, 0.0f).hasPeak());
    EXPECT_TRUE(ReplayGain(1.0, 1.5f).hasPeak());
}

TEST_F(ReplayGainTest, RatioFromString0dB) {
    ratioFromString("0 dB", true, 1.0);
    ratioFromString("0.0dB", true, 1.0);
    ratioFromString("0 DB", true, 1.0);
    ratioFromString("-0 Db", true, 1.0);
    ratioFromString("+0db", true, 1.0);
}

TEST_F(ReplayGainTest, RatioFromStringValidRange) {
    for (int i = -100; i <= 100; ++i) {
        const QString decibels = QString::number(i);
        // A gain in decibels becomes the ratio 10^(dB / 20), so 20 gives 10 and -20 gives 0.1.
        const double expectedValue = static_cast<float>(std::pow(10.0, i * 0.05));
        // The unit may be missing, in any case, or set apart by spaces, and surrounding spaces are
        // ignored.
        for (const char* pattern : {"%1 ", "  %1dB ", "  %1 DB ", "  %1db "}) {
            const QString text = QString(pattern).arg(decibels);
            ratioFromString(text, true, expectedValue);
            // Negative numbers already carry a sign, and a second one makes the text invalid. The
            // prefix also shows that spaces may follow the plus sign.
            if (i >= 0) {
                ratioFromString(QStringLiteral("  + ") + text, true, expectedValue);
            }
        }
    }
}

// A text that fails to parse yields 0.0 with the flag cleared. Trailing letters after the unit and
// doubled signs are refused.
TEST_F(ReplayGainTest, RatioFromStringInvalid) {
    ratioFromString("", false, 0.0);
    ratioFromString("abcde", false, 0.0);
    ratioFromString("0 dBA", false, 0.0);
    ratioFromString("--2 dB", false, 0.0);
    ratioFromString("+-2 dB", false, 0.0);
    ratioFromString("-+2 dB", false, 0.0);
    ratioFromString("++2 dB", false, 0.0);
}

TEST_F(ReplayGainTest, NormalizeRatio) {
    normalizeRatio(0.0);
    normalizeRatio(0.0);
    normalizeRatio(-0.0);
    normalizeRatio(1.0);
    normalizeRatio(-1.0);
}

TEST_F(ReplayGainTest, PeakFromStringValid) {
    // A minus sign is accepted in front of zero, since the value is then not below zero.
    for (const char* text : {"0", "+0", "-0", "0.0", "+0.0", "-0.0"}) {
        peakFromString(text, true, 0.0f);
    }
    for (const char* text : {"1", "+1", "1.0", "+1.0"}) {
        peakFromString(text, true, 1.0f);
    }
    peakFromString("  0.12345  ", true, 0.12345f);
    peakFromString("  1.2345", true, 1.2345f);
}

TEST_F(ReplayGainTest, PeakFromStringInvalid) {
    for (const char* text : {"", "-1", "-0.12345", "--1.0", "+-1.0", "-+1.0", "++1.0", "+abcde"}) {
        // Negative numbers are well formed but out of range for a peak, so they fail with -1.0
        // just as unreadable text does.
        peakFromString(text, false, -1.0f);
    }
}

TEST_F(ReplayGainTest, NormalizePeak) {
    normalizePeak(-1.0f);
    normalizePeak(0.0f);
    normalizePeak(-0.0f);
    normalizePeak(1.0f);
    normalizePeak(-1.0f);
    normalizePeak(2.0f);
}

} // namespace
