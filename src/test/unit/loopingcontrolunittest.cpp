#include <gtest/gtest.h>

#include <QFileInfo>
#include <cmath>
#include <limits>
#include <memory>

#include "control/controlobject.h"
#include "control/controlpushbutton.h"
#include "engine/loopingcontrol.h"
#include "test/tarvotest.h"
#include "test/unit/allocationcounter.h"
#include "track/track.h"

// The looping control on its own: the controls of the deck that it reads
// are made here, the play position is handed to process as the engine
// buffer does, and no engine buffer takes the seeks.
namespace {

const QString kGroup = QStringLiteral("[Channel1]");
constexpr double kTrackSamples = 2.0 * 44100 * 60;
// At 120 BPM and 44100 Hz.
constexpr double kBeat = 44100.0;

class LoopingControlUnitTest : public TarvoTest {
  protected:
    LoopingControlUnitTest()
            : m_quantize(ConfigKey(kGroup, "quantize")),
              m_beatNext(ConfigKey(kGroup, "beat_next")),
              m_beatPrev(ConfigKey(kGroup, "beat_prev")),
              m_beatClosest(ConfigKey(kGroup, "beat_closest")),
              m_trackSamples(ConfigKey(kGroup, "track_samples")),
              m_slipEnabled(ConfigKey(kGroup, "slip_enabled")),
              m_play(ConfigKey(kGroup, "play")),
              m_pLoopingControl(std::make_unique<LoopingControl>(kGroup, config())) {
        m_beatNext.set(-1);
        m_beatPrev.set(-1);
        m_beatClosest.set(-1);
        m_trackSamples.set(kTrackSamples);
        m_pTrack = Track::createUncached(QFileInfo("/nowhere/loop-test.wav"));
        m_pTrack->setSampleRate(44100);
        m_pTrack->setDuration(60.0);
        m_pLoopingControl->trackLoaded(m_pTrack);
    }

    static double get(const char* item) {
        return ControlObject::get(ConfigKey(kGroup, item));
    }
    static void set(const char* item, double value) {
        ControlObject::set(ConfigKey(kGroup, item), value);
    }
    static void press(const char* item) {
        set(item, 1.0);
        set(item, 0.0);
    }
    bool loopEnabled() const {
        return get("loop_enabled") > 0;
    }
    // One callback of a stopped deck at position.
    void callbackAt(double position) {
        m_pLoopingControl->process(0.0, position, 1024);
    }
    // Quantize on over beats every kBeat samples, with the beat controls
    // for the play position as the quantize control publishes them.
    void useBeatsAt(double position) {
        m_pTrack->setBpm(120.0);
        m_quantize.set(1.0);
        const double prev = std::floor(position / kBeat) * kBeat;
        m_beatPrev.set(prev);
        m_beatNext.set(prev + kBeat);
        m_beatClosest.set(position - prev < kBeat / 2 ? prev : prev + kBeat);
        callbackAt(position);
    }
    void setLoop(double start, double end) {
        set("loop_start_position", start);
        set("loop_end_position", end);
    }
    void enableLoop(double start, double end) {
        setLoop(start, end);
        press("reloop_toggle");
        ASSERT_TRUE(loopEnabled());
    }

    ControlPushButton m_quantize;
    ControlObject m_beatNext;
    ControlObject m_beatPrev;
    ControlObject m_beatClosest;
    ControlObject m_trackSamples;
    ControlPushButton m_slipEnabled;
    ControlPushButton m_play;
    std::unique_ptr<LoopingControl> m_pLoopingControl;
    TrackPointer m_pTrack;
};

TEST_F(LoopingControlUnitTest, SeekInsideAdjustedLoopMovesByWholeLoopLengths) {
    const struct Case {
        double current;
        double oldIn;
        double newIn;
        double newOut;
        double expected;
    } cases[] = {
            {150, 100, 100, 200, -1},       // inside
            {100, 100, 100, 200, -1},       // on the in point
            {200, 100, 100, 200, -1},       // on the out point
            {50, 100, 100, 200, -1},        // still before the loop
            {1800, 0, 0, 500, 300},         // three lengths back
            {1000, 0, 0, 500, 500},         // lands on the out point
            {10, -1, 44100, 44400, 44110},  // 147 lengths on
            {50, 0, 100, 200, 150},         // the loop moved past the position
            {3e8 - 1, 0, 0, 2, 1},          // far away, short loop
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " into [" << c.newIn << ", "
                                        << c.newOut << "] from " << c.oldIn);
        EXPECT_DOUBLE_EQ(c.expected,
                m_pLoopingControl->seekInsideAdjustedLoop(c.current, c.oldIn, c.newIn, c.newOut));
    }
}

TEST_F(LoopingControlUnitTest, SeekInsideAnEmptyLoopGoesToItsInPoint) {
    EXPECT_EQ(100, m_pLoopingControl->seekInsideAdjustedLoop(500, 0, 100, 100));
}

TEST_F(LoopingControlUnitTest, NextTriggerFollowsTheLoopAndTheDirection) {
    double target = 0;
    EXPECT_EQ(-1, m_pLoopingControl->nextTrigger(false, 0, &target));
    EXPECT_EQ(-1, target);

    enableLoop(1000, 2000);
    EXPECT_EQ(2000, m_pLoopingControl->nextTrigger(false, 1500, &target));
    EXPECT_EQ(1000, target);
    EXPECT_EQ(1000, m_pLoopingControl->nextTrigger(true, 1500, &target));
    EXPECT_EQ(2000, target);

    // Moved without the seek flag while the play position is past it:
    // jump now, by whole loop lengths.
    set("loop_end_position", 1500);
    EXPECT_EQ(1800, m_pLoopingControl->nextTrigger(false, 1800, &target));
    EXPECT_EQ(1300, target);
    // Seen once: from then on the plain triggers.
    EXPECT_EQ(1500, m_pLoopingControl->nextTrigger(false, 1300, &target));
    EXPECT_EQ(1000, target);

    press("loop_exit");
    EXPECT_EQ(-1, m_pLoopingControl->nextTrigger(false, 1300, &target));
    EXPECT_EQ(-1, target);
}

TEST_F(LoopingControlUnitTest, NextTriggerWaitsWhileAPointIsHeld) {
    callbackAt(1500);
    enableLoop(1000, 2000);
    m_quantize.set(0);
    double target = 0;
    set("loop_out", 1.0);
    EXPECT_EQ(-1, m_pLoopingControl->nextTrigger(false, 1500, &target));
    callbackAt(1600);
    EXPECT_EQ(1600, get("loop_end_position"));
    // Released while playing forward: jump back at once.
    set("loop_out", 0.0);
    EXPECT_EQ(1600, m_pLoopingControl->nextTrigger(false, 1600, &target));
    EXPECT_EQ(1000, target);
}

TEST_F(LoopingControlUnitTest, SyncPositionIsBroughtIntoTheLoop) {
    double unchanged = m_pLoopingControl->getSyncPositionInsideLoop(1500, 2500);
    EXPECT_EQ(2500, unchanged);
    enableLoop(1000, 2000);
    const struct Case {
        double requested;
        double synced;
        double expected;
    } cases[] = {
            {1500, 1600, 1600},
            {1500, 900, 1900},   // before the loop: from the out point back
            {1500, 2100, 1100},  // beyond it: from the in point on
            {1500, 2000, 1000},
            {500, 2100, 2100},   // requested outside the loop
            {2000, 2100, 2100},  // the out point is outside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.requested << " " << c.synced);
        EXPECT_EQ(c.expected, m_pLoopingControl->getSyncPositionInsideLoop(c.requested, c.synced));
    }
}

TEST_F(LoopingControlUnitTest, HintsKeepTheLoopPointsCached) {
    HintVector hints;
    m_pLoopingControl->hintReader(&hints);
    EXPECT_EQ(0, hints.size());

    setLoop(1001, 2001);
    m_pLoopingControl->hintReader(&hints);
    ASSERT_EQ(1, hints.size());
    EXPECT_EQ(500, hints[0].frame);
    EXPECT_EQ(0, hints[0].frameCount);
    EXPECT_EQ(10, hints[0].priority);

    hints.clear();
    press("reloop_toggle");
    m_pLoopingControl->hintReader(&hints);
    ASSERT_EQ(2, hints.size());
    EXPECT_EQ(500, hints[0].frame);
    EXPECT_EQ(0, hints[0].frameCount);
    EXPECT_EQ(2, hints[0].priority);
    // Read backwards from the out point.
    EXPECT_EQ(1001, hints[1].frame);
    EXPECT_EQ(-1, hints[1].frameCount);
    EXPECT_EQ(10, hints[1].priority);
}

TEST_F(LoopingControlUnitTest, SeeksOutOfOrAcrossTheLoopEndIt) {
    const struct Case {
        double from;
        double to;
        bool stays;
    } cases[] = {
            {1500, 1200, true},
            {1500, 500, false},   // out before the in point
            {1500, 2500, false},  // out beyond the out point
            {500, 2500, false},   // across the loop
            {500, 800, true},     // still before it
            {500, 1500, true},    // into it
            {2500, 3000, true},   // behind it already
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        callbackAt(c.from);
        enableLoop(1000, 2000);
        m_pLoopingControl->notifySeek(c.to);
        EXPECT_EQ(c.stays, loopEnabled());
        press("loop_exit");
    }
}

// Loop points that the track cannot play are refused and the control
// shows the loop as it is.
TEST_F(LoopingControlUnitTest, LoopPointsOutsideTheTrackAreRefused) {
    setLoop(1000, 2000);
    const double badStarts[] = {kTrackSamples + 2, -5, std::numeric_limits<double>::quiet_NaN()};
    for (double start : badStarts) {
        SCOPED_TRACE(start);
        set("loop_start_position", start);
        EXPECT_EQ(1000, get("loop_start_position"));
        EXPECT_EQ(2000, get("loop_end_position"));
    }
    set("loop_end_position", kTrackSamples + 2);
    EXPECT_EQ(2000, get("loop_end_position"));
    // The track's end itself is fine.
    set("loop_end_position", kTrackSamples);
    EXPECT_EQ(kTrackSamples, get("loop_end_position"));
}

TEST_F(LoopingControlUnitTest, LoopsShorterThanOneFrameAreRefused) {
    callbackAt(1000);
    enableLoop(1000, 2000);
    // An out point less than a frame after the in point is refused...
    set("loop_end_position", 1001);
    EXPECT_EQ(2000, get("loop_end_position"));
    EXPECT_TRUE(loopEnabled());
    set("loop_end_position", 1002);
    EXPECT_EQ(1002, get("loop_end_position"));
    // ...and an in point that close to the out point ends the loop.
    set("loop_start_position", 1001);
    EXPECT_EQ(-1, get("loop_end_position"));
    EXPECT_FALSE(loopEnabled());
    double target;
    EXPECT_EQ(-1, m_pLoopingControl->nextTrigger(false, 1000, &target));
}

TEST_F(LoopingControlUnitTest, LoopScaleKeepsTheStartAndRefusesBadLengths) {
    setLoop(1000, 2000);
    const struct Case {
        double factor;
        double end;
    } cases[] = {
            {0.5, 1500},
            {0.5, 1500},  // 250 samples would be too short
            {4.0, 3000},
            {-1.0, 3000},
            {0.0, 3000},
            {std::numeric_limits<double>::quiet_NaN(), 3000},
            {1e9, 3000},  // past the track's end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        set("loop_scale", c.factor);
        EXPECT_EQ(1000, get("loop_start_position"));
        EXPECT_EQ(c.end, get("loop_end_position"));
    }
}

TEST_F(LoopingControlUnitTest, BeatLoopsWithoutBeatsOnlyKeepTheSize) {
    callbackAt(5000);
    const char* const presses[] = {"beatloop_4_activate", "beatloop_activate",
            "beatlooproll_activate", "loop_double", "loop_halve", "beatloop_1_toggle"};
    for (const char* item : presses) {
        SCOPED_TRACE(item);
        press(item);
        EXPECT_FALSE(loopEnabled());
        EXPECT_EQ(-1, get("loop_start_position"));
        EXPECT_EQ(-1, get("loop_end_position"));
    }
    set("beatloop", 8);
    EXPECT_FALSE(loopEnabled());
    EXPECT_EQ(8, get("beatloop_size"));
    EXPECT_EQ(0, get("beatloop_8_enabled"));
    // Beat jumps and loop moves need beats too.
    setLoop(1000, 2000);
    press("loop_move_1_forward");
    set("beatjump", 4);
    EXPECT_EQ(1000, get("loop_start_position"));
    EXPECT_EQ(2000, get("loop_end_position"));
}

TEST_F(LoopingControlUnitTest, BeatLoopsPastTheTrackEndAreRefused) {
    m_pTrack->setBpm(120.0);
    m_quantize.set(0);
    callbackAt(kTrackSamples - 3 * kBeat);
    press("beatloop_4_activate");
    EXPECT_FALSE(loopEnabled());
    EXPECT_EQ(-1, get("loop_end_position"));
    EXPECT_EQ(4, get("beatloop_size"));
    press("beatloop_2_activate");
    EXPECT_TRUE(loopEnabled());
    EXPECT_EQ(kTrackSamples - kBeat, get("loop_end_position"));
    press("loop_double");
    EXPECT_EQ(kTrackSamples - kBeat, get("loop_end_position"));
    EXPECT_EQ(2, get("beatloop_size"));
    // Moving the loop past the end is refused as well.
    press("loop_move_2_forward");
    EXPECT_EQ(kTrackSamples - 3 * kBeat, get("loop_start_position"));
}

TEST_F(LoopingControlUnitTest, LoopOutCloseToTheInPointGivesTheShortestLoop) {
    m_quantize.set(0);
    callbackAt(1000);
    press("loop_in");
    callbackAt(1100);
    press("loop_out");
    EXPECT_EQ(1000, get("loop_start_position"));
    EXPECT_EQ(1300, get("loop_end_position"));
    EXPECT_TRUE(loopEnabled());
}

TEST_F(LoopingControlUnitTest, LoopInTooCloseToTheStartOfTheTrackIsIgnored) {
    m_quantize.set(0);
    setLoop(50, 250);
    callbackAt(100);
    press("loop_in");
    // 250 - 300 would lie before the track.
    EXPECT_EQ(50, get("loop_start_position"));
}

TEST_F(LoopingControlUnitTest, QuantizedLoopInTakesTheClosestBeatOrWhileHeldThePrevious) {
    useBeatsAt(10 * kBeat + 30000);
    press("loop_in");
    EXPECT_EQ(11 * kBeat, get("loop_start_position"));

    enableLoop(2 * kBeat, 20 * kBeat);
    useBeatsAt(10 * kBeat + 30000);
    set("loop_in", 1.0);
    callbackAt(10 * kBeat + 30000);
    EXPECT_EQ(10 * kBeat, get("loop_start_position"));
    set("loop_in", 0.0);
    EXPECT_EQ(10 * kBeat, get("loop_start_position"));
    EXPECT_EQ(10, get("beatloop_size"));
}

TEST_F(LoopingControlUnitTest, QuantizedSubBeatLoopStartsOnItsDivision) {
    useBeatsAt(10 * kBeat + 0.6 * kBeat);
    set("beatloop_size", 0.25);
    press("beatloop_activate");
    EXPECT_EQ(10.5 * kBeat, get("loop_start_position"));
    EXPECT_EQ(10.75 * kBeat, get("loop_end_position"));
    EXPECT_EQ(1, get("beatloop_0.25_enabled"));
}

TEST_F(LoopingControlUnitTest, BeatLoopSizesStayWithinTheirRange) {
    useBeatsAt(4 * kBeat);
    press("beatloop_0.03125_activate");
    const double end = get("loop_end_position");
    EXPECT_EQ(4 * kBeat + kBeat / 32, end);
    press("loop_halve");
    EXPECT_EQ(0.03125, get("beatloop_size"));
    EXPECT_EQ(end, get("loop_end_position"));
    set("beatloop", 0);
    EXPECT_EQ(0.03125, get("beatloop_size"));
    // 2000 beats are 512, which do not fit into the track's 120.
    set("beatloop", 2000);
    EXPECT_EQ(0.03125, get("beatloop_size"));
    EXPECT_EQ(end, get("loop_end_position"));
    set("beatloop", 64);
    EXPECT_EQ(4 * kBeat + 64 * kBeat, get("loop_end_position"));
    EXPECT_EQ(1, get("beatloop_64_enabled"));
    // A negative size only switches the beat loop's lamp off.
    set("beatloop", -1);
    EXPECT_EQ(0, get("beatloop_64_enabled"));
    EXPECT_TRUE(loopEnabled());
    EXPECT_EQ(4 * kBeat + 64 * kBeat, get("loop_end_position"));
}

TEST_F(LoopingControlUnitTest, LoopRollRunsWhileHeld) {
    useBeatsAt(3 * kBeat);
    set("beatlooproll_1_activate", 1.0);
    EXPECT_EQ(1, m_slipEnabled.get());
    EXPECT_TRUE(loopEnabled());
    EXPECT_EQ(3 * kBeat, get("loop_start_position"));
    EXPECT_EQ(4 * kBeat, get("loop_end_position"));
    EXPECT_EQ(1, get("beatloop_1_enabled"));
    set("beatlooproll_1_activate", 0.0);
    EXPECT_EQ(0, m_slipEnabled.get());
    EXPECT_FALSE(loopEnabled());
    EXPECT_EQ(0, get("beatloop_1_enabled"));
}

TEST_F(LoopingControlUnitTest, LoopMoveShiftsBothPoints) {
    useBeatsAt(5 * kBeat);
    setLoop(4 * kBeat, 6 * kBeat);
    press("loop_move_1_backward");
    EXPECT_EQ(3 * kBeat, get("loop_start_position"));
    EXPECT_EQ(5 * kBeat, get("loop_end_position"));
    press("loop_move_0.5_forward");
    EXPECT_EQ(3.5 * kBeat, get("loop_start_position"));
    EXPECT_EQ(5.5 * kBeat, get("loop_end_position"));
    // Not before the start of the track.
    press("loop_move_4_backward");
    EXPECT_EQ(3.5 * kBeat, get("loop_start_position"));
}

TEST_F(LoopingControlUnitTest, NumberedControlsExistForEverySize) {
    ASSERT_EQ(15, LoopingControl::getBeatSizes().size());
    for (double size : LoopingControl::getBeatSizes()) {
        const QString name = QString::number(size);
        for (const QString& item : {QString("beatloop_%1"), QString("beatloop_%1_activate"),
                     QString("beatloop_%1_toggle"), QString("beatlooproll_%1_activate"),
                     QString("beatloop_%1_enabled"), QString("beatjump_%1_forward"),
                     QString("beatjump_%1_backward"), QString("loop_move_%1_forward"),
                     QString("loop_move_%1_backward")}) {
            EXPECT_NE(nullptr, ControlObject::getControl(ConfigKey(kGroup, item.arg(name)), false))
                    << item.arg(name).toStdString();
        }
    }
    EXPECT_NE(nullptr, ControlObject::getControl(ConfigKey(kGroup, "beatloop_0.03125_enabled")));
    // The alias reaches the same control.
    enableLoop(1000, 2000);
    press("reloop_exit");
    EXPECT_FALSE(loopEnabled());
}

// A release of loop_out after a press that set nothing must still place
// the out point the next time the button is held during a loop.
TEST_F(LoopingControlUnitTest, LoopOutPressWithoutInPointDoesNotSwallowALaterRelease) {
    m_quantize.set(0);
    callbackAt(1000);
    press("loop_out");
    EXPECT_EQ(-1, get("loop_end_position"));
    enableLoop(500, 3000);
    set("loop_out", 1.0);
    callbackAt(2000);
    set("loop_out", 0.0);
    EXPECT_EQ(2000, get("loop_end_position"));
    double target;
    EXPECT_EQ(2000, m_pLoopingControl->nextTrigger(false, 1500, &target));
}

// The engine thread's part allocates nothing, also while a loop point
// follows the play position.
TEST_F(LoopingControlUnitTest, EngineThreadAllocatesNothing) {
    useBeatsAt(2 * kBeat);
    enableLoop(kBeat, 8 * kBeat);
    HintVector hints;
    double target;
    const char* const held[] = {nullptr, "loop_in", "loop_out"};
    long allocations = 0;
    for (const char* item : held) {
        if (item) {
            set(item, 1.0);
        }
        for (int i = 0; i < 50; ++i) {
            // The beat controls move as the quantize control would move them.
            m_beatClosest.set(2 * kBeat + (i % 3) * kBeat);
            t_allocations = 0;
            t_countAllocations = true;
            callbackAt(2 * kBeat + 1000 * (i % 7));
            m_pLoopingControl->nextTrigger(i % 2 == 0, 3 * kBeat, &target);
            hints.clear();
            m_pLoopingControl->hintReader(&hints);
            m_pLoopingControl->notifySeek(3 * kBeat);
            t_countAllocations = false;
            allocations += t_allocations;
        }
        if (item) {
            set(item, 0.0);
        }
    }
    EXPECT_EQ(0, allocations);
}

} // namespace
