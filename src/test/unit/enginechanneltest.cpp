/*
 * Drives one mock channel of group [Channel1] through its controls and reads the effect back
 * through EngineChannel's queries. The fixture builds the channel with orientation RIGHT and holds
 * a proxy on its orientation control, so a test writes the proxy and asks the channel. Further
 * proxies press the orientation buttons and flip the routing switches, and the setters are checked
 * in the other direction, from channel to control.
 */
#include <gtest/gtest.h>

#include <limits>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "engine/channelhandle.h"
#include "test/tarvotest.h"
#include "test/unit/mockenginechannel.h"

namespace {

class EngineChannelTest : public TarvoTest {
  protected:
    EngineChannelTest()
            : m_channel(ChannelHandleAndGroup(m_factory.getOrCreateHandle("[Channel1]"), "[Channel1]"),
                      EngineChannel::RIGHT),
              m_orientation("[Channel1]", "orientation") {
    }

    // Members are built in this order: the factory must exist before m_channel takes its handle
    // from it, and the channel comes before the proxy on its orientation control.
    ChannelHandleFactory m_factory;
    MockEngineChannel m_channel;
    ControlProxy m_orientation;
};

TEST_F(EngineChannelTest, OnlyExactOrientationValuesCount) {
    struct Case {
        double value;
        EngineChannel::Orientation orientation;
    };
    for (const Case c : {Case{0, EngineChannel::LEFT}, Case{1, EngineChannel::CENTER},
                 Case{2, EngineChannel::RIGHT}, Case{1.5, EngineChannel::CENTER},
                 Case{-1, EngineChannel::CENTER}, Case{3, EngineChannel::CENTER},
                 Case{std::numeric_limits<double>::quiet_NaN(), EngineChannel::CENTER}}) {
        m_orientation.set(c.value);
        // The qualified name calls EngineChannel's own version, whatever the mock overrides.
        EXPECT_EQ(c.orientation, m_channel.EngineChannel::getOrientation()) << c.value;
    }
}

TEST_F(EngineChannelTest, DefaultOrientationIsTheValueNotTheDefault) {
    EXPECT_EQ(2.0, m_orientation.get());
    // The constructor's RIGHT is only the current value, 2; a reset goes to 0, which is LEFT.
    m_orientation.reset();
    EXPECT_EQ(EngineChannel::LEFT, m_channel.EngineChannel::getOrientation());
}

TEST_F(EngineChannelTest, OrientationButtons) {
    ControlProxy left("[Channel1]", "orientation_left");
    ControlProxy right("[Channel1]", "orientation_right");
    ControlProxy center("[Channel1]", "orientation_center");
    left.set(1.0);
    EXPECT_EQ(0.0, m_orientation.get());
    left.set(0.0);
    EXPECT_EQ(0.0, m_orientation.get()) << "release changes nothing";
    // A press need not be 1: 0.5 already counts.
    right.set(0.5);
    EXPECT_EQ(2.0, m_orientation.get());
    center.set(1.0);
    EXPECT_EQ(1.0, m_orientation.get());
}

TEST_F(EngineChannelTest, OrientationPressesStepThroughThreeStates) {
    ControlObject* pOrientation = ControlObject::getControl(ConfigKey("[Channel1]", "orientation"));
    ASSERT_NE(nullptr, pOrientation);
    m_orientation.set(0);
    for (const double expected : {1.0, 2.0, 0.0}) {
        // A note-on of 127 moves one state on and wraps after 2, so the velocity is not scaled
        // onto the range.
        pOrientation->setValueFromMidi(MIDI_NOTE_ON, 127);
        EXPECT_EQ(expected, m_orientation.get());
    }
}

TEST_F(EngineChannelTest, RoutingSwitchesAreOnAboveZero) {
    struct Case {
        const char* item;
        bool (EngineChannel::*query)() const;
    };
    for (const Case c : {Case{"pfl", &EngineChannel::isPflEnabled},
                 Case{"master", &EngineChannel::isMasterEnabled},
                 Case{"talkover", &EngineChannel::isTalkoverEnabled}}) {
        SCOPED_TRACE(c.item);
        ControlProxy control("[Channel1]", c.item);
        EXPECT_FALSE((m_channel.*c.query)());
        // Just above zero, to show that the switch does not wait for 0.5 or 1.
        control.set(0.0001);
        EXPECT_TRUE((m_channel.*c.query)());
        control.set(0.0);
        EXPECT_FALSE((m_channel.*c.query)());
    }
    m_channel.setPfl(true);
    EXPECT_EQ(1.0, ControlObject::get(ConfigKey("[Channel1]", "pfl")));
    m_channel.setMaster(true);
    EXPECT_EQ(1.0, ControlObject::get(ConfigKey("[Channel1]", "master")));
    EXPECT_EQ(nullptr, m_channel.getEngineBuffer());
}

} // namespace
