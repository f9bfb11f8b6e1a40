/*
 * Checks how the display and knob widgets turn a control's value into pixels, and mouse input back
 * into a control's value. The fixture writes small images in plain colours to a temporary
 * directory, and the tests name them in skin nodes that they pass to setup(). Painting tests set
 * the control, render the widget into an image and compare single pixels, so a colour tells which
 * image was drawn and where. Repaint tests connect, set up, call Init(), show the widget and let
 * it settle before they note its paint count. Mouse tests send events straight to the widget and
 * read the control afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDomDocument>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "control/controlpotmeter.h"
#include "skin/skincontext.h"
#include "test/tarvotest.h"
#include "widget/controlwidgetconnection.h"
#include "widget/wdisplay.h"
#include "widget/wknob.h"
#include "widget/wknobcomposed.h"

namespace {

using Connection = ControlParameterWidgetConnection;

// The index is the state number: state%1.png is filled with the colour at that index, so one pixel
// identifies the state drawn.
const QColor kStateColors[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
// All four disabled images share this colour, which is none of the state colours, so it shows that
// the disabled row was used but not which of its images.
const QColor kDisabledColor(Qt::darkGray);
const QColor kBackColor(Qt::magenta);

// Counts its paints, so that a test sees whether a change repainted it.
template<typename Base>
class Counted : public Base {
  public:
    // Rendering through paint() runs paintEvent too and is counted, so take the reference count
    // after such a call.
    int m_paints = 0;

  protected:
    void paintEvent(QPaintEvent* pEvent) override {
        ++m_paints;
        Base::paintEvent(pEvent);
    }
};

// Holds the images, the controls and the skin context the tests share. Each test gets a fresh
// instance, so control values and files don't carry over.
class WKnobTest : public TarvoTest {
  protected:
    WKnobTest()
            : m_control(ConfigKey(QStringLiteral("[Knob]"), QStringLiteral("pot")),
                      0.0, 1.0, false, true, false, false, 0.25),
              m_plain(ConfigKey(QStringLiteral("[Knob]"), QStringLiteral("plain"))),
              m_context(config(), QStringLiteral("knobtest.xml")) {
        // The ASSERT macros return from the function and can't be used in a constructor, hence
        // EXPECT.
        EXPECT_TRUE(m_dir.isValid());
        m_control.setDefaultValue(0.25);
        // Tests that set no value of their own start from here: state 0 for a display, the minimum
        // angle for a composed knob. It also differs from the default 0.25, which a right click
        // restores.
        m_control.set(0.0);
        for (int i = 0; i < 4; ++i) {
            writeImage(QStringLiteral("state%1.png").arg(i), kStateColors[i]);
            writeImage(QStringLiteral("disabled%1.png").arg(i), kDisabledColor);
        }
        writeImage(QStringLiteral("back.png"), kBackColor);
        // Opaque on its right half only.
        QImage half(20, 20, QImage::Format_ARGB32);
        // A new QImage has undefined pixels, so the transparent part must be filled explicitly.
        half.fill(Qt::transparent);
        // The temporary painter ends with this statement, so the image is complete and no longer
        // being painted on when it is saved.
        QPainter(&half).fillRect(10, 0, 10, 20, Qt::cyan);
        half.save(path(QStringLiteral("half0.png")));
        // A knob pointing up: a red mark above its centre.
        QImage knob(40, 40, QImage::Format_ARGB32);
        knob.fill(Qt::transparent);
        // The mark covers x 17 to 22 and y 2 to 9. Its middle is (20, 6), 14 pixels above the
        // image's centre (20, 20); the rotation test relies on that distance.
        QPainter(&knob).fillRect(17, 2, 6, 8, Qt::red);
        knob.save(path(QStringLiteral("knob.png")));
    }

    QString path(const QString& name) const {
        return m_dir.filePath(name);
    }

    void writeImage(const QString& name, const QColor& color) {
        QImage image(20, 20, QImage::Format_ARGB32);
        image.fill(color);
        image.save(path(name));
    }

    QDomElement node(const QString& children) {
        // The children may contain a path with its own "%1" for the state number. arg() doesn't
        // look again at text it has inserted, so that placeholder reaches the widget intact. Each
        // call replaces the content of m_document.
        m_document.setContent(QStringLiteral("<Widget>%1</Widget>").arg(children));
        return m_document.documentElement();
    }

    // To the potmeter unless a control is named.
    void connect(WBaseWidget* pWidget, const ControlObject* pControl = nullptr) {
        // One connection works in both directions: the painting tests change the control and look
        // at the widget, the mouse tests do the reverse.
        auto* pConnection = new Connection(pWidget,
                (pControl ? pControl : &m_control)->getKey(), nullptr,
                Connection::FROM_AND_TO_WIDGET, Connection::PRESS_AND_RELEASE);
        pWidget->addConnection(pConnection);
        pWidget->setDisplayConnection(pConnection);
    }

    static QImage paint(QWidget* pWidget) {
        QImage image(pWidget->size(), QImage::Format_ARGB32);
        // Pixels the widget leaves alone stay black, which is how NegativeNumberOfStatesGivesNone
        // sees that nothing was drawn. The widget needn't be shown for this.
        image.fill(Qt::black);
        // Only what the widget paints itself, over black.
        pWidget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    // The widget shown and painted once, so that later updates paint again.
    static void showAndSettle(QWidget* pWidget) {
        pWidget->show();
        // A failure here leaves only this helper, not the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pWidget));
        // Paints that showing the window still causes must happen now, or they would be counted as
        // a reaction to the test's next change.
        QTest::qWait(50);
    }

    // The directory and its images are deleted together with the fixture.
    QTemporaryDir m_dir;
    // Its range is 0 to 1, so drags and wheel turns past either end are expected to stop there.
    ControlPotmeter m_control;
    // No range: parameters outside 0 … 1 reach the widget as they are.
    ControlObject m_plain;
    SkinContext m_context;
    QDomDocument m_document;
};

// QColor::rgb() has full alpha, so it equals a pixel of paint() only because that image starts as
// opaque black.
QRgb rgb(const QColor& color) {
    return color.rgb();
}

// The local position is fixed at (5, 5) and only the global one varies, so a drag is visible to
// the widget through global coordinates alone. sendEvent() delivers at once, so the control can be
// read right after the call.
void sendMouse(QWidget* pWidget, QEvent::Type type, Qt::MouseButton button, QPoint globalPos) {
    const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    // A move reports the left button as held whatever was pressed before, also in the right and
    // middle button sequences of checkMouseHandling.
    QMouseEvent event(type, QPointF(5, 5), QPointF(globalPos), button,
            type == QEvent::MouseMove ? Qt::LeftButton : buttons, Qt::NoModifier);
    QApplication::sendEvent(pWidget, &event);
}

// The delta is the vertical angle delta, in which 120 is one notch of an ordinary wheel; the pixel
// delta stays null.
void sendWheel(QWidget* pWidget, int delta) {
    QWheelEvent event(QPointF(5, 5), QPointF(105, 105), QPoint(), QPoint(0, delta),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pWidget, &event);
}

TEST_F(WKnobTest, DisplayPicksTheStateForTheParameter) {
    WDisplay display;
    connect(&display, &m_plain);
    display.setup(node(QStringLiteral("<NumberStates>4</NumberStates><Path>%1</Path>")
                               .arg(path(QStringLiteral("state%1.png")))),
            m_context);
    ASSERT_EQ(4, display.numberOfStates());
    EXPECT_EQ(QSize(20, 20), display.size());

    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    // The upper bound of a state's range still belongs to that state: with four states 0.25 gives
    // 0 and 0.2501 gives 1, as ceil(parameter * 4) - 1 does. Values outside the range end at the
    // first or last state. Converting 1e300 or NaN to int is undefined in C++, so those rows check
    // that such a value never reaches a plain conversion.
    const struct {
        double parameter;
        int state;
    } cases[] = {{0.0, 0}, {0.25, 0}, {0.2501, 1}, {0.5, 1}, {0.75, 2}, {0.76, 3}, {1.0, 3},
            {1.5, 3}, {-0.5, 0}, {1e300, 3}, {-1e300, 0}, {kNaN, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "parameter " << c.parameter);
        m_plain.set(c.parameter);
        EXPECT_EQ(rgb(kStateColors[c.state]), paint(&display).pixel(10, 10));
    }
}

TEST_F(WKnobTest, DisabledDisplayShowsItsOwnRowOnlyWhenGiven) {
    const QString states = QStringLiteral("<NumberStates>4</NumberStates><Path>%1</Path>")
                                   .arg(path(QStringLiteral("state%1.png")));
    WDisplay plain;
    connect(&plain);
    plain.setup(node(states), m_context);
    WDisplay withDisabled;
    connect(&withDisabled);
    withDisabled.setup(node(states +
                               QStringLiteral("<DisabledPath>%1</DisabledPath>")
                                       .arg(path(QStringLiteral("disabled%1.png")))),
            m_context);
    // 0.6 * 4 is 2.4, which lies in the third quarter: state 2, blue. Without a disabled path the
    // disabled widget must keep showing it.
    m_control.set(0.6);
    plain.setEnabled(false);
    withDisabled.setEnabled(false);
    EXPECT_EQ(rgb(kStateColors[2]), paint(&plain).pixel(10, 10));
    EXPECT_EQ(rgb(kDisabledColor), paint(&withDisabled).pixel(10, 10));
    withDisabled.setEnabled(true);
    EXPECT_EQ(rgb(kStateColors[2]), paint(&withDisabled).pixel(10, 10));
}

TEST_F(WKnobTest, DisplayDrawsItsBackgroundUnderTheState) {
    WDisplay display;
    connect(&display);
    display.setup(node(QStringLiteral("<NumberStates>1</NumberStates>"
                                      "<BackPath>%1</BackPath><Path>%2</Path>")
                               .arg(path(QStringLiteral("back.png")),
                                       path(QStringLiteral("half%1.png")))),
            m_context);
    // x 3 lies in the transparent half of the state image and x 15 in its opaque half, so the two
    // pixels show both the background and the order of drawing.
    const QImage image = paint(&display);
    EXPECT_EQ(rgb(kBackColor), image.pixel(3, 10));
    EXPECT_EQ(rgb(Qt::cyan), image.pixel(15, 10));
}

TEST_F(WKnobTest, DisplayRepaintsOnlyWhenTheStateChanges) {
    Counted<WDisplay> display;
    connect(&display);
    display.setup(node(QStringLiteral("<NumberStates>4</NumberStates><Path>%1</Path>")
                               .arg(path(QStringLiteral("state%1.png")))),
            m_context);
    display.Init();
    showAndSettle(&display);
    const int paints = display.m_paints;
    // 0.1 is still state 0, like the initial 0.0, while 0.3 below is state 1. QWidget::update()
    // only queues a paint, so events are processed before the count is read.
    m_control.set(0.1);
    QApplication::processEvents();
    EXPECT_EQ(paints, display.m_paints);
    m_control.set(0.3);
    QApplication::processEvents();
    // Only an increase is required, because the window system may split or add paints.
    EXPECT_LT(paints, display.m_paints);
}

TEST_F(WKnobTest, NegativeNumberOfStatesGivesNone) {
    WDisplay display;
    // There is no setup and no connection here, so painting must also cope with a widget that has
    // no images.
    display.setPositions(-3);
    EXPECT_EQ(0, display.numberOfStates());
    display.resize(20, 20);
    EXPECT_EQ(rgb(Qt::black), paint(&display).pixel(10, 10));
}

// Both knobs share the drag, wheel and right-click handling.
template<typename Knob>
void checkMouseHandling(ControlPotmeter* pControl, Knob* pKnob) {
    const QPoint press(100, 100);
    // The change is the straight-line length of the move divided by 127: {20, 30} gives sqrt(1300)
    // / 127, about 0.284. The signs in the table follow dx - dy with y growing downwards, so right
    // and up increase; the tie {-10, -10} decreases. The first and last rows run past the range
    // and stop at 1 and 0.
    const struct {
        double start;
        QPoint move;
        double expected;
    } drags[] = {
            {0.9, {0, -20}, 1.0},
            {0.5, {20, 30}, 0.5 - std::sqrt(1300.0) / 127},
            {0.5, {30, -20}, 0.5 + std::sqrt(1300.0) / 127},
            {0.5, {-10, 0}, 0.5 - 10.0 / 127},
            {0.5, {-10, -10}, 0.5 - std::sqrt(200.0) / 127},
            {0.1, {0, 127}, 0.0},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(testing::Message() << "move " << d.move.x() << "," << d.move.y());
        pControl->set(d.start);
        sendMouse(pKnob, QEvent::MouseButtonPress, Qt::LeftButton, press);
        // Stops before the next line would dereference a null cursor.
        ASSERT_NE(nullptr, QApplication::overrideCursor());
        EXPECT_EQ(Qt::BitmapCursor, QApplication::overrideCursor()->shape());
        sendMouse(pKnob, QEvent::MouseMove, Qt::NoButton, press + d.move);
        EXPECT_NEAR(d.expected, pControl->get(), 1e-12);
        // The pointer went back to the press position: no further change.
        sendMouse(pKnob, QEvent::MouseButtonRelease, Qt::LeftButton, press);
        EXPECT_NEAR(d.expected, pControl->get(), 1e-12);
        // Override cursors form a stack, so null means the release took back everything the press
        // had pushed.
        EXPECT_EQ(nullptr, QApplication::overrideCursor());
    }

    // Each 120 of delta is a step of 1/127, so -240 makes two steps down. From 0.995 one step
    // would reach about 1.003 and stops at 1.
    const struct {
        double start;
        int delta;
        double expected;
    } wheels[] = {{0.5, 120, 0.5 + 1.0 / 127}, {0.5, -240, 0.5 - 2.0 / 127}, {0.0, -120, 0.0},
            {0.995, 120, 1.0}};
    for (const auto& w : wheels) {
        SCOPED_TRACE(testing::Message() << "wheel " << w.delta << " from " << w.start);
        pControl->set(w.start);
        sendWheel(pKnob, w.delta);
        EXPECT_NEAR(w.expected, pControl->get(), 1e-12);
    }

    // A right press resets; the pointer moving meanwhile changes nothing.
    pControl->set(0.8);
    sendMouse(pKnob, QEvent::MouseButtonPress, Qt::RightButton, press);
    EXPECT_EQ(0.25, pControl->get());
    EXPECT_EQ(nullptr, QApplication::overrideCursor());
    // This event claims that the left button is held, yet the value must stay at the default until
    // the right button is released.
    sendMouse(pKnob, QEvent::MouseMove, Qt::NoButton, press + QPoint(0, -50));
    EXPECT_EQ(0.25, pControl->get());
    sendMouse(pKnob, QEvent::MouseButtonRelease, Qt::RightButton, press + QPoint(0, -50));
    EXPECT_EQ(0.25, pControl->get());
    // After the right release dragging works again.
    sendMouse(pKnob, QEvent::MouseButtonPress, Qt::MiddleButton, press);
    // The middle button drags like the left one: 10 pixels up add 10/127 to the 0.25 left by the
    // reset.
    sendMouse(pKnob, QEvent::MouseMove, Qt::NoButton, press + QPoint(0, -10));
    EXPECT_NEAR(0.25 + 10.0 / 127, pControl->get(), 1e-12);
    sendMouse(pKnob, QEvent::MouseButtonRelease, Qt::MiddleButton, press);
    EXPECT_EQ(nullptr, QApplication::overrideCursor());
}

TEST_F(WKnobTest, KnobTurnsByDragWheelAndResetsOnRightClick) {
    // No setup and no images: mouse handling has to work with the connection alone.
    WKnob knob;
    connect(&knob);
    checkMouseHandling(&m_control, &knob);
}

TEST_F(WKnobTest, ComposedKnobTurnsByDragWheelAndResetsOnRightClick) {
    WKnobComposed knob;
    connect(&knob);
    checkMouseHandling(&m_control, &knob);
}

TEST_F(WKnobTest, ComposedKnobRotatesBetweenItsAngles) {
    WKnobComposed knob;
    connect(&knob);
    knob.setup(node(QStringLiteral("<BackPath>%1</BackPath><Knob>%2</Knob>")
                            .arg(path(QStringLiteral("back.png")),
                                    path(QStringLiteral("knob.png")))),
            m_context);
    // This is the size of the knob image, so the mark keeps its distance of 14 pixels. The
    // background image is only 20 pixels wide and has to be stretched to reach the pixels checked
    // below.
    knob.resize(40, 40);
    const double pi = std::acos(-1.0);
    // With no angles in the node the knob turns from -230 to 50 degrees, so the angle is -230 +
    // 280 * parameter: 0.25 gives -160.
    const struct {
        double parameter;
        double angle;
    } cases[] = {{0.0, -230.0}, {0.5, -90.0}, {1.0, 50.0}, {0.25, -160.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "parameter " << c.parameter);
        m_control.set(c.parameter);
        const QImage image = paint(&knob);
        // Read after paint(), since the value describes the last drawing and not the control.
        EXPECT_DOUBLE_EQ(c.angle, knob.lastDrawnAngle());
        // The mark sits 14 pixels from the centre, turned clockwise.
        const double radians = c.angle * pi / 180.0;
        // For -90 degrees the sine is -1 and the cosine 0, so the mark is expected at (6, 20) and
        // background at (34, 20).
        const int x = static_cast<int>(std::lround(20 + 14 * std::sin(radians)));
        const int y = static_cast<int>(std::lround(20 - 14 * std::cos(radians)));
        EXPECT_EQ(rgb(Qt::red), image.pixel(x, y));
        // The opposite side shows the background.
        EXPECT_EQ(rgb(kBackColor), image.pixel(40 - x, 40 - y));
    }
}

TEST_F(WKnobTest, ComposedKnobReadsAnglesAndCentre) {
    WKnobComposed knob;
    connect(&knob);
    // FIXED: the knob is drawn centred on its centre, not over the widget.
    knob.setup(node(QStringLiteral("<Knob scalemode=\"FIXED\">%1</Knob><MinAngle>-135</MinAngle>"
                                   "<MaxAngle>135</MaxAngle><KnobCenterXOffset>3"
                                   "</KnobCenterXOffset><KnobCenterYOffset>left"
                                   "</KnobCenterYOffset>")
                            .arg(path(QStringLiteral("knob.png")))),
            m_context);
    EXPECT_EQ(-135.0, knob.minAngle());
    EXPECT_EQ(135.0, knob.maxAngle());
    EXPECT_EQ(3.0, knob.knobCenterXOffset());
    // "left" is not a number, and the offset must then be 0.
    EXPECT_EQ(0.0, knob.knobCenterYOffset());

    knob.resize(40, 40);
    m_control.set(0.5);
    const QImage image = paint(&knob);
    // 0.5 is halfway between -135 and 135 degrees, so only the offset moves the mark.
    EXPECT_EQ(0.0, knob.lastDrawnAngle());
    // Upright, moved 3 pixels right: the mark spans x 20 … 25.
    EXPECT_EQ(rgb(Qt::red), image.pixel(24, 6));
    // x 18 would be red if the offset were ignored, as the unmoved mark starts at x 17.
    EXPECT_NE(rgb(Qt::red), image.pixel(18, 6));
}

TEST_F(WKnobTest, ComposedKnobRepaintsOnlyForAVisibleTurn) {
    Counted<WKnobComposed> knob;
    connect(&knob);
    knob.setup(node(QStringLiteral("<Knob>%1</Knob>").arg(path(QStringLiteral("knob.png")))),
            m_context);
    knob.resize(40, 40);
    knob.Init();
    showAndSettle(&knob);
    EXPECT_EQ(-230.0, knob.lastDrawnAngle());
    const int paints = knob.m_paints;
    // 280 degrees across the range: 1e-5 is 0.0028 degrees.
    m_control.set(1e-5);
    QApplication::processEvents();
    EXPECT_EQ(paints, knob.m_paints);
    // 0.1 turns the knob by 28 degrees, which has to be repainted.
    m_control.set(0.1);
    QApplication::processEvents();
    EXPECT_LT(paints, knob.m_paints);
}

TEST_F(WKnobTest, ComposedKnobSkipsAParameterThatIsNoNumber) {
    Counted<WKnobComposed> knob;
    connect(&knob, &m_plain);
    knob.setup(node(QStringLiteral("<BackPath>%1</BackPath><Knob>%2</Knob>")
                            .arg(path(QStringLiteral("back.png")),
                                    path(QStringLiteral("knob.png")))),
            m_context);
    knob.resize(40, 40);
    m_plain.set(std::numeric_limits<double>::quiet_NaN());
    const QImage image = paint(&knob);
    // Only the background: no mark anywhere.
    EXPECT_EQ(image.width() * image.height(), [&image] {
        int background = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                background += image.pixel(x, y) == rgb(kBackColor) ? 1 : 0;
            }
        }
        return background;
    }());
    // The next number is drawn again.
    knob.Init();
    showAndSettle(&knob);
    const int paints = knob.m_paints;
    // Comparisons of order with NaN are false, so a knob that remembered NaN as its last angle
    // could miss this change. That is why the repaint is checked as well as the angle.
    m_plain.set(0.5);
    QApplication::processEvents();
    EXPECT_LT(paints, knob.m_paints);
    EXPECT_EQ(-90.0, knob.lastDrawnAngle());
}

} // namespace
