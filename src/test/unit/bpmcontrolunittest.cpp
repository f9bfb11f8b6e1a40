/*
 * Drives a deck's tempo and phase logic through its published controls and through direct engine
 * calls, then checks the rates, positions and grid edits that come out. The fixture creates the
 * neighbouring controls first and the control under test last; a test then loads a track, places
 * the deck and asks for a result. State carries over between calls: the beats published by the
 * last setPosition, the current sync adjustment and the phase offset left by a user's nudge. The
 * order of calls within a test is therefore part of what it checks. Positions count stereo
 * samples, two per frame.
 */
#include <gtest/gtest.h>

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "engine/bpmcontrol.h"
#include "engine/groupfeaturestate.h"
#include "test/tarvotest.h"
#include "test/unit/allocationcounter.h"
#include "track/beatfactory.h"
#include "track/track.h"

namespace {

const QString kGroup = QStringLiteral("[Channel1]");
constexpr int kSampleRate = 44100;
// 120 BPM at 44100 Hz: one beat is 22050 frames, 44100 stereo samples.
constexpr double kBpm = 120.0;
constexpr double kBeatLength = 44100.0;
// 4410000 samples, which is 50 seconds of stereo at 44100 Hz.
constexpr double kTrackSamples = 100 * kBeatLength;

void set(const char* item, double value) {
    ControlObject::set(ConfigKey(kGroup, item), value);
}

double get(const char* item) {
    return ControlObject::get(ConfigKey(kGroup, item));
}

// A BPM control with the controls of the deck's other controls, and a track
// whose beat grid starts at sample 0.
class BpmControlFixture : public TarvoTest {
  protected:
    // The neighbours have to exist before the BPM control is constructed, so that it can find
    // them. With a range of 0.08 and direction 1, a rate of 0.5 means a factor of 1 + 0.5 * 0.08 =
    // 1.04, which many expectations below use. The two beat controls start at -1, the value that
    // stands for no beat.
    BpmControlFixture() {
        for (const char* item : {"play", "reverse", "rate", "rateRange", "rate_dir",
                     "loop_enabled", "loop_start_position", "loop_end_position",
                     "beat_distance", "sync_mode", "beat_prev", "beat_next",
                     "beat_closest", "quantize"}) {
            m_neighbours.emplace_back(new ControlObject(ConfigKey(kGroup, item)));
        }
        set("rateRange", 0.08);
        set("rate_dir", 1.0);
        set("beat_prev", -1);
        set("beat_next", -1);
        m_pBpmControl = std::make_unique<BpmControl>(kGroup, config());
    }

    // Each call makes a new track, so grid edits of an earlier case do not leak into the next. The
    // sample rate is set before the grid is built from the track, and the grid is attached before
    // trackLoaded, so the control meets a finished track.
    void loadTrack(bool withBeats, double bpm = kBpm) {
        m_pTrack = Track::createUncached(QFileInfo());
        m_pTrack->setSampleRate(kSampleRate);
        if (withBeats) {
            m_pTrack->setBeats(BeatFactory::makeBeatGrid(*m_pTrack, bpm, 0.0));
        }
        m_pBpmControl->trackLoaded(m_pTrack);
    }

    // What the engine buffer and the quantize control publish after a
    // callback that ended at the position.
    void setPosition(double position) {
        // The length passed on is constant whatever track is loaded. Without a track or a grid the
        // beats stay at -1, which also clears those published by an earlier call.
        m_pBpmControl->setCurrentSample(position, kTrackSamples, kSampleRate);
        double prev = -1;
        double next = -1;
        const BeatsPointer pBeats = m_pTrack ? m_pTrack->getBeats() : BeatsPointer();
        if (pBeats) {
            pBeats->findPrevNextBeats(position, &prev, &next);
        }
        set("beat_prev", prev);
        set("beat_next", next);
    }

    // A follower with quantize on whose own BPM the master's equals.
    void setUpFollower() {
        // The master's 120 BPM over the deck's own 120 gives a tempo ratio of 1.0, so
        // calcSyncedRate returns the bare phase adjustment plus any tweak. The target beat
        // distance is left to the test, and setPosition has to follow because loading publishes no
        // beats here.
        loadTrack(true);
        set("file_bpm", kBpm);
        set("quantize", 1);
        set("sync_mode", 1);
        m_pBpmControl->setInstantaneousBpm(kBpm);
    }

    // Read from the track and not from a control, so a test sees whether an edit reached the grid
    // itself.
    double gridBpm() const {
        return m_pTrack->getBeats()->getBpm();
    }
    // The grid has no marked first beat; the one closest to sample 0 stands in for it. That
    // identifies the beat that began at 0 as long as it was moved by less than half a beat, as in
    // the tests here.
    double firstBeat() const {
        return m_pTrack->getBeats()->findClosestBeat(0);
    }

    // Members are destroyed in reverse order: the BPM control goes first, while the track and the
    // neighbouring controls are still alive. Keep it declared last.
    std::vector<std::unique_ptr<ControlObject>> m_neighbours;
    TrackPointer m_pTrack;
    std::unique_ptr<BpmControl> m_pBpmControl;
};

// The result is the signed way round a circle of length 1, from -0.5 up to but not including 0.5.
// From 0.01 to 0.99 the direct way is +0.98, so the short way back, -0.02, is expected. Exactly
// half a beat gives -0.5 in both directions, and 0.0 and 1.0 are the same point.
TEST(BpmControlHelpersTest, ShortestPercentageChange) {
    struct Case {
        double current;
        double target;
        double expected;
    };
    for (const Case c : {Case{0.5, 0.5, 0.0},
                 Case{0.01, 0.99, -0.02},
                 Case{0.99, 0.01, 0.02},
                 Case{0.80, 0.20, 0.40},
                 Case{0.20, 0.80, -0.40},
                 Case{0.25, 0.75, -0.5},
                 Case{0.75, 0.25, -0.5},
                 Case{0.10, 0.30, 0.20},
                 Case{0.30, 0.10, -0.20},
                 Case{0.0, 1.0, 0.0},
                 Case{1.0, 0.0, 0.0}}) {
        SCOPED_TRACE(testing::Message() << c.current << " -> " << c.target);
        EXPECT_NEAR(c.expected, BpmControl::shortestPercentageChange(c.current, c.target), 1e-12);
    }
}

// The fraction is (position - prev) / (next - prev). Position 50 in 100..200 gives -0.5 and wraps
// to 0.5; 250 gives 1.5 and also wraps to 0.5. Position 200 stays at 1.0 and is not folded to 0. A
// beat of zero length is still found, with fraction 0 in place of a division by zero, while -1 on
// either side means not found.
TEST(BpmControlHelpersTest, BeatContextNoLookup) {
    struct Case {
        double position;
        double prev;
        double next;
        bool found;
        double length;
        double percentage;
    };
    for (const Case c : {Case{150, 100, 200, true, 100, 0.5},
                 Case{100, 100, 200, true, 100, 0.0},
                 Case{200, 100, 200, true, 100, 1.0},
                 // Outside the beat the fraction wraps once.
                 Case{50, 100, 200, true, 100, 0.5},
                 Case{250, 100, 200, true, 100, 0.5},
                 Case{150, 100, 100, true, 0, 0.0},
                 Case{150, -1, 200, false, 0, 0},
                 Case{150, 100, -1, false, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.position << " in " << c.prev << ".." << c.next);
        // -7 is no expected result of any case, so an out argument that was not written shows up
        // in the comparison.
        double length = -7;
        double percentage = -7;
        ASSERT_EQ(c.found,
                BpmControl::getBeatContextNoLookup(
                        c.position, c.prev, c.next, &length, &percentage));
        if (c.found) {
            EXPECT_DOUBLE_EQ(c.length, length);
            EXPECT_DOUBLE_EQ(c.percentage, percentage);
        }
    }
    // Every out argument may be null.
    EXPECT_TRUE(BpmControl::getBeatContextNoLookup(150, 100, 200, nullptr, nullptr));
    // A null beats pointer is answered with false, even with no out arguments to fill.
    EXPECT_FALSE(BpmControl::getBeatContext(BeatsPointer(), 0, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(BpmControlFixture, LocalBpmFollowsFileBpmWithoutBeats) {
    loadTrack(false);
    set("file_bpm", 128);
    EXPECT_DOUBLE_EQ(128, get("local_bpm"));
    // The direct engine call has to agree with the control, which already followed file_bpm on its
    // own.
    EXPECT_DOUBLE_EQ(128, m_pBpmControl->updateLocalBpm());

    // With beats the grid's tempo wins over the stored one.
    loadTrack(true, 100);
    set("file_bpm", 130);
    EXPECT_DOUBLE_EQ(100, get("local_bpm"));
    set("rate", 0.5);
    // The engine tempo is the local tempo times the rate ratio: 100 * 1.04 = 104. The 130 in
    // file_bpm has no part in it.
    EXPECT_DOUBLE_EQ(100 * 1.04, get("bpm"));
    EXPECT_DOUBLE_EQ(100, m_pBpmControl->updateLocalBpm());
}

// Two values hang together here: the local tempo read from the grid and the engine tempo derived
// from it. After the grid goes from 100 to 110, one updateLocalBpm call has to bring the engine
// tempo from 104 to 114.4 without the rate slider moving.
TEST_F(BpmControlFixture, UpdateLocalBpmRefreshesEngineBpmOnChange) {
    loadTrack(true, 100);
    set("rate", 0.5);
    EXPECT_DOUBLE_EQ(100, m_pBpmControl->updateLocalBpm());
    EXPECT_DOUBLE_EQ(100, get("local_bpm"));
    EXPECT_DOUBLE_EQ(100 * 1.04, get("bpm"));
    // The grid changes under the deck: the next callback follows.
    m_pTrack->getBeats()->setBpm(110);
    EXPECT_DOUBLE_EQ(110, m_pBpmControl->updateLocalBpm());
    EXPECT_DOUBLE_EQ(110 * 1.04, get("bpm"));
}

TEST_F(BpmControlFixture, EngineBpmAndRateSliderMoveEachOther) {
    loadTrack(false);
    set("file_bpm", 120);
    set("bpm", 132);
    // The inverse of the rate formula: 132 / 120 is 1.1, and 0.1 / 0.08 puts the slider at 1.25.
    // The value is not cut off at 1, although that is past the configured range.
    EXPECT_DOUBLE_EQ((132.0 / 120.0 - 1.0) / 0.08, get("rate"));
    set("rate", 0.5);
    EXPECT_DOUBLE_EQ(120 * 1.04, get("bpm"));
    set("rate_dir", -1);
    // A direction of -1 turns the sign of the slider's share: 1 - 0.5 * 0.08 = 0.96, so 115.2 BPM.
    EXPECT_DOUBLE_EQ(120 * 0.96, get("bpm"));

    // Without a local tempo the slider stays where it is.
    set("file_bpm", 0);
    set("rate", 0.25);
    set("bpm", 150);
    // A local tempo of 0 would have to be divided by to get a ratio, so setting the engine tempo
    // to 150 must leave the slider alone.
    EXPECT_DOUBLE_EQ(0.25, get("rate"));
}

TEST_F(BpmControlFixture, BeatDistanceOfPosition) {
    loadTrack(true);
    struct Case {
        double position;
        double distance;
    };
    // The last case is 77175, one whole beat and three quarters of the next: only the part within
    // the beat counts.
    for (const Case c : {Case{0, 0}, Case{11025, 0.25}, Case{44100 + 33075, 0.75}}) {
        SCOPED_TRACE(c.position);
        setPosition(c.position);
        EXPECT_DOUBLE_EQ(c.distance, m_pBpmControl->updateBeatDistance());
        EXPECT_DOUBLE_EQ(c.distance, get("beat_distance"));
    }
    // No beats published: 0.
    set("beat_prev", -1);
    // One missing neighbour is enough, as beat_next still holds the value from the last case.
    EXPECT_DOUBLE_EQ(0, m_pBpmControl->getBeatDistance(1000));
}

struct AdjustmentCase {
    const char* name;
    double myFraction;
    double targetFraction;
    double expected;
};

TEST_F(BpmControlFixture, SyncAdjustmentByPhaseError) {
    setUpFollower();
    // The error is the shortest change from the target to this deck.
    const std::vector<AdjustmentCase> cases = {
            {"in phase", 0.25, 0.25, 1.0},
            {"inside the dead band", 0.255, 0.25, 1.0},
            {"far ahead: catch up", 0.55, 0.25, 1.05},
            {"far behind: also catch up", 0.25, 0.55, 1.05},
            {"ahead: slower by one step", 0.35, 0.25, 0.98},
            {"behind: faster by one step", 0.15, 0.25, 1.02},
            {"just outside the dead band", 0.265, 0.25, 1.0 - 0.7 * 0.015},
            {"ahead across the beat", 0.05, 0.95, 0.98},
            {"near the edge of the proportional band", 0.44, 0.25, 0.98},
    };
    for (const AdjustmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The step limit counts from the previous adjustment. Without the reset a case would start
        // from the last one's result: after 0.98, the deck that is behind would reach 1.00 and not
        // the expected 1.02.
        m_pBpmControl->resetSyncAdjustment();
        m_pBpmControl->setTargetBeatDistance(c.targetFraction);
        // The added beat keeps the position inside the grid's second beat, so the fraction alone
        // decides the phase.
        setPosition(44100 + c.myFraction * kBeatLength);
        EXPECT_NEAR(c.expected, m_pBpmControl->calcSyncedRate(0.0), 1e-12);
    }
}

TEST_F(BpmControlFixture, SyncAdjustmentStepsAtMostTwoPercentAndStaysWithinFive) {
    setUpFollower();
    m_pBpmControl->setTargetBeatDistance(0.25);
    setPosition(44100 + 0.40 * kBeatLength); // 0.15 beats ahead
    double previous = 1.0;
    // An error of 0.15 asks for 1 - 0.7 * 0.15 = 0.895. Steps of 0.02 lead to 0.98 and 0.96; the
    // third would be 0.94 and is held at the limit of 0.95, where the value then stays.
    const std::vector<double> expected = {0.98, 0.96, 0.95, 0.95, 0.95};
    for (double adjustment : expected) {
        const double rate = m_pBpmControl->calcSyncedRate(0.0);
        EXPECT_NEAR(adjustment, rate, 1e-12);
        EXPECT_LE(std::fabs(rate - previous), 0.02 + 1e-12);
        previous = rate;
    }
    // Coming back into phase: the step limit holds on the way back too.
    setPosition(44100 + 0.27 * kBeatLength);
    // At 0.02 ahead the wanted value is 0.986, but from 0.95 one step only reaches 0.97.
    EXPECT_NEAR(0.97, m_pBpmControl->calcSyncedRate(0.0), 1e-12);
    // A reset starts again from 1.0.
    m_pBpmControl->resetSyncAdjustment();
    // From 1.0 the same 0.986 is less than one step away, so it is reached in a single call.
    EXPECT_NEAR(1.0 - 0.7 * 0.02, m_pBpmControl->calcSyncedRate(0.0), 1e-12);
}

TEST_F(BpmControlFixture, SyncedRateFollowsMasterTempo) {
    setUpFollower();
    m_pBpmControl->setInstantaneousBpm(132);
    m_pBpmControl->setTargetBeatDistance(0.25);
    setPosition(44100 + 0.25 * kBeatLength);
    // 132 / 120 is 1.1, and with the deck in phase the adjustment is 1.0 and leaves it unchanged.
    EXPECT_NEAR(1.1, m_pBpmControl->calcSyncedRate(0.0), 1e-12);
    // A tweak is added before the adjustment.
    EXPECT_NEAR(1.15, m_pBpmControl->calcSyncedRate(0.05), 1e-12);
}

TEST_F(BpmControlFixture, UserTweakBecomesThePhaseOffset) {
    setUpFollower();
    m_pBpmControl->setTargetBeatDistance(0.25);
    setPosition(44100 + 0.40 * kBeatLength);
    // While the user nudges nothing is corrected.
    EXPECT_NEAR(1.1, m_pBpmControl->calcSyncedRate(0.1), 1e-12);
    // Afterwards the nudged phase is kept: no correction.
    EXPECT_NEAR(1.0, m_pBpmControl->calcSyncedRate(0.0), 1e-12);
    // The offset is taken off the published beat distance.
    EXPECT_NEAR(0.25, m_pBpmControl->getBeatDistance(44100 + 0.40 * kBeatLength), 1e-12);
    // Folding the offset in: the published distance moves by it and the
    // correction starts to work again.
    set("beat_distance", 0.25);
    m_pBpmControl->resetSyncAdjustment();
    EXPECT_NEAR(0.40, get("beat_distance"), 1e-12);
    EXPECT_NEAR(0.98, m_pBpmControl->calcSyncedRate(0.0), 1e-12);
}

TEST_F(BpmControlFixture, NoPhaseCorrectionWhereItCannotApply) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; they only call
        // the free function set with the file's constants.
        void (*setUp)();
    };
    const std::vector<Case> cases = {
            {"quantize off", [] { set("quantize", 0); }},
            {"master", [] { set("sync_mode", 2); }},
            {"reverse", [] { set("reverse", 1); }},
            {"no beats published", [] { set("beat_prev", -1); }},
            {"loop shorter than a beat",
                    [] {
                        set("loop_enabled", 1);
                        set("loop_start_position", 44100);
                        set("loop_end_position", 44100 + 0.5 * kBeatLength);
                    }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUpFollower();
        m_pBpmControl->setTargetBeatDistance(0.25);
        setPosition(44100 + 0.55 * kBeatLength);
        // This has to come after setPosition, which publishes beat_prev again and would undo the
        // case without beats.
        c.setUp();
        EXPECT_NEAR(1.0 + 0.01, m_pBpmControl->calcSyncedRate(0.01), 1e-12);
        // The loop bounds may stay, since a disabled loop leaves them without effect. quantize and
        // sync_mode are switched on again by setUpFollower.
        for (const char* item : {"quantize", "sync_mode", "reverse", "loop_enabled"}) {
            set(item, 0);
        }
    }
}

// The counterpart to the short loop above: a loop of exactly one beat is long enough. The deck is
// 0.30 ahead, so the full 1.05 is expected.
TEST_F(BpmControlFixture, OneBeatLoopKeepsPhaseCorrection) {
    setUpFollower();
    set("loop_enabled", 1);
    set("loop_start_position", 44100);
    set("loop_end_position", 44100 + kBeatLength);
    m_pBpmControl->setTargetBeatDistance(0.25);
    setPosition(44100 + 0.55 * kBeatLength);
    EXPECT_NEAR(1.05, m_pBpmControl->calcSyncedRate(0.0), 1e-12);
}

// No track is ever loaded, so the tempo ratio rests on local_bpm being set by hand: 110 / 100 =
// 1.1, plus the tweak of 0.02. A position is handed back unchanged when there are no beats to
// align it to.
TEST_F(BpmControlFixture, WithoutTrackSyncedRateIsRatePlusTweak) {
    set("quantize", 1);
    set("sync_mode", 1);
    ControlObject::getControl(ConfigKey(kGroup, "local_bpm"))->set(100);
    m_pBpmControl->setInstantaneousBpm(110);
    EXPECT_NEAR(1.1 + 0.02, m_pBpmControl->calcSyncedRate(0.02), 1e-12);
    EXPECT_DOUBLE_EQ(5000, m_pBpmControl->getNearestPositionInPhase(5000, true, true));
}

// The tempo is 60000 / length in ms, so 500 ms means 120 BPM. It is what the listener hears, hence
// the grid gets it divided by the rate ratio: at 1.04 that is about 115.38. Fewer than four
// intervals or a length of 0 leave the grid at 100. Each case loads a new track, so that 100 is
// its true starting point.
TEST_F(BpmControlFixture, TapTempo) {
    struct Case {
        const char* name;
        double rate;
        double averageLength;
        int intervals;
        double expectedBpm;
    };
    // The grid starts at 100 BPM.
    for (const Case c : {Case{"three intervals are not enough", 0, 500, 3, 100},
                 Case{"four intervals of 500 ms", 0, 500, 4, 120},
                 Case{"engine tempo over the rate ratio", 0.5, 500, 5, 120 / 1.04},
                 Case{"no length", 0, 0, 5, 100}}) {
        SCOPED_TRACE(c.name);
        loadTrack(true, 100);
        set("rate", c.rate);
        m_pBpmControl->slotTapFilter(c.averageLength, c.intervals);
        EXPECT_NEAR(c.expectedBpm, gridBpm(), 1e-9);
    }
    // Without beats nothing happens.
    m_pBpmControl->trackLoaded(TrackPointer());
    m_pBpmControl->slotTapFilter(500, 4);
}

// The tempo buttons move by 0.01 BPM, and 1.005 - 0.01 = 0.995 is raised to 1. Aligning to the
// position moves the whole grid by the distance from the closest beat. At 43001 that beat is
// 44100, so the shift is -1099, lowered to the even -1100, and the beat from sample 0 ends up
// there.
TEST_F(BpmControlFixture, BeatEdits) {
    struct Case {
        const char* name;
        const char* button;
        double startBpm;
        double position;
        double expectedBpm;
        double expectedFirstBeat;
    };
    // 10 ms at 44100 Hz are 441 samples; the shift keeps whole frames.
    for (const Case c : {Case{"faster", "beats_adjust_faster", 120, 0, 120.01, 0},
                 Case{"slower", "beats_adjust_slower", 120, 0, 119.99, 0},
                 Case{"slower never below 1", "beats_adjust_slower", 1.005, 0, 1, 0},
                 Case{"earlier", "beats_translate_earlier", 120, 0, 120, -440},
                 Case{"later", "beats_translate_later", 120, 0, 120, 440},
                 Case{"to the position", "beats_translate_curpos", 120, 1000, 120, 1000},
                 Case{"odd shift lowered by one", "beats_translate_curpos", 120, 1001, 120,
                         1000},
                 Case{"closest beat is the next", "beats_translate_curpos", 120, 43001, 120,
                         -1100}}) {
        SCOPED_TRACE(c.name);
        loadTrack(true, c.startBpm);
        // Has to precede the button press, since beats_translate_curpos aligns to the deck's
        // current position.
        setPosition(c.position);
        set(c.button, 1);
        set(c.button, 0);
        EXPECT_NEAR(c.expectedBpm, gridBpm(), 1e-9);
        EXPECT_DOUBLE_EQ(c.expectedFirstBeat, firstBeat());
    }
}

TEST_F(BpmControlFixture, BeatEditsWithoutTrackDoNothing) {
    for (const char* button : {"beats_adjust_faster", "beats_adjust_slower",
                 "beats_translate_earlier", "beats_translate_later",
                 "beats_translate_curpos", "beats_translate_match_alignment", "bpm_tap"}) {
        SCOPED_TRACE(button);
        set(button, 1);
        set(button, 0);
    }
    EXPECT_DOUBLE_EQ(0, get("local_bpm"));
}

struct PhaseCase {
    const char* name;
    double position;
    double otherFraction;
    double expected;
};

// Beats at 0, 44100, 88200, 132300, ...
TEST_F(BpmControlFixture, NearestPositionInPhaseOfFollower) {
    setUpFollower();
    const std::vector<PhaseCase> cases = {
            {"both near the previous beat", 100000, 0.25, 88200 + 0.25 * kBeatLength},
            {"both near the next beat", 120000, 0.75, 88200 + 0.75 * kBeatLength},
            {"this near the previous, the other near the next", 100000, 0.75,
                    44100 + 0.75 * kBeatLength},
            {"this near the next, the other near the previous", 120000, 0.25,
                    132300 + 0.25 * kBeatLength},
            {"halfway counts as near the next", 88200 + 22050, 0.25, 132300 + 0.25 * kBeatLength},
            {"other at half a beat counts as near the next", 100000, 0.5,
                    44100 + 0.5 * kBeatLength},
            {"on a beat", 88200, 0.0, 88200},
    };
    for (const PhaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        setPosition(c.position);
        m_pBpmControl->setTargetBeatDistance(c.otherFraction);
        EXPECT_DOUBLE_EQ(c.expected, m_pBpmControl->getNearestPositionInPhase(c.position, true, true));
    }
    // A position outside the published beats looks its own beats up.
    setPosition(0);
    m_pBpmControl->setTargetBeatDistance(0.25);
    EXPECT_DOUBLE_EQ(88200 + 0.25 * kBeatLength,
            m_pBpmControl->getNearestPositionInPhase(100000, true, true));
}

// The second argument decides whether the loop counts: with true, 143325 minus the loop length of
// 44100 gives 99225, with false the position beyond the loop end is returned as it is.
TEST_F(BpmControlFixture, NearestPositionInPhaseStaysInsideLoop) {
    setUpFollower();
    set("loop_enabled", 1);
    set("loop_start_position", 88200);
    set("loop_end_position", 132300);
    setPosition(120000);
    m_pBpmControl->setTargetBeatDistance(0.25);
    // 143325 lies 11025 beyond the loop end: wrapped to its start.
    EXPECT_DOUBLE_EQ(88200 + 0.25 * kBeatLength,
            m_pBpmControl->getNearestPositionInPhase(120000, true, true));
    EXPECT_DOUBLE_EQ(132300 + 0.25 * kBeatLength,
            m_pBpmControl->getNearestPositionInPhase(120000, false, true));
}

// Mode 2 makes this deck the master, which others align to, so a differing target phase must not
// move it.
TEST_F(BpmControlFixture, MasterKeepsItsPosition) {
    setUpFollower();
    set("sync_mode", 2);
    setPosition(100000);
    m_pBpmControl->setTargetBeatDistance(0.75);
    EXPECT_DOUBLE_EQ(100000, m_pBpmControl->getNearestPositionInPhase(100000, true, true));
}

// Without a track both validity flags stay false, so a reader must check them before using the
// numbers. With a beat grid the length is in seconds of playing time: 0.5 / 1.04 is about 0.481.
TEST_F(BpmControlFixture, CollectFeatures) {
    GroupFeatureState features;
    m_pBpmControl->collectFeatures(&features);
    EXPECT_FALSE(features.beatLengthValid);
    EXPECT_FALSE(features.beatFractionValid);

    loadTrack(true);
    set("rate", 0.5);
    setPosition(44100 + 0.25 * kBeatLength);
    m_pBpmControl->collectFeatures(&features);
    ASSERT_TRUE(features.beatFractionValid);
    ASSERT_TRUE(features.beatLengthValid);
    EXPECT_DOUBLE_EQ(0.25, features.beatFraction);
    // Half a second per beat at 120 BPM, shorter by the rate ratio.
    EXPECT_DOUBLE_EQ(0.5 / 1.04, features.beatLengthSeconds);
}

// A follower at another tempo than the master's: from a phase error the
// adjustment pulls it into phase within seconds, and over ten minutes of
// 512-frame callbacks it neither drifts nor oscillates out of the dead
// band, also when the master's reported tempo is slightly off.
TEST_F(BpmControlFixture, FollowerLocksIntoPhaseAndStaysThere) {
    struct Case {
        const char* name;
        double followerBpm;
        double masterBpm;   // the tempo the master really plays at
        double reportedBpm; // the tempo the sync engine hands over
        double startError;  // beats ahead of the master
        double bound;       // largest error once locked
    };
    constexpr int kCallbackSamples = 1024;
    // 26460000 frames over 512 per callback give 51679 callbacks; the product still fits an int.
    constexpr int kTenMinutes = 600 * kSampleRate / (kCallbackSamples / 2);
    constexpr int kLockedAfter = 2000; // about 23 seconds
    // A bound of 0.0101 is the dead band of 0.01 with a small margin. A report of 127.99 for 128
    // lets the follower fall behind slowly until it leaves the dead band and is corrected, so that
    // case gets a wider bound.
    for (const Case c : {Case{"same tempo", 120, 120, 120, 0.3, 0.0101},
                 Case{"faster master", 100, 128, 128, 0.15, 0.0101},
                 Case{"slower master from behind", 140, 96.5, 96.5, -0.45, 0.0101},
                 Case{"master reported a little slow", 100, 128, 127.99, 0.1, 0.0125}}) {
        SCOPED_TRACE(c.name);
        loadTrack(true, c.followerBpm);
        set("file_bpm", c.followerBpm);
        set("quantize", 1);
        set("sync_mode", 1);
        m_pBpmControl->resetSyncAdjustment();
        m_pBpmControl->setInstantaneousBpm(c.reportedBpm);

        const double followerBeat = kSampleRate * 2 * 60.0 / c.followerBpm;
        const double masterBeat = kSampleRate * 2 * 60.0 / c.masterBpm;
        double masterPhase = 0.0;
        // Starting ten beats in keeps the position positive for a deck that begins 0.45 beats
        // behind.
        double position = 10 * followerBeat + c.startError * followerBeat;
        double worstLocked = 0.0;
        double error = 0.0;
        // Each pass is one callback: publish where the deck is, hand over the master's phase,
        // measure the error, then advance both by what they played. The follower moves by its new
        // rate times 1024 samples, the master by a fixed share of its own beat. The error is read
        // from the grid directly and so does not depend on the control's own view.
        for (int i = 0; i < kTenMinutes; ++i) {
            setPosition(position);
            m_pBpmControl->setTargetBeatDistance(masterPhase);
            double fraction;
            ASSERT_TRUE(BpmControl::getBeatContext(
                    m_pTrack->getBeats(), position, nullptr, nullptr, nullptr, &fraction));
            error = BpmControl::shortestPercentageChange(masterPhase, fraction);
            if (i >= kLockedAfter) {
                worstLocked = std::max(worstLocked, std::fabs(error));
            }
            const double rate = m_pBpmControl->calcSyncedRate(0.0);
            // Within 5 percent of the reported tempo ratio, the same limit the adjustment keeps,
            // with room for rounding.
            ASSERT_GE(rate, c.reportedBpm / c.followerBpm * 0.95 - 1e-12);
            ASSERT_LE(rate, c.reportedBpm / c.followerBpm * 1.05 + 1e-12);
            position += rate * kCallbackSamples;
            masterPhase = std::fmod(masterPhase + kCallbackSamples / masterBeat, 1.0);
        }
        EXPECT_LT(worstLocked, c.bound);
        EXPECT_LT(std::fabs(error), c.bound);
    }
}

// Covers the calls made from the engine thread, where an allocation could block for an unknown
// time. Everything that may allocate, such as loading the track, happens before counting starts.
TEST_F(BpmControlFixture, EngineThreadCallsDoNotAllocate) {
    setUpFollower();
    set("loop_enabled", 1);
    set("loop_start_position", 88200);
    set("loop_end_position", 132300);
    m_pBpmControl->setTargetBeatDistance(0.25);
    setPosition(120000);
    GroupFeatureState features;
    t_allocations = 0;
    t_countAllocations = true;
    for (int i = 0; i < 10; ++i) {
        // Odd passes run the phase correction, even ones the branch for a user's nudge, so both
        // are counted.
        m_pBpmControl->calcSyncedRate(i % 2 ? 0.0 : 0.01);
        m_pBpmControl->updateBeatDistance();
        m_pBpmControl->updateLocalBpm();
        m_pBpmControl->getNearestPositionInPhase(120000, true, true);
        m_pBpmControl->collectFeatures(&features);
        m_pBpmControl->resetSyncAdjustment();
    }
    // Counting ends before the assertion, which keeps gtest's own allocations out of the result.
    t_countAllocations = false;
    EXPECT_EQ(0, t_allocations);
}

} // namespace
