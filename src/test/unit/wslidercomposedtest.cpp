/*
 * These tests drive a composed slider widget from both sides: they set the control it is connected
 * to, or send it synthetic mouse, wheel and resize events, then check the values that reach the
 * control and the pixels that are drawn. The fixture writes single-colour images to a temporary
 * directory and names them in small skin XML snippets, from which the slider sets itself up.
 * Drawing is checked by rendering the widget into an image and scanning its centre line for the
 * handle's colour. Most expected numbers follow from one geometry: a 200-pixel track less a
 * 20-pixel handle leaves 180 pixels of travel for the parameter range 0 … 1.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDomDocument>
#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <limits>

#include "control/controlobject.h"
#include "control/controlpotmeter.h"
#include "skin/skincontext.h"
#include "skin/valuetransformer.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"
#include "widget/controlwidgetconnection.h"
#include "widget/wslidercomposed.h"
#include "test/unit/screenshot.h"

namespace {

using Connection = ControlParameterWidgetConnection;

// Both colours are opaque and distinct, because handleSpan() tells handle from track by exact
// pixel equality.
const QColor kTrackColor(60, 60, 60);
const QColor kHandleColor(Qt::red);

// Counts its paints, so that a test sees whether a change repainted it.
class CountedSlider : public WSliderComposed {
  public:
    int m_paints = 0;

  protected:
    void paintEvent(QPaintEvent* pEvent) override {
        ++m_paints;
        WSliderComposed::paintEvent(pEvent);
    }
};

// The handle's first pixel and its extent along the slider's centre line.
struct Span {
    // Stays -1 when no handle pixel is on the line; length is then 0.
    int first;
    int length;
};

// Holds the controls, the skin context and the images that the tests share. A connection has to be
// added before the slider's setup(), since setup() may still change its emit option; makeFader()
// keeps that order.
class WSliderComposedTest : public TarvoTest {
  protected:
    WSliderComposedTest()
            : m_control(ConfigKey(QStringLiteral("[Slider]"), QStringLiteral("pot")),
                      0.0, 1.0, false, false, false, false, 0.25),
              m_plain(ConfigKey(QStringLiteral("[Slider]"), QStringLiteral("plain"))),
              m_context(config(), QStringLiteral("slidertest.xml")),
              m_writes(&m_control, &ControlObject::valueChanged) {
        EXPECT_TRUE(m_dir.isValid());
        // None of the tests starts a reset from 0.25, so a reset to the default shows up as a
        // change of value.
        m_control.setDefaultValue(0.25);
        writeImage(QStringLiteral("vtrack.png"), QSize(20, 200), kTrackColor);
        writeImage(QStringLiteral("htrack.png"), QSize(200, 20), kTrackColor);
        writeImage(QStringLiteral("handle.png"), QSize(20, 20), kHandleColor);
        // The wide and tall images have sides of 3 to 1, so that scaling to the widget's breadth
        // gives a length clearly different from the image's own.
        writeImage(QStringLiteral("wide.png"), QSize(30, 10), kHandleColor);
        writeImage(QStringLiteral("tall.png"), QSize(10, 30), kHandleColor);
    }

    QString path(const QString& name) const {
        return m_dir.filePath(name);
    }

    // The files are PNG, which is lossless, so the colours read back by the slider equal the
    // constants exactly.
    void writeImage(const QString& name, QSize size, const QColor& color) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(color);
        image.save(path(name));
    }

    // Each call replaces the content of m_document, to which the returned element belongs, so pass
    // the element to setup() before calling this again.
    QDomElement node(const QString& children) {
        m_document.setContent(QStringLiteral("<SliderComposed>%1</SliderComposed>").arg(children));
        return m_document.documentElement();
    }

    // A 20 x 200 fader, or 200 x 20 lying down, with a 20-pixel handle.
    QDomElement faderNode(bool horizontal, const QString& more = QString()) {
        // The arg() overload with several strings substitutes them in one pass, so a percent sign
        // in a temporary path is not taken for a placeholder.
        return node(QStringLiteral("<Slider>%1</Slider><Handle>%2</Handle>"
                                   "<Horizontal>%3</Horizontal>%4")
                            .arg(path(horizontal ? QStringLiteral("htrack.png")
                                                 : QStringLiteral("vtrack.png")),
                                    path(QStringLiteral("handle.png")),
                                    horizontal ? QStringLiteral("true") : QStringLiteral("false"),
                                    more));
    }

    // The one connection both carries the user's changes to the control and supplies the value
    // shown. The default emit option comes without EMIT_IS_DEFAULT, so setup() treats it as an
    // explicit choice and leaves it alone.
    Connection* connect(WBaseWidget* pWidget,
            const ControlObject* pControl = nullptr,
            ValueTransformer* pTransformer = nullptr,
            int emitOption = Connection::PRESS_AND_RELEASE) {
        auto* pConnection = new Connection(pWidget,
                (pControl ? pControl : &m_control)->getKey(), pTransformer,
                Connection::FROM_AND_TO_WIDGET, emitOption);
        pWidget->addConnection(pConnection);
        pWidget->setDisplayConnection(pConnection);
        return pConnection;
    }

    // Set up, connected to the potmeter and laid out at its size.
    void makeFader(WSliderComposed* pSlider, bool horizontal, const QString& more = QString()) {
        // Comes before setup(), which looks at the connections already added to settle their emit
        // option.
        connect(pSlider);
        pSlider->setup(faderNode(horizontal, more), m_context);
        pSlider->Init();
        // A hidden widget gets its resize event only when shown.
        QResizeEvent resize(pSlider->size(), QSize());
        // sendEvent() delivers at once, so the lengths are up to date when makeFader() returns.
        QApplication::sendEvent(pSlider, &resize);
    }

    // The values written to the potmeter since the last call.
    QList<double> takeWrites() {
        // Tests also call this just to empty the spy after preparing the control, so that the next
        // call returns only what the events under test wrote.
        QList<double> values;
        // Each record of the spy is the argument list of one signal; the first argument is the new
        // value.
        for (const QList<QVariant>& arguments : m_writes) {
            values.append(arguments.at(0).toDouble());
        }
        m_writes.clear();
        return values;
    }

    QTemporaryDir m_dir;
    ControlPotmeter m_control;
    // No range: parameters outside 0 … 1 reach the widget as they are.
    ControlObject m_plain;
    SkinContext m_context;
    QDomDocument m_document;
    // Declared after m_control, because members are constructed in declaration order and the spy
    // needs a finished object to attach to.
    QSignalSpy m_writes;
};

// Renders at once and without a visible window. The flags leave out the window background, so a
// pixel the slider does not paint stays black, which handleSpan() reports as a failure.
QImage paint(QWidget* pWidget) {
    QImage image(pWidget->size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    pWidget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Walks the centre line along the slider's long side. A 20-pixel handle with its top edge at 135
// gives {135, 20}. A pixel of neither colour fails the test but does not stop the scan, so every
// bad position is listed.
Span handleSpan(const QImage& image, bool horizontal) {
    const int length = horizontal ? image.width() : image.height();
    Span span{-1, 0};
    for (int i = 0; i < length; ++i) {
        const QRgb pixel = horizontal ? image.pixel(i, image.height() / 2)
                                      : image.pixel(image.width() / 2, i);
        if (pixel == kHandleColor.rgb()) {
            if (span.first < 0) {
                span.first = i;
            }
            ++span.length;
        } else {
            EXPECT_EQ(kTrackColor.rgb(), pixel) << "at " << i;
        }
    }
    return span;
}

// Sends straight to the widget, so positions outside it, such as y = -500, arrive unchanged as
// they would during a drag that leaves the widget.
void sendMouse(QWidget* pWidget, QEvent::Type type, Qt::MouseButton button, QPoint pos) {
    // Qt reports the buttons held after the event: none after a release, the pressed one after a
    // press. A move always claims the left button here, whatever was pressed before.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease
            ? Qt::NoButton
            : (type == QEvent::MouseMove ? Qt::MouseButtons(Qt::LeftButton)
                                         : Qt::MouseButtons(button));
    // In a move event button() is NoButton by Qt's convention; only buttons() tells what is held.
    QMouseEvent event(type, QPointF(pos), QPointF(pWidget->mapToGlobal(pos)),
            type == QEvent::MouseMove ? Qt::NoButton : button, buttons, Qt::NoModifier);
    QApplication::sendEvent(pWidget, &event);
}

// The delta is Qt's angle delta, in which 120 is one notch of a common wheel.
void sendWheel(QWidget* pWidget, int delta) {
    QWheelEvent event(QPointF(5, 5), QPointF(105, 105), QPoint(), QPoint(0, delta),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pWidget, &event);
    // The slider has to accept the event even when the value is already at its end and cannot
    // move.
    EXPECT_TRUE(event.isAccepted());
}

TEST_F(WSliderComposedTest, HandleSitsAtTheParameterInBothOrientations) {
    const struct {
        bool horizontal;
        double parameter;
        int first;
    } cases[] = {
            // The vertical maximum is at the top.
            {false, 1.0, 0},
            {false, 0.0, 180},
            {false, 0.5, 90},
            {false, 0.25, 135},
            {true, 0.0, 0},
            {true, 1.0, 180},
            {true, 0.5, 90},
            {true, 0.25, 45},
            // Rounded to the nearest pixel: 180 * 0.0025 = 0.45.
            {true, 0.0025, 0},
            {true, 0.003, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                << (c.horizontal ? "horizontal " : "vertical ") << c.parameter);
        // A new slider for each case, because the orientation is read in setup().
        WSliderComposed slider;
        makeFader(&slider, c.horizontal);
        EXPECT_EQ(c.horizontal ? QSize(200, 20) : QSize(20, 200), slider.size());
        EXPECT_EQ(20.0, slider.handleLength());
        EXPECT_EQ(200.0, slider.sliderLength());
        m_control.set(c.parameter);
        const Span span = handleSpan(paint(&slider), c.horizontal);
        EXPECT_EQ(c.first, span.first);
        EXPECT_EQ(20, span.length);
    }
}

// Uses m_plain, which has no range, so that the odd values reach the slider. At 1.05 the top edge
// is 180 * -0.05 = -9 and rows 0 to 10 remain visible, 11 pixels; at -0.05 it is 189 and rows 189
// to 199 remain. Values far outside, infinite or not a number must draw no handle, and the track
// must still be painted.
TEST_F(WSliderComposedTest, ParameterOutsideTheRangeDrawsTheHandlePartlyOff) {
    WSliderComposed slider;
    connect(&slider, &m_plain);
    slider.setup(faderNode(false), m_context);
    slider.Init();
    const struct {
        double parameter;
        Span span;
    } cases[] = {
            {1.05, {0, 11}},  // top edge at -9
            {-0.05, {189, 11}},
            {3.0, {-1, 0}},
            {1e300, {-1, 0}},
            {-1e300, {-1, 0}},
            {std::numeric_limits<double>::infinity(), {-1, 0}},
            {std::numeric_limits<double>::quiet_NaN(), {-1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "parameter " << c.parameter);
        m_plain.set(c.parameter);
        const Span span = handleSpan(paint(&slider), false);
        EXPECT_EQ(c.span.first, span.first);
        EXPECT_EQ(c.span.length, span.length);
    }
    // A number again is drawn again.
    m_plain.set(0.5);
    EXPECT_EQ(90, handleSpan(paint(&slider), false).first);
}

// A travel of 18 pixels is 18 / 180 = 0.1 of the range, so from 0.5 the value becomes 0.6 or 0.4.
// Travel beyond the ends is clamped to 0 and 1.
TEST_F(WSliderComposedTest, DragMovesTheHandleByThePointersTravel) {
    const QPoint handleCentre(10, 100);
    const struct {
        const char* name;
        QPoint press;
        QPoint move;
        double expected;
    } drags[] = {
            {"18 up from the handle", handleCentre, {10, 82}, 0.6},
            {"18 down", handleCentre, {10, 118}, 0.4},
            // Pressed beside the handle it does not jump: only the travel counts.
            {"18 up from above the handle", {10, 10}, {10, -8}, 0.6},
            {"far up", handleCentre, {10, -500}, 1.0},
            {"far down", handleCentre, {10, 900}, 0.0},
            {"sideways only", handleCentre, {300, 100}, 0.5},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(d.name);
        WSliderComposed slider;
        makeFader(&slider, false);
        m_control.set(0.5);
        takeWrites();
        sendMouse(&slider, QEvent::MouseButtonPress, Qt::LeftButton, d.press);
        // The press only records where the drag starts; it writes nothing, even beside the handle.
        EXPECT_TRUE(takeWrites().isEmpty());
        sendMouse(&slider, QEvent::MouseMove, Qt::NoButton, d.move);
        // Written at once...
        QList<double> writes = takeWrites();
        // Exactly one write for each move, also for the sideways drag, whose value stays 0.5.
        ASSERT_EQ(1, writes.size());
        EXPECT_NEAR(d.expected, m_control.get(), 1e-12);
        // The handle follows during the drag, before the release: for 0.6 its top edge is at 180 *
        // 0.4 = 72.
        EXPECT_EQ(qRound(180 * (1 - d.expected)), handleSpan(paint(&slider), false).first);
        // ... and again on release.
        sendMouse(&slider, QEvent::MouseButtonRelease, Qt::LeftButton, d.move);
        EXPECT_NEAR(d.expected, m_control.get(), 1e-12);
    }
}

// Lying down, 18 pixels to the right add 0.1. Two moves and the release make three writes, and the
// release repeats the last value although the pointer has not moved since.
TEST_F(WSliderComposedTest, ReleaseWritesTheDraggedValueAgain) {
    WSliderComposed slider;
    makeFader(&slider, true);
    m_control.set(0.5);
    takeWrites();
    sendMouse(&slider, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(100, 10));
    sendMouse(&slider, QEvent::MouseMove, Qt::NoButton, QPoint(118, 10));
    sendMouse(&slider, QEvent::MouseMove, Qt::NoButton, QPoint(136, 10));
    sendMouse(&slider, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(136, 10));
    const QList<double> writes = takeWrites();
    ASSERT_EQ(3, writes.size());
    EXPECT_NEAR(0.6, writes[0], 1e-12);
    EXPECT_NEAR(0.7, writes[1], 1e-12);
    EXPECT_NEAR(0.7, writes[2], 1e-12);
}

// In this mode the pointer's place counts, not its travel: the release puts the handle's centre
// under the pointer, wherever the press was.
TEST_F(WSliderComposedTest, WithoutEventsWhileDraggingOnlyTheReleaseWrites) {
    WSliderComposed slider;
    makeFader(&slider, false, QStringLiteral("<EventWhileDrag>no</EventWhileDrag>"));
    ASSERT_FALSE(slider.emitWhileDragging());
    m_control.set(0.5);
    takeWrites();

    sendMouse(&slider, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(10, 30));
    sendMouse(&slider, QEvent::MouseMove, Qt::NoButton, QPoint(10, 40));
    // The move leaves the control alone, and what is drawn follows the control, hence the handle
    // at 180 * 0.5 = 90 below.
    EXPECT_TRUE(takeWrites().isEmpty());
    // The handle stays where the control is.
    EXPECT_EQ(90, handleSpan(paint(&slider), false).first);
    // Parameters arriving meanwhile are not taken over: the release still
    // writes the pointer's value.
    m_control.set(0.1);
    takeWrites();
    // The pointer is at 60 and half the handle is 10, so the top edge is 50 and the value 1 - 50 /
    // 180, about 0.722.
    sendMouse(&slider, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(10, 60));
    const QList<double> writes = takeWrites();
    ASSERT_EQ(1, writes.size());
    // The handle centred on the pointer: top edge at 50.
    EXPECT_NEAR(1.0 - 50.0 / 180.0, writes[0], 1e-12);
    EXPECT_EQ(50, handleSpan(paint(&slider), false).first);

    // A right click neither resets nor writes.
    sendMouse(&slider, QEvent::MouseButtonPress, Qt::RightButton, QPoint(10, 150));
    sendMouse(&slider, QEvent::MouseButtonRelease, Qt::RightButton, QPoint(10, 150));
    EXPECT_TRUE(takeWrites().isEmpty());
    EXPECT_NEAR(1.0 - 50.0 / 180.0, m_control.get(), 1e-12);
}

// Text that merely begins with "no" switches the events off too, as "nope" shows, while "No"
// leaves them on.
TEST_F(WSliderComposedTest, EventWhileDragTextIsMatchedCaseSensitively) {
    const struct {
        const char* text;
        bool emitWhileDragging;
    } cases[] = {{"no", false}, {"nope", false}, {"No", true}, {"yes", true}, {"", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WSliderComposed slider;
        makeFader(&slider, false,
                QStringLiteral("<EventWhileDrag>%1</EventWhileDrag>")
                        .arg(QString::fromLatin1(c.text)));
        EXPECT_EQ(c.emitWhileDragging, slider.emitWhileDragging());
    }
}

// The reset happens on the press, not on the release, and the button then keeps the slider from
// dragging until it is let go.
TEST_F(WSliderComposedTest, RightPressResetsAndBlocksDragsUntilReleased) {
    WSliderComposed slider;
    makeFader(&slider, false);
    m_control.set(0.8);
    sendMouse(&slider, QEvent::MouseButtonPress, Qt::RightButton, QPoint(10, 100));
    EXPECT_EQ(0.25, m_control.get());
    takeWrites();
    // sendMouse() marks the left button as held in this move, so the slider has to remember the
    // right press itself to ignore it.
    sendMouse(&slider, QEvent::MouseMove, Qt::NoButton, QPoint(10, 20));
    sendMouse(&slider, QEvent::MouseButtonRelease, Qt::RightButton, QPoint(10, 20));
    EXPECT_TRUE(takeWrites().isEmpty());
    EXPECT_EQ(0.25, m_control.get());
    // Dragging works again afterwards: 0.25 has its handle centre at 145.
    sendMouse(&slider, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(10, 145));
    sendMouse(&slider, QEvent::MouseMove, Qt::NoButton, QPoint(10, 127));
    EXPECT_NEAR(0.35, m_control.get(), 1e-12);
}

// One notch of 120 adds 1 / 127, about 0.0079, and a delta of -240 takes two such steps at once.
// Results are clamped: 0.995 plus one step would be about 1.0029 and becomes 1.0.
TEST_F(WSliderComposedTest, WheelMovesByOne127thPerNotch) {
    const struct {
        double start;
        int delta;
        double expected;
    } cases[] = {{0.5, 120, 0.5 + 1.0 / 127}, {0.5, -240, 0.5 - 2.0 / 127}, {0.0, -120, 0.0},
            {0.995, 120, 1.0}, {1.0, 120, 1.0}};
    WSliderComposed slider;
    makeFader(&slider, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.delta << " from " << c.start);
        m_control.set(c.start);
        sendWheel(&slider, c.delta);
        EXPECT_NEAR(c.expected, m_control.get(), 1e-12);
        // The handle is redrawn at the new value: 0.5 plus one step gives 180 * 0.4921 = 88.6, so
        // row 89.
        EXPECT_EQ(qRound(180 * (1 - c.expected)), handleSpan(paint(&slider), false).first);
    }
}

// The transform negates and then adds 1, so the slider shows 1 - value. Every input has to pass
// back through the inverse before it reaches the control.
TEST_F(WSliderComposedTest, InvertedConnectionShowsAndWritesTheInverse) {
    // A document of its own, since faderNode() overwrites m_document.
    QDomDocument document;
    document.setContent(QStringLiteral("<Transform><Invert/><Add>1</Add></Transform>"));
    WSliderComposed slider;
    connect(&slider, &m_control,
            ValueTransformer::parseFromXml(document.documentElement(), m_context));
    slider.setup(faderNode(false), m_context);
    slider.Init();
    m_control.set(0.2);
    // Shown as 0.8: near the top.
    EXPECT_EQ(36, handleSpan(paint(&slider), false).first);
    // Dragging up raises the shown value and so lowers the control.
    sendMouse(&slider, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(10, 46));
    sendMouse(&slider, QEvent::MouseMove, Qt::NoButton, QPoint(10, 28));
    EXPECT_NEAR(0.1, m_control.get(), 1e-12);
    sendWheel(&slider, 120);
    EXPECT_NEAR(0.1 - 1.0 / 127, m_control.get(), 1e-12);
}

// Only STRETCH_ASPECT scales the length, by the factor that fits the image to the widget's
// breadth: 30 x 10 in a breadth of 20 gives 30 * 20 / 10 = 60. The other modes keep the image's
// own 30. The result is not rounded, as 40 * 10 / 30 = 13.33 shows.
TEST_F(WSliderComposedTest, HandleLengthFollowsTheDrawMode) {
    const struct {
        const char* name;
        bool horizontal;
        const char* image;
        const char* mode;
        QSize size;
        double length;
    } cases[] = {
            {"horizontal aspect", true, "wide.png", "STRETCH_ASPECT", {200, 20}, 60.0},
            {"horizontal fixed", true, "wide.png", "FIXED", {200, 20}, 30.0},
            {"horizontal stretch", true, "wide.png", "STRETCH", {200, 20}, 30.0},
            {"horizontal tile", true, "wide.png", "TILE", {200, 20}, 30.0},
            {"vertical aspect", false, "tall.png", "STRETCH_ASPECT", {20, 200}, 60.0},
            {"vertical fixed", false, "tall.png", "FIXED", {20, 200}, 30.0},
            {"vertical aspect of a wide image", false, "wide.png", "STRETCH_ASPECT", {40, 200},
                    40.0 * 10 / 30},
            // An image that cannot be read has no size.
            {"unreadable", true, "missing.png", "STRETCH_ASPECT", {200, 20}, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WSliderComposed slider;
        connect(&slider);
        // Sized before the pixmap is set, because the length depends on the widget's breadth.
        slider.resize(c.size);
        slider.setHandlePixmap(c.horizontal,
                PixmapSource(path(QString::fromLatin1(c.image))),
                Paintable::DrawModeFromString(QString::fromLatin1(c.mode)),
                1.0);
        EXPECT_DOUBLE_EQ(c.length, slider.calculateHandleLength());
        // Setting the pixmap must already have stored the length; no resize event is sent here.
        EXPECT_DOUBLE_EQ(c.length, slider.handleLength());
    }
    // Without any handle pixmap the length is 0.
    WSliderComposed none;
    none.resize(20, 200);
    EXPECT_EQ(0.0, none.calculateHandleLength());
}

// At 300 x 10 the 30 x 10 handle keeps its length of 30, which leaves 270 pixels of travel and
// puts 0.5 at 135.
TEST_F(WSliderComposedTest, ResizeRecomputesLengthsAndRetakesTheParameter) {
    WSliderComposed slider;
    connect(&slider);
    // Stretched track, so that the widget can change size.
    slider.setup(node(QStringLiteral("<Slider scalemode=\"STRETCH\">%1</Slider>"
                                     "<Handle scalemode=\"STRETCH_ASPECT\">%2</Handle>"
                                     "<Horizontal>true</Horizontal>")
                              .arg(path(QStringLiteral("htrack.png")),
                                      path(QStringLiteral("wide.png")))),
            m_context);
    slider.Init();
    m_control.set(0.5);
    slider.resize(200, 20);
    QResizeEvent first(QSize(200, 20), QSize());
    QApplication::sendEvent(&slider, &first);
    EXPECT_EQ(60.0, slider.handleLength());
    EXPECT_EQ(200.0, slider.sliderLength());

    slider.resize(300, 10);
    QResizeEvent second(QSize(300, 10), QSize(200, 20));
    QApplication::sendEvent(&slider, &second);
    EXPECT_EQ(30.0, slider.handleLength());
    EXPECT_EQ(300.0, slider.sliderLength());
    EXPECT_EQ(135, handleSpan(paint(&slider), true).first);
    // A press and a move by nothing write the handle's place: it was taken
    // again for the new range.
    sendMouse(&slider, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(150, 5));
    sendMouse(&slider, QEvent::MouseMove, Qt::NoButton, QPoint(150, 5));
    EXPECT_NEAR(0.5, m_control.get(), 1e-12);
}

TEST_F(WSliderComposedTest, OnlyANewParameterRepaints) {
    CountedSlider slider;
    makeFader(&slider, false);
    m_control.set(0.5);
    // Has to be visible, since a hidden widget gets no paint events from update requests.
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    // Lets the paints caused by showing the window finish before the count is taken as the
    // baseline.
    QTest::qWait(50);
    const int paints = slider.m_paints;
    // Called directly, so that the same parameter surely reaches the slider a second time.
    slider.onConnectedControlChanged(0.5, 0.0);
    // Repaint requests are only queued; processing them here makes an unwanted one show in the
    // count.
    QApplication::processEvents();
    EXPECT_EQ(paints, slider.m_paints);
    slider.onConnectedControlChanged(0.6, 0.0);
    QApplication::processEvents();
    // More paints than before, not exactly one more, as the window system may add its own.
    EXPECT_LT(paints, slider.m_paints);
}

// Follows two connections that both carry EMIT_IS_DEFAULT through setup(). The one added first,
// which is also the display connection, loses the flag and ends as plain PRESS_AND_RELEASE; the
// other keeps its option and flag.
TEST_F(WSliderComposedTest, SetupReadsPixmapsAndEmitDefault) {
    WSliderComposed slider;
    Connection* pDefault = connect(&slider, &m_control, nullptr,
            Connection::PRESS_AND_RELEASE | Connection::EMIT_IS_DEFAULT);
    Connection* pSecond = new Connection(&slider, m_plain.getKey(), nullptr,
            Connection::FROM_AND_TO_WIDGET, Connection::RELEASE | Connection::EMIT_IS_DEFAULT);
    slider.addConnection(pSecond);
    // Installed before setup(), where the loading messages are produced, and kept for the whole
    // test.
    MessageCapture capture;
    LogLevelScope debug(3);
    // No handle: only the track is drawn.
    slider.setup(node(QStringLiteral("<Slider>%1</Slider>").arg(path(QStringLiteral("vtrack.png")))),
            m_context);
    EXPECT_EQ(QSize(20, 200), slider.size());
    EXPECT_EQ(0.0, slider.handleLength());
    EXPECT_EQ(1, capture.count(QStringLiteral("WSliderComposed: Error loading handle pixmap:")));
    EXPECT_EQ(Connection::PRESS_AND_RELEASE, pDefault->emitOption());
    EXPECT_EQ(Connection::RELEASE | Connection::EMIT_IS_DEFAULT, pSecond->emitOption());
    EXPECT_EQ(-1, handleSpan(paint(&slider), false).first);

    // An explicit emit option stays.
    WSliderComposed explicitEmit;
    Connection* pRelease = connect(&explicitEmit, &m_control, nullptr, Connection::RELEASE);
    explicitEmit.setup(faderNode(false), m_context);
    EXPECT_EQ(Connection::RELEASE, pRelease->emitOption());

    WSliderComposed empty;
    empty.setup(node(QStringLiteral("<Slider></Slider>")), m_context);
    // The capture spans all three sliders, so a count of 1 also means that the first two loaded
    // their tracks without this message.
    EXPECT_EQ(1, capture.count(QStringLiteral("WSliderComposed: Error loading slider pixmap:")));
}

// The position is the handle's first pixel, 180 * 0.75 = 135 for the parameter 0.25, not its
// centre.
TEST_F(WSliderComposedTest, DebugTooltipDescribesTheSlider) {
    WSliderComposed slider;
    makeFader(&slider, false);
    m_control.set(0.25);
    QStringList lines;
    slider.fillDebugTooltip(&lines);
    // Stops here if there are fewer than four lines, as the start index for mid() would be
    // negative. Only the last four are compared, so other lines may come before them.
    ASSERT_LE(4, lines.size());
    EXPECT_EQ((QStringList{QStringLiteral("Horizontal: false"),
                      QStringLiteral("SliderPosition: 135"), QStringLiteral("SliderLength: 200"),
                      QStringLiteral("HandleLength: 20")}),
            lines.mid(lines.size() - 4));
}

TEST_F(WSliderComposedTest, AnswersAsItsWidgetBase) {
    WSliderComposed slider;
    // The result is an untyped pointer, so it must already point at the WBaseWidget part, which
    // may lie at a different address from the slider itself.
    EXPECT_EQ(static_cast<WBaseWidget*>(&slider), slider.qt_metacast("WBaseWidget"));
}

// A fader a user would recognise, saved for a look.
TEST_F(WSliderComposedTest, PaintsAFaderForALook) {
    QImage track(24, 160, QImage::Format_ARGB32);
    track.fill(QColor(38, 40, 44));
    {
        // The painter lives in its own block so that it has ended before the image is saved.
        QPainter painter(&track);
        painter.fillRect(10, 8, 4, 144, QColor(12, 12, 14));
        // Ten scale marks, from row 8 to row 152, on both sides of the groove.
        for (int y = 8; y <= 152; y += 16) {
            painter.fillRect(2, y, 5, 1, QColor(120, 120, 130));
            painter.fillRect(17, y, 5, 1, QColor(120, 120, 130));
        }
    }
    track.save(path(QStringLiteral("look-track.png")));
    QImage handle(24, 16, QImage::Format_ARGB32);
    {
        QPainter painter(&handle);
        QLinearGradient gradient(0, 0, 0, 16);
        gradient.setColorAt(0, QColor(200, 200, 205));
        gradient.setColorAt(1, QColor(110, 110, 118));
        painter.fillRect(handle.rect(), gradient);
        // The mark covers rows 7 and 8 of the handle, which is what the pixel check below looks
        // for.
        painter.fillRect(0, 7, 24, 2, QColor(240, 120, 20));
    }
    handle.save(path(QStringLiteral("look-handle.png")));

    WSliderComposed slider;
    connect(&slider);
    // Leaves out Horizontal, and the slider stands upright. A 160-pixel track and a 16-pixel
    // handle give 144 pixels of travel.
    slider.setup(node(QStringLiteral("<Slider>%1</Slider><Handle>%2</Handle>")
                              .arg(path(QStringLiteral("look-track.png")),
                                      path(QStringLiteral("look-handle.png")))),
            m_context);
    slider.Init();
    QResizeEvent resize(slider.size(), QSize());
    QApplication::sendEvent(&slider, &resize);
    m_control.set(0.7);
    const QImage image = paint(&slider);
    saveScreenshot(image, QStringLiteral("wslidercomposed"));
    // The orange mark of the handle at 144 * 0.3 = 43.2 → 43, plus 7.
    EXPECT_EQ(QColor(240, 120, 20).rgb(), image.pixel(12, 50));
    // The handle covers rows 43 to 58, so row 100 has to show the track's groove again.
    EXPECT_EQ(QColor(12, 12, 14).rgb(), image.pixel(12, 100));
}

} // namespace
