/*
 * Tests two static helpers of the beat control: the shortest signed way between two positions
 * within a beat, and the beat surroundings of a track position.
 */
#include <gtest/gtest.h>

#include <QFileInfo>

#include "engine/bpmcontrol.h"
#include "test/tarvotest.h"
#include "track/beatfactory.h"
#include "track/track.h"

namespace {

class BpmControlTest : public TarvoTest {};

TEST_F(BpmControlTest, ShortestPercentageChange) {
    const double kEpsilon = 1e-10;
    // Fractions wrap at the beat: from 0.01 to 0.99 is 0.98 forwards but only 0.02 backwards,
    // hence the minus sign.
    EXPECT_NEAR(-0.02, BpmControl::shortestPercentageChange(0.01, 0.99), kEpsilon);
    EXPECT_NEAR(0.02, BpmControl::shortestPercentageChange(0.99, 0.01), kEpsilon);
    EXPECT_NEAR(0.40, BpmControl::shortestPercentageChange(0.80, 0.20), kEpsilon);
    EXPECT_NEAR(-0.40, BpmControl::shortestPercentageChange(0.20, 0.80), kEpsilon);
}

TEST_F(BpmControlTest, BeatContext_BeatGrid) {
    TrackPointer pTrack = Track::createUncached(QFileInfo());
    pTrack->setSampleRate(44100);
    // One second per beat at 60 BPM is 44100 frames, and two samples per frame make 88200.
    const double expectedBeatLength = 88200.0;

    BeatsPointer pBeats = BeatFactory::makeBeatGrid(*pTrack, 60.0, 0.0);

    double prevBeat;
    double nextBeat;
    double beatLength;
    double beatPercentage;
    EXPECT_TRUE(BpmControl::getBeatContext(
            pBeats, 0.0, &prevBeat, &nextBeat, &beatLength, &beatPercentage));
    EXPECT_DOUBLE_EQ(0.0, prevBeat);
    EXPECT_DOUBLE_EQ(beatLength, nextBeat);
    EXPECT_DOUBLE_EQ(expectedBeatLength, beatLength);
    EXPECT_DOUBLE_EQ(0.0, beatPercentage);
}

} // namespace
