/*
 * Drives a deck of the mocked engine through its controls and checks how the engine buffer reacts.
 * The tests set control values, run engine callbacks with process() so that the buffer picks them
 * up, and then read controls back, compare the chosen scaler with the mock vinyl and keylock
 * scalers, or check the tempo or speed of the step. Settings carry over from one step to the next
 * within a test, so a check depends on the ones made before it.
 */
#include <gtest/gtest.h>

#include "control/controlobject.h"
#include "engine/enginebuffer.h"
#include "engine/enginedeck.h"
#include "engine/ratecontrol.h"
#include "mixer/deck.h"
#include "test/signalpathtest.h"

// Outside the anonymous namespace: the engine buffer lets this fixture read
// the scaler and the speed of its last step.
class EngineBufferTest : public MockedEngineBackendTest {
  protected:
    void process() {
        m_pEngineMaster->process(kProcessBufferSize);
    }
    EngineBufferScale* scaler() const {
        return m_pChannel1->getEngineBuffer()->m_pScale;
    }
    double speed() const {
        return m_pChannel1->getEngineBuffer()->m_speed_old;
    }
};

namespace {

TEST_F(EngineBufferTest, DisableKeylockResetsPitch) {
    ControlObject::set(ConfigKey(m_sGroup1, "keylockMode"), 1.0);
    ControlObject::set(ConfigKey(m_sGroup1, "file_bpm"), 128.0);
    ControlObject::set(ConfigKey(m_sGroup1, "keylock"), 1.0);
    ControlObject::set(ConfigKey(m_sGroup1, "pitch"), 0.5);
    // This callback lets the engine see keylock on and the pitch of 0.5, so that switching keylock
    // off afterwards is a change it can react to.
    process();
    ControlObject::set(ConfigKey(m_sGroup1, "keylock"), 0.0);
    process();
    EXPECT_EQ(0.0, ControlObject::get(ConfigKey(m_sGroup1, "pitch")));
}

TEST_F(EngineBufferTest, TrackLoadResetsPitch) {
    config()->set(ConfigKey("[Controls]", "SpeedAutoReset"), ConfigValue(1));
    ControlObject::set(ConfigKey(m_sGroup1, "file_bpm"), 128.0);
    ControlObject::set(ConfigKey(m_sGroup1, "pitch_adjust"), 0.5);
    process();
    // Shows that the callback left the adjustment at 0.5, so the zero below comes from the load.
    EXPECT_NEAR(0.5, ControlObject::get(ConfigKey(m_sGroup1, "pitch_adjust")), 1e-10);
    m_pMixerDeck1->loadFakeTrack(false, 0.0);
    // No callback runs in between: the load itself has to reset the value.
    EXPECT_NEAR(0.0, ControlObject::get(ConfigKey(m_sGroup1, "pitch_adjust")), 1e-10);
}

// Walks through keylock and keylockMode settings and checks that rate and pitch do not disturb
// each other: neither a keylock change nor a mode change may make a value jump.
TEST_F(EngineBufferTest, PitchRoundtrip) {
    ControlObject::set(ConfigKey(m_sGroup1, "keylock"), 0.0);
    ControlObject::set(ConfigKey(m_sGroup1, "keylockMode"), 0.0);
    process();
    // Without keylock the rate moves the pitch along with it.
    ControlObject::set(ConfigKey(m_sGroup1, "rate"), 0.5);
    process();
    EXPECT_DOUBLE_EQ(0.0, ControlObject::get(ConfigKey(m_sGroup1, "pitch_adjust")));
    ControlObject::set(ConfigKey(m_sGroup1, "pitch_adjust"), 0.5);
    process();
    // Adjusting the pitch must leave the rate slider where it was.
    EXPECT_DOUBLE_EQ(0.5, ControlObject::get(ConfigKey(m_sGroup1, "rate")));

    ControlObject::set(ConfigKey(m_sGroup1, "keylock"), 1.0);
    process();
    EXPECT_DOUBLE_EQ(0.5, ControlObject::get(ConfigKey(m_sGroup1, "pitch_adjust")));
    EXPECT_DOUBLE_EQ(0.5, ControlObject::get(ConfigKey(m_sGroup1, "rate")));

    ControlObject::set(ConfigKey(m_sGroup1, "keylockMode"), 1.0);
    process();
    EXPECT_DOUBLE_EQ(0.5, ControlObject::get(ConfigKey(m_sGroup1, "rate")));
    EXPECT_NEAR(0.5, ControlObject::get(ConfigKey(m_sGroup1, "pitch")), 1e-10);

    ControlObject::set(ConfigKey(m_sGroup1, "keylockMode"), 0.0);
    process();
    EXPECT_NEAR(0.5, ControlObject::get(ConfigKey(m_sGroup1, "pitch")), 1e-10);
    EXPECT_DOUBLE_EQ(0.5, ControlObject::get(ConfigKey(m_sGroup1, "rate")));
}

// A very slow search must use the vinyl scaler under both keylock_engine values tried here, even
// with a pitch of 2.8, which leads to the keylock scaler once the search is at zero.
TEST_F(EngineBufferTest, SlowRubberBand) {
    ControlObject::set(ConfigKey(m_sGroup1, "pitch"), 2.8);
    ControlObject::set(ConfigKey(m_sGroup1, "rateSearch"), 0.0072);
    ControlObject::set(ConfigKey(m_sMasterGroup, "keylock_engine"), 0.0);
    process();
    EXPECT_EQ(m_pMockScaleVinyl1, scaler());

    ControlObject::set(ConfigKey(m_sGroup1, "rateSearch"), 1.0);
    process();
    ControlObject::set(ConfigKey(m_sMasterGroup, "keylock_engine"), 1.0);
    ControlObject::set(ConfigKey(m_sGroup1, "rateSearch"), 0.0);
    process();
    EXPECT_EQ(m_pMockScaleKeylock1, scaler());

    ControlObject::set(ConfigKey(m_sGroup1, "rateSearch"), 0.0072);
    process();
    EXPECT_EQ(m_pMockScaleVinyl1, scaler());
}

TEST_F(EngineBufferTest, ScalerNoTransport) {
    ControlObject::set(ConfigKey(m_sGroup1, "play"), 1.0);
    process();
    EXPECT_EQ(m_pMockScaleVinyl1, scaler());

    ControlObject::set(ConfigKey(m_sGroup1, "keylock"), 1.0);
    process();
    EXPECT_EQ(m_pMockScaleKeylock1, scaler());

    // A stopped deck keeps its scaler.
    ControlObject::set(ConfigKey(m_sGroup1, "play"), 0.0);
    ControlObject::set(ConfigKey(m_sGroup1, "keylock"), 0.0);
    process();
    EXPECT_EQ(m_pMockScaleKeylock1, scaler());

    // Only now does the keylock change made while stopped take effect.
    ControlObject::set(ConfigKey(m_sGroup1, "play"), 1.0);
    process();
    EXPECT_EQ(m_pMockScaleVinyl1, scaler());
}

TEST_F(EngineBufferTest, VinylScalerRampZero) {
    ControlObject::set(ConfigKey(m_sGroup1, "scratch2_enable"), 1.0);
    ControlObject::set(ConfigKey(m_sGroup1, "scratch2"), 1.0);
    process();
    EXPECT_EQ(m_pMockScaleVinyl1, scaler());
    EXPECT_EQ(1.0, m_pMockScaleVinyl1->getProcessedTempo());

    // Zero has to reach the vinyl scaler as a tempo of its own, so that it can ramp down from 1.0
    // to a standstill instead of being skipped.
    ControlObject::set(ConfigKey(m_sGroup1, "scratch2"), 0.0);
    process();
    EXPECT_EQ(m_pMockScaleVinyl1, scaler());
    EXPECT_EQ(0.0, m_pMockScaleVinyl1->getProcessedTempo());
}

// Unlike a scratch to zero, stopping play leaves the scaler at its last tempo for one more step.
TEST_F(EngineBufferTest, ReadFadeOut) {
    ControlObject::set(ConfigKey(m_sGroup1, "play"), 1.0);
    process();
    EXPECT_EQ(m_pMockScaleVinyl1, scaler());
    EXPECT_EQ(1.0, m_pMockScaleVinyl1->getProcessedTempo());

    // The step after stopping still reads at the previous tempo.
    ControlObject::set(ConfigKey(m_sGroup1, "play"), 0.0);
    process();
    EXPECT_EQ(m_pMockScaleVinyl1, scaler());
    EXPECT_EQ(1.0, m_pMockScaleVinyl1->getProcessedTempo());
}

// This pitch and rate together need the keylock scaler although the test never turns keylock on;
// resetting the adjustment brings back the vinyl scaler while the test leaves rate at 0.05.
TEST_F(EngineBufferTest, ResetPitchAdjustUsesLinear) {
    ControlObject::set(ConfigKey(m_sGroup1, "pitch"), 1.2);
    ControlObject::set(ConfigKey(m_sGroup1, "rate"), 0.05);
    ControlObject::set(ConfigKey(m_sGroup1, "play"), 1.0);
    process();
    EXPECT_EQ(m_pMockScaleKeylock1, scaler());

    ControlObject::set(ConfigKey(m_sGroup1, "pitch_adjust_set_default"), 1.0);
    process();
    EXPECT_EQ(m_pMockScaleVinyl1, scaler());
}

TEST_F(EngineBufferTest, RateTempTest) {
    // The amounts are percentages: 4.0 gives 1.04 and 0.96, 2.0 gives 1.02 and 0.98. They are set
    // through static functions, not on a deck.
    RateControl::setTempRateAmount1(4.0);
    RateControl::setTempRateAmount2(2.0);
    ControlObject::set(ConfigKey(m_sGroup1, "rate_dir"), 1.0);
    ControlObject::set(ConfigKey(m_sGroup1, "play"), 1.0);
    process();
    EXPECT_EQ(1.0, speed());

    struct Press {
        const char* item;
        double speed;
    };
    const Press presses[] = {
            {"rate_temp_up", 1.04},
            {"rate_temp_up_small", 1.02},
            {"rate_temp_down", 0.96},
            {"rate_temp_down_small", 0.98},
    };
    // The temporary buttons move the speed the same way whatever rate_dir
    // says.
    for (const double rateDir : {1.0, -1.0}) {
        SCOPED_TRACE(testing::Message() << "rate_dir " << rateDir);
        ControlObject::set(ConfigKey(m_sGroup1, "rate_dir"), rateDir);
        for (const Press& press : presses) {
            SCOPED_TRACE(press.item);
            // Takes in the release at the end of the previous turn, so each press starts from the
            // normal speed and not on top of another button.
            process();
            ControlObject::set(ConfigKey(m_sGroup1, press.item), 1.0);
            process();
            EXPECT_EQ(press.speed, speed());
            ControlObject::set(ConfigKey(m_sGroup1, press.item), 0.0);
        }
    }
}

} // namespace
