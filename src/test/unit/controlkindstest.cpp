/*
 * Builds controls of several kinds and checks the values they settle on. A value is changed in one
 * way, by set(), by a parameter, by a companion button or by a clock tick, and then read back from
 * the control. Companion buttons and clock controls are found by their keys, so the control behind
 * a key has to exist before it is used. The model test goes one step further and edits a potmeter
 * through table cells.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "control/controlaudiotaperpot.h"
#include "control/controleffectknob.h"
#include "control/controlindicator.h"
#include "control/controllinpotmeter.h"
#include "control/controlmodel.h"
#include "control/controlpotmeter.h"
#include "control/controlproxy.h"
#include "test/tarvotest.h"

namespace {

class ControlKindsTest : public TarvoTest {
  protected:
    // Presses and releases a companion button of the potmeter.
    static void click(const ConfigKey& key, const char* suffix) {
        // The button is a control of its own, named by the potmeter's item plus the suffix
        // ("knob_up"), so the potmeter has to be alive. The valid() check catches a suffix that
        // names no button.
        ControlProxy button(key.group, key.item + suffix);
        EXPECT_TRUE(button.valid());
        button.set(1.0);
        // The release adds no step of its own: ten clicks of 0.1 take a potmeter from 0 to 1.
        button.set(0.0);
    }
    const ConfigKey m_key{"[Channel1]", "knob"};
};

TEST_F(ControlKindsTest, PotmeterStartsInTheMiddleUnlessPersistent) {
    {
        // The default is the middle of the range, (0 + 1) / 2 = 0.5. The block ends this potmeter
        // before another one takes the same key.
        ControlPotmeter potmeter(m_key, 0.0, 1.0);
        EXPECT_DOUBLE_EQ(0.5, potmeter.get());
        EXPECT_DOUBLE_EQ(0.5, potmeter.defaultValue());
    }
    // The stored value has to be in the configuration before the persistent potmeter is built, as
    // nothing sets it afterwards.
    config()->setValue(m_key, QString("0.8"));
    ControlPotmeter persistent(m_key, 0.0, 1.0, false, true, false, true, 0.0);
    EXPECT_DOUBLE_EQ(0.8, persistent.get());
    // A reset goes to the middle of the range, not back to the stored 0.8.
    persistent.reset();
    EXPECT_DOUBLE_EQ(0.5, persistent.get());
}

TEST_F(ControlKindsTest, PotmeterCompanionButtons) {
    ControlPotmeter potmeter(m_key, 0.0, 1.0);
    potmeter.set(0.0);
    for (int i = 0; i < 10; ++i) {
        click(m_key, "_up");
    }
    // Ten additions of 0.1 need not give exactly 1.0 in floating point, hence the tolerance; after
    // clamping the value is exact.
    EXPECT_NEAR(1.0, potmeter.get(), 1e-9);
    click(m_key, "_up"); // clamped by the behaviour
    EXPECT_DOUBLE_EQ(1.0, potmeter.get());
    click(m_key, "_down_small");
    EXPECT_NEAR(0.99, potmeter.get(), 1e-9);

    struct Case {
        const char* suffix;
        double before;
        double after;
    };
    ControlPotmeter wide(ConfigKey("[Channel1]", "wide"), -1.0, 1.0);
    // The range is 2 wide, so a plain step of a tenth is 0.2. The toggles depend on the sign:
    // "_toggle" goes to 0 from 0.2 but to 1 from -0.2, and "_minus_toggle" goes to -1 from 0.2 but
    // to 1 from 0.0, so zero counts as not positive.
    for (const Case c : {Case{"_set_default", 0.7, 0.0},
                 Case{"_set_zero", 0.7, 0.0},
                 Case{"_set_one", 0.2, 1.0},
                 Case{"_set_minus_one", 0.2, -1.0},
                 Case{"_toggle", 0.2, 0.0},
                 Case{"_toggle", -0.2, 1.0},
                 Case{"_minus_toggle", 0.2, -1.0},
                 Case{"_minus_toggle", 0.0, 1.0},
                 Case{"_down", 0.0, -0.2}}) {
        SCOPED_TRACE(testing::Message() << c.suffix << " from " << c.before);
        wide.set(c.before);
        click(wide.getKey(), c.suffix);
        EXPECT_NEAR(c.after, wide.get(), 1e-9);
    }

    // A release alone changes nothing.
    potmeter.set(0.3);
    ControlProxy up(m_key.group, m_key.item + "_up");
    up.set(0.0);
    EXPECT_DOUBLE_EQ(0.3, potmeter.get());
}

TEST_F(ControlKindsTest, LinPotmeterStepCountsAreTruncatedQuotients) {
    // The last two arguments are step sizes in values: a range of 2 makes 2 / 0.1 = 20 steps and 2
    // / 0.01 = 200 small ones.
    ControlLinPotmeter potmeter(m_key, -1.0, 1.0, 0.1, 0.01);
    potmeter.set(0.0);
    click(m_key, "_up"); // 1/20 of the parameter range is 0.1 of the value range
    EXPECT_NEAR(0.1, potmeter.get(), 1e-9);
    click(m_key, "_up_small"); // 1/200 of it is 0.01
    EXPECT_NEAR(0.11, potmeter.get(), 1e-9);
}

TEST_F(ControlKindsTest, AudioTaperPotStartsAndResetsAtUnity) {
    // The range is in decibels while the value is a gain, so 0 dB reads as 1.0. The last argument
    // puts that point at parameter 0.5, although halfway between -20 and 6 dB would be -7 dB.
    ControlAudioTaperPot pot(m_key, -20.0, 6.0, 0.5);
    EXPECT_DOUBLE_EQ(1.0, pot.get());
    pot.set(0.2);
    pot.reset();
    EXPECT_DOUBLE_EQ(1.0, pot.get());
    EXPECT_DOUBLE_EQ(0.5, pot.getParameter());
}

TEST_F(ControlKindsTest, EffectKnobBehaviourFollowsTheHint) {
    ControlEffectKnob knob(m_key, 0.0, 4.0);
    knob.setBehaviour(3, 0.0, 4.0); // audio taper, maxDB 20 log10(4), neutral 0.5
    knob.setParameter(0.5);
    EXPECT_NEAR(1.0, knob.get(), 1e-12);
    knob.setParameter(1.0);
    EXPECT_NEAR(4.0, knob.get(), 1e-9);

    knob.setBehaviour(2, 0.0, 4.0); // linear inverse
    knob.setParameter(0.25);
    // The inverse runs from 4 down to 0: 4 - 0.25 * 4 = 3.
    EXPECT_NEAR(3.0, knob.get(), 1e-12);
    // The range is kept as well: with 0 to 1 taken over, parameter 0.25 would give 0.75.
    knob.setBehaviour(99, 0.0, 1.0); // unknown: keeps the linear inverse one
    knob.setParameter(0.25);
    EXPECT_NEAR(3.0, knob.get(), 1e-12);
}

// Provides the clock controls the indicator blinks by. As members they exist before a test body
// builds its indicator and outlive it.
class ControlIndicatorTest : public ControlKindsTest {
  protected:
    ControlIndicatorTest()
            : m_guiTickTime(ConfigKey("[Master]", "guiTickTime")),
              m_guiTick50ms(ConfigKey("[Master]", "guiTick50ms")) {
    }
    void tick(double seconds) {
        m_guiTickTime.set(seconds);
        m_guiTick50ms.set(seconds);
    }
    ControlObject m_guiTickTime;
    ControlObject m_guiTick50ms;
};

TEST_F(ControlIndicatorTest, BlinksInPhaseWithTheTickClock) {
    ControlIndicator indicator(m_key);
    // No 50 ms tick is sent here, so the indicator can only light up through setBlinkValue()
    // itself.
    m_guiTickTime.set(1.3);
    indicator.setBlinkValue(ControlIndicator::BLINK_500MS);
    EXPECT_DOUBLE_EQ(1.0, indicator.get()); // switched on at once
    tick(1.45);
    EXPECT_DOUBLE_EQ(1.0, indicator.get()); // next switch at 1.5
    // Switches fall on multiples of 0.5 s and are not counted from the start: begun at 1.3, the
    // first comes at 1.5, not at 1.8.
    tick(1.5);
    EXPECT_DOUBLE_EQ(0.0, indicator.get());
    tick(1.95);
    EXPECT_DOUBLE_EQ(0.0, indicator.get());
    tick(2.0);
    EXPECT_DOUBLE_EQ(1.0, indicator.get());

    // Turning blinking off clears the lit state at once, without waiting for a tick; the tick at
    // 3.0 must not light it again.
    indicator.setBlinkValue(ControlIndicator::BLINK_OFF);
    EXPECT_DOUBLE_EQ(0.0, indicator.get());
    tick(3.0);
    EXPECT_DOUBLE_EQ(0.0, indicator.get());
    indicator.setBlinkValue(ControlIndicator::BLINK_ON);
    EXPECT_DOUBLE_EQ(1.0, indicator.get());
}

TEST_F(ControlKindsTest, ModelListsAndEditsControls) {
    ControlModel model;
    EXPECT_EQ(0, model.rowCount());
    EXPECT_EQ(7, model.columnCount());
    EXPECT_QSTRING_EQ("Group", model.headerData(0, Qt::Horizontal).toString());
    // A column without a name of its own falls back to its number.
    EXPECT_QSTRING_EQ("6", model.headerData(6, Qt::Horizontal).toString());
    EXPECT_FALSE(model.setHeaderData(7, Qt::Horizontal, "x"));
    EXPECT_FALSE(model.setHeaderData(0, Qt::Vertical, "x"));

    ControlPotmeter potmeter(m_key, -1.0, 1.0);
    model.addControl(m_key, "Knob", "A knob");
    ASSERT_EQ(1, model.rowCount());
    // The table is flat: a cell used as a parent has no rows.
    EXPECT_EQ(0, model.rowCount(model.index(0, 0)));
    EXPECT_QSTRING_EQ("[Channel1],knob", model.data(model.index(0, 6)).toString());

    // Column 2 holds the value and column 3 the parameter from 0 to 1. Over the range -1 to 1,
    // parameter 0.5 is therefore value 0.
    EXPECT_TRUE(model.setData(model.index(0, 2), "0.5"));
    EXPECT_DOUBLE_EQ(0.5, potmeter.get());
    // Text that is no number counts as 0, and the edit still reports success.
    EXPECT_TRUE(model.setData(model.index(0, 2), "no number"));
    EXPECT_DOUBLE_EQ(0.0, potmeter.get());
    EXPECT_TRUE(model.setData(model.index(0, 3), 1.0));
    EXPECT_DOUBLE_EQ(1.0, potmeter.get());
    EXPECT_TRUE(model.setData(model.index(0, 3), 0.5));
    EXPECT_DOUBLE_EQ(0.0, potmeter.get());

    for (int column : {0, 1, 4, 5, 6}) {
        SCOPED_TRACE(column);
        EXPECT_FALSE(model.setData(model.index(0, column), 1.0));
        EXPECT_FALSE(model.flags(model.index(0, column)).testFlag(Qt::ItemIsEditable));
    }
    // The other calls use the default edit role; the display role is refused and leaves the value
    // alone.
    EXPECT_FALSE(model.setData(model.index(0, 2), 1.0, Qt::DisplayRole));
    EXPECT_DOUBLE_EQ(0.0, potmeter.get());
    EXPECT_TRUE(model.flags(model.index(0, 3)).testFlag(Qt::ItemIsEditable));
    EXPECT_EQ(Qt::ItemIsEnabled, model.flags(QModelIndex()));
}

} // namespace
