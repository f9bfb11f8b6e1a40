/*
 * Checks that a latching push button keeps its new state only after a long press. A helper sets up
 * control, button and connection, replays a press and a release and returns the button's value;
 * the two tests differ only in the hold time.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QtTest/QTestEventList>
#include <memory>

#include "control/controlpushbutton.h"
#include "test/tarvotest.h"
#include "widget/controlwidgetconnection.h"
#include "widget/wpushbutton.h"

namespace {

class WPushButtonTest : public TarvoTest {
  protected:
    void SetUp() override {
        m_pButton = std::make_unique<WPushButton>(nullptr);
        m_pButton->setStates(2);
    }

    ~WPushButtonTest() override {
        m_events.clear();
        m_pButton.reset();
    }

    // A long-press latching button on ("[Test]", "push"), pressed and
    // released holdMillis later.
    double pressLatchingButtonFor(int holdMillis) {
        ControlPushButton pushControl(ConfigKey(QStringLiteral("[Test]"), QStringLiteral("push")));
        pushControl.setButtonMode(ControlPushButton::LONGPRESSLATCHING);
        // Replaces the button from SetUp(), which was built without button modes.
        m_pButton = std::make_unique<WPushButton>(
                nullptr, ControlPushButton::LONGPRESSLATCHING, ControlPushButton::PUSH);
        m_pButton->setStates(2);
        m_pButton->addLeftConnection(new ControlParameterWidgetConnection(m_pButton.get(),
                pushControl.getKey(),
                nullptr,
                ControlParameterWidgetConnection::FROM_AND_TO_WIDGET,
                ControlParameterWidgetConnection::PRESS_AND_RELEASE));

        m_events.addMousePress(Qt::LeftButton);
        // The last argument is a delay that QTest waits before it sends the release, so real time
        // passes while the button is down. A null QPoint aims at the centre of the widget.
        m_events.addMouseRelease(Qt::LeftButton, Qt::NoModifier, QPoint(), holdMillis);
        // simulate() leaves the events in the list, so a second call within one test would replay
        // the first pair as well.
        m_events.simulate(m_pButton.get());
        return m_pButton->getControlParameterLeft();
    }

    std::unique_ptr<WPushButton> m_pButton;
    QTestEventList m_events;
};

TEST_F(WPushButtonTest, QuickPressNoLatchTest) {
    // Released within the long-press time: back to the state before.
    ASSERT_EQ(0.0, pressLatchingButtonFor(1));
}

TEST_F(WPushButtonTest, LongPressLatchTest) {
    // Held past the long-press time: the new state stays.
    ASSERT_EQ(1.0, pressLatchingButtonFor(1000));
}

} // namespace
