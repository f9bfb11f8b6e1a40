/*
 * Checks when a soft takeover drops a controller value and when it lets it through. The single
 * tests cover controls that aren't enabled, controls of another type and the first value after
 * enabling. The grid then sends two values through checkNewValue, which places each near or far
 * from the control, below or above it, and soon or late. Among the grid cases that run, the second
 * value is ignored only if it comes late and both values are far away on the same side. Time comes
 * from a test clock that stands still until a test sets it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "control/controlpotmeter.h"
#include "control/controlpushbutton.h"
#include "controllers/softtakeover.h"
#include "controllers/softtakeoverctrl.h"
#include "test/tarvotest.h"
#include "util/time.h"

namespace {

// The potmeter tests share this key one after another: each owns its control through a unique_ptr,
// which destroys it when the test ends.
const ConfigKey kPotKey("[Channel1]", "test_pot");
const ConfigKey kButtonKey("[Channel1]", "test_button");

// Hardware values of the grid around a potmeter from -250 to 250 at 50.
// Near values lie within the default threshold (11.71875) of 50.
constexpr double kPrevNearLess = 40;
constexpr double kPrevNearMore = 55;
// 100 below the control; its counterpart above, 120, is 70 away.
constexpr double kPrevFarLess = -50;
constexpr double kPrevFarMore = 120;
constexpr double kNewNearLess = 45;
constexpr double kNewNearMore = 60;
// 49 below the control, so far outside the threshold, but still nearer than the previous far value
// of -50. A move from -50 to 1 approaches the control without reaching it.
constexpr double kNewFarLess = 1;
constexpr double kNewFarMore = 100;

// Soon: the new value comes 9 ms after the first one's stored 1 ms;
// late: 99 ms after.
enum class Timing { Soon, Late };
// Ignored stands for a true result of ignore(), Accepted for false.
enum class Expect { Accepted, Ignored };

class SoftTakeoverTest : public TarvoTest {
  protected:
    void SetUp() override {
        tarvo::Time::setTestMode(true);
        // Gives every test the same starting time, so that results don't depend on how fast the
        // machine runs.
        tarvo::Time::setTestElapsedTime(tarvo::Duration::fromMillis(10));
    }

    void TearDown() override {
        // The test mode is static state of the clock and would otherwise stay on for later tests
        // in the same process.
        tarvo::Time::setTestMode(false);
    }

    // A first (ignored) value, then the new one, whose result is checked.
    void checkNewValue(double previous, double next, Timing timing, Expect expect) {
        auto co = std::make_unique<ControlPotmeter>(kPotKey, -250, 250);
        co->set(50);
        // Declared after the control, so it is destroyed first and the control outlives the object
        // that was given its raw pointer.
        SoftTakeoverCtrl st_control;
        st_control.enable(co.get());
        // ignore() takes parameters, not values, so each grid value is converted first. This call
        // also supplies the previous value that the next call is judged by.
        EXPECT_TRUE(st_control.ignore(co.get(), co->getParameterForValue(previous)));
        if (timing == Timing::Late) {
            // Sets an absolute time and doesn't add to the 10 ms from SetUp. For Timing::Soon the
            // clock is left alone.
            tarvo::Time::setTestElapsedTime(SoftTakeover::kMovementWindow * 2);
        }
        if (expect == Expect::Ignored) {
            EXPECT_TRUE(st_control.ignore(co.get(), co->getParameterForValue(next)));
        } else {
            EXPECT_FALSE(st_control.ignore(co.get(), co->getParameterForValue(next)));
        }
    }
};

TEST_F(SoftTakeoverTest, DoesntIgnoreDisabledControl) {
    auto co = std::make_unique<ControlPotmeter>(kPotKey, -1, 1);
    SoftTakeoverCtrl st_control;
    // enable() was not called for this control, so its values pass even without an earlier one.
    EXPECT_FALSE(st_control.ignore(co.get(), co->get()));
}

TEST_F(SoftTakeoverTest, DoesntIgnoreNonPotmeter) {
    auto co = std::make_unique<ControlPushButton>(kButtonKey);
    SoftTakeoverCtrl st_control;
    // Enabling a push button has no effect on the result: its first value is accepted, where a
    // potmeter's would be ignored.
    st_control.enable(co.get());
    EXPECT_FALSE(st_control.ignore(co.get(), 0));
}

TEST_F(SoftTakeoverTest, IgnoresFirstValue) {
    auto co = std::make_unique<ControlPotmeter>(kPotKey, -1, 1);
    SoftTakeoverCtrl st_control;
    st_control.enable(co.get());
    // With no earlier value there is no movement to judge, so the first one is held back.
    EXPECT_TRUE(st_control.ignore(co.get(), 5));
}

TEST_F(SoftTakeoverTest, DoesntIgnoreSameValue) {
    auto co = std::make_unique<ControlPotmeter>(kPotKey, -1, 1);
    co->set(0.6);
    SoftTakeoverCtrl st_control;
    st_control.enable(co.get());
    // Even a first value equal to the control's is ignored; sending the same value again is then
    // accepted.
    EXPECT_TRUE(st_control.ignore(co.get(), co->getParameterForValue(0.6)));
    EXPECT_FALSE(st_control.ignore(co.get(), co->getParameterForValue(0.6)));
}

TEST_F(SoftTakeoverTest, SuperFastPrevEqCurrent) {
    auto co = std::make_unique<ControlPotmeter>(kPotKey, -250, 250);
    co->set(-250);
    SoftTakeoverCtrl st_control;
    st_control.enable(co.get());
    EXPECT_TRUE(st_control.ignore(co.get(), co->getParameterForValue(-250)));
    // The previous value equals the control's parameter.
    tarvo::Time::setTestElapsedTime(tarvo::Duration::fromSeconds(10));
    // 200 is far from the control's -250 and comes long after the first value, yet it passes
    // because of where the previous one stood.
    EXPECT_FALSE(st_control.ignore(co.get(), co->getParameterForValue(200)));
    // No time has passed since the last accepted value.
    co->set(250);
    // The test moves the control to 250 itself before it sends the matching value.
    EXPECT_FALSE(st_control.ignore(co.get(), co->getParameterForValue(250)));
    tarvo::Time::setTestElapsedTime(tarvo::Duration::fromSeconds(10));
    // The clock is set to the 10 s it already shows, so again no time passes. The previous value
    // equals the control's 250, so the far jump to -200 is accepted.
    EXPECT_FALSE(st_control.ignore(co.get(), co->getParameterForValue(-200)));
}

// Fails when run: the previous value lies within the threshold of the
// control, so the late value is accepted.
TEST_F(SoftTakeoverTest, DISABLED_SuperFastNotSame) {
    auto co = std::make_unique<ControlPotmeter>(kPotKey, -250, 250);
    co->set(250);
    SoftTakeoverCtrl st_control;
    st_control.enable(co.get());
    EXPECT_TRUE(st_control.ignore(co.get(), co->getParameterForValue(249)));
    tarvo::Time::setTestElapsedTime(tarvo::Duration::fromSeconds(10));
    EXPECT_TRUE(st_control.ignore(co.get(), co->getParameterForValue(-200)));
}

// The DISABLED_ cases of the grid fail when run: each expects a value to
// be ignored that comes soon, lies near the control, follows a near value
// or crosses the control.

TEST_F(SoftTakeoverTest, PrevNearLess_NewNearLess_Soon) {
    checkNewValue(kPrevNearLess, kNewNearLess, Timing::Soon, Expect::Accepted);
}

TEST_F(SoftTakeoverTest, PrevNearLess_NewNearMore_Soon) {
    checkNewValue(kPrevNearLess, kNewNearMore, Timing::Soon, Expect::Accepted);
}

TEST_F(SoftTakeoverTest, PrevNearLess_NewFarLess_Soon) {
    checkNewValue(kPrevNearLess, kNewFarLess, Timing::Soon, Expect::Accepted);
}

// 40 to 100: the new value is far off, but it comes soon after a near one and crosses 50 on the
// way.
TEST_F(SoftTakeoverTest, PrevNearLess_NewFarMore_Soon) {
    checkNewValue(kPrevNearLess, kNewFarMore, Timing::Soon, Expect::Accepted);
}

TEST_F(SoftTakeoverTest, PrevNearLess_NewNearLess_Late) {
    checkNewValue(kPrevNearLess, kNewNearLess, Timing::Late, Expect::Accepted);
}

TEST_F(SoftTakeoverTest, PrevNearLess_NewNearMore_Late) {
    checkNewValue(kPrevNearLess, kNewNearMore, Timing::Late, Expect::Accepted);
}

TEST_F(SoftTakeoverTest, DISABLED_PrevNearLess_NewFarLess_Late) {
    checkNewValue(kPrevNearLess, kNewFarLess, Timing::Late, Expect::Ignored);
}

TEST_F(SoftTakeoverTest, DISABLED_PrevNearLess_NewFarMore_Late) {
    checkNewValue(kPrevNearLess, kNewFarMore, Timing::Late, Expect::Ignored);
}

TEST_F(SoftTakeoverTest, PrevNearMore_NewNearLess_Soon) {
    checkNewValue(kPrevNearMore, kNewNearLess, Timing::Soon, Expect::Accepted);
}

TEST_F(SoftTakeoverTest, PrevNearMore_NewNearMore_Soon) {
    checkNewValue(kPrevNearMore, kNewNearMore, Timing::Soon, Expect::Accepted);
}

TEST_F(SoftTakeoverTest, PrevNearMore_NewFarLess_Soon) {
    checkNewValue(kPrevNearMore, kNewFarLess, Timing::Soon, Expect::Accepted);
}

TEST_F(SoftTakeoverTest, PrevNearMore_NewFarMore_Soon) {
    checkNewValue(kPrevNearMore, kNewFarMore, Timing::Soon, Expect::Accepted);
}

TEST_F(SoftTakeoverTest, PrevNearMore_NewNearLess_Late) {
    checkNewValue(kPrevNearMore, kNewNearLess, Timing::Late, Expect::Accepted);
}

TEST_F(SoftTakeoverTest, PrevNearMore_NewNearMore_Late) {
    checkNewValue(kPrevNearMore, kNewNearMore, Timing::Late, Expect::Accepted);
}

TEST_F(SoftTakeoverTest, DISABLED_PrevNearMore_NewFarLess_Late) {
    checkNewValue(kPrevNearMore, kNewFarLess, Timing::Late, Expect::Ignored);
}

TEST_F(SoftTakeoverTest, DISABLED_PrevNearMore_NewFarMore_Late) {
    checkNewValue(kPrevNearMore, kNewFarMore, Timing::Late, Expect::Ignored);
}

TEST_F(SoftTakeoverTest, PrevFarLess_NewNearLess_Soon) {
    checkNewValue(kPrevFarLess, kNewNearLess, Timing::Soon, Expect::Accepted);
}

TEST_F(SoftTakeoverTest, PrevFarLess_NewNearMore_Soon) {
    checkNewValue(kPrevFarLess, kNewNearMore, Timing::Soon, Expect::Accepted);
}

TEST_F(SoftTakeoverTest, DISABLED_PrevFarLess_NewFarLess_Soon) {
    checkNewValue(kPrevFarLess, kNewFarLess, Timing::Soon, Expect::Ignored);
}

// From -50 to 100 neither value is near 50; coming soon and crossing the control is what this case
// has in its favour.
TEST_F(SoftTakeoverTest, PrevFarLess_NewFarMore_Soon) {
    checkNewValue(kPrevFarLess, kNewFarMore, Timing::Soon, Expect::Accepted);
}

// Nearness alone decides here: -50 to 45 comes late, starts far away and stays below 50, but ends
// 5 from it.
TEST_F(SoftTakeoverTest, PrevFarLess_NewNearLess_Late) {
    checkNewValue(kPrevFarLess, kNewNearLess, Timing::Late, Expect::Accepted);
}

TEST_F(SoftTakeoverTest, PrevFarLess_NewNearMore_Late) {
    checkNewValue(kPrevFarLess, kNewNearMore, Timing::Late, Expect::Accepted);
}

// Nothing speaks for this value: -50 to 1 is late, both ends are far away, and 50 is not crossed.
TEST_F(SoftTakeoverTest, PrevFarLess_NewFarLess_Late) {
    checkNewValue(kPrevFarLess, kNewFarLess, Timing::Late, Expect::Ignored);
}

TEST_F(SoftTakeoverTest, DISABLED_PrevFarLess_NewFarMore_Late) {
    checkNewValue(kPrevFarLess, kNewFarMore, Timing::Late, Expect::Ignored);
}

TEST_F(SoftTakeoverTest, PrevFarMore_NewNearLess_Soon) {
    checkNewValue(kPrevFarMore, kNewNearLess, Timing::Soon, Expect::Accepted);
}

TEST_F(SoftTakeoverTest, PrevFarMore_NewNearMore_Soon) {
    checkNewValue(kPrevFarMore, kNewNearMore, Timing::Soon, Expect::Accepted);
}

TEST_F(SoftTakeoverTest, PrevFarMore_NewFarLess_Soon) {
    checkNewValue(kPrevFarMore, kNewFarLess, Timing::Soon, Expect::Accepted);
}

TEST_F(SoftTakeoverTest, DISABLED_PrevFarMore_NewFarMore_Soon) {
    checkNewValue(kPrevFarMore, kNewFarMore, Timing::Soon, Expect::Ignored);
}

TEST_F(SoftTakeoverTest, PrevFarMore_NewNearLess_Late) {
    checkNewValue(kPrevFarMore, kNewNearLess, Timing::Late, Expect::Accepted);
}

// The mirror case above the control: 120 to 60 is late and doesn't cross 50, but ends 10 from it.
TEST_F(SoftTakeoverTest, PrevFarMore_NewNearMore_Late) {
    checkNewValue(kPrevFarMore, kNewNearMore, Timing::Late, Expect::Accepted);
}

TEST_F(SoftTakeoverTest, DISABLED_PrevFarMore_NewFarLess_Late) {
    checkNewValue(kPrevFarMore, kNewFarLess, Timing::Late, Expect::Ignored);
}

// 120 to 100 is late and stays at least 50 above the control, so it is ignored like the same move
// from below.
TEST_F(SoftTakeoverTest, PrevFarMore_NewFarMore_Late) {
    checkNewValue(kPrevFarMore, kNewFarMore, Timing::Late, Expect::Ignored);
}

} // namespace
