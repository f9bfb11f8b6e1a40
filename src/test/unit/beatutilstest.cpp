/*
 * Checks the beat arithmetic on made-up beat positions, without a track or an engine. Positions
 * are in samples and mostly come from evenBeats(), with 22050 samples between beats meaning 120
 * BPM at a rate of 44100. The tempo tests cover averaging over windows of beats, snapping to whole
 * numbers and folding into a range; the others cover the median, the filtered average and the
 * first beat of a fixed grid. Much of the input is degenerate on purpose and has to give a defined
 * result.
 */
#include <gtest/gtest.h>

#include <QList>
#include <QMap>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "track/beatutils.h"

namespace {

// Multiplies instead of adding up the spacing, so rounding errors do not grow along a long list.
std::vector<double> evenBeats(int count, double first, double spacing) {
    std::vector<double> beats;
    for (int i = 0; i < count; ++i) {
        beats.push_back(first + i * spacing);
    }
    return beats;
}

TEST(BeatUtilsTest, CalculateBpmOfEvenBeats) {
    // One interval of 44100 samples lasts one second, hence 60 BPM.
    EXPECT_DOUBLE_EQ(60.0, BeatUtils::calculateBpm({0, 44100}, 44100, 0, 9999));
    EXPECT_DOUBLE_EQ(120.0, BeatUtils::calculateBpm(evenBeats(12, 0, 22050), 44100, 0, 9999));
    // One window seen once: the average falls back to the median.
    EXPECT_DOUBLE_EQ(120.0, BeatUtils::calculateBpm(evenBeats(13, 0, 22050), 44100, 0, 9999));
    // A window spans 12 intervals, so it takes 13 beats to fill one. With 14 beats there are two
    // windows, and they agree.
    EXPECT_DOUBLE_EQ(120.0, BeatUtils::calculateBpm(evenBeats(14, 0, 22050), 44100, 0, 9999));
    // The offset of the first beat must not matter, only the distances. Below, a spacing of 11025
    // gives 240 BPM, which is halved to 120.
    EXPECT_DOUBLE_EQ(120.0, BeatUtils::calculateBpm(evenBeats(200, 1234, 22050), 44100, 60, 180));
    // Folded into the range.
    EXPECT_DOUBLE_EQ(120.0, BeatUtils::calculateBpm(evenBeats(200, 0, 11025), 44100, 60, 180));
}

TEST(BeatUtilsTest, NoTempoWithoutATimeSpan) {
    EXPECT_EQ(0.0, BeatUtils::calculateBpm({}, 44100, 0, 9999));
    EXPECT_EQ(0.0, BeatUtils::calculateBpm({100}, 44100, 0, 9999));
    // Identical positions would divide by zero.
    EXPECT_EQ(0.0, BeatUtils::calculateBpm({100, 100}, 44100, 0, 9999));
    EXPECT_EQ(0.0, BeatUtils::calculateBpm(std::vector<double>(12, 5.0), 44100, 0, 9999));
    // Beats that run backwards give no tempo either, nor does a sample rate of 0.
    EXPECT_EQ(0.0, BeatUtils::calculateBpm({200, 100}, 44100, 0, 9999));
    EXPECT_EQ(0.0, BeatUtils::calculateBpm({0, 44100}, 0, 0, 9999));
    // Long runs of identical positions skip their empty windows.
    const double bpm = BeatUtils::calculateBpm(std::vector<double>(40, 5.0), 44100, 0, 9999);
    // Asks only for a finite number: with 40 beats the windowed path is taken, and a zero time
    // span there must not leak out as infinity or NaN.
    EXPECT_TRUE(std::isfinite(bpm));
}

TEST(BeatUtilsTest, SnapsToWholeBpmWithinTolerance) {
    // Windows of 12 beats lasting 720 / bpm seconds.
    for (const auto& c : {std::pair<double, double>{127.96, 128.0},
                 std::pair<double, double>{127.94, 127.94}}) {
        // 127.96 is 0.04 away from 128 and snaps; 127.94 is 0.06 away and must come back
        // unchanged.
        const double spacing = 44100.0 * 60.0 / c.first;
        EXPECT_NEAR(c.second, BeatUtils::calculateBpm(evenBeats(100, 0, spacing), 44100, 0, 9999),
                1e-9);
    }
}

TEST(BeatUtilsTest, FoldBpmIntoRange) {
    struct Case {
        double bpm;
        int min;
        int max;
        // Folding halves or doubles: 300 goes over 150 to 75. With 70 to 80, 90 would drop to 45
        // and miss the range, so it stays, as it does when the range is empty or its minimum
        // negative.
        double folded;
    };
    const Case cases[] = {
            {150, 70, 140, 75},
            {50, 70, 140, 100},
            {0, 70, 140, 0},
            {300, 70, 140, 75},
            {90, 70, 80, 90},
            {90, 80, 80, 90},
            {90, -1, 80, 90},
            {std::numeric_limits<double>::infinity(), 70, 140, 0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(c.folded, BeatUtils::foldBpmIntoRange(c.bpm, c.min, c.max, false));
    }
    EXPECT_EQ(0.0, BeatUtils::foldBpmIntoRange(std::nan(""), 70, 140, false));
    // With the last argument true, a tempo above the range is left as it is.
    EXPECT_DOUBLE_EQ(300, BeatUtils::foldBpmIntoRange(300, 70, 140, true));
}

TEST(BeatUtilsTest, MedianAndFilteredAverage) {
    EXPECT_DOUBLE_EQ(2.0, BeatUtils::computeMedian({1, 2, 3}));
    EXPECT_DOUBLE_EQ(2.5, BeatUtils::computeMedian({1, 2, 3, 4}));
    EXPECT_DOUBLE_EQ(0.0, BeatUtils::computeMedian({}));

    QMap<double, int> filtered;
    const QMap<double, int> histogram{{119.5, 3}, {120.0, 1}, {120.5, 1}, {125.0, 9}};
    // 125 is too far from the centre despite its count of 9, and 120.0 and 120.5 were seen only
    // once. That leaves 119.5 alone to make up the average.
    EXPECT_DOUBLE_EQ(119.5,
            BeatUtils::computeFilteredWeightedAverage(histogram, 120, 1, &filtered));
    EXPECT_EQ((QMap<double, int>{{119.5, 3}}), filtered);
    filtered.clear();
    // When nothing passes the filter, the centre itself is the result.
    EXPECT_DOUBLE_EQ(120.0, BeatUtils::computeFilteredWeightedAverage(
                                    {{125.0, 9}}, 120, 1, &filtered));
    EXPECT_TRUE(filtered.isEmpty());
}

TEST(BeatUtilsTest, FixedTempoFirstBeat) {
    const std::vector<double> beats = evenBeats(100, 30000, 22050);
    // Moves back in whole beats while staying in the track: 30000 - 22050 = 7950, and another step
    // would be negative.
    EXPECT_DOUBLE_EQ(7950.0,
            BeatUtils::calculateFixedTempoFirstBeat(true, beats, 44100, 100000000, 120));
    EXPECT_DOUBLE_EQ(30000.0,
            BeatUtils::calculateFixedTempoFirstBeat(false, beats, 44100, 100000000, 120));
    EXPECT_DOUBLE_EQ(0.0, BeatUtils::calculateFixedTempoFirstBeat(true, {}, 44100, 1000, 120));
    // A first beat exactly one beat length in stays.
    EXPECT_DOUBLE_EQ(22050.0, BeatUtils::calculateFixedTempoFirstBeat(
                                      true, evenBeats(100, 22050, 22050), 44100, 100000000, 120));
    // Only one grid position within the track: the beat itself.
    EXPECT_DOUBLE_EQ(30000.0,
            BeatUtils::calculateFixedTempoFirstBeat(true, beats, 44100, 40000, 120));
    // No usable tempo: no grid to move along, and no endless loop.
    EXPECT_DOUBLE_EQ(30000.0, BeatUtils::calculateFixedTempoFirstBeat(true, beats, 44100, 1000000000, 0));
    // A negative tempo would give a negative beat length, so the beat is returned unmoved here
    // too.
    EXPECT_DOUBLE_EQ(30000.0,
            BeatUtils::calculateFixedTempoFirstBeat(true, beats, 44100, 1000000000, -120));
}

} // anonymous namespace
