/*
 * Feeds small skin strings to a WComboBox, ties it to one control and checks both directions of
 * the link: a control value picks an item, a picked item writes the control. The fixture owns the
 * control, the skin context and the box; a test calls setUpBox() and then drives either m_control
 * or the box. State numbers and item positions are separate things here, and the tests depend on
 * telling them apart.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDomDocument>
#include <QHelpEvent>
#include <QTest>
#include <limits>

#include "control/controlobject.h"
#include "skin/skincontext.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"
#include "util/cmdlineargs.h"
#include "widget/controlwidgetconnection.h"
#include "widget/wcombobox.h"

namespace {

// Used by both m_control and the connection made in setUpBox(); with different keys the two would
// not see each other.
const ConfigKey kModeKey(QStringLiteral("[Test]"), QStringLiteral("mode"));

// A combo box set up from a skin element and connected to "[Test]" "mode"
// both ways, as the skin's standard sequence does.
class WComboBoxTest : public TarvoTest {
  protected:
    WComboBoxTest()
            : m_control(kModeKey),
              m_context(config(), QStringLiteral("skin.xml")) {
    }

    // Returns void because ASSERT_TRUE needs that. A failed parse leaves only this helper, so the
    // calling test goes on with a box that was not set up.
    void setUpBox(const QString& skin) {
        QDomDocument document;
        ASSERT_TRUE(document.setContent(skin));
        m_box.setup(document.documentElement(), m_context);
        auto* pConnection = new ControlParameterWidgetConnection(&m_box,
                kModeKey,
                nullptr,
                ControlParameterWidgetConnection::FROM_AND_TO_WIDGET,
                ControlParameterWidgetConnection::PRESS);
        m_box.addConnection(pConnection);
        // The display connection is the one the developer tooltip prints, as "[Test],mode".
        m_box.setDisplayConnection(pConnection);
        m_box.Init();
    }

    // The text goes in unescaped, so it must not contain "<" or "&". state(4, "Four") gives a
    // <State> with <Number>4</Number> and <Text>Four</Text>.
    static QString state(int number, const QString& text) {
        return QStringLiteral("<State><Number>%1</Number><Text>%2</Text></State>")
                .arg(number)
                .arg(text);
    }

    // Declared before m_box and so destroyed after it, as members go in reverse order.
    ControlObject m_control;
    SkinContext m_context;
    WComboBox m_box;
};

TEST_F(WComboBoxTest, ItemsComeFromStatesWithNumbers) {
    // Must exist before setUpBox(), since the messages counted below are written while the skin is
    // read.
    MessageCapture capture;
    // Of the five states, those numbered 0, 1 and 2 become items. The one without a number and the
    // one with "x" are skipped with a warning each; <Tooltip> and <Comment/> add neither item nor
    // warning.
    setUpBox(QStringLiteral("<ComboBox><Tooltip>t</Tooltip>") + state(0, QStringLiteral("Off")) +
            QStringLiteral("<Comment/><State><Number>1</Number><Text>On</Text>"
                           "<Icon>missing.svg</Icon></State>"
                           "<State><Text>No number</Text></State>"
                           "<State><Number>x</Number></State>"
                           "<State><Number>2</Number></State>") +
            QStringLiteral("</ComboBox>"));
    ASSERT_EQ(3, m_box.count());
    EXPECT_QSTRING_EQ("Off", m_box.itemText(0));
    EXPECT_QSTRING_EQ("On", m_box.itemText(1));
    // A state with a number but no text is still an item.
    EXPECT_QSTRING_EQ("", m_box.itemText(2));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(QVariant(i), m_box.itemData(i));
    }
    EXPECT_EQ(2, capture.count(QStringLiteral("WComboBox ignoring <State> without <Number> node.")));
    EXPECT_EQ(2, capture.count(QStringLiteral("SKIN ERROR at skin.xml")));
}

TEST_F(WComboBoxTest, StatesBeforeTheFirstAreNotRead) {
    // The stray 7 sits directly under <ComboBox>. It neither makes an item nor replaces the number
    // of the state after it.
    setUpBox(QStringLiteral("<ComboBox><Number>7</Number>") + state(4, QStringLiteral("Four")) +
            QStringLiteral("</ComboBox>"));
    ASSERT_EQ(1, m_box.count());
    EXPECT_EQ(QVariant(4), m_box.itemData(0));
}

TEST_F(WComboBoxTest, ControlValueSelectsTheItemWithThatNumber) {
    // Converting a double beyond int is undefined in C++ and often yields the lowest int. With a
    // state of that number present, an unchecked conversion would show up as index 3.
    setUpBox(QStringLiteral("<ComboBox>") + state(0, QStringLiteral("A")) +
            state(1, QStringLiteral("B")) + state(2, QStringLiteral("C")) +
            state(std::numeric_limits<int>::min(), QStringLiteral("Lowest")) +
            QStringLiteral("</ComboBox>"));
    struct Case {
        double value;
        int index;
    };
    // The cases share one box, so their order counts: 1.9 and -0.5 are cut towards zero to 1 and
    // 0, 7.0 matches no state and leaves index 0, and the second 2.0 moves to index 2 so that the
    // values after it have something to keep.
    for (const Case c : {Case{1.0, 1},
                 Case{2.0, 2},
                 Case{1.9, 1},
                 Case{-0.5, 0},
                 Case{7.0, 0},
                 Case{2.0, 2},
                 // Beyond int or not a number: no state, the item stays.
                 Case{1e12, 2},
                 Case{-1e12, 2},
                 Case{std::numeric_limits<double>::quiet_NaN(), 2},
                 Case{std::numeric_limits<double>::infinity(), 2}}) {
        SCOPED_TRACE(c.value);
        m_control.set(c.value);
        EXPECT_EQ(c.index, m_box.currentIndex());
    }
}

TEST_F(WComboBoxTest, ChoosingAnItemWritesItsPosition) {
    // Numbers 5 and 3 sit at positions 0 and 1, so a number can never pass for a position: the key
    // press must write 1.0, not 3.0.
    setUpBox(QStringLiteral("<ComboBox>") + state(5, QStringLiteral("Five")) +
            state(3, QStringLiteral("Three")) + QStringLiteral("</ComboBox>"));
    EXPECT_EQ(0, m_box.currentIndex());
    QTest::keyClick(&m_box, Qt::Key_Down);
    EXPECT_EQ(1, m_box.currentIndex());
    EXPECT_EQ(1.0, m_control.get());
    // Items are found by number, so the written position selects nothing.
    m_control.set(1.0);
    EXPECT_EQ(1, m_box.currentIndex());
    m_control.set(5.0);
    EXPECT_EQ(0, m_box.currentIndex());
    // Selecting by the control writes the new position back as well.
    EXPECT_EQ(0.0, m_control.get());
}

TEST_F(WComboBoxTest, InitShowsTheControlsValue) {
    // Set before the connection exists, so no change reaches the box later; it has to fetch the
    // value itself to leave index 0.
    m_control.set(1.0);
    setUpBox(QStringLiteral("<ComboBox>") + state(0, QStringLiteral("A")) +
            state(1, QStringLiteral("B")) + QStringLiteral("</ComboBox>"));
    EXPECT_EQ(1, m_box.currentIndex());
}

TEST_F(WComboBoxTest, DeveloperTooltipIsBuiltOnATooltipEvent) {
    setUpBox(QStringLiteral("<ComboBox>") + state(0, QStringLiteral("A")) +
            QStringLiteral("</ComboBox>"));
    // The command line is one object for the whole process, so the test's arguments are replaced
    // by the real ones right after the event. sendEvent() returns only when the event is handled,
    // so the tooltip is built while the flag is set.
    CommandLineArgs::instance().parse({QStringLiteral("tarvo"), QStringLiteral("--developer")});
    m_box.setBaseTooltip(QStringLiteral("Mode"));
    QHelpEvent event(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
    QApplication::sendEvent(&m_box, &event);
    CommandLineArgs::instance().parse(QCoreApplication::arguments());
    EXPECT_TRUE(m_box.toolTip().startsWith(QStringLiteral("ClassName: WComboBox\n")))
            << m_box.toolTip().toStdString();
    EXPECT_TRUE(m_box.toolTip().contains(QStringLiteral("DisplayConnection: [Test],mode")));
    EXPECT_TRUE(m_box.toolTip().endsWith(QStringLiteral("Tooltip: \"Mode\"")));
}

} // namespace
