#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

#include "control/controlaudiotaperpot.h"
#include "control/controleffectknob.h"
#include "control/controlencoder.h"
#include "control/controllinpotmeter.h"
#include "control/controlpotmeter.h"
#include "control/controlpushbutton.h"
#include "controllers/softtakeover.h"
#include "controllers/softtakeoverctrl.h"
#include "test/tarvotest.h"
#include "util/time.h"

namespace {

using tarvo::Duration;

constexpr double kThreshold = SoftTakeover::kDefaultThreshold;
// Where the first value of a fresh state leaves the stored time.
constexpr Duration kFirstValueTime = Duration::fromMillis(1);
constexpr Duration kLate = Duration::fromMillis(100);
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void setClock(Duration time) {
    tarvo::Time::setTestElapsedTime(time);
}

// The test clock runs from 10 ms.
class SoftTakeoverClockTest : public TarvoTest {
  protected:
    void SetUp() override {
        tarvo::Time::setTestMode(true);
        setClock(Duration::fromMillis(10));
    }
    void TearDown() override {
        tarvo::Time::setTestMode(false);
    }
};

// A knob from 0 to 1 at 0.5, so that parameters equal values and the
// distances below are exact in binary.
class SoftTakeoverStateTest : public SoftTakeoverClockTest {
  protected:
    ControlPotmeter m_knob{ConfigKey("[Test]", "knob"), 0.0, 1.0};
};

TEST_F(SoftTakeoverStateTest, MovementWindowEdge) {
    // Both values far below the knob, so only the age decides.
    struct Case {
        Duration age; // of the second value, after the stored 1 ms
        bool ignored;
    };
    for (const Case c : {
                 Case{Duration(), false},
                 Case{Duration::fromMicros(-500), false},
                 Case{Duration::fromMillis(49), false},
                 Case{SoftTakeover::kMovementWindow, false},
                 Case{SoftTakeover::kMovementWindow + Duration::fromNanos(1), true},
                 Case{Duration::fromSeconds(3600), true},
         }) {
        SCOPED_TRACE(c.age.toIntegerNanos());
        SoftTakeover state;
        setClock(Duration::fromMillis(10));
        EXPECT_TRUE(state.ignore(&m_knob, 0.1));
        setClock(kFirstValueTime + c.age);
        EXPECT_EQ(c.ignored, state.ignore(&m_knob, 0.2));
    }
}

TEST_F(SoftTakeoverStateTest, LateValueDecision) {
    // Late second values against the knob at 0.5, with the threshold set
    // after the first value (it must not make the state fresh again).
    const double t = kThreshold;
    struct Case {
        double threshold;
        double previous;
        double next;
        bool ignored;
    };
    for (const Case c : {
                 Case{t, 0.1, 0.2, true},
                 Case{t, 0.9, 0.8, true},
                 Case{t, 0.1, 0.9, false},         // crosses the knob
                 Case{t, 0.5 - t, 0.1, false},     // previous exactly t away
                 Case{t, 0.1, 0.5 - t, false},     // new exactly t away
                 Case{t, 0.5 - 2 * t, 0.5 - 2 * t, true},
                 Case{t, 0.5, 0.1, false},         // previous at the knob
                 Case{t, 0.1, 0.5, false},         // new at the knob
                 Case{2 * t, 0.5 - 2 * t, 0.5 - 2 * t, false},
                 Case{2 * t, 0.5 - 3 * t, 0.5 + 3 * t, false},
                 Case{2 * t, 0.5 - 3 * t, 0.5 - 3 * t, true},
                 Case{0.0, 0.49, 0.499, true},
                 Case{t, 0.1, kNaN, false},
                 Case{t, kNaN, 0.1, false},
         }) {
        SCOPED_TRACE(testing::Message() << "threshold " << c.threshold << " previous "
                                        << c.previous << " new " << c.next);
        SoftTakeover state;
        setClock(Duration::fromMillis(10));
        EXPECT_TRUE(state.ignore(&m_knob, c.previous));
        state.setThreshold(c.threshold);
        setClock(kLate);
        EXPECT_EQ(c.ignored, state.ignore(&m_knob, c.next));
    }
}

TEST_F(SoftTakeoverStateTest, LateValuesStayLateUntilOneIsAccepted) {
    SoftTakeover state;
    EXPECT_TRUE(state.ignore(&m_knob, 0.1));
    setClock(Duration::fromMillis(200));
    EXPECT_FALSE(state.ignore(&m_knob, 0.9)); // crossed the knob
    // Within the window of that accepted value, far values pass.
    setClock(Duration::fromMillis(250));
    EXPECT_FALSE(state.ignore(&m_knob, 0.8));
    setClock(Duration::fromMillis(300) + Duration::fromNanos(1));
    EXPECT_TRUE(state.ignore(&m_knob, 0.7));
    // Dropped values do not restart the window.
    setClock(Duration::fromMillis(300) + Duration::fromNanos(2));
    EXPECT_TRUE(state.ignore(&m_knob, 0.6));
    // The control moves meanwhile; each value is judged against the last
    // dropped one (0.6, then 0.55), not the last accepted one (0.8).
    m_knob.set(0.7);
    EXPECT_TRUE(state.ignore(&m_knob, 0.55));
    EXPECT_FALSE(state.ignore(&m_knob, 0.75));
    EXPECT_FALSE(state.ignore(&m_knob, 0.1));
}

TEST_F(SoftTakeoverStateTest, IgnoreNextDropsOnlyTheNextValue) {
    SoftTakeover state;
    state.setThreshold(2 * kThreshold);
    EXPECT_TRUE(state.ignore(&m_knob, 0.5));
    EXPECT_FALSE(state.ignore(&m_knob, 0.5));

    // Dropped even at the knob; the value after it is soon.
    state.ignoreNext();
    setClock(Duration::fromMillis(20));
    EXPECT_TRUE(state.ignore(&m_knob, 0.5));
    EXPECT_FALSE(state.ignore(&m_knob, 0.1));

    // Late after the stored 1 ms; the threshold set before still holds:
    // 2 * kThreshold from the knob is near.
    state.ignoreNext();
    setClock(kLate);
    EXPECT_TRUE(state.ignore(&m_knob, 0.1));
    EXPECT_TRUE(state.ignore(&m_knob, 0.2));
    EXPECT_FALSE(state.ignore(&m_knob, 0.5 - 2 * kThreshold));
}

class SoftTakeoverCtrlTest : public SoftTakeoverClockTest {
  protected:
    static std::unique_ptr<ControlPotmeter> makeKnob(const char* item) {
        return std::make_unique<ControlPotmeter>(ConfigKey("[Test]", item), 0.0, 1.0);
    }
};

TEST_F(SoftTakeoverCtrlTest, OnlyPotmetersAreTakenOver) {
    const ConfigKey key("[Test]", "control");
    struct Case {
        const char* kind;
        std::function<ControlObject*()> make;
        bool potmeter;
    };
    const Case cases[] = {
            {"potmeter", [&] { return new ControlPotmeter(key, -1.0, 1.0); }, true},
            {"linear potmeter", [&] { return new ControlLinPotmeter(key, -1.0, 1.0); }, true},
            {"audio taper pot", [&] { return new ControlAudioTaperPot(key, -20, 6, 0.5); }, true},
            {"effect knob", [&] { return new ControlEffectKnob(key); }, true},
            {"plain control", [&] { return new ControlObject(key); }, false},
            {"push button", [&] { return new ControlPushButton(key); }, false},
            {"encoder", [&] { return new ControlEncoder(key); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::unique_ptr<ControlObject> control(c.make());
        SoftTakeoverCtrl softTakeover;
        softTakeover.enable(control.get());
        EXPECT_EQ(c.potmeter, softTakeover.ignore(control.get(), 5.0));
        EXPECT_FALSE(softTakeover.ignore(control.get(), 5.0));
    }
}

TEST_F(SoftTakeoverCtrlTest, EnableKeepsTheStateDisableForgetsIt) {
    auto knob = makeKnob("knob1");
    SoftTakeoverCtrl softTakeover;
    EXPECT_FALSE(softTakeover.ignore(knob.get(), 0.1));
    softTakeover.enable(knob.get());
    EXPECT_TRUE(softTakeover.ignore(knob.get(), 0.1));
    softTakeover.enable(knob.get());
    EXPECT_FALSE(softTakeover.ignore(knob.get(), 0.1));

    softTakeover.disable(knob.get());
    EXPECT_FALSE(softTakeover.ignore(knob.get(), 0.1));
    softTakeover.enable(knob.get());
    EXPECT_TRUE(softTakeover.ignore(knob.get(), 0.1));
}

TEST_F(SoftTakeoverCtrlTest, EachControlHasItsOwnState) {
    auto knob1 = makeKnob("knob1");
    auto knob2 = makeKnob("knob2");
    SoftTakeoverCtrl softTakeover;
    // Without an entry ignoreNext creates none.
    softTakeover.ignoreNext(knob2.get());
    EXPECT_FALSE(softTakeover.ignore(knob2.get(), 0.1));

    softTakeover.enable(knob1.get());
    softTakeover.enable(knob2.get());
    EXPECT_TRUE(softTakeover.ignore(knob1.get(), 0.1));
    EXPECT_TRUE(softTakeover.ignore(knob2.get(), 0.1));
    EXPECT_FALSE(softTakeover.ignore(knob1.get(), 0.1));
    EXPECT_FALSE(softTakeover.ignore(knob2.get(), 0.1));

    softTakeover.ignoreNext(knob1.get());
    EXPECT_FALSE(softTakeover.ignore(knob2.get(), 0.2));
    EXPECT_TRUE(softTakeover.ignore(knob1.get(), 0.2));

    // Late: knob2 (at 0.5) goes on from its own previous value 0.2.
    setClock(kLate);
    EXPECT_TRUE(softTakeover.ignore(knob2.get(), 0.3));
    softTakeover.disable(knob1.get());
    EXPECT_TRUE(softTakeover.ignore(knob2.get(), 0.3));
}

TEST_F(SoftTakeoverCtrlTest, NullControl) {
    SoftTakeoverCtrl softTakeover;
    softTakeover.enable(nullptr);
    softTakeover.ignoreNext(nullptr);
    EXPECT_FALSE(softTakeover.ignore(nullptr, 0.5));
    auto knob = makeKnob("knob1");
    softTakeover.enable(knob.get());
    EXPECT_FALSE(softTakeover.ignore(nullptr, 0.5));
    softTakeover.disable(nullptr);
    EXPECT_TRUE(softTakeover.ignore(knob.get(), 0.5));
}

TEST_F(SoftTakeoverCtrlTest, ControlDeletedWhileItsStateIsHeld) {
    auto kept = makeKnob("kept");
    auto gone = makeKnob("gone");
    ControlObject* const pGone = gone.get();
    {
        SoftTakeoverCtrl softTakeover;
        softTakeover.enable(kept.get());
        softTakeover.enable(pGone);
        EXPECT_TRUE(softTakeover.ignore(pGone, 0.1));
        gone.reset();
        // Destroyed with the stale entry, which is never read.
    }
    gone = makeKnob("gone");
    SoftTakeoverCtrl softTakeover;
    softTakeover.enable(kept.get());
    softTakeover.enable(gone.get());
    ControlObject* const pStale = gone.get();
    gone.reset();
    softTakeover.disable(pStale);
    EXPECT_TRUE(softTakeover.ignore(kept.get(), 0.1));
    EXPECT_FALSE(softTakeover.ignore(kept.get(), 0.1));
}

} // namespace
