/*
 * Compares BeatsSnapshot with the beats it is made from, using those beats as the reference
 * instead of fixed numbers. Grids and maps of many shapes are built, a snapshot is taken of each,
 * and both get the same queries at the same positions. Further tests change the beats after the
 * snapshot to see that it keeps its old answers, and count allocations and locks while it is
 * queried. Two units meet here: maps are built from frames, while queries and grid starts use
 * stereo samples, two per frame.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QVector>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "proto/beats.pb.h"
#include "test/unit/allocationcounter.h"
#include "test/unit/lockcounter.h"
#include "track/beatgrid.h"
#include "track/beatmap.h"
#include "track/beatssnapshot.h"
#include "track/track.h"

namespace {

constexpr int kSampleRate = 44100;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TrackPointer newTrack() {
    TrackPointer pTrack = Track::createUncached(QFileInfo());
    pTrack->setSampleRate(kSampleRate);
    return pTrack;
}

// The first beat is given in samples, unlike the frames makeMap takes. The returned pointer owns
// the grid.
BeatsPointer makeGrid(const Track& track, double bpm, double firstBeatSample) {
    auto* pGrid = new BeatGrid(track, kSampleRate);
    pGrid->setGrid(bpm, firstBeatSample);
    return BeatsPointer(pGrid);
}

BeatsPointer makeMap(const Track& track, const QVector<double>& frames) {
    return BeatsPointer(new BeatMap(track, kSampleRate, frames));
}

// A stored map whose beats at the given list positions are disabled.
BeatsPointer makeMapWithDisabledBeats(const Track& track,
        const std::vector<qint32>& frames,
        const std::vector<std::size_t>& disabled) {
    // The map goes through its stored protobuf form because the list of frames that makeMap passes
    // has no place for an enabled flag.
    tarvo::track::io::BeatMap message;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        auto* pBeat = message.add_beat();
        pBeat->set_frame_position(frames[i]);
        for (const std::size_t d : disabled) {
            // The disabled list holds indexes into frames, not frame numbers. For other beats the
            // flag stays unset, which reads as enabled.
            if (d == i) {
                pBeat->set_enabled(false);
            }
        }
    }
    const std::string bytes = message.SerializeAsString();
    return BeatsPointer(new BeatMap(track,
            kSampleRate,
            QByteArray(bytes.data(), static_cast<int>(bytes.size()))));
}

// Beats of a tempo that drifts: 120 BPM slowing by a little every beat, so
// every window gives its own tempo and the long ones take the statistics.
QVector<double> driftingFrames(int count) {
    // With the start at 1000 and steps of 22050, 22087.5 and 22125, the first beats are 1000,
    // 23050, 45137 and 67262. Only the stored value is cut to a whole frame; the running position
    // keeps its fraction, so the cuts do not add up.
    QVector<double> frames;
    double frame = 1000;
    double length = 22050;
    for (int i = 0; i < count; ++i) {
        frames.append(std::floor(frame));
        frame += length;
        length += 37.5;
    }
    return frames;
}

// NaN is unequal to itself, so a plain comparison would reject two matching NaN answers. Otherwise
// the match is exact, with no tolerance: the snapshot has to give the identical double.
bool same(double expected, double actual) {
    return expected == actual || (std::isnan(expected) && std::isnan(actual));
}

// Every query of the snapshot against the beats, at the positions given
// and at every beat, just around each beat and half way between beats.
void expectSameAnswers(const Beats& beats, std::vector<double> positions) {
    const std::unique_ptr<const BeatsSnapshot> pSnapshot = BeatsSnapshot::make(beats);
    ASSERT_TRUE(pSnapshot);
    for (double beat = beats.findNthBeat(-100000, 1), count = 0; beat != -1 && count < 80;
            beat = beats.findNthBeat(beat + 2, 1), ++count) {
        for (const double offset : {-4411.0, -4410.0, -882.0, -1.0, 0.0, 1.0, 3.0, 882.0, 4410.0, 11025.0}) {
            // positions is this call's own copy, so what is added here does not reach the next
            // case.
            positions.push_back(beat + offset);
        }
    }
    EXPECT_TRUE(same(beats.getBpm(), pSnapshot->getBpm()));
    for (const double position : positions) {
        SCOPED_TRACE(testing::Message() << "position " << position);
        EXPECT_TRUE(same(beats.findNextBeat(position), pSnapshot->findNextBeat(position)));
        EXPECT_TRUE(same(beats.findPrevBeat(position), pSnapshot->findPrevBeat(position)));
        EXPECT_TRUE(same(beats.findClosestBeat(position), pSnapshot->findClosestBeat(position)));
        // The range includes 0, which asks for no beat at all, and counts that run past the ends
        // of the short maps.
        for (int n = -5; n <= 5; ++n) {
            SCOPED_TRACE(testing::Message() << "n " << n);
            EXPECT_TRUE(same(beats.findNthBeat(position, n), pSnapshot->findNthBeat(position, n)));
        }
        for (const int n : {1, 2, 4, 5, 8}) {
            SCOPED_TRACE(testing::Message() << "around n " << n);
            EXPECT_TRUE(same(beats.getBpmAroundPosition(position, n),
                    pSnapshot->getBpmAroundPosition(position, n)));
        }
        double prev = 0;
        double next = 0;
        double snapshotPrev = 0;
        double snapshotNext = 0;
        // The return value and both outputs are compared. The outputs start equal on both sides,
        // so a query that leaves them alone in the beats must do so in the snapshot too.
        EXPECT_EQ(beats.findPrevNextBeats(position, &prev, &next),
                pSnapshot->findPrevNextBeats(position, &snapshotPrev, &snapshotNext));
        EXPECT_TRUE(same(prev, snapshotPrev));
        EXPECT_TRUE(same(next, snapshotNext));
    }
}

TEST(BeatsSnapshotTest, AnswersAsTheBeatsItWasMadeFrom) {
    const TrackPointer pTrack = newTrack();
    struct Case {
        const char* name;
        BeatsPointer pBeats;
    };
    const Case cases[] = {
            {"grid 120 from 0", makeGrid(*pTrack, 120, 0)},
            // Beat lengths with fractions of a sample, first beats off 0.
            {"grid 127 from 3001", makeGrid(*pTrack, 127, 3001)},
            {"grid 93.7 from 441000", makeGrid(*pTrack, 93.7, 441000)},
            {"grid without tempo", makeGrid(*pTrack, 0, 1000)},
            {"empty grid", BeatsPointer(new BeatGrid(*pTrack, kSampleRate))},
            {"empty map", makeMap(*pTrack, {})},
            {"map of one beat", makeMap(*pTrack, {5000})},
            {"map of two beats", makeMap(*pTrack, {10000, 20000})},
            {"drifting map", makeMap(*pTrack, driftingFrames(60))},
            // Beats closer than the tenth of a second that counts as on a
            // beat, and disabled beats at the ends and in the middle.
            {"dense map", makeMap(*pTrack, {0, 1000, 2000, 30000, 31000, 60000})},
            {"map with disabled beats",
                    makeMapWithDisabledBeats(*pTrack,
                            {0, 22050, 44100, 66150, 88200, 110250, 132300, 154350},
                            {0, 3, 4, 7})},
    };
    // Before, at and after the ends of every case, far off and not a number.
    const std::vector<double> positions = {-1e12, -88200, -2, -1, 0, 1, 2, 10000, 19999,
            20000, 20001, 44100, 1e6, 2e7, 1e12, kNaN};
    // The trace names the case, since a failure in the shared helper would otherwise show just a
    // position.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSameAnswers(*c.pBeats, positions);
    }
}

TEST(BeatsSnapshotTest, KeepsTheBeatsAsTheyWereWhenMade) {
    const TrackPointer pTrack = newTrack();
    struct Case {
        const char* name;
        BeatsPointer pBeats;
    };
    const Case cases[] = {
            {"grid", makeGrid(*pTrack, 120, 0)},
            {"map", makeMap(*pTrack, driftingFrames(20))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double before = c.pBeats->findNextBeat(30000);
        const std::unique_ptr<const BeatsSnapshot> pSnapshot = BeatsSnapshot::make(*c.pBeats);
        // The snapshot has to exist before this edit. For the grid the next beat after 30000 is
        // 44100; moved by 10000 samples the beats lie at 10000 and 54100, so the beats now answer
        // 54100 and the snapshot still 44100.
        c.pBeats->translate(10000);
        // Without a visible change in the beats, the comparison below would prove nothing.
        ASSERT_NE(before, c.pBeats->findNextBeat(30000));
        EXPECT_EQ(before, pSnapshot->findNextBeat(30000));
        // A snapshot does not follow edits; a new one has to be made to see them.
        EXPECT_EQ(c.pBeats->findNextBeat(30000),
                BeatsSnapshot::make(*c.pBeats)->findNextBeat(30000));
    }
}

// The queries the engine makes, on a map of varying tempo (the map itself
// locks, and allocates for the local tempo).
TEST(BeatsSnapshotTest, EngineQueriesNeitherAllocateNorLock) {
    const TrackPointer pTrack = newTrack();
    const BeatsPointer pMap = makeMap(*pTrack, driftingFrames(500));
    // Made before counting starts, so the cost of building it is not counted.
    const std::unique_ptr<const BeatsSnapshot> pSnapshot = BeatsSnapshot::make(*pMap);
    double sum = 0;
    t_allocations = 0;
    t_locks = 0;
    t_countAllocations = true;
    t_countLocks = true;
    // Starts before the first beat, which is at sample 2000, so the case without a previous beat
    // is measured too.
    for (double position = -50000; position < 500 * 30000; position += 7777) {
        double prev;
        double next;
        pSnapshot->findPrevNextBeats(position, &prev, &next);
        // Adding up the answers and checking the sum at the end keeps the queries from being
        // optimized away as unused.
        sum += prev + next + pSnapshot->findClosestBeat(position) +
                pSnapshot->findNthBeat(position, -2) +
                pSnapshot->getBpmAroundPosition(position, 4);
    }
    // Counting stops before the checks, because GoogleTest may allocate or lock by itself.
    t_countLocks = false;
    t_countAllocations = false;
    EXPECT_EQ(0, t_allocations);
    EXPECT_EQ(0, t_locks);
    EXPECT_TRUE(std::isfinite(sum));
}

} // namespace
