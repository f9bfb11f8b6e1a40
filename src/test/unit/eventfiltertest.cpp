/*
 * Hand-built key and mouse events go straight into the eventFilter() methods of the two filters,
 * and the tests check the returned bool, true when the event is kept from the widget, together
 * with the effect on controls or signals. The events do not pass through an event loop, so each
 * result is there when the call returns. The keyboard half ties shortcuts to controls through a
 * mapping; the learning half registers controls per widget and mouse button and watches
 * controlClicked.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWidget>
#include <memory>

#include "control/controlobject.h"
#include "control/controlpushbutton.h"
#include "controllers/controllerlearningeventfilter.h"
#include "controllers/keyboard/keyboardeventfilter.h"
#include "test/tarvotest.h"

namespace {

// Members are destroyed in reverse order of declaration: the widget first, then the filter, then
// the mapping it holds a pointer to, and the controls last. Keep m_mapping above m_filter.
class KeyboardEventFilterTest : public TarvoTest {
  protected:
    KeyboardEventFilterTest() {
        // In this mode a press flips the value and the release leaves it alone. m_push keeps its
        // default mode, where the value is 1 while the key is down and 0 afterwards.
        m_toggle.setButtonMode(ControlPushButton::TOGGLE);
        m_toggle2.setButtonMode(ControlPushButton::TOGGLE);
        m_mapping.set(m_push.getKey(), ConfigValueKeyboard(QStringLiteral("D")));
        m_mapping.set(m_toggle.getKey(), ConfigValueKeyboard(QStringLiteral("Shift+D")));
        m_mapping.set(m_plain.getKey(), ConfigValueKeyboard(QStringLiteral("Ctrl+D")));
        // The same shortcut as m_toggle, so one press of Shift+D has to move both controls.
        m_mapping.set(m_toggle2.getKey(), ConfigValueKeyboard(QStringLiteral("Shift+D")));
        m_filter.setKeyboardMapping(&m_mapping);
        m_widget.installEventFilter(&m_filter);
    }

    // Whether the filter kept the event from the widget.
    bool send(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
            bool autoRepeat = false) {
        // The event carries no text, so only the key code and the modifiers can identify a
        // shortcut.
        QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
        return m_filter.eventFilter(&m_widget, &event);
    }

    ControlPushButton m_push{ConfigKey(QStringLiteral("[Keys]"), QStringLiteral("push"))};
    ControlPushButton m_toggle{ConfigKey(QStringLiteral("[Keys]"), QStringLiteral("toggle"))};
    ControlPushButton m_toggle2{ConfigKey(QStringLiteral("[Keys]"), QStringLiteral("toggle2"))};
    // Without button behaviour the press sets the value to 1 and the release does not take it
    // back.
    ControlObject m_plain{ConfigKey(QStringLiteral("[Keys]"), QStringLiteral("plain"))};
    ConfigObject<ConfigValueKeyboard> m_mapping{QString()};
    KeyboardEventFilter m_filter{nullptr};
    QWidget m_widget;
};

// Plays one sequence and compares the controls after each event. The rows share state: toggle goes
// to 1 and back to 0 over two presses, and plain stays 1 from the Ctrl+D press to the end, so
// inserting or moving a row changes what later rows must expect.
TEST_F(KeyboardEventFilterTest, KeysDriveTheirControls) {
    struct Step {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat;
        bool consumed;
        double push;
        double toggle;
        double plain;
    };
    const auto P = QEvent::KeyPress;
    const auto R = QEvent::KeyRelease;
    // Counting from 0, row 1 is the repeat of a held key: it is consumed but changes nothing. Row
    // 8, the release of the plain control's shortcut, goes on to the widget. In row 11 the key is
    // mapped, but not together with Alt, so a press needs matching modifiers.
    const Step steps[] = {
            {P, Qt::Key_D, Qt::NoModifier, false, true, 1, 0, 0},
            {P, Qt::Key_D, Qt::NoModifier, true, true, 1, 0, 0},
            {R, Qt::Key_D, Qt::NoModifier, false, true, 0, 0, 0},
            // A toggle steps on the press and keeps its state on release;
            // both controls of one shortcut follow it.
            {P, Qt::Key_D, Qt::ShiftModifier, false, true, 0, 1, 0},
            // The modifier was let go first: the key alone releases.
            {R, Qt::Key_D, Qt::NoModifier, false, true, 0, 1, 0},
            {P, Qt::Key_D, Qt::ShiftModifier, false, true, 0, 0, 0},
            {R, Qt::Key_D, Qt::ShiftModifier, false, true, 0, 0, 0},
            {P, Qt::Key_D, Qt::ControlModifier, false, true, 0, 0, 1},
            {R, Qt::Key_D, Qt::ControlModifier, false, false, 0, 0, 1},
            // Unmapped keys and lone modifiers reach the widget.
            {P, Qt::Key_E, Qt::NoModifier, false, false, 0, 0, 1},
            {P, Qt::Key_Shift, Qt::ShiftModifier, false, false, 0, 0, 1},
            {P, Qt::Key_D, Qt::AltModifier, false, false, 0, 0, 1},
    };
    int i = 0;
    for (const Step& s : steps) {
        // Puts the row's index, counted from 0, into the message of a failed check.
        SCOPED_TRACE(i++);
        EXPECT_EQ(s.consumed, send(s.type, s.key, s.modifiers, s.autoRepeat));
        EXPECT_EQ(s.push, m_push.get());
        EXPECT_EQ(s.toggle, m_toggle.get());
        EXPECT_EQ(s.toggle, m_toggle2.get());
        EXPECT_EQ(s.plain, m_plain.get());
    }
}

// Swaps the mapping while the filter is in use, first for one without entries and then for
// nullptr. Both times D must reach the widget although the constructor mapped it to m_push.
TEST_F(KeyboardEventFilterTest, AnEmptyMappingDisablesEveryShortcut) {
    ConfigObject<ConfigValueKeyboard> empty{QString()};
    m_filter.setKeyboardMapping(&empty);
    EXPECT_FALSE(send(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier));
    EXPECT_EQ(0.0, m_push.get());
    EXPECT_EQ(&empty, m_filter.getKeyboardConfig());
    m_filter.setKeyboardMapping(nullptr);
    EXPECT_FALSE(send(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier));
    // Even after nullptr there is a config object to ask; it answers a null string for a key it
    // does not hold.
    ASSERT_TRUE(m_filter.getKeyboardConfig());
    EXPECT_TRUE(m_filter.getKeyboardConfig()->getValueString(m_push.getKey()).isNull());
}

TEST_F(KeyboardEventFilterTest, ReleaseAfterTheControlWentAway) {
    auto pGone = std::make_unique<ControlPushButton>(
            ConfigKey(QStringLiteral("[Keys]"), QStringLiteral("gone")));
    m_mapping.set(pGone->getKey(), ConfigValueKeyboard(QStringLiteral("G")));
    // G was added after the constructor handed the mapping over, so it is handed over again.
    m_filter.setKeyboardMapping(&m_mapping);
    EXPECT_TRUE(send(QEvent::KeyPress, Qt::Key_G, Qt::NoModifier));
    EXPECT_EQ(1.0, pGone->get());
    // The control goes while its key is down. The release must still be consumed, as its press
    // was, and the entry for G stays in the mapping.
    pGone.reset();
    EXPECT_TRUE(send(QEvent::KeyRelease, Qt::Key_G, Qt::NoModifier));
    // A shortcut without control leaves the key to the widget.
    EXPECT_FALSE(send(QEvent::KeyPress, Qt::Key_G, Qt::NoModifier));
}

class ControllerLearningEventFilterTest : public TarvoTest {
  protected:
    // Whether the filter kept the event from the widget.
    bool click(QWidget* pWidget, QEvent::Type type, Qt::MouseButton button) {
        QMouseEvent event(type, QPointF(1, 1), button, button, Qt::NoModifier);
        return m_filter.eventFilter(pWidget, &event);
    }

    ControlObject m_plain{ConfigKey(QStringLiteral("[Learn]"), QStringLiteral("plain"))};
    ControlObject m_left{ConfigKey(QStringLiteral("[Learn]"), QStringLiteral("left"))};
    ControlObject m_right{ConfigKey(QStringLiteral("[Learn]"), QStringLiteral("right"))};
    ControllerLearningEventFilter m_filter;
};

TEST_F(ControllerLearningEventFilterTest, ClicksReportTheRegisteredControls) {
    QWidget plainOnly;
    QWidget both;
    QWidget unregistered;
    // Button 0 answers a left click when the widget has no entry for button 1; a right click does
    // not fall back on it. On the widget with all three, m_plain is therefore not reported.
    m_filter.registerWidgetClick(&plainOnly, 0, &m_plain, 1);
    m_filter.registerWidgetClick(&both, 0, &m_plain, 1);
    m_filter.registerWidgetClick(&both, 1, &m_right, 1);
    // A later registration for the same button replaces the earlier one.
    m_filter.registerWidgetClick(&both, 1, &m_left, 2);
    m_filter.registerWidgetClick(&both, 2, &m_right, 3);
    QSignalSpy spy(&m_filter, &ControllerLearningEventFilter::controlClicked);

    // Not listening: every event passes.
    EXPECT_FALSE(click(&plainOnly, QEvent::MouseButtonPress, Qt::LeftButton));
    EXPECT_EQ(0, spy.count());

    // The same left press that passed a moment ago must now be consumed and reported.
    m_filter.startListening();
    struct Case {
        QWidget* pWidget;
        QEvent::Type type;
        Qt::MouseButton button;
        bool consumed;
        ControlObject* pClicked; // null: no signal
    };
    const auto Press = QEvent::MouseButtonPress;
    const auto Release = QEvent::MouseButtonRelease;
    const Case cases[] = {
            {&plainOnly, Press, Qt::LeftButton, true, &m_plain},
            {&plainOnly, Release, Qt::LeftButton, true, nullptr},
            {&plainOnly, Press, Qt::RightButton, false, nullptr},
            // The left control emits on release only.
            {&both, Press, Qt::LeftButton, true, nullptr},
            {&both, Release, Qt::LeftButton, true, &m_left},
            {&both, Press, Qt::RightButton, true, &m_right},
            {&both, Release, Qt::RightButton, true, nullptr},
            {&unregistered, Press, Qt::LeftButton, false, nullptr},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(i++);
        // Leaves only this row's signals to be counted.
        spy.clear();
        EXPECT_EQ(c.consumed, click(c.pWidget, c.type, c.button));
        if (c.pClicked) {
            ASSERT_EQ(1, spy.count());
            // The outer first() is the emission, the inner one its first argument, a QVariant.
            EXPECT_EQ(c.pClicked, spy.first().first().value<ControlObject*>());
        } else {
            EXPECT_EQ(0, spy.count());
        }
    }

    m_filter.stopListening();
    spy.clear();
    EXPECT_FALSE(click(&both, QEvent::MouseButtonPress, Qt::RightButton));
    EXPECT_EQ(0, spy.count());
}

TEST_F(ControllerLearningEventFilterTest, DeletedWidgetsAndControlsAreForgotten) {
    auto pWidget = std::make_unique<QWidget>();
    auto pControl = std::make_unique<ControlObject>(
            ConfigKey(QStringLiteral("[Learn]"), QStringLiteral("gone")));
    // Valid until pWidget.reset(), and used only before it.
    QWidget* const pRawWidget = pWidget.get();
    m_filter.registerWidgetClick(pRawWidget, 0, pControl.get(), 1);
    m_filter.startListening();
    // The control goes first: the widget is still registered but has nothing left to report, so
    // its click passes.
    pControl.reset();
    EXPECT_FALSE(click(pRawWidget, QEvent::MouseButtonPress, Qt::LeftButton));
    pWidget.reset();
    // A new widget at the same address is not taken for the old one.
    QWidget other;
    EXPECT_FALSE(click(&other, QEvent::MouseButtonPress, Qt::LeftButton));
}

} // namespace
