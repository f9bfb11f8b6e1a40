#include <gtest/gtest.h>

#include <QFileInfo>

#include "track/beatgrid.h"
#include "track/track.h"

namespace {

constexpr double kBpm = 60.0;
constexpr int kSampleRate = 44100;
// One beat at 60 BPM and 44100 Hz, in stereo samples.
constexpr double kBeatLength = 88200.0;

struct GridFixture {
    GridFixture()
            : pTrack(Track::createUncached(QFileInfo())) {
        pTrack->setBpm(kBpm);
        pTrack->setSampleRate(kSampleRate);
        // Sample rate 0: the grid takes the track's.
        pGrid = std::make_unique<BeatGrid>(*pTrack, 0);
        pGrid->setBpm(kBpm);
    }

    TrackPointer pTrack;
    std::unique_ptr<BeatGrid> pGrid;
};

// The common steps of the search tests: n-th beats in both directions
// from R (forward) and P (backward), then the neighbours of the position.
void checkNthBeats(const BeatGrid& grid, double position, double forwardRef, double backwardRef) {
    EXPECT_EQ(-1, grid.findNthBeat(position, 0));
    for (int i = 1; i < 20; ++i) {
        EXPECT_EQ(forwardRef + kBeatLength * (i - 1), grid.findNthBeat(position, i));
        EXPECT_EQ(backwardRef + kBeatLength * (-i + 1), grid.findNthBeat(position, -i));
    }
}

void checkOnBeat(const BeatGrid& grid, double position, double closestBeat) {
    checkNthBeats(grid, position, closestBeat, closestBeat);

    double prevBeat = -1;
    double nextBeat = -1;
    grid.findPrevNextBeats(position, &prevBeat, &nextBeat);
    EXPECT_EQ(closestBeat, prevBeat);
    EXPECT_EQ(closestBeat + kBeatLength, nextBeat);

    EXPECT_EQ(closestBeat, grid.findNextBeat(position));
    EXPECT_EQ(closestBeat, grid.findPrevBeat(position));
}

TEST(BeatGridTest, Scale) {
    GridFixture fixture;
    BeatGrid* pGrid = fixture.pGrid.get();

    EXPECT_DOUBLE_EQ(kBpm, pGrid->getBpm());
    pGrid->scale(Beats::ScaleDouble);
    EXPECT_DOUBLE_EQ(2 * kBpm, pGrid->getBpm());

    pGrid->scale(Beats::ScaleHalve);
    EXPECT_DOUBLE_EQ(kBpm, pGrid->getBpm());

    pGrid->scale(Beats::ScaleTwoThirds);
    EXPECT_DOUBLE_EQ(kBpm * 2 / 3, pGrid->getBpm());

    pGrid->scale(Beats::ScaleThreeHalves);
    EXPECT_DOUBLE_EQ(kBpm, pGrid->getBpm());

    pGrid->scale(Beats::ScaleThreeFourths);
    EXPECT_DOUBLE_EQ(kBpm * 3 / 4, pGrid->getBpm());

    pGrid->scale(Beats::ScaleFourThirds);
    EXPECT_DOUBLE_EQ(kBpm, pGrid->getBpm());
}

TEST(BeatGridTest, TestNthBeatWhenOnBeat) {
    GridFixture fixture;
    // Beat 20.
    const double position = 20 * kBeatLength;
    checkOnBeat(*fixture.pGrid, position, position);
}

TEST(BeatGridTest, TestNthBeatWhenOnBeat_BeforeEpsilon) {
    GridFixture fixture;
    const double kClosestBeat = 20 * kBeatLength;
    // Half a hundredth of a beat before the beat counts as on it.
    const double position = kClosestBeat - kBeatLength * 0.005;
    ASSERT_EQ(1763559, position);
    checkOnBeat(*fixture.pGrid, position, kClosestBeat);
}

TEST(BeatGridTest, TestNthBeatWhenOnBeat_AfterEpsilon) {
    GridFixture fixture;
    const double kClosestBeat = 20 * kBeatLength;
    // Half a hundredth of a beat after the beat counts as on it.
    const double position = kClosestBeat + kBeatLength * 0.005;
    ASSERT_EQ(1764441, position);
    checkOnBeat(*fixture.pGrid, position, kClosestBeat);
}

TEST(BeatGridTest, TestNthBeatWhenNotOnBeat) {
    GridFixture fixture;
    const BeatGrid& grid = *fixture.pGrid;
    const double previousBeat = 20 * kBeatLength;
    const double nextBeat = 21 * kBeatLength;
    // Halfway between beats 20 and 21.
    const double position = (previousBeat + nextBeat) / 2;
    checkNthBeats(grid, position, nextBeat, previousBeat);

    double foundPrevBeat = -1;
    double foundNextBeat = -1;
    grid.findPrevNextBeats(position, &foundPrevBeat, &foundNextBeat);
    EXPECT_EQ(previousBeat, foundPrevBeat);
    EXPECT_EQ(nextBeat, foundNextBeat);
}

} // anonymous namespace
