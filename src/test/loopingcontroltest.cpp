/*
 * Drives the looping control of one deck through its named controls, as buttons would, and checks
 * loop points, loop state and play position. SetUp opens the proxies; a test then sets values or
 * presses buttons, runs engine callbacks where an effect needs one, and reads the controls back.
 * Seeks are queued and take effect in a callback, whereas many loop changes are expected as soon
 * as a button is set. Positions are in samples, and tests that need beats set a BPM on m_pTrack1
 * first.
 */
#include <gtest/gtest.h>

#include <memory>

#include "control/controlproxy.h"
#include "engine/enginebuffer.h"
#include "engine/enginedeck.h"
#include "engine/loopingcontrol.h"
#include "test/signalpathtest.h"
#include "track/track.h"

namespace {

// Tolerance in samples for positions that have been through beat arithmetic and may be off in the
// last bits; the other positions are compared exactly.
constexpr double kLoopPositionMaxAbsError = 1e-9;

} // namespace

class LoopingControlTest : public MockedEngineBackendTest {
  public:
    LoopingControlTest()
            : kTrackLengthSamples(300000000) {
    }

  protected:
    void SetUp() override {
        // The base set-up runs first so that the proxies are made once the deck is in place.
        MockedEngineBackendTest::SetUp();
        m_pQuantizeEnabled = makeProxy("quantize");
        // Quantize is on by default here. Tests that offer a beat but want the exact play position
        // have to turn it off.
        m_pQuantizeEnabled->set(1.0);
        m_pNextBeat = makeProxy("beat_next");
        // Here -1 stands for no beat. With quantize on and both beat controls at -1, loop points
        // fall on the play position itself.
        m_pNextBeat->set(-1);
        m_pClosestBeat = makeProxy("beat_closest");
        m_pClosestBeat->set(-1);
        m_pTrackSamples = makeProxy("track_samples");
        // Written by hand so that the tests working near the end of the track know its length
        // exactly.
        m_pTrackSamples->set(kTrackLengthSamples);
        m_pButtonLoopIn = makeProxy("loop_in");
        m_pButtonLoopOut = makeProxy("loop_out");
        m_pButtonLoopExit = makeProxy("loop_exit");
        m_pButtonReloopToggle = makeProxy("reloop_toggle");
        m_pButtonReloopAndStop = makeProxy("reloop_andstop");
        m_pButtonLoopDouble = makeProxy("loop_double");
        m_pButtonLoopHalve = makeProxy("loop_halve");
        m_pLoopEnabled = makeProxy("loop_enabled");
        m_pLoopStartPoint = makeProxy("loop_start_position");
        m_pLoopEndPoint = makeProxy("loop_end_position");
        m_pLoopScale = makeProxy("loop_scale");
        m_pButtonPlay = makeProxy("play");
        m_pPlayPosition = makeProxy("playposition");
        m_pButtonLoopMoveForward = makeProxy("loop_move_1_forward");
        m_pButtonLoopMoveBackward = makeProxy("loop_move_1_backward");
        m_pButtonBeatLoop2Activate = makeProxy("beatloop_2_activate");
        m_pButtonBeatLoop4Activate = makeProxy("beatloop_4_activate");
        m_pBeatLoop2Enabled = makeProxy("beatloop_2_enabled");
        m_pBeatLoop4Enabled = makeProxy("beatloop_4_enabled");
        m_pBeatLoop64Enabled = makeProxy("beatloop_64_enabled");
        m_pBeatLoop = makeProxy("beatloop");
        m_pBeatLoopSize = makeProxy("beatloop_size");
        m_pButtonBeatLoopActivate = makeProxy("beatloop_activate");
        m_pBeatJumpSize = makeProxy("beatjump_size");
        m_pButtonBeatJumpForward = makeProxy("beatjump_forward");
        m_pButtonBeatJumpBackward = makeProxy("beatjump_backward");
    }

    // Every proxy is bound to m_sGroup1, so all buttons and readings concern the same deck. The
    // caller owns the proxy.
    std::unique_ptr<ControlProxy> makeProxy(const char* item) {
        return std::make_unique<ControlProxy>(m_sGroup1, item);
    }

    bool isLoopEnabled() {
        return m_pLoopEnabled->get() > 0.0;
    }

    // Runs one engine callback. No test here presses play, so the position is expected to change
    // through seeks, jumps and loop changes alone, which is what allows exact comparisons such as
    // 1800 in LoopScale_HalvesLoop.
    void processBuffer() {
        m_pEngineMaster->process(1024);
    }

    void seekToSampleAndProcess(double new_pos) {
        // This only queues the seek; without the callback that follows, currentSample would still
        // give the old position.
        m_pChannel1->getEngineBuffer()->queueNewPlaypos(new_pos, EngineBuffer::SEEK_STANDARD);
        processBuffer();
    }

    // The looping control of deck 1, which the engine buffer keeps to
    // itself and its friends.
    LoopingControl* loopingControl() {
        return m_pChannel1->getEngineBuffer()->m_pLoopingControl;
    }

    // The position as the looping control last received it. After a jump or a loop move it is out
    // of date until a callback has run.
    double currentSample() {
        return loopingControl()->getSampleOfTrack().current;
    }

    // A full click with no callback in between. Tests that need a button held set it to 1
    // themselves, seek or jump, and then set it to 0.
    static void press(const std::unique_ptr<ControlProxy>& pButton) {
        pButton->set(1);
        pButton->set(0);
    }

    // One beat at 120 BPM is 44100 samples, hence 88200 samples per second, so this length is
    // about 56 minutes. Tests meet the end of the track only when they aim for it.
    const int kTrackLengthSamples;
    std::unique_ptr<ControlProxy> m_pNextBeat;
    std::unique_ptr<ControlProxy> m_pClosestBeat;
    std::unique_ptr<ControlProxy> m_pQuantizeEnabled;
    std::unique_ptr<ControlProxy> m_pTrackSamples;
    std::unique_ptr<ControlProxy> m_pButtonLoopIn;
    std::unique_ptr<ControlProxy> m_pButtonLoopOut;
    std::unique_ptr<ControlProxy> m_pButtonLoopExit;
    std::unique_ptr<ControlProxy> m_pButtonReloopToggle;
    std::unique_ptr<ControlProxy> m_pButtonReloopAndStop;
    std::unique_ptr<ControlProxy> m_pButtonLoopDouble;
    std::unique_ptr<ControlProxy> m_pButtonLoopHalve;
    std::unique_ptr<ControlProxy> m_pLoopEnabled;
    std::unique_ptr<ControlProxy> m_pLoopStartPoint;
    std::unique_ptr<ControlProxy> m_pLoopEndPoint;
    // A factor for the loop length, applied when set: 2.0 doubles the loop and 0.5 halves it, with
    // the start kept.
    std::unique_ptr<ControlProxy> m_pLoopScale;
    std::unique_ptr<ControlProxy> m_pPlayPosition;
    std::unique_ptr<ControlProxy> m_pButtonPlay;
    std::unique_ptr<ControlProxy> m_pButtonLoopMoveForward;
    std::unique_ptr<ControlProxy> m_pButtonLoopMoveBackward;
    std::unique_ptr<ControlProxy> m_pButtonBeatLoop2Activate;
    std::unique_ptr<ControlProxy> m_pButtonBeatLoop4Activate;
    // The numbered flags are true while a loop of that many beats is enabled, and false again once
    // it is resized or switched off.
    std::unique_ptr<ControlProxy> m_pBeatLoop2Enabled;
    std::unique_ptr<ControlProxy> m_pBeatLoop4Enabled;
    std::unique_ptr<ControlProxy> m_pBeatLoop64Enabled;
    // Setting this starts a loop of the given number of beats, whereas beatloop_size below only
    // sets the size.
    std::unique_ptr<ControlProxy> m_pBeatLoop;
    std::unique_ptr<ControlProxy> m_pBeatLoopSize;
    std::unique_ptr<ControlProxy> m_pButtonBeatLoopActivate;
    std::unique_ptr<ControlProxy> m_pBeatJumpSize;
    std::unique_ptr<ControlProxy> m_pButtonBeatJumpForward;
    std::unique_ptr<ControlProxy> m_pButtonBeatJumpBackward;
};

TEST_F(LoopingControlTest, LoopSet) {
    m_pLoopStartPoint->set(0);
    m_pLoopEndPoint->set(100);
    seekToSampleAndProcess(50);
    // Setting both points defines a loop but does not switch it on; other tests press
    // reloop_toggle for that.
    EXPECT_FALSE(isLoopEnabled());
    EXPECT_EQ(0, m_pLoopStartPoint->get());
    EXPECT_EQ(100, m_pLoopEndPoint->get());
}

TEST_F(LoopingControlTest, LoopSetOddSamples) {
    // Odd and fractional positions have to be kept as given, not rounded to even or whole numbers.
    m_pLoopStartPoint->set(1);
    m_pLoopEndPoint->set(101.5);
    seekToSampleAndProcess(50);
    EXPECT_EQ(1, m_pLoopStartPoint->get());
    EXPECT_EQ(101.5, m_pLoopEndPoint->get());
}

TEST_F(LoopingControlTest, LoopInSetInsideLoopContinues) {
    m_pLoopStartPoint->set(0);
    m_pLoopEndPoint->set(100);
    press(m_pButtonReloopToggle);
    // The seek lands inside the enabled loop and leaves it on; LoopEscape covers seeks that land
    // outside.
    seekToSampleAndProcess(50);
    EXPECT_TRUE(isLoopEnabled());
    EXPECT_EQ(0, m_pLoopStartPoint->get());
    EXPECT_EQ(100, m_pLoopEndPoint->get());
    // The play position of 50 is still within 10 to 100, so the loop goes on with a later start.
    m_pLoopStartPoint->set(10);
    EXPECT_TRUE(isLoopEnabled());
    EXPECT_EQ(10, m_pLoopStartPoint->get());
    EXPECT_EQ(100, m_pLoopEndPoint->get());
}

TEST_F(LoopingControlTest, LoopInSetAfterLoopOutStops) {
    m_pLoopStartPoint->set(0);
    m_pLoopEndPoint->set(100);
    press(m_pButtonReloopToggle);
    seekToSampleAndProcess(50);
    EXPECT_TRUE(isLoopEnabled());
    EXPECT_EQ(0, m_pLoopStartPoint->get());
    EXPECT_EQ(100, m_pLoopEndPoint->get());
    // With the end at 100, a start of 110 would leave a loop of negative length. The new start is
    // taken, the end is cleared to -1 and the loop switched off.
    m_pLoopStartPoint->set(110);
    EXPECT_FALSE(isLoopEnabled());
    EXPECT_EQ(110, m_pLoopStartPoint->get());
    EXPECT_EQ(-1, m_pLoopEndPoint->get());
}

TEST_F(LoopingControlTest, LoopOutSetInsideLoopContinues) {
    m_pLoopStartPoint->set(0);
    m_pLoopEndPoint->set(100);
    press(m_pButtonReloopToggle);
    seekToSampleAndProcess(50);
    EXPECT_TRUE(isLoopEnabled());
    EXPECT_EQ(0, m_pLoopStartPoint->get());
    EXPECT_EQ(100, m_pLoopEndPoint->get());
    // The new end of 80 is still past both the start and the play position of 50, so only the end
    // changes.
    m_pLoopEndPoint->set(80);
    EXPECT_TRUE(isLoopEnabled());
    EXPECT_EQ(0, m_pLoopStartPoint->get());
    EXPECT_EQ(80, m_pLoopEndPoint->get());
}

TEST_F(LoopingControlTest, LoopOutSetBeforeLoopInIgnored) {
    m_pLoopStartPoint->set(10);
    m_pLoopEndPoint->set(100);
    press(m_pButtonReloopToggle);
    seekToSampleAndProcess(50);
    EXPECT_TRUE(isLoopEnabled());
    EXPECT_EQ(10, m_pLoopStartPoint->get());
    EXPECT_EQ(100, m_pLoopEndPoint->get());
    // Unlike a start set past the end, an end set before the start is refused: 0 lies before 10,
    // so 100 stays and the loop remains on.
    m_pLoopEndPoint->set(0);
    EXPECT_TRUE(isLoopEnabled());
    EXPECT_EQ(10, m_pLoopStartPoint->get());
    EXPECT_EQ(100, m_pLoopEndPoint->get());
}

TEST_F(LoopingControlTest, LoopInButton_QuantizeDisabled) {
    m_pQuantizeEnabled->set(0);
    m_pClosestBeat->set(100);
    m_pNextBeat->set(100);
    // The beat controls offer 100, but with quantize off the loop has to start at the play
    // position of 50.
    seekToSampleAndProcess(50);
    press(m_pButtonLoopIn);
    processBuffer();
    EXPECT_EQ(50, m_pLoopStartPoint->get());
}

TEST_F(LoopingControlTest, LoopInButton_QuantizeEnabledNoBeats) {
    m_pQuantizeEnabled->set(1);
    m_pClosestBeat->set(-1);
    m_pNextBeat->set(-1);
    seekToSampleAndProcess(50);
    press(m_pButtonLoopIn);
    // Read without another callback, so the press itself has to set the point.
    EXPECT_EQ(50, m_pLoopStartPoint->get());
}

TEST_F(LoopingControlTest, LoopInButton_AdjustLoopInPointOutsideLoop) {
    m_pLoopStartPoint->set(1000);
    m_pLoopEndPoint->set(2000);
    press(m_pButtonReloopToggle);
    // While a loop is enabled, holding loop_in adjusts its start, and the position at release
    // counts. A full press before the seek would put the start at the old position instead of 50.
    m_pButtonLoopIn->set(1);
    seekToSampleAndProcess(50);
    m_pButtonLoopIn->set(0);
    EXPECT_EQ(50, m_pLoopStartPoint->get());
}

TEST_F(LoopingControlTest, LoopInButton_AdjustLoopInPointInsideLoop) {
    m_pLoopStartPoint->set(1000);
    m_pLoopEndPoint->set(2000);
    press(m_pButtonReloopToggle);
    m_pButtonLoopIn->set(1);
    // Moving to 1500 inside the loop cuts it from 1000 samples to 500.
    seekToSampleAndProcess(1500);
    m_pButtonLoopIn->set(0);
    EXPECT_EQ(1500, m_pLoopStartPoint->get());
}

TEST_F(LoopingControlTest, LoopOutButton_QuantizeDisabled) {
    m_pQuantizeEnabled->set(0);
    m_pClosestBeat->set(1000);
    m_pNextBeat->set(1000);
    seekToSampleAndProcess(500);
    // The start is set by hand so that loop_out has something to close: the loop runs from 0 to
    // 500 and does not snap to the beat at 1000.
    m_pLoopStartPoint->set(0);
    press(m_pButtonLoopOut);
    EXPECT_EQ(500, m_pLoopEndPoint->get());
}

// With quantize on but no beat to snap to, the end falls on the play position, just as the start
// does for loop_in.
TEST_F(LoopingControlTest, LoopOutButton_QuantizeEnabledNoBeats) {
    m_pQuantizeEnabled->set(1);
    m_pClosestBeat->set(-1);
    m_pNextBeat->set(-1);
    seekToSampleAndProcess(500);
    m_pLoopStartPoint->set(0);
    press(m_pButtonLoopOut);
    EXPECT_EQ(500, m_pLoopEndPoint->get());
}

TEST_F(LoopingControlTest, LoopOutButton_AdjustLoopOutPointOutsideLoop) {
    m_pLoopStartPoint->set(1000);
    m_pLoopEndPoint->set(2000);
    press(m_pButtonReloopToggle);
    m_pButtonLoopOut->set(1);
    // The play position passes the old end while the button is held. On release the loop has grown
    // from 1000 samples to 2000, with its start kept.
    seekToSampleAndProcess(3000);
    m_pButtonLoopOut->set(0);
    EXPECT_EQ(3000, m_pLoopEndPoint->get());
}

TEST_F(LoopingControlTest, LoopOutButton_AdjustLoopOutPointInsideLoop) {
    m_pLoopStartPoint->set(100);
    m_pLoopEndPoint->set(2000);
    press(m_pButtonReloopToggle);
    m_pButtonLoopOut->set(1);
    // The mirror case: the position stays inside the loop, and the end is drawn back from 2000 to
    // 1500.
    seekToSampleAndProcess(1500);
    m_pButtonLoopOut->set(0);
    EXPECT_EQ(1500, m_pLoopEndPoint->get());
}

TEST_F(LoopingControlTest, LoopInOutButtons_QuantizeEnabled) {
    // Gives the track beats, so that beat_closest has a real position in place of the -1 from
    // SetUp. One beat at 60 BPM is 88200 samples.
    m_pTrack1->setBpm(60.0);
    m_pQuantizeEnabled->set(1);
    seekToSampleAndProcess(500);
    press(m_pButtonLoopIn);
    EXPECT_EQ(m_pClosestBeat->get(), m_pLoopStartPoint->get());

    // Set a loop of 4 beats.
    m_pBeatJumpSize->set(4);
    // Jumps 4 x 88200 = 352800 samples. As both points snap to the closest beat, the hand-made
    // loop is exactly 4 beats long and is expected to count as a beat loop.
    press(m_pButtonBeatJumpForward);
    processBuffer();
    press(m_pButtonLoopOut);
    processBuffer();
    EXPECT_EQ(m_pClosestBeat->get(), m_pLoopEndPoint->get());
    EXPECT_EQ(4, m_pBeatLoopSize->get());
    EXPECT_TRUE(m_pBeatLoop4Enabled->toBool());

    // Moving the out point one beat on makes it no beat loop of 4 beats.
    m_pBeatJumpSize->set(1);
    m_pButtonLoopOut->set(1);
    // Jumping with loop_out held moves only the end. Without the button held, the whole loop would
    // move, as in Beatjump_MovesActiveLoop.
    press(m_pButtonBeatJumpForward);
    m_pButtonLoopOut->set(0);
    processBuffer();
    EXPECT_EQ(m_pClosestBeat->get(), m_pLoopEndPoint->get());
    EXPECT_FALSE(m_pBeatLoop4Enabled->toBool());
}

TEST_F(LoopingControlTest, ReloopToggleButton_TogglesLoop) {
    m_pQuantizeEnabled->set(0);
    m_pClosestBeat->set(-1);
    m_pNextBeat->set(-1);
    seekToSampleAndProcess(500);
    m_pLoopStartPoint->set(0);
    press(m_pButtonLoopOut);
    // Closing the loop with loop_out also switches it on; no press of reloop_toggle is needed.
    EXPECT_TRUE(isLoopEnabled());
    EXPECT_EQ(0, m_pLoopStartPoint->get());
    EXPECT_EQ(500, m_pLoopEndPoint->get());
    // Switching off keeps both points, so the next press brings back the same loop.
    press(m_pButtonReloopToggle);
    EXPECT_FALSE(isLoopEnabled());
    EXPECT_EQ(0, m_pLoopStartPoint->get());
    EXPECT_EQ(500, m_pLoopEndPoint->get());
    press(m_pButtonReloopToggle);
    EXPECT_TRUE(isLoopEnabled());
    EXPECT_EQ(0, m_pLoopStartPoint->get());
    EXPECT_EQ(500, m_pLoopEndPoint->get());

    // The exit button only exits.
    press(m_pButtonLoopExit);
    EXPECT_FALSE(isLoopEnabled());
    press(m_pButtonLoopExit);
    EXPECT_FALSE(isLoopEnabled());
}

TEST_F(LoopingControlTest, ReloopToggleButton_DoesNotJumpAhead) {
    m_pLoopStartPoint->set(1000);
    m_pLoopEndPoint->set(2000);
    seekToSampleAndProcess(0);
    // The loop lies ahead of the play position. Switching it on must not pull the position forward
    // to 1000, which the comparison below checks after a further seek.
    press(m_pButtonReloopToggle);
    seekToSampleAndProcess(50);
    EXPECT_LE(currentSample(), m_pLoopStartPoint->get());
}

TEST_F(LoopingControlTest, ReloopAndStopButton) {
    m_pLoopStartPoint->set(1000);
    m_pLoopEndPoint->set(2000);
    seekToSampleAndProcess(1500);
    press(m_pButtonReloopToggle);
    press(m_pButtonReloopAndStop);
    // The return from 1500 to the loop start at 1000 shows only after a callback. The loop stays
    // on.
    processBuffer();
    EXPECT_EQ(m_pLoopStartPoint->get(), currentSample());
    EXPECT_TRUE(m_pLoopEnabled->toBool());
}

TEST_F(LoopingControlTest, LoopScale_DoublesLoop) {
    seekToSampleAndProcess(0);
    // No BPM is set and both beat controls are at -1, so the points land on 0 and 500 although
    // quantize is on.
    press(m_pButtonLoopIn);
    seekToSampleAndProcess(500);
    press(m_pButtonLoopOut);
    EXPECT_EQ(0, m_pLoopStartPoint->get());
    EXPECT_EQ(500, m_pLoopEndPoint->get());
    m_pLoopScale->set(2.0);
    EXPECT_EQ(0, m_pLoopStartPoint->get());
    EXPECT_EQ(1000, m_pLoopEndPoint->get());
    // The same value a second time has to scale again, from 1000 to 2000, so the request must not
    // be dropped as unchanged.
    m_pLoopScale->set(2.0);
    EXPECT_EQ(0, m_pLoopStartPoint->get());
    EXPECT_EQ(2000, m_pLoopEndPoint->get());
}

TEST_F(LoopingControlTest, LoopScale_HalvesLoop) {
    m_pLoopStartPoint->set(0);
    m_pLoopEndPoint->set(2000);
    // Chosen to lie inside 0 to 2000 but outside the halved loop of 0 to 1000.
    seekToSampleAndProcess(1800);
    EXPECT_EQ(0, m_pLoopStartPoint->get());
    EXPECT_EQ(2000, m_pLoopEndPoint->get());
    EXPECT_EQ(1800, currentSample());
    EXPECT_FALSE(isLoopEnabled());
    m_pLoopScale->set(0.5);
    processBuffer();
    EXPECT_EQ(0, m_pLoopStartPoint->get());
    EXPECT_EQ(1000, m_pLoopEndPoint->get());

    // A disabled loop does not move the play position.
    EXPECT_EQ(1800, currentSample());

    // The toggle acts on the value 1, without a release. The loop goes on even though 1800 lies
    // past its end at 1000.
    m_pButtonReloopToggle->set(1);
    EXPECT_TRUE(isLoopEnabled());
    m_pLoopScale->set(0.5);
    processBuffer();
    EXPECT_EQ(0, m_pLoopStartPoint->get());
    EXPECT_EQ(500, m_pLoopEndPoint->get());

    // Past the shortened loop, the next trigger is now, with the target
    // brought into the loop.
    double target;
    double trigger = loopingControl()->nextTrigger(false, 1800, &target);
    // The position keeps its place within the loop: 1800 = 3 x 500 + 300. The trigger equals the
    // position passed in, so the jump is due at once.
    EXPECT_EQ(300, target);
    EXPECT_EQ(1800, trigger);
}

TEST_F(LoopingControlTest, LoopDoubleButton_IgnoresPastTrackEnd) {
    seekToSampleAndProcess(50);
    // The loop fills the second half of the track, from 150000000 to 300000000. Doubled, it would
    // end at 450000000, so the press has to leave both points alone.
    m_pLoopStartPoint->set(kTrackLengthSamples / 2.0);
    m_pLoopEndPoint->set(kTrackLengthSamples);
    EXPECT_EQ(kTrackLengthSamples / 2.0, m_pLoopStartPoint->get());
    EXPECT_EQ(kTrackLengthSamples, m_pLoopEndPoint->get());
    press(m_pButtonLoopDouble);
    EXPECT_EQ(kTrackLengthSamples / 2.0, m_pLoopStartPoint->get());
    EXPECT_EQ(kTrackLengthSamples, m_pLoopEndPoint->get());
}

TEST_F(LoopingControlTest, LoopDoubleButton_DoublesBeatloopSize) {
    m_pTrack1->setBpm(120.0);
    m_pBeatLoopSize->set(16.0);
    press(m_pButtonBeatLoopActivate);
    // The loop grows from 16 beats to 32, which at 44100 samples each is 1411200 samples and well
    // within the track. The size control has to follow the button.
    press(m_pButtonLoopDouble);
    EXPECT_EQ(32.0, m_pBeatLoopSize->get());
}

// A loop made by hand on a track without a BPM is no beat loop, and loop_double leaves it alone.
// Setting loop_scale does resize such a loop, as LoopScale_DoublesLoop shows.
TEST_F(LoopingControlTest, LoopDoubleButton_DoesNotResizeManualLoop) {
    seekToSampleAndProcess(500);
    press(m_pButtonLoopIn);
    seekToSampleAndProcess(1000);
    press(m_pButtonLoopOut);
    EXPECT_EQ(500, m_pLoopStartPoint->get());
    EXPECT_EQ(1000, m_pLoopEndPoint->get());
    press(m_pButtonLoopDouble);
    EXPECT_EQ(500, m_pLoopStartPoint->get());
    EXPECT_EQ(1000, m_pLoopEndPoint->get());
}

TEST_F(LoopingControlTest, LoopDoubleButton_UpdatesNumberedBeatloopActivationControls) {
    m_pTrack1->setBpm(120.0);
    m_pBeatLoopSize->set(2.0);
    press(m_pButtonBeatLoopActivate);
    EXPECT_TRUE(m_pBeatLoop2Enabled->toBool());
    EXPECT_FALSE(m_pBeatLoop4Enabled->toBool());
    // One press has to clear the flag for 2 beats and set the one for 4, so that the two are not
    // on together.
    press(m_pButtonLoopDouble);
    EXPECT_FALSE(m_pBeatLoop2Enabled->toBool());
    EXPECT_TRUE(m_pBeatLoop4Enabled->toBool());
}

TEST_F(LoopingControlTest, LoopHalveButton_IgnoresTooSmall) {
    processBuffer();
    m_pLoopStartPoint->set(0);
    // Halving would leave 20 samples; the loop is expected to stay at 40.
    m_pLoopEndPoint->set(40);
    EXPECT_EQ(0, m_pLoopStartPoint->get());
    EXPECT_EQ(40, m_pLoopEndPoint->get());
    press(m_pButtonLoopHalve);
    EXPECT_EQ(0, m_pLoopStartPoint->get());
    EXPECT_EQ(40, m_pLoopEndPoint->get());
}

TEST_F(LoopingControlTest, LoopHalveButton_HalvesBeatloopSize) {
    m_pTrack1->setBpm(120.0);
    m_pBeatLoopSize->set(64.0);
    press(m_pButtonBeatLoopActivate);
    // Counterpart to the doubling test: 64 beats become 32, and beatloop_size reports the new
    // length.
    press(m_pButtonLoopHalve);
    EXPECT_EQ(32.0, m_pBeatLoopSize->get());
}

TEST_F(LoopingControlTest, LoopHalveButton_DoesNotResizeManualLoop) {
    seekToSampleAndProcess(500);
    press(m_pButtonLoopIn);
    seekToSampleAndProcess(1000);
    press(m_pButtonLoopOut);
    EXPECT_EQ(500, m_pLoopStartPoint->get());
    EXPECT_EQ(1000, m_pLoopEndPoint->get());
    // The loop of 500 samples made by hand must not shrink to 250.
    press(m_pButtonLoopHalve);
    EXPECT_EQ(500, m_pLoopStartPoint->get());
    EXPECT_EQ(1000, m_pLoopEndPoint->get());
}

TEST_F(LoopingControlTest, LoopHalveButton_UpdatesNumberedBeatloopActivationControls) {
    m_pTrack1->setBpm(120.0);
    m_pBeatLoopSize->set(4.0);
    press(m_pButtonBeatLoopActivate);
    EXPECT_FALSE(m_pBeatLoop2Enabled->toBool());
    EXPECT_TRUE(m_pBeatLoop4Enabled->toBool());
    // The flags change over in the other direction, from 4 beats to 2.
    press(m_pButtonLoopHalve);
    EXPECT_TRUE(m_pBeatLoop2Enabled->toBool());
    EXPECT_FALSE(m_pBeatLoop4Enabled->toBool());
}

TEST_F(LoopingControlTest, LoopMoveTest) {
    m_pTrack1->setBpm(120.0);
    m_pLoopStartPoint->set(0);
    m_pLoopEndPoint->set(300);
    seekToSampleAndProcess(10);
    m_pButtonReloopToggle->set(1);
    EXPECT_TRUE(isLoopEnabled());
    EXPECT_EQ(0, m_pLoopStartPoint->get());
    EXPECT_EQ(300, m_pLoopEndPoint->get());
    EXPECT_EQ(10, currentSample());

    // One beat at 120 BPM is 44100 samples.
    press(m_pButtonLoopMoveForward);
    processBuffer();
    EXPECT_EQ(44100, m_pLoopStartPoint->get());
    EXPECT_EQ(44400, m_pLoopEndPoint->get());
    // A second callback runs before the position is read, so that the seek that follows the loop
    // move has taken effect.
    processBuffer();
    // The play position moved with the loop.
    EXPECT_EQ(44110, currentSample());

    // This is 200 samples into the moved loop of 44100 to 44400, so one beat back the position has
    // to be 44300 - 44100 = 200.
    seekToSampleAndProcess(44300);
    press(m_pButtonLoopMoveBackward);
    processBuffer();
    EXPECT_EQ(0, m_pLoopStartPoint->get());
    EXPECT_NEAR(300, m_pLoopEndPoint->get(), kLoopPositionMaxAbsError);
    processBuffer();
    EXPECT_NEAR(200, currentSample(), kLoopPositionMaxAbsError);

    // A disabled loop moves without the play position.
    m_pButtonReloopToggle->set(1);
    // The toggle was set to 1 again with no 0 in between, and this still has to count as a new
    // press.
    EXPECT_FALSE(isLoopEnabled());
    press(m_pButtonLoopMoveForward);
    processBuffer();
    EXPECT_EQ(44100, m_pLoopStartPoint->get());
    EXPECT_EQ(44400, m_pLoopEndPoint->get());
    EXPECT_NEAR(200, currentSample(), kLoopPositionMaxAbsError);

    // Lies outside the loop at 44100 to 44400. Since the loop is off, moving it back must leave
    // the position at 500.
    seekToSampleAndProcess(500);
    press(m_pButtonLoopMoveBackward);
    processBuffer();
    EXPECT_EQ(0, m_pLoopStartPoint->get());
    EXPECT_NEAR(300, m_pLoopEndPoint->get(), kLoopPositionMaxAbsError);
    EXPECT_NEAR(500, currentSample(), kLoopPositionMaxAbsError);
}

TEST_F(LoopingControlTest, LoopResizeSeek) {
    // A beat of 225 samples: a 2-beat loop spans 450.
    m_pQuantizeEnabled->set(0);
    // At 88200 samples per second, a beat lasts 88200 x 60 / 23520 = 225 samples, small enough to
    // check the points by hand.
    m_pTrack1->setBpm(23520.0);
    m_pLoopStartPoint->set(0);
    m_pLoopEndPoint->set(600);
    seekToSampleAndProcess(500);
    m_pButtonReloopToggle->set(1);
    EXPECT_TRUE(isLoopEnabled());
    EXPECT_EQ(0, m_pLoopStartPoint->get());
    EXPECT_EQ(600, m_pLoopEndPoint->get());
    EXPECT_EQ(500, currentSample());

    // A shorter beat loop keeps the start and pulls the play position in.
    m_pButtonBeatLoop2Activate->set(1.0);
    processBuffer();
    EXPECT_EQ(0, m_pLoopStartPoint->get());
    EXPECT_EQ(450, m_pLoopEndPoint->get());
    processBuffer();
    // The old position is carried back by one loop length, 500 - 450 = 50, and so keeps its place
    // in the beat and does not restart at 0.
    EXPECT_EQ(50, currentSample());

    // Without an enabled loop the beat loop starts at the play position.
    m_pLoopStartPoint->set(0);
    m_pLoopEndPoint->set(600);
    seekToSampleAndProcess(500);
    m_pButtonReloopToggle->set(1);
    // The loop was still on from the first part, so this press switches it off.
    EXPECT_FALSE(isLoopEnabled());
    EXPECT_EQ(0, m_pLoopStartPoint->get());
    EXPECT_EQ(600, m_pLoopEndPoint->get());
    EXPECT_EQ(500, currentSample());
    m_pButtonBeatLoop2Activate->set(1.0);
    processBuffer();
    EXPECT_EQ(500, m_pLoopStartPoint->get());
    // 500 + 2 x 225 = 950; the old points 0 and 600 play no part once the loop is off.
    EXPECT_EQ(950, m_pLoopEndPoint->get());
    EXPECT_EQ(500, currentSample());
}

TEST_F(LoopingControlTest, BeatLoopSize_SetAndToggle) {
    m_pTrack1->setBpm(120.0);
    // Setting beatloop_size alone does not start a loop.
    m_pBeatLoopSize->set(2.0);
    EXPECT_FALSE(m_pLoopEnabled->toBool());
    press(m_pButtonBeatLoopActivate);
    EXPECT_TRUE(m_pLoopEnabled->toBool());
    EXPECT_TRUE(m_pBeatLoop2Enabled->toBool());
    // A second press applies the beat loop again and does not switch it off; in these tests
    // reloop_toggle and loop_exit do that.
    press(m_pButtonBeatLoopActivate);
    EXPECT_TRUE(m_pLoopEnabled->toBool());
    EXPECT_TRUE(m_pBeatLoop2Enabled->toBool());
}

TEST_F(LoopingControlTest, BeatLoopSize_SetWithoutTrackLoaded) {
    // With the track ejected, the size is expected to be stored as given, so it can be chosen
    // before a track is loaded.
    m_pChannel1->getEngineBuffer()->slotEjectTrack(1.0);
    m_pBeatLoopSize->set(5.0);
    EXPECT_EQ(5.0, m_pBeatLoopSize->get());
}

TEST_F(LoopingControlTest, BeatLoopSize_IgnoresPastTrackEnd) {
    // A 64-beat loop at 60 BPM reaches past the end.
    m_pTrack1->setBpm(60.0);
    // Only 400 samples remain from here, while 64 beats at 60 BPM need 64 x 88200 = 5644800. The
    // size has to be refused, so the control must not read 64 afterwards.
    seekToSampleAndProcess(m_pTrackSamples->get() - 400);
    m_pBeatLoopSize->set(64.0);
    EXPECT_NE(64.0, m_pBeatLoopSize->get());
    EXPECT_FALSE(m_pBeatLoop64Enabled->toBool());
}

TEST_F(LoopingControlTest, BeatLoopSize_SetsNumberedControls) {
    m_pTrack1->setBpm(120.0);
    m_pBeatLoopSize->set(2.0);
    press(m_pButtonBeatLoopActivate);
    EXPECT_TRUE(m_pBeatLoop2Enabled->toBool());
    EXPECT_FALSE(m_pBeatLoop4Enabled->toBool());
    // While a beat loop is on, a new size resizes it at once, with no further press of
    // beatloop_activate.
    m_pBeatLoopSize->set(4.0);
    EXPECT_FALSE(m_pBeatLoop2Enabled->toBool());
    EXPECT_TRUE(m_pBeatLoop4Enabled->toBool());
    EXPECT_TRUE(m_pLoopEnabled->toBool());
}

TEST_F(LoopingControlTest, BeatLoopSize_IsSetByNumberedControl) {
    m_pTrack1->setBpm(120.0);
    m_pBeatLoopSize->set(4.0);
    // The numbered button overrides the size of 4 and writes 2 back to beatloop_size, so
    // beatloop_activate below makes the same 2-beat loop.
    press(m_pButtonBeatLoop2Activate);
    EXPECT_TRUE(m_pBeatLoop2Enabled->toBool());
    EXPECT_TRUE(m_pLoopEnabled->toBool());
    EXPECT_EQ(2.0, m_pBeatLoopSize->get());
    press(m_pButtonBeatLoopActivate);
    EXPECT_TRUE(m_pBeatLoop2Enabled->toBool());
    EXPECT_TRUE(m_pLoopEnabled->toBool());
    EXPECT_EQ(2.0, m_pBeatLoopSize->get());
}

TEST_F(LoopingControlTest, BeatLoopSize_SetDoesNotStartLoop) {
    m_pTrack1->setBpm(120.0);
    m_pBeatLoopSize->set(16.0);
    EXPECT_FALSE(m_pLoopEnabled->toBool());
}

TEST_F(LoopingControlTest, BeatLoopSize_ResizeKeepsStartPosition) {
    seekToSampleAndProcess(50);
    m_pTrack1->setBpm(160.0);
    m_pBeatLoopSize->set(2.0);
    press(m_pButtonBeatLoopActivate);
    // Read back and not assumed to be 50, because quantize is on and may put the start on a beat.
    double oldStart = m_pLoopStartPoint->get();
    processBuffer();
    // Shortening from 2 beats to 1 may move only the end.
    m_pBeatLoopSize->set(1.0);
    double newStart = m_pLoopStartPoint->get();
    EXPECT_TRUE(m_pLoopEnabled->toBool());
    EXPECT_TRUE(oldStart == newStart);
}

TEST_F(LoopingControlTest, BeatLoopSize_ValueChangeDoesNotActivateLoop) {
    seekToSampleAndProcess(50);
    m_pTrack1->setBpm(160.0);
    m_pBeatLoopSize->set(2.0);
    press(m_pButtonBeatLoopActivate);
    EXPECT_TRUE(m_pLoopEnabled->toBool());
    press(m_pButtonReloopToggle);
    EXPECT_FALSE(m_pLoopEnabled->toBool());
    // The points of the disabled loop remain, but a new size must not switch it on again. The flag
    // for 4 beats needs an enabled loop, so it stays false as well.
    m_pBeatLoopSize->set(4.0);
    EXPECT_FALSE(m_pLoopEnabled->toBool());
    EXPECT_FALSE(m_pBeatLoop4Enabled->toBool());
}

TEST_F(LoopingControlTest, BeatLoopSize_ValueChangeResizesBeatLoop) {
    seekToSampleAndProcess(50);
    m_pTrack1->setBpm(160.0);
    m_pBeatLoopSize->set(2.0);
    press(m_pButtonBeatLoopActivate);
    EXPECT_TRUE(m_pLoopEnabled->toBool());
    double oldLoopStart = m_pLoopStartPoint->get();
    double oldLoopEnd = m_pLoopEndPoint->get();
    double oldLoopLength = oldLoopEnd - oldLoopStart;
    press(m_pButtonReloopToggle);
    EXPECT_FALSE(m_pLoopEnabled->toBool());

    // A disabled beat loop is still resized from its start.
    m_pBeatLoopSize->set(4.0);
    double newLoopStart = m_pLoopStartPoint->get();
    double newLoopEnd = m_pLoopEndPoint->get();
    double newLoopLength = newLoopEnd - newLoopStart;
    EXPECT_EQ(oldLoopStart, newLoopStart);
    EXPECT_NE(oldLoopEnd, newLoopEnd);
    // A beat at 160 BPM is 88200 x 60 / 160 = 33075 samples, so the loop grows from 66150 samples
    // to 132300.
    EXPECT_EQ(oldLoopLength * 2, newLoopLength);
}

TEST_F(LoopingControlTest, BeatLoopSize_ValueChangeDoesNotResizeManualLoop) {
    seekToSampleAndProcess(50);
    m_pTrack1->setBpm(160.0);
    // Keeps the points at 50 and 500. That span of 450 samples is far less than one beat at 160
    // BPM, so the loop does not match the size of 4 set below.
    m_pQuantizeEnabled->set(0);
    m_pBeatLoopSize->set(4.0);
    press(m_pButtonLoopIn);
    seekToSampleAndProcess(500);
    press(m_pButtonLoopOut);
    double oldLoopStart = m_pLoopStartPoint->get();
    double oldLoopEnd = m_pLoopEndPoint->get();

    m_pBeatLoopSize->set(8.0);
    double newLoopStart = m_pLoopStartPoint->get();
    double newLoopEnd = m_pLoopEndPoint->get();
    EXPECT_EQ(oldLoopStart, newLoopStart);
    EXPECT_EQ(oldLoopEnd, newLoopEnd);
}

TEST_F(LoopingControlTest, LegacyBeatLoopControl) {
    m_pTrack1->setBpm(120.0);
    // This one value sets the size, starts the loop and raises the numbered flag, with no press of
    // beatloop_activate.
    m_pBeatLoop->set(2.0);
    EXPECT_TRUE(m_pBeatLoop2Enabled->toBool());
    EXPECT_TRUE(m_pLoopEnabled->toBool());
    EXPECT_EQ(2.0, m_pBeatLoopSize->get());
    // Switching off clears the flag and the loop state, but the size of 2 is kept.
    press(m_pButtonReloopToggle);
    EXPECT_FALSE(m_pBeatLoop2Enabled->toBool());
    EXPECT_FALSE(m_pLoopEnabled->toBool());
    EXPECT_EQ(2.0, m_pBeatLoopSize->get());

    // Also sizes without numbered controls of their own.
    processBuffer();
    m_pBeatLoop->set(6.0);
    EXPECT_TRUE(m_pLoopEnabled->toBool());
    EXPECT_EQ(6.0, m_pBeatLoopSize->get());
}

TEST_F(LoopingControlTest, Beatjump_JumpsByBeats) {
    m_pTrack1->setBpm(120.0);
    // The deck stands at 0, so the position of the next beat is also the length of one beat, 44100
    // samples at 120 BPM.
    double beatLength = m_pNextBeat->get();
    EXPECT_NE(0, beatLength);

    m_pBeatJumpSize->set(4);
    press(m_pButtonBeatJumpForward);
    processBuffer();
    // Four beats from 0, which is 4 x 44100 = 176400.
    EXPECT_EQ(beatLength * 4, currentSample());

    press(m_pButtonBeatJumpBackward);
    processBuffer();
    EXPECT_EQ(0, currentSample());
}

TEST_F(LoopingControlTest, Beatjump_MovesActiveLoop) {
    m_pTrack1->setBpm(120.0);
    m_pBeatLoopSize->set(4.0);
    press(m_pButtonBeatLoopActivate);
    // Read before any jump, while the position is still 0 and the next beat therefore gives the
    // beat length.
    double beatLength = m_pNextBeat->get();
    EXPECT_EQ(0, m_pLoopStartPoint->get());
    EXPECT_EQ(beatLength * 4, m_pLoopEndPoint->get());

    m_pBeatJumpSize->set(1);
    press(m_pButtonBeatJumpForward);
    // Checked without a callback: the loop points move with the press, and its length stays at 4
    // beats.
    EXPECT_EQ(beatLength, m_pLoopStartPoint->get());
    EXPECT_EQ(beatLength * 5, m_pLoopEndPoint->get());

    // No callback since the jump: the play position has not moved with
    // the loop yet, so it lies outside it.
    press(m_pButtonBeatJumpBackward);
    // With the position outside the loop, the jump back leaves the loop where it is.
    EXPECT_EQ(beatLength, m_pLoopStartPoint->get());
    EXPECT_EQ(beatLength * 5, m_pLoopEndPoint->get());

    // Puts the position on the start of the moved loop, so that it is inside again and the next
    // jump takes the loop along.
    seekToSampleAndProcess(beatLength);
    press(m_pButtonBeatJumpBackward);
    EXPECT_EQ(0, m_pLoopStartPoint->get());
    EXPECT_EQ(beatLength * 4, m_pLoopEndPoint->get());
}

TEST_F(LoopingControlTest, Beatjump_MovesLoopBoundaries) {
    m_pTrack1->setBpm(120.0);
    m_pBeatLoopSize->set(4.0);
    press(m_pButtonBeatLoopActivate);
    double beatLength = m_pNextBeat->get();
    EXPECT_EQ(0, m_pLoopStartPoint->get());
    EXPECT_EQ(beatLength * 4, m_pLoopEndPoint->get());

    // While loop_in is held only the in point follows the jump.
    m_pButtonLoopIn->set(1);
    m_pBeatJumpSize->set(1);
    press(m_pButtonBeatJumpForward);
    // The callback has to run while the button is still held, so that the jump has reached the
    // play position before release fixes the point.
    processBuffer();
    m_pButtonLoopIn->set(0);
    processBuffer();
    EXPECT_EQ(beatLength, m_pLoopStartPoint->get());
    EXPECT_EQ(beatLength * 4, m_pLoopEndPoint->get());

    m_pButtonLoopOut->set(1);
    // The position goes from one beat to two. With loop_out held the end is put there, which cuts
    // the loop from 3 beats to 1.
    press(m_pButtonBeatJumpForward);
    processBuffer();
    m_pButtonLoopOut->set(0);
    processBuffer();
    EXPECT_EQ(beatLength, m_pLoopStartPoint->get());
    EXPECT_EQ(beatLength * 2, m_pLoopEndPoint->get());
}

TEST_F(LoopingControlTest, LoopEscape) {
    m_pLoopStartPoint->set(100);
    m_pLoopEndPoint->set(200);
    // Switched on with the position still in front of the loop. The callback that follows must not
    // switch it off, as no seek has taken place.
    press(m_pButtonReloopToggle);
    processBuffer();
    EXPECT_TRUE(isLoopEnabled());
    // Seek past the out point.
    seekToSampleAndProcess(300);
    EXPECT_FALSE(isLoopEnabled());

    // Pressed after the seek to 300, past the end. The loop has to come on again from there, so an
    // earlier escape does not block it.
    press(m_pButtonReloopToggle);
    processBuffer();
    EXPECT_TRUE(isLoopEnabled());
    // Seek before the in point.
    seekToSampleAndProcess(50);
    EXPECT_FALSE(isLoopEnabled());
}
