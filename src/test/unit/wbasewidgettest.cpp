/*
 * Runs WBaseWidget, WWidget and the widget connections against real controls that are found by
 * key. RecordingWidget is the receiving end: connections call its change handler or set its
 * properties, and touch screen events reach it as mouse events. The tests push from one side and
 * read the other: they set a control and look at the recording, or write through the widget and
 * read the controls back. A control has to exist before the connection that looks it up, and the
 * developer tooltips depend on global command line flags.
 */
#include <gtest/gtest.h>

#include <QDomDocument>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTouchDevice>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "skin/skincontext.h"
#include "skin/valuetransformer.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"
#include "util/cmdlineargs.h"
#include "widget/controlwidgetconnection.h"
#include "widget/wwidget.h"

namespace {

using Connection = ControlParameterWidgetConnection;

// Records what its connections deliver and the mouse events it receives.
class RecordingWidget : public WWidget {
    Q_OBJECT
    Q_PROPERTY(bool lit READ lit WRITE setLit)
    Q_PROPERTY(double level READ level WRITE setLevel)
  public:
    // The two numbers differ once a connection has a transformer: parameter is the transformed one
    // and value the control's own, such as -12 and 2 in the transformer test.
    struct Delivery {
        double parameter;
        double value;
    };
    struct Mouse {
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        QPoint pos;
    };

    void setScaleFactor(double scaleFactor) {
        m_scaleFactor = scaleFactor;
    }
    void onConnectedControlChanged(double parameter, double value) override {
        m_deliveries.push_back({parameter, value});
    }

    bool lit() const {
        return m_lit;
    }
    // Property connections reach this setter by the name "lit" through Qt's property system, so
    // renaming the property breaks them without a compile error.
    void setLit(bool lit) {
        m_lit = lit;
    }
    double level() const {
        return m_level;
    }
    void setLevel(double level) {
        m_level = level;
    }

    std::vector<Delivery> m_deliveries;
    std::vector<Mouse> m_mouse;

  protected:
    void mousePressEvent(QMouseEvent* pEvent) override {
        record(pEvent);
    }
    void mouseMoveEvent(QMouseEvent* pEvent) override {
        record(pEvent);
    }
    void mouseReleaseEvent(QMouseEvent* pEvent) override {
        record(pEvent);
    }

  private:
    void record(QMouseEvent* pEvent) {
        m_mouse.push_back({pEvent->type(), pEvent->button(), pEvent->buttons(),
                pEvent->modifiers(), pEvent->pos()});
    }

    bool m_lit = false;
    double m_level = 0.0;
};

// Turns developer mode on for a scope and restores the program's flags.
class DeveloperModeScope {
  public:
    DeveloperModeScope() {
        CommandLineArgs::instance().parse({QStringLiteral("tarvo"), QStringLiteral("--developer")});
    }
    ~DeveloperModeScope() {
        CommandLineArgs::instance().parse(QCoreApplication::arguments());
    }
};

// Members are destroyed in reverse order of declaration, so the widget goes first, while the
// controls behind its connections still exist. The widget is also constructed before the controls,
// which works because connections are added later, in the test bodies.
class WBaseWidgetTest : public TarvoTest {
  protected:
    WBaseWidgetTest() {
        for (int i = 0; i < 3; ++i) {
            m_controls.push_back(std::make_unique<ControlObject>(key(i)));
        }
    }

    static ConfigKey key(int i) {
        return ConfigKey(QStringLiteral("[Test]"), QStringLiteral("control%1").arg(i));
    }

    // The connection is built for m_widget, so tests with a widget of their own call the
    // constructor directly. Callers hand the raw pointer to the widget and do not delete it.
    Connection* connection(int control, int direction = Connection::FROM_AND_TO_WIDGET,
            int emitOption = Connection::PRESS_AND_RELEASE,
            ValueTransformer* pTransformer = nullptr) {
        return new Connection(&m_widget, key(control), pTransformer, direction, emitOption);
    }

    std::vector<double> values() const {
        std::vector<double> result;
        for (const auto& pControl : m_controls) {
            result.push_back(pControl->get());
        }
        return result;
    }

    void resetValues(double value) {
        for (const auto& pControl : m_controls) {
            pControl->set(value);
        }
    }

    std::vector<std::unique_ptr<ControlObject>> m_controls;
    RecordingWidget m_widget;
};

// Adds one connection at a time: with none, the reads give 0; with a plain one on control 0, the
// left read borrows its 0.25; with a left one on control 1, it gives 0.5. The display read does
// not borrow and stays 0 beside a plain connection.
TEST_F(WBaseWidgetTest, ReadsFallBackToThePlainConnectionsAndThenToZero) {
    m_controls[0]->set(0.25);
    m_controls[1]->set(0.5);
    EXPECT_EQ(0.0, m_widget.getControlParameter());
    EXPECT_EQ(0.0, m_widget.getControlParameterLeft());
    EXPECT_EQ(0.0, m_widget.getControlParameterDisplay());

    m_widget.addConnection(connection(0));
    EXPECT_EQ(0.25, m_widget.getControlParameter());
    EXPECT_EQ(0.25, m_widget.getControlParameterLeft());
    EXPECT_EQ(0.0, m_widget.getControlParameterDisplay());

    auto* pLeft = connection(1);
    m_widget.addLeftConnection(pLeft);
    EXPECT_EQ(0.5, m_widget.getControlParameterLeft());
    // One connection may be both left and display connection. Setting it as the latter puts its
    // 0.5 into the "value" property at once, without Init().
    m_widget.setDisplayConnection(pLeft);
    EXPECT_EQ(0.5, m_widget.property("value").toDouble());
}

// The skin parser finds the base part of any skin widget by this cast.
TEST_F(WBaseWidgetTest, WidgetsAnswerTheBaseWidgetCast) {
    // qt_metacast() returns a void pointer, so it must already hand out the address of the named
    // base part. static_cast makes the same adjustment, which can move the address when a class
    // has several bases.
    EXPECT_EQ(static_cast<WBaseWidget*>(&m_widget), m_widget.qt_metacast("WBaseWidget"));
    EXPECT_EQ(static_cast<WWidget*>(&m_widget), m_widget.qt_metacast("WWidget"));
}

TEST_F(WBaseWidgetTest, InitDeliversTheDisplayValueOnce) {
    m_controls[0]->set(0.75);
    m_widget.Init();
    EXPECT_TRUE(m_widget.m_deliveries.empty());
    EXPECT_EQ(0.0, m_widget.property("value").toDouble());

    auto* pConnection = connection(0);
    m_widget.addConnection(pConnection);
    // The second plain connection shows that Init() goes by the display connection and not by the
    // length of the list.
    m_widget.addConnection(connection(1));
    m_widget.setDisplayConnection(pConnection);
    m_widget.Init();
    ASSERT_EQ(1u, m_widget.m_deliveries.size());
    EXPECT_EQ(0.75, m_widget.m_deliveries[0].parameter);
}

// Plain connection on control 0, left on 1, right on 2, unless a list is
// left empty: which controls each write reaches.
TEST_F(WBaseWidgetTest, WritesWalkTheirLists) {
    enum Lists { PlainOnly, PlainAndRight, AllThree };
    struct Case {
        const char* name;
        Lists lists;
        void (WBaseWidget::*write)(double);
        std::vector<double> expected;
    };
    // Neither the 0 these controls start with nor the written 0.5, so an untouched control can be
    // told from a written one.
    const double kUnset = -1.0;
    const double kSet = 0.5;
    // Left writes fall back to the plain connection when there is no left one, but right writes
    // are dropped: "left down without left" changes control 0, "right down without right" changes
    // none.
    const std::vector<Case> cases = {
            {"set", AllThree, &WBaseWidget::setControlParameter, {kSet, kUnset, kUnset}},
            {"down", AllThree, &WBaseWidget::setControlParameterDown, {kSet, kUnset, kUnset}},
            {"up", AllThree, &WBaseWidget::setControlParameterUp, {kSet, kUnset, kUnset}},
            {"left down", AllThree, &WBaseWidget::setControlParameterLeftDown, {kUnset, kSet, kUnset}},
            {"left up", AllThree, &WBaseWidget::setControlParameterLeftUp, {kUnset, kSet, kUnset}},
            {"left down without left", PlainAndRight, &WBaseWidget::setControlParameterLeftDown, {kSet, kUnset, kUnset}},
            {"left up without left", PlainAndRight, &WBaseWidget::setControlParameterLeftUp, {kSet, kUnset, kUnset}},
            {"right down", AllThree, &WBaseWidget::setControlParameterRightDown, {kUnset, kUnset, kSet}},
            {"right up", AllThree, &WBaseWidget::setControlParameterRightUp, {kUnset, kUnset, kSet}},
            {"right down without right", PlainOnly, &WBaseWidget::setControlParameterRightDown, {kUnset, kUnset, kUnset}},
            {"right up without right", PlainOnly, &WBaseWidget::setControlParameterRightUp, {kUnset, kUnset, kUnset}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingWidget widget;
        // Direction 3 is FROM_AND_TO_WIDGET and emit option 3 is PRESS_AND_RELEASE, so neither
        // filters out a write and the choice of list alone decides the result.
        widget.addConnection(new Connection(&widget, key(0), nullptr, 3, 3));
        if (c.lists == AllThree) {
            widget.addLeftConnection(new Connection(&widget, key(1), nullptr, 3, 3));
        }
        if (c.lists != PlainOnly) {
            widget.addRightConnection(new Connection(&widget, key(2), nullptr, 3, 3));
        }
        resetValues(kUnset);
        (widget.*c.write)(kSet);
        EXPECT_EQ(c.expected, values());
    }
}

// The default of these controls is 0, so control 0 falls from 0.5 to 0. Control 1 hangs on the
// left list, which the reset does not walk, and control 2 has no connection.
TEST_F(WBaseWidgetTest, ResetWritesTheDefaultThroughThePlainConnections) {
    m_widget.addConnection(connection(0));
    m_widget.addLeftConnection(connection(1));
    resetValues(0.5);
    m_widget.resetControlParameter();
    EXPECT_EQ((std::vector<double>{0.0, 0.5, 0.5}), values());
}

// Whether each write of one connection reaches its control.
TEST_F(WBaseWidgetTest, ConnectionWritesFollowDirectionAndEmitOptions) {
    struct Case {
        int direction;
        int emitOption;
        bool set;
        bool down;
        bool up;
        bool reset;
    };
    // The direction must include FROM_WIDGET for anything to be written. The emit option then
    // filters just the down and up writes: with RELEASE, down is dropped and up passes, while the
    // plain set and the reset pass even with NEVER.
    const std::vector<Case> cases = {
            {Connection::TO_WIDGET, Connection::PRESS_AND_RELEASE, false, false, false, false},
            {Connection::NON, Connection::PRESS_AND_RELEASE, false, false, false, false},
            {Connection::FROM_WIDGET, Connection::RELEASE, true, false, true, true},
            {Connection::FROM_WIDGET, Connection::NEVER, true, false, false, true},
            {Connection::FROM_AND_TO_WIDGET, Connection::PRESS, true, true, false, true},
            // The default flags change nothing.
            {Connection::FROM_AND_TO_WIDGET | Connection::DIRECTION_IS_DEFAULT,
                    Connection::PRESS | Connection::EMIT_IS_DEFAULT,
                    true, true, false, true},
            {Connection::TO_WIDGET | Connection::DIRECTION_IS_DEFAULT,
                    Connection::PRESS_AND_RELEASE | Connection::EMIT_IS_DEFAULT,
                    false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction << "/" << c.emitOption);
        Connection connection(&m_widget, key(0), nullptr, c.direction, c.emitOption);
        // Starting from 0.5 makes a write visible, because neither the written 0.25 nor the reset
        // default 0 equals it.
        const auto written = [&](auto write) {
            m_controls[0]->set(0.5);
            write();
            return m_controls[0]->get() != 0.5;
        };
        EXPECT_EQ(c.set, written([&] { connection.setControlParameter(0.25); }));
        EXPECT_EQ(c.down, written([&] { connection.setControlParameterDown(0.25); }));
        EXPECT_EQ(c.up, written([&] { connection.setControlParameterUp(0.25); }));
        EXPECT_EQ(c.reset, written([&] { connection.resetControl(); }));
    }
}

TEST_F(WBaseWidgetTest, ChangesReachEveryConnectionToTheWidgetButNotItsOwnWrites) {
    // Three connections on one control, differing in direction. A change from outside is delivered
    // by the first and the third; the second is FROM_WIDGET and stays silent, hence two
    // deliveries.
    auto* pShown = connection(0, Connection::FROM_AND_TO_WIDGET);
    m_widget.addConnection(pShown);
    m_widget.addConnection(connection(0, Connection::FROM_WIDGET));
    m_widget.addConnection(connection(0, Connection::TO_WIDGET));

    m_controls[0]->set(0.5);
    EXPECT_EQ(2u, m_widget.m_deliveries.size());

    // The first connection's own write reaches only the third one.
    m_widget.m_deliveries.clear();
    pShown->setControlParameter(0.25);
    EXPECT_EQ(0.25, m_controls[0]->get());
    ASSERT_EQ(1u, m_widget.m_deliveries.size());
    EXPECT_EQ(0.25, m_widget.m_deliveries[0].value);
}

TEST_F(WBaseWidgetTest, TransformerMapsBothWaysAndTheDebugTextShowsTheControl) {
    QDomDocument document;
    // The steps apply in document order: 2 becomes 2 + 10 = 12 and then -12. The way back undoes
    // them in reverse: -13 becomes 13 and then 13 - 10 = 3.
    ASSERT_TRUE(document.setContent(QStringLiteral("<Transform><Add>10</Add><Invert/></Transform>")));
    SkinContext context(UserSettingsPointer(), QStringLiteral("skin.xml"));
    auto* pConnection = connection(0, Connection::FROM_AND_TO_WIDGET, Connection::PRESS,
            ValueTransformer::parseFromXml(document.documentElement(), context));
    m_widget.addConnection(pConnection);

    m_controls[0]->set(2.0);
    ASSERT_EQ(1u, m_widget.m_deliveries.size());
    EXPECT_EQ(-12.0, m_widget.m_deliveries[0].parameter);
    EXPECT_EQ(2.0, m_widget.m_deliveries[0].value);
    EXPECT_EQ(-12.0, m_widget.getControlParameter());

    m_widget.setControlParameter(-13.0);
    EXPECT_EQ(3.0, m_controls[0]->get());
    // Both numbers in the debug text are the control's 3; the transformed -13 does not appear.
    EXPECT_EQ(QStringLiteral("[Test],control0 Parameter: 3 Value: 3 "
                             "Direction: FROM_AND_TO_WIDGET Emit: PRESS"),
            pConnection->toDebugString());
}

TEST_F(WBaseWidgetTest, MissingControlReadsZeroAndDropsWrites) {
    // No control has this key, yet the connection can be added and used like another. The 1.0
    // written to it is not kept: Init() and the later reads give 0.
    auto* pConnection = new Connection(&m_widget,
            ConfigKey(QStringLiteral("[Test]"), QStringLiteral("missing")), nullptr, 3, 3);
    m_widget.addConnection(pConnection);
    m_widget.setDisplayConnection(pConnection);
    m_widget.setControlParameter(1.0);
    m_widget.resetControlParameter();
    m_widget.Init();
    ASSERT_EQ(1u, m_widget.m_deliveries.size());
    EXPECT_EQ(0.0, m_widget.m_deliveries[0].parameter);
    EXPECT_EQ(0.0, m_widget.getControlParameter());
    EXPECT_EQ(QStringLiteral("[Test],missing Parameter: 0 Value: 0 "
                             "Direction: FROM_AND_TO_WIDGET Emit: PRESS_AND_RELEASE"),
            pConnection->toDebugString());
}

TEST_F(WBaseWidgetTest, PropertyConnectionsSetBoolsByTheSignAndDoublesAsTheyAre) {
    struct Case {
        double value;
        bool lit;
    };
    // A bool property becomes true for values above 0, unlike the C++ conversion: -1.0 gives false
    // here. The double property takes -1.0 or 2.0 unchanged.
    for (const Case c : {Case{0.5, true}, Case{0.0, false}, Case{-1.0, false}, Case{2.0, true}}) {
        SCOPED_TRACE(c.value);
        m_controls[0]->set(c.value);
        RecordingWidget widget;
        // Set before the constructor returns.
        auto* pLit = new ControlWidgetPropertyConnection(&widget, key(0), nullptr, "lit");
        widget.addPropertyConnection(pLit);
        EXPECT_EQ(c.lit, widget.lit());
        widget.addPropertyConnection(
                new ControlWidgetPropertyConnection(&widget, key(0), nullptr, "level"));
        EXPECT_EQ(c.value, widget.level());
        m_controls[0]->set(c.lit ? 0.0 : 1.0);
        EXPECT_EQ(!c.lit, widget.lit());
        EXPECT_EQ(QStringLiteral("[Test],control0 Parameter: %1 Property: lit Value: %2")
                          .arg(c.lit ? 0 : 1)
                          .arg(c.lit ? "false" : "true"),
                pLit->toDebugString());
    }
}

TEST_F(WBaseWidgetTest, PropertyThatCannotBeSetIsWarnedAbout) {
    m_controls[0]->set(0.5);
    // The capture has to begin before the connection is made, because the connection's constructor
    // already sets the property.
    MessageCapture capture;
    m_widget.addPropertyConnection(
            new ControlWidgetPropertyConnection(&m_widget, key(0), nullptr, "undeclared"));
    EXPECT_TRUE(capture.contains(QStringLiteral("Setting property \"undeclared\" to widget failed. Value:")))
            << capture.messages().join('\n').toStdString();
}

// Has no Q_OBJECT of its own, so its meta-object is that of the base class and the tooltip names
// the class RecordingWidget.
class DebugTooltipWidget : public RecordingWidget {
  public:
    void fillDebugTooltip(QStringList* pDebug) override {
        RecordingWidget::fillDebugTooltip(pDebug);
        pDebug->append(QStringLiteral("Extra: %1").arg(debugText(true)));
    }
};

// sendEvent() returns after the handler has run, so the tooltip read next is the one left by this
// event.
QString tooltipAfterEvent(QWidget* pWidget) {
    QHelpEvent event(QEvent::ToolTip, QPoint(1, 1), pWidget->mapToGlobal(QPoint(1, 1)));
    QCoreApplication::sendEvent(pWidget, &event);
    return pWidget->toolTip();
}

TEST_F(WBaseWidgetTest, TooltipIsTheBaseTooltipOutsideDeveloperMode) {
    m_widget.setBaseTooltip(QStringLiteral("Gain"));
    m_widget.addConnection(connection(0));
    EXPECT_EQ(QStringLiteral("Gain"), tooltipAfterEvent(&m_widget));
}

TEST_F(WBaseWidgetTest, DeveloperTooltipListsTheWidgetAndItsConnections) {
    const DeveloperModeScope developer;
    DebugTooltipWidget widget;
    widget.setObjectName(QStringLiteral("GainKnob"));
    widget.setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    widget.move(3, 4);
    widget.resize(20, 10);
    // The numbers are enum values that the expected lines spell out: 3 and 1 are
    // FROM_AND_TO_WIDGET with PRESS, 2 and 0 are TO_WIDGET with NEVER, 1 and 2 are FROM_WIDGET
    // with RELEASE.
    auto* pPlain = new Connection(&widget, key(0), nullptr, 3, 1);
    widget.addConnection(pPlain);
    widget.addLeftConnection(new Connection(&widget, key(1), nullptr, 2, 0));
    widget.addRightConnection(new Connection(&widget, key(2), nullptr, 1, 2));
    widget.addPropertyConnection(
            new ControlWidgetPropertyConnection(&widget, key(0), nullptr, "lit"));
    widget.setDisplayConnection(pPlain);

    // The order of the lines is part of the check: left, right, plain, then display. The plain
    // connection appears twice because it is the display connection as well, and the property
    // connection has no line.
    const QStringList expected = {
            QStringLiteral("ClassName: RecordingWidget"),
            QStringLiteral("ObjectName: GainKnob"),
            QStringLiteral("Position: %1").arg(debugText(QPoint(3, 4))),
            QStringLiteral("SizePolicy: MinimumExpanding,Fixed"),
            QStringLiteral("Size: %1").arg(debugText(QSize(20, 10))),
            QStringLiteral("SizeHint: %1").arg(debugText(widget.sizeHint())),
            QStringLiteral("MinimumSizeHint: %1").arg(debugText(widget.minimumSizeHint())),
            QStringLiteral("LeftConnection: [Test],control1 Parameter: 0 Value: 0 Direction: TO_WIDGET Emit: NEVER"),
            QStringLiteral("RightConnection: [Test],control2 Parameter: 0 Value: 0 Direction: FROM_WIDGET Emit: RELEASE"),
            QStringLiteral("Connection: [Test],control0 Parameter: 0 Value: 0 Direction: FROM_AND_TO_WIDGET Emit: PRESS"),
            QStringLiteral("DisplayConnection: [Test],control0 Parameter: 0 Value: 0 Direction: FROM_AND_TO_WIDGET Emit: PRESS"),
            QStringLiteral("Extra: true"),
    };
    // No "Tooltip:" line while the base tooltip is empty.
    EXPECT_EQ(expected.join('\n'), tooltipAfterEvent(&widget));

    widget.setBaseTooltip(QStringLiteral("Gain"));
    // The developer text takes the place of "Gain" and quotes it in a last line, after what the
    // override added.
    EXPECT_EQ((expected + QStringList{QStringLiteral("Tooltip: \"Gain\"")}).join('\n'),
            tooltipAfterEvent(&widget));
}

TEST_F(WBaseWidgetTest, FontChangeScalesPixelSizesTruncated) {
    struct Case {
        double scaleFactor;
        int pixelSize;
        int expected;
    };
    // The product is cut and not rounded: 12 x 1.33 = 15.96 gives 15.
    for (const Case c : {Case{1.5, 12, 18}, Case{1.33, 12, 15}, Case{1.0, 12, 12}}) {
        SCOPED_TRACE(c.scaleFactor);
        RecordingWidget widget;
        widget.setScaleFactor(c.scaleFactor);
        QFont font = widget.font();
        font.setPixelSize(c.pixelSize);
        // This font change triggers the scaling, so the factor must be set before it. The scaled
        // font is not scaled again: 12 x 1.5 stays 18 and does not grow to 27.
        widget.setFont(font);
        EXPECT_EQ(c.expected, widget.font().pixelSize());
    }
    // A font sized in points reports the pixel size -1, so there is no pixel size to scale and the
    // factor 2.0 leaves its 10 points alone.
    RecordingWidget pointSized;
    pointSized.setScaleFactor(2.0);
    QFont font = pointSized.font();
    font.setPointSize(10);
    pointSized.setFont(font);
    EXPECT_EQ(10, pointSized.font().pointSize());
}

// The inherited m_widget is constructed before m_touchShift, so these tests make widgets of their
// own, which can find that control.
class WWidgetTouchTest : public WBaseWidgetTest {
  protected:
    // Function statics, so the devices are created once and shared by the tests. The first call
    // makes both, whichever is asked for.
    static QTouchDevice* device(QTouchDevice::DeviceType type) {
        static QTouchDevice* s_pScreen = QTest::createTouchDevice(QTouchDevice::TouchScreen);
        static QTouchDevice* s_pPad = QTest::createTouchDevice(QTouchDevice::TouchPad);
        return type == QTouchDevice::TouchPad ? s_pPad : s_pScreen;
    }

    // Sends one touch event of one point straight to the widget, past the
    // window system and its own touch-to-mouse synthesis; the result of
    // the widget's handler.
    static bool touch(QWidget* pWidget, QEvent::Type type, QPointF pos,
            QTouchDevice::DeviceType deviceType = QTouchDevice::TouchScreen) {
        const Qt::TouchPointState state = type == QEvent::TouchBegin
                ? Qt::TouchPointPressed
                : (type == QEvent::TouchEnd ? Qt::TouchPointReleased : Qt::TouchPointMoved);
        // The id stays 0 from event to event, which makes begin, update and end belong to one
        // finger.
        QTouchEvent::TouchPoint point(0);
        point.setState(state);
        point.setPos(pos);
        point.setScreenPos(pos + pWidget->mapToGlobal(QPoint(0, 0)));
        // The keyboard's Shift is not the touch shift control: it is passed on as a modifier and
        // does not choose the button. The unshifted sequence in the next test carries it too and
        // still comes out as left-button.
        QTouchEvent event(type, device(deviceType), Qt::ShiftModifier, state, {point});
        return QCoreApplication::sendEvent(pWidget, &event);
    }

    // Made before the widgets of the tests, whose handles find it.
    ControlObject m_touchShift{ConfigKey(QStringLiteral("[Controls]"), QStringLiteral("touch_shift"))};
};

TEST_F(WWidgetTouchTest, ShiftedTouchSequenceStaysARightButtonSequence) {
    RecordingWidget widget;
    widget.resize(50, 50);

    // The button is chosen at TouchBegin and kept to the end of the sequence. If clearing the
    // control turned the later events into left-button ones, the widget would see a right press
    // without its release.
    m_touchShift.set(1.0);
    touch(&widget, QEvent::TouchBegin, QPointF(10.4, 12.6));
    m_touchShift.set(0.0);
    touch(&widget, QEvent::TouchUpdate, QPointF(11.5, 13.2));
    touch(&widget, QEvent::TouchEnd, QPointF(11.6, 13.2));

    ASSERT_EQ(3u, widget.m_mouse.size());
    const QEvent::Type types[] = {
            QEvent::MouseButtonPress, QEvent::MouseMove, QEvent::MouseButtonRelease};
    // Positions are rounded to the nearest pixel: (10.4, 12.6) gives (10, 13), and 11.5 goes up to
    // 12.
    const QPoint positions[] = {QPoint(10, 13), QPoint(12, 13), QPoint(12, 13)};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(types[i], widget.m_mouse[i].type);
        EXPECT_EQ(Qt::RightButton, widget.m_mouse[i].button);
        // The held buttons are reported as none even for the press and the move, so a handler
        // finds the button in button() alone.
        EXPECT_EQ(Qt::NoButton, widget.m_mouse[i].buttons);
        EXPECT_EQ(Qt::ShiftModifier, widget.m_mouse[i].modifiers);
        EXPECT_EQ(positions[i], widget.m_mouse[i].pos);
    }

    // Without shift the next sequence is a left-button one.
    touch(&widget, QEvent::TouchBegin, QPointF(5, 5));
    touch(&widget, QEvent::TouchEnd, QPointF(5, 5));
    ASSERT_EQ(5u, widget.m_mouse.size());
    EXPECT_EQ(Qt::LeftButton, widget.m_mouse[3].button);
    EXPECT_EQ(Qt::LeftButton, widget.m_mouse[4].button);
}

TEST_F(WWidgetTouchTest, TouchPadsAndDisabledWidgetsAreNotTranslated) {
    RecordingWidget widget;
    widget.resize(50, 50);
    touch(&widget, QEvent::TouchBegin, QPointF(10, 10), QTouchDevice::TouchPad);
    touch(&widget, QEvent::TouchEnd, QPointF(10, 10), QTouchDevice::TouchPad);
    widget.setEnabled(false);
    // A disabled widget does not take the event, hence the false result. The empty recording
    // checked at the end covers the touch pad events as well.
    EXPECT_FALSE(touch(&widget, QEvent::TouchBegin, QPointF(10, 10)));
    EXPECT_FALSE(touch(&widget, QEvent::TouchEnd, QPointF(10, 10)));
    EXPECT_TRUE(widget.m_mouse.empty());
}

} // namespace

#include "wbasewidgettest.moc"
