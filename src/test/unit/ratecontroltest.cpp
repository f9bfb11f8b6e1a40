/*
 * Checks how a rate control turns its control objects into one playback speed per audio callback,
 * and how the position scratch controller follows a pointer. The rate tests build the neighbouring
 * controls, then a RateControl, then set controls by name and compare what calculateSpeed()
 * returns. The scratch tests close the loop through ScratchDeck, which moves a position by the
 * rate the controller asks for. Rate amounts, ramp mode and sensitivity are static state shared by
 * the whole process, so the fixture resets them around each rate test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "engine/positionscratchcontroller.h"
#include "engine/ratecontrol.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"
#include "test/unit/ratecontrolamounts.h"

namespace {

const QString kGroup = QStringLiteral("[Channel1]");
constexpr int kBufferSize = 1024;

void set(const char* item, double value) {
    ControlObject::set(ConfigKey(kGroup, item), value);
}

// Reads a control back by name, to see what the code under test wrote to it.
double get(const char* item) {
    return ControlObject::get(ConfigKey(kGroup, item));
}

// The controls that other deck controls create and the rate control looks
// up at construction.
struct NeighbourControls {
    // The vinyl controls are optional, so that a deck can be tested both with and without them. An
    // instance must be made before the RateControl that looks the controls up.
    explicit NeighbourControls(bool withVinylControl) {
        controls.emplace_back(new ControlObject(ConfigKey("[Master]", "samplerate")));
        controls.back()->set(44100);
        controls.emplace_back(new ControlObject(ConfigKey(kGroup, "slip_enabled")));
        controls.emplace_back(new ControlObject(ConfigKey(kGroup, "sync_mode")));
        if (withVinylControl) {
            for (const char* item :
                    {"vinylcontrol_enabled", "vinylcontrol_scratching", "vinylcontrol_mode"}) {
                controls.emplace_back(new ControlObject(ConfigKey(kGroup, item)));
            }
        }
    }
    // Owns the controls. Tests declare the instance ahead of the RateControl, so the controls are
    // destroyed after it.
    std::vector<std::unique_ptr<ControlObject>> controls;
};

class RateControlTest : public TarvoTest {
  protected:
    // The amounts are the whole process's: the preference pages of an
    // earlier test may have set them.
    RateControlTest() {
        resetRateControlAmounts();
    }
    // Tests that run later in the same process must not inherit the amounts set here.
    ~RateControlTest() override {
        resetRateControlAmounts();
    }
};

// One row of the table: setUp changes controls, vinylControl and paused choose the surroundings,
// and speed is the given speed passed in. The last three fields are what calculateSpeed() must
// return and write to its two flags.
struct SpeedCase {
    const char* name;
    // A std::function rather than a plain function pointer, because the NaN case captures a local
    // variable.
    std::function<void()> setUp;
    bool vinylControl;
    bool paused;
    double speed;
    double expectedRate;
    bool scratching;
    bool reverse;
};

// Jog 10 enters a 25-value moving average: 10 / 25 * 0.1 = 0.04.
constexpr double kJog10 = 0.04;

// Runs one callback per case, so effects that build up over several callbacks are left to the
// tests further down.
TEST_F(RateControlTest, CalculateSpeed) {
    // The amounts are percentages: 4 turns a speed of 1.0 into 1.04 or 0.96, and the small
    // buttons' 2 gives 1.02 or 0.98.
    RateControl::setTempRateAmount1(4);
    RateControl::setTempRateAmount2(2);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Many rows set two inputs at once to fix which one wins. Search hides reverse and sync, and
    // scratch2 hides reverse and sync too. Pausing makes the jog 18 times as strong, 18 * 0.04 =
    // 0.72. With scratch2 on, a paused deck adds 40 times the wheel, so 0.1 gives the 4.0 in 2.5 +
    // 0.04 + 4.0. A row without vinylcontrol_mode stands for absolute vinyl, in which reverse has
    // no effect.
    const std::vector<SpeedCase> cases = {
            {"plain play", [] {}, false, false, 1.0, 1.0, false, false},
            {"paused", [] {}, false, true, 1.0, 0.0, false, false},
            {"search beats everything", [] { set("rateSearch", 4.0); set("reverse", 1); set("sync_mode", 1); },
                    false, false, 1.0, 4.0, false, false},
            {"fwd held", [] { set("fwd", 1); }, false, false, 0.5, 4.0, false, false},
            {"back held", [] { set("back", 1); }, false, true, 0.5, -4.0, false, false},
            {"fwd released", [] { set("fwd", 1); set("fwd", 0); }, false, false, 0.5, 0.5, false, false},
            {"jog playing", [] { set("jog", 10); }, false, false, 1.0, 1.0 + kJog10, false, false},
            {"jog paused", [] { set("jog", 10); }, false, true, 1.0, 18 * kJog10, false, false},
            {"wheel playing", [] { set("wheel", 0.5); }, false, false, 1.0, 1.5, false, false},
            {"wheel paused", [] { set("wheel", 0.5); }, false, true, 1.0, 0.5, false, false},
            {"negative speed stops", [] {}, false, false, -0.5, 0.0, false, false},
            {"scratch2 playing", [] { set("scratch2_enable", 1); set("scratch2", 2.5); },
                    false, false, 1.0, 2.5, true, false},
            {"scratch2 paused with jog and wheel",
                    [] { set("scratch2_enable", 1); set("scratch2", 2.5); set("jog", 10); set("wheel", 0.1); },
                    false, true, 1.0, 2.5 + kJog10 + 4.0, true, false},
            {"scratch2 not counted as scratching",
                    [] { set("scratch2_enable", 1); set("scratch2", -1); set("scratch2_indicates_scratching", 0); },
                    false, false, 1.0, -1.0, false, false},
            {"scratch2 NaN", [&] { set("scratch2_enable", 1); set("scratch2", nan); },
                    false, false, 1.0, 0.0, true, false},
            {"reverse", [] { set("reverse", 1); }, false, false, 1.0, -1.0, false, true},
            {"reverse ignored while scratch2", [] { set("reverse", 1); set("scratch2_enable", 1); set("scratch2", 0.7); },
                    false, false, 1.0, 0.7, true, false},
            {"vinyl control plays the given speed", [] { set("vinylcontrol_enabled", 1); set("vinylcontrol_mode", 1); },
                    true, false, 0.9, 0.9, false, false},
            {"vinyl scratching", [] { set("vinylcontrol_enabled", 1); set("vinylcontrol_scratching", 1); },
                    true, false, 0.9, 0.9, true, false},
            {"reverse ignored with absolute vinyl", [] { set("vinylcontrol_enabled", 1); set("reverse", 1); },
                    true, false, 0.9, 0.9, false, false},
            {"reverse with relative vinyl", [] { set("vinylcontrol_enabled", 1); set("vinylcontrol_mode", 1); set("reverse", 1); },
                    true, false, 0.9, -0.9, false, true},
            {"reverse with vinyl control off", [] { set("vinylcontrol_enabled", 0); set("reverse", 1); },
                    true, false, 0.9, -0.9, false, true},
            {"sync follower without a BPM control", [] { set("sync_mode", 1); },
                    false, false, 1.3, 1.0, false, false},
            {"paused sync follower", [] { set("sync_mode", 1); set("wheel", 0.25); },
                    false, true, 1.3, 0.25, false, false},
            {"sync follower scratching with scratch2", [] { set("sync_mode", 1); set("scratch2_enable", 1); set("scratch2", 3); },
                    false, false, 1.3, 3.0, true, false},
            {"temporary up", [] { set("rate_temp_up", 1); }, false, false, 1.0, 1.04, false, false},
            {"temporary up small", [] { set("rate_temp_up_small", 1); }, false, false, 1.0, 1.02, false, false},
            {"temporary down", [] { set("rate_temp_down", 1); }, false, false, 1.0, 0.96, false, false},
            {"temporary down small", [] { set("rate_temp_down_small", 1); }, false, false, 1.0, 0.98, false, false},
            {"temporary up wins over down", [] { set("rate_temp_down", 1); set("rate_temp_up", 1); },
                    false, false, 1.0, 1.04, false, false},
            {"position scratching keeps the speed at first", [] { set("scratch_position_enable", 1); },
                    false, false, 1.0, 1.0, true, false},
    };
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // New controls and a new RateControl for each case, so that a jog average or a held button
        // from one case does not reach the next.
        NeighbourControls neighbours(c.vinylControl);
        RateControl rateControl(kGroup, config());
        // Runs after construction, because the RateControl has to be there to react to the buttons
        // that are set.
        c.setUp();
        // Both flags start as the opposite of what is expected, so a call that fails to write one
        // of them is caught.
        bool scratching = !c.scratching;
        bool reverse = !c.reverse;
        MessageCapture capture;
        const double rate = rateControl.calculateSpeed(1.0, c.speed, c.paused, kBufferSize,
                &scratching, &reverse);
        EXPECT_NEAR(c.expectedRate, rate, 1e-12);
        EXPECT_EQ(c.scratching, scratching);
        EXPECT_EQ(c.reverse, reverse);
        // The message must come in that one case and in no other. The paused follower also lacks a
        // BPM control, yet must stay silent.
        EXPECT_EQ(std::string(c.name) == "sync follower without a BPM control",
                capture.contains("ERROR: calculateRate m_pBpmControl is null during master sync"));
    }
}

// Calls the same RateControl repeatedly, to see what is kept from one callback to the next.
TEST_F(RateControlTest, JogIsConsumedAndTemporaryRateEndsOnRelease) {
    RateControl::setTempRateAmount1(4);
    NeighbourControls neighbours(false);
    RateControl rateControl(kGroup, config());
    bool scratching;
    bool reverse;
    auto speed = [&] {
        return rateControl.calculateSpeed(1.0, 1.0, false, kBufferSize, &scratching, &reverse);
    };
    set("rate_temp_up", 1);
    for (int i = 0; i < 3; ++i) {
        // The amount must not add up while the button is held: 1.04 each time, not 1.04, 1.08,
        // 1.12.
        EXPECT_NEAR(1.04, speed(), 1e-12) << i; // taken once per press
    }
    set("rate_temp_up", 0);
    // The release takes the temporary amount away completely, with no remainder.
    EXPECT_DOUBLE_EQ(1.0, speed());

    set("jog", 10);
    EXPECT_NEAR(1.0 + kJog10, speed(), 1e-12);
    // calculateSpeed() sets the control back to 0 after reading it; otherwise one turn of the jog
    // would be counted again in the next callback.
    EXPECT_EQ(0.0, get("jog"));
    // The value stays in the 25-value average, then leaves it.
    for (int i = 1; i < 25; ++i) {
        // The call above was the first of 25 and this loop makes the other 24. The later inputs
        // are 0, so the average stays at 10 / 25 throughout.
        EXPECT_NEAR(1.0 + kJog10, speed(), 1e-12) << i;
    }
    // The 26th value pushes the 10 out of the average, and the speed drops back in one step.
    EXPECT_DOUBLE_EQ(1.0, speed());
}

// In linear mode a held button keeps changing the speed, unlike the fixed amount of stepping mode.
TEST_F(RateControlTest, LinearTemporaryRampGrowsPerCallback) {
    RateControl::setRateRampMode(RateControl::RampMode::Linear);
    RateControl::setRateRampSensitivity(100);
    NeighbourControls neighbours(false);
    RateControl rateControl(kGroup, config());
    set("rateRange", 0.5);
    bool scratching;
    bool reverse;
    // The range of 0.5 times 1024 / 44100 is about 0.0116 per callback, so three callbacks bring
    // the speed down to about 0.965.
    const double step = 0.5 * (100.0 / 100 * kBufferSize / 44100);
    set("rate_temp_down", 1);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_NEAR(1.0 - i * step, rateControl.calculateSpeed(
                1.0, 1.0, false, kBufferSize, &scratching, &reverse), 1e-12);
    }
    set("rate_temp_down", 0);
    // Letting go ends the ramp at once; the speed does not climb back gradually.
    EXPECT_DOUBLE_EQ(1.0, rateControl.calculateSpeed(1.0, 1.0, false, kBufferSize, &scratching, &reverse));

    // Without a sensitivity there is no ramp rather than an infinite step.
    RateControl::setRateRampSensitivity(0);
    set("rate_temp_up", 1);
    EXPECT_DOUBLE_EQ(1.0, rateControl.calculateSpeed(1.0, 1.0, false, kBufferSize, &scratching, &reverse));
}

TEST_F(RateControlTest, PermanentRateButtons) {
    NeighbourControls neighbours(false);
    RateControl rateControl(kGroup, config());
    set("rate_dir", 1);
    set("rateRange", 0.5);
    // With the amounts at 0 nothing moves.
    set("rate_perm_up", 1);
    set("rate_perm_up", 0);
    // The fixture has set both permanent amounts to 0, so a press and release leaves the slider
    // where it was.
    EXPECT_DOUBLE_EQ(0.0, get("rate"));

    // The amounts are percentages of speed, while rate is a fraction of rateRange. With a range of
    // 0.5, 4 % moves rate by 0.04 / 0.5 = 0.08 and 1 % by 0.02.
    RateControl::setPermRateAmount1(4);
    RateControl::setPermRateAmount2(1);
    struct Case {
        const char* button;
        double rateDir;
        double expectedChange;
    };
    // The last case turns rate_dir round: raising the speed then means lowering rate, so the up
    // button gives -0.08.
    for (const Case c : {Case{"rate_perm_up", 1, 0.08}, Case{"rate_perm_up_small", 1, 0.02},
                 Case{"rate_perm_down", 1, -0.08}, Case{"rate_perm_down_small", 1, -0.02},
                 Case{"rate_perm_up", -1, -0.08}}) {
        SCOPED_TRACE(c.button);
        set("rate", 0.1);
        set("rate_dir", c.rateDir);
        set(c.button, 1);
        // Each case starts from 0.1, so an up press must end at 0.18 and a down press at 0.02.
        EXPECT_NEAR(0.1 + c.expectedChange, get("rate"), 1e-12);
        set(c.button, 0); // the release does nothing
        EXPECT_NEAR(0.1 + c.expectedChange, get("rate"), 1e-12);
    }
}

// Holding reverseroll combines slip and reverse, and the order in which the two are switched
// matters.
TEST_F(RateControlTest, ReverseRollSwitchesSlipAroundReverse) {
    NeighbourControls neighbours(false);
    RateControl rateControl(kGroup, config());
    // At each change of slip, reverse's value then.
    QStringList events;
    ControlObject* pSlip = ControlObject::getControl(ConfigKey(kGroup, "slip_enabled"));
    // A direct connection runs the lambda inside the change of slip, so it sees reverse as it is
    // at that moment. A queued call would see it only later.
    QObject::connect(pSlip, &ControlObject::valueChanged, pSlip,
            [&](double v) {
                events << QStringLiteral("slip %1 reverse %2").arg(v).arg(get("reverse"));
            },
            Qt::DirectConnection);
    set("reverseroll", 1);
    EXPECT_EQ(1.0, get("reverse"));
    set("reverseroll", 0);
    EXPECT_EQ(0.0, get("reverse"));
    // Slip comes on while reverse is still 0 and goes off when reverse is 0 again, so slip
    // encloses the whole reverse phase. Switching reverse on first would record "slip 1 reverse
    // 1".
    EXPECT_EQ(QStringList({"slip 1 reverse 0", "slip 0 reverse 0"}), events);
}

// Drives the controller like a deck: the position moves by the rate it
// asks for.
class ScratchDeck {
  public:
    explicit ScratchDeck(PositionScratchController* pController)
            : m_pController(pController) {
    }
    // Plays one callback. The controller sees the position before the move; its rate counts while
    // it is enabled, otherwise releaseRate does. Returns the rate used, which also moves the
    // position, so the next call gets the result as feedback.
    double step(double releaseRate) {
        m_pController->process(m_position, releaseRate, kBufferSize, 1.0);
        const double rate = m_pController->isEnabled() ? m_pController->getRate() : releaseRate;
        m_position += rate * kBufferSize;
        return rate;
    }
    double position() const {
        return m_position;
    }

  private:
    // Not owned; the test's controller has to outlive the deck.
    PositionScratchController* m_pController;
    double m_position = 100000.0;
};

class PositionScratchControllerTest : public TarvoTest {
  protected:
    // The sample rate is set before a test builds its controller, because the controller's timing
    // depends on it.
    PositionScratchControllerTest()
            : m_sampleRate(ConfigKey("[Master]", "samplerate")) {
        m_sampleRate.set(44100);
    }
    ControlObject m_sampleRate;
};

// 1024 samples are 11.6 ms; the pointer is sampled every second callback.
TEST_F(PositionScratchControllerTest, HoldsTheSpeedThenStopsWhereScratchingStarted) {
    PositionScratchController controller(kGroup);
    ScratchDeck deck(&controller);
    // With scratching off the controller stays out of the way and the deck plays at the release
    // rate.
    EXPECT_EQ(1.0, deck.step(1.0));
    EXPECT_FALSE(controller.isEnabled());
    set("scratch_position", 500);
    set("scratch_position_enable", 1);
    // Less than 0.04 s with the pointer still: the speed stays.
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(1.0, deck.step(1.0)) << i;
        EXPECT_TRUE(controller.isEnabled());
    }
    // Then the deck stops.
    double rate = 1.0;
    for (int i = 0; i < 4; ++i) {
        rate = deck.step(1.0);
    }
    // Exactly 0, not merely slow: a pointer that rests holds the deck still even though the
    // release rate is 1.0.
    EXPECT_EQ(0.0, rate);
}

TEST_F(PositionScratchControllerTest, FollowsAMovingPointer) {
    PositionScratchController controller(kGroup);
    ScratchDeck deck(&controller);
    set("scratch_position", 0);
    set("scratch_position_enable", 1);
    // One callback with the pointer at 0 gives the controller a starting point before the pointer
    // begins to move.
    deck.step(0.0);
    // The pointer moves at twice the normal speed.
    double pointer = 0.0;
    double rate = 0.0;
    // 200 callbacks are about 2.3 s, time for the control loop to settle. The pointer moves on by
    // 2048 samples in each of them.
    for (int i = 0; i < 200; ++i) {
        pointer += 2.0 * kBufferSize;
        set("scratch_position", pointer);
        rate = deck.step(0.0);
    }
    // The loop tracks the pointer approximately, hence the wide tolerance of 0.2.
    EXPECT_NEAR(2.0, rate, 0.2);
}

// Drags the pointer at eight times normal speed, lets go, and follows the rate until the
// controller switches itself off.
TEST_F(PositionScratchControllerTest, AFastThrowCoastsAndHandsBack) {
    PositionScratchController controller(kGroup);
    ScratchDeck deck(&controller);
    set("scratch_position", 0);
    set("scratch_position_enable", 1);
    deck.step(1.0);
    double pointer = 0.0;
    for (int i = 0; i < 100; ++i) {
        pointer += 8.0 * kBufferSize;
        set("scratch_position", pointer);
        deck.step(1.0);
    }
    const double thrown = controller.getRate();
    // An assertion that ends the test, since the coasting checks below mean nothing unless the
    // release is fast.
    ASSERT_GT(thrown, 2.5);
    set("scratch_position_enable", 0);
    deck.step(1.0);
    EXPECT_TRUE(controller.isEnabled()) << "coasting";
    double last = thrown;
    int callbacks = 0;
    // The limit of 1000 keeps a controller that never lets go from hanging the test.
    while (controller.isEnabled() && callbacks < 1000) {
        const double rate = deck.step(1.0);
        // The step in which coasting ends already returns the release rate of 1.0, which is not
        // part of the slowing down and is not compared.
        if (controller.isEnabled()) {
            EXPECT_LE(rate, last);
            last = rate;
        }
        ++callbacks;
    }
    EXPECT_FALSE(controller.isEnabled());
    // 200 callbacks of 11.6 ms are about 2.3 s.
    EXPECT_LT(callbacks, 200); // within about a second or two
    EXPECT_EQ(1.0, deck.step(1.0));
}

// The pointer never moves here, so there is no throw to coast from, and the first callback after
// the release must already find the controller disabled.
TEST_F(PositionScratchControllerTest, ASlowReleaseStopsAtOnce) {
    PositionScratchController controller(kGroup);
    ScratchDeck deck(&controller);
    set("scratch_position_enable", 1);
    deck.step(1.0);
    set("scratch_position_enable", 0);
    deck.step(1.0);
    EXPECT_FALSE(controller.isEnabled());
}

} // namespace
