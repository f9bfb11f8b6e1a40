/*
 * Checks where seeks leave a deck that is never started, so that only a seek can change its
 * position. A test places the deck, writes loop or jump controls, runs an engine callback and
 * compares the resulting sample position. The callback has to come before the comparison, because
 * seeks are queued and only carried out there. Positions count samples of both channels, two to a
 * frame.
 */
#include <gtest/gtest.h>

#include "control/controlobject.h"
#include "engine/enginebuffer.h"
#include "engine/enginedeck.h"
#include "engine/loopingcontrol.h"
#include "test/signalpathtest.h"
#include "track/track.h"

// The looping control's seeks on a deck of the mocked engine backend: they
// land where the loop says and never outside the track.
class LoopingControlDeckTest : public MockedEngineBackendTest {
  protected:
    static constexpr double kTrackSamples = 2.0 * 44100 * 10;
    // Half a second is 22050 frames, or 44100 stereo samples, which makes the track 20 beats long.
    static constexpr double kBeat = 44100.0; // at 120 BPM

    // With quantize off, positions such as 1000 are not pulled to a beat. The track length is the
    // limit that loop points and jumps are held to.
    LoopingControlDeckTest() {
        set("quantize", 0.0);
        set("track_samples", kTrackSamples);
    }

    void set(const char* item, double value) {
        ControlObject::set(ConfigKey(m_sGroup1, item), value);
    }
    double get(const char* item) const {
        return ControlObject::get(ConfigKey(m_sGroup1, item));
    }
    // Press and release follow each other without a callback between them, so the engine never
    // runs with the button held.
    void press(const char* item) {
        set(item, 1.0);
        set(item, 0.0);
    }
    void process() {
        m_pEngineMaster->process(1024);
    }
    void seekTo(double position) {
        m_pChannel1->getEngineBuffer()->queueNewPlaypos(position, EngineBuffer::SEEK_STANDARD);
        process();
    }
    double position() const {
        return m_pChannel1->getEngineBuffer()->m_pLoopingControl->getSampleOfTrack().current;
    }
};

TEST_F(LoopingControlDeckTest, ReloopBehindTheLoopJumpsBackToTheInPoint) {
    for (const char* item : {"reloop_toggle", "reloop_exit"}) {
        SCOPED_TRACE(item);
        set("loop_start_position", 1000);
        set("loop_end_position", 2000);
        seekTo(5000);
        press(item);
        EXPECT_GT(get("loop_enabled"), 0);
        process();
        EXPECT_EQ(1000, position());
        // The second pass needs the loop off again, since a toggle on an enabled loop would end
        // it.
        press("loop_exit");
    }
}

TEST_F(LoopingControlDeckTest, GotoButtonsSeekToTheLoopPoints) {
    seekTo(500);
    // Nothing to go to yet.
    press("loop_in_goto");
    press("loop_out_goto");
    press("reloop_andstop");
    process();
    EXPECT_EQ(500, position());
    set("loop_start_position", 1000);
    set("loop_end_position", 3000);
    press("loop_out_goto");
    process();
    EXPECT_EQ(3000, position());
    press("loop_in_goto");
    process();
    EXPECT_EQ(1000, position());
}

// Beat jumps over either end of the track stop at it.
TEST_F(LoopingControlDeckTest, BeatJumpsStayInsideTheTrack) {
    m_pTrack1->setBpm(120.0);
    const struct Case {
        double from;
        double beats;
        double expected;
    } cases[] = {
            {2 * kBeat, 1, 3 * kBeat},
            {2 * kBeat, -1, kBeat},
            {kBeat, -4, 0},
            {kTrackSamples - kBeat, 4, kTrackSamples},
            {kTrackSamples - kBeat, -0.5, kTrackSamples - 1.5 * kBeat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " by " << c.beats);
        seekTo(c.from);
        set("beatjump", c.beats);
        process();
        EXPECT_EQ(c.expected, position());
    }
}

TEST_F(LoopingControlDeckTest, BeatJumpWithoutBeatsStays) {
    seekTo(3000);
    set("beatjump_size", 4);
    press("beatjump_forward");
    press("beatjump_backward");
    process();
    EXPECT_EQ(3000, position());
}

// A loop that shrinks under the play position of a stopped deck takes it
// along by whole loop lengths; one that grows leaves it where it is.
TEST_F(LoopingControlDeckTest, ScalingAnEnabledLoopKeepsThePlayPositionInside) {
    set("loop_start_position", 0);
    set("loop_end_position", 4000);
    // Halving the loop to 0..2000 leaves 3500 outside, and one new length back gives 3500 - 2000 =
    // 1500. Doubling it to 0..4000 again already contains 1500.
    seekTo(3500);
    press("reloop_toggle");
    set("loop_scale", 0.5);
    process();
    process();
    EXPECT_EQ(1500, position());
    set("loop_scale", 2.0);
    process();
    process();
    EXPECT_EQ(1500, position());
}

TEST_F(LoopingControlDeckTest, RefusedLoopPointsNeverMoveThePlayPosition) {
    seekTo(1000);
    set("loop_start_position", 500);
    set("loop_end_position", kTrackSamples + 1000);
    EXPECT_EQ(-1, get("loop_end_position"));
    // The refused out point stayed at -1, so there is no complete loop to enable.
    press("reloop_toggle");
    EXPECT_EQ(0, get("loop_enabled"));
    set("loop_start_position", kTrackSamples + 1000);
    EXPECT_EQ(500, get("loop_start_position"));
    // Going to 500 shows that the seek uses the in point that was kept, not the refused value.
    press("loop_in_goto");
    process();
    EXPECT_EQ(500, position());
}
