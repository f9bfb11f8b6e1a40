/*
 * Checks a push button widget through its effects: the values it writes to controls, the state it
 * reports and the pixels it paints. A test first creates the control under a fixed key, then the
 * fixture builds a button from a small XML element and connects it to that key. Synthetic mouse
 * and focus events go straight to the widget, and results are read back from the control, from
 * properties or from a rendered image. The order matters: connections are added before setup, and
 * Init comes last, because setup rewrites the options of connections already attached.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDomDocument>
#include <QFocusEvent>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <cmath>
#include <limits>
#include <memory>

#include "control/controlobject.h"
#include "control/controlpushbutton.h"
#include "skin/skincontext.h"
#include "test/tarvotest.h"
#include "widget/controlwidgetconnection.h"
#include "widget/wpushbutton.h"

namespace {

// Shared by the control a test creates and the connection makeButton adds, which is what ties the
// two together.
const ConfigKey kButtonKey(QStringLiteral("[Test]"), QStringLiteral("button"));
const ConfigKey kRightKey(QStringLiteral("[Test]"), QStringLiteral("right"));

// The options a skin connection gets when it names neither direction nor
// emit moment.
constexpr int kDefaultDirection = ControlParameterWidgetConnection::FROM_AND_TO_WIDGET |
        ControlParameterWidgetConnection::DIRECTION_IS_DEFAULT;
// Only PRESS is set here. The flag beside it marks the value as one that setup may replace, for
// example with PRESS_AND_RELEASE for a button forced to PUSH.
constexpr int kDefaultEmit = ControlParameterWidgetConnection::PRESS |
        ControlParameterWidgetConnection::EMIT_IS_DEFAULT;

// The event is delivered synchronously, so callers can check the outcome on the next line. As in
// Qt's own events, held is the button state after the event: a press includes its button, a
// release does not.
void sendMouse(QWidget* pWidget,
        QEvent::Type type,
        Qt::MouseButton button,
        Qt::MouseButtons held = Qt::NoButton) {
    // For the 20 by 20 button this is (9, 9), well inside the widget.
    const QPoint centre = pWidget->rect().center();
    QMouseEvent event(type, centre, pWidget->mapToGlobal(centre), button, held, Qt::NoModifier);
    QApplication::sendEvent(pWidget, &event);
}

// A button made as the skin makes it: the connections first, with default
// options, then the widget's own set-up from an element, then Init.
class WPushButtonUnitTest : public TarvoTest {
  protected:
    WPushButtonUnitTest()
            : m_context(UserSettingsPointer(), QStringLiteral("skin.xml")) {
    }

    // Replaces any earlier button. The ASSERT in here returns from this helper only, so after
    // malformed XML the calling test would go on with a button that had neither setup nor Init.
    void makeButton(const QString& elementXml, bool withRightConnection = false) {
        m_pButton = std::make_unique<WPushButton>(nullptr);
        auto* pConnection = new ControlParameterWidgetConnection(
                m_pButton.get(), kButtonKey, nullptr, kDefaultDirection, kDefaultEmit);
        // One connection serves both purposes: clicks write through it, and the shown state
        // follows it.
        m_pButton->addConnection(pConnection);
        m_pButton->setDisplayConnection(pConnection);
        if (withRightConnection) {
            m_pButton->addRightConnection(new ControlParameterWidgetConnection(
                    m_pButton.get(), kRightKey, nullptr, kDefaultDirection, kDefaultEmit));
        }
        ASSERT_TRUE(m_document.setContent(elementXml));
        m_pButton->setup(m_document.documentElement(), m_context);
        m_pButton->Init();
        // Matches the images from colourFile, so a state pixmap covers the button from corner to
        // corner.
        m_pButton->resize(20, 20);
    }

    void press(Qt::MouseButton button) {
        sendMouse(m_pButton.get(), QEvent::MouseButtonPress, button, button);
    }
    void release(Qt::MouseButton button, Qt::MouseButtons held = Qt::NoButton) {
        sendMouse(m_pButton.get(), QEvent::MouseButtonRelease, button, held);
    }

    // A solid image file in the test data folder.
    QString colourFile(const QString& name, QColor colour) {
        // The size equals that of the button. A failed save is reported with EXPECT because ASSERT
        // cannot be used in a function that returns a value.
        QImage image(20, 20, QImage::Format_ARGB32);
        image.fill(colour);
        const QString path = testDataDir().filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // The number of pixels that are not white and their mean x.
    static int litPixels(const QImage& image, double* pMeanX = nullptr) {
        // Anything not exactly opaque white counts, including the soft edges of antialiased text.
        int lit = 0;
        double sumX = 0.0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                    ++lit;
                    sumX += x;
                }
            }
        }
        // Pixels at x = 15 and x = 17 give a mean of 16.0. With nothing lit the mean is -1.0,
        // which no real column can produce and which avoids dividing by zero.
        if (pMeanX) {
            *pMeanX = lit > 0 ? sumX / lit : -1.0;
        }
        return lit;
    }

    // Draws into a white image, so a pixel that is still white was not painted. Rendering also
    // polishes a widget that has not been polished yet, which the style sheet test relies on.
    QImage paint() {
        QImage image(m_pButton->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        // Without the window background, which the style would not draw.
        m_pButton->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    SkinContext m_context;
    QDomDocument m_document;
    // Outlives the local controls of a test body unless the test resets it first.
    std::unique_ptr<WPushButton> m_pButton;
};

// There are no State elements, so such a button has neither pixmaps nor texts.
QString buttonXml(int states) {
    return QStringLiteral("<PushButton><NumberStates>%1</NumberStates></PushButton>").arg(states);
}

TEST_F(WPushButtonUnitTest, LeftButtonWritesByMode) {
    // One press and release from a given start value. In the toggle row with 3 states and start
    // 2.0, the press wraps 2 to 0 and the release leaves it there. With start 1.0 and a 400 ms
    // hold the press gives 2, and the hold changes nothing.
    struct Case {
        ControlPushButton::ButtonMode mode;
        int states;
        double start;
        int holdMillis;
        // Reports the right button as still down when the left one is released. For POWERWINDOW
        // this keeps the value at 1.0 after a 400 ms hold that would otherwise end at 0.0.
        bool rightHeldOnRelease;
        double afterPress;
        double afterRelease;
    };
    using B = ControlPushButton;
    const Case cases[] = {
            {B::PUSH, 2, 0.0, 0, false, 1.0, 0.0},
            {B::TOGGLE, 2, 0.0, 0, false, 1.0, 1.0},
            {B::TOGGLE, 2, 1.0, 0, false, 0.0, 0.0},
            {B::TOGGLE, 3, 2.0, 0, false, 0.0, 0.0},
            {B::TOGGLE, 3, 1.0, 400, false, 2.0, 2.0},
            {B::TRIGGER, 2, 0.0, 0, false, 1.0, 1.0},
            // A one-state button writes 1 and 0 whatever its mode; the
            // default emit option of a toggle passes only the press.
            {B::TOGGLE, 1, 0.0, 0, false, 1.0, 1.0},
            {B::PUSH, 1, 0.0, 0, false, 1.0, 0.0},
            {B::LONGPRESSLATCHING, 2, 0.0, 0, false, 1.0, 0.0},
            {B::LONGPRESSLATCHING, 2, 0.0, 400, false, 1.0, 1.0},
            {B::LONGPRESSLATCHING, 2, 1.0, 0, false, 0.0, 0.0},
            {B::LONGPRESSLATCHING, 2, 1.0, 400, false, 0.0, 0.0},
            {B::POWERWINDOW, 2, 0.0, 0, false, 1.0, 1.0},
            {B::POWERWINDOW, 2, 0.0, 400, false, 1.0, 0.0},
            {B::POWERWINDOW, 2, 0.0, 400, true, 1.0, 1.0},
            {B::POWERWINDOW, 2, 1.0, 0, false, 1.0, 0.0},
            // Other than two states it steps like a toggle.
            {B::POWERWINDOW, 3, 1.0, 0, false, 2.0, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.states
                                        << " states, from " << c.start << ", held "
                                        << c.holdMillis << " ms, right held "
                                        << c.rightHeldOnRelease);
        ControlPushButton control(kButtonKey);
        control.setButtonMode(c.mode);
        // The control gets at least 2 states even for a one-state button. The row's own number
        // reaches the button through the XML.
        control.setStates(std::max(c.states, 2));
        control.set(c.start);
        makeButton(buttonXml(c.states));
        EXPECT_EQ(c.mode, m_pButton->leftButtonMode());

        press(Qt::LeftButton);
        EXPECT_TRUE(m_pButton->isPressed());
        EXPECT_EQ(c.afterPress, control.get());
        // qWait keeps the event loop running, so timers can fire while the button is down. Rows
        // with 0 release at once and stand for a short click.
        if (c.holdMillis > 0) {
            QTest::qWait(c.holdMillis);
        }
        release(Qt::LeftButton, c.rightHeldOnRelease ? Qt::RightButton : Qt::NoButton);
        EXPECT_FALSE(m_pButton->isPressed());
        EXPECT_EQ(c.afterRelease, control.get());
        // The control ends with this pass, so the button goes first; the next pass makes a new
        // pair under the same key.
        m_pButton.reset();
    }
}

// The control is a toggle, but the element asks for a push button on the left click. That must win
// over the control's mode and also widen the emit option, or the release would never write the 0.
TEST_F(WPushButtonUnitTest, SetupReplacesOnlyDefaultOptions) {
    ControlPushButton control(kButtonKey);
    control.setButtonMode(ControlPushButton::TOGGLE);
    makeButton(QStringLiteral("<PushButton><NumberStates>2</NumberStates>"
                              "<LeftClickIsPushButton>TRUE</LeftClickIsPushButton>"
                              "</PushButton>"));
    // Forced to PUSH, which writes on release too.
    EXPECT_EQ(ControlPushButton::PUSH, m_pButton->leftButtonMode());
    // This is the connection made by makeButton with both default flags. The exact comparisons
    // below also show that setup has removed the flags.
    const auto* pConnection = m_pButton->connections().first();
    EXPECT_EQ(ControlParameterWidgetConnection::PRESS_AND_RELEASE, pConnection->emitOption());
    EXPECT_EQ(ControlParameterWidgetConnection::FROM_AND_TO_WIDGET,
            pConnection->directionOption());

    // Options the skin named stay.
    m_pButton = std::make_unique<WPushButton>(nullptr);
    // Built by hand because makeButton passes default options. Neither flag is set here, so setup
    // has to leave both values alone.
    auto* pNamed = new ControlParameterWidgetConnection(m_pButton.get(),
            kButtonKey,
            nullptr,
            ControlParameterWidgetConnection::TO_WIDGET,
            ControlParameterWidgetConnection::RELEASE);
    m_pButton->addLeftConnection(pNamed);
    ASSERT_TRUE(m_document.setContent(buttonXml(2)));
    m_pButton->setup(m_document.documentElement(), m_context);
    EXPECT_EQ(ControlPushButton::TOGGLE, m_pButton->leftButtonMode());
    EXPECT_EQ(ControlParameterWidgetConnection::RELEASE, pNamed->emitOption());
    EXPECT_EQ(ControlParameterWidgetConnection::TO_WIDGET, pNamed->directionOption());
}

// The right control steps 0, 1, 1, 0 over press, release, press, as a toggle does, while the left
// control stays at 0 throughout.
TEST_F(WPushButtonUnitTest, RightButton) {
    ControlPushButton control(kButtonKey);
    ControlPushButton right(kRightKey);
    right.setButtonMode(ControlPushButton::TOGGLE);
    makeButton(buttonXml(2), true);
    EXPECT_EQ(ControlPushButton::TOGGLE, m_pButton->rightButtonMode());
    press(Qt::RightButton);
    EXPECT_TRUE(m_pButton->isPressed());
    EXPECT_EQ(1.0, right.get());
    release(Qt::RightButton);
    EXPECT_FALSE(m_pButton->isPressed());
    EXPECT_EQ(1.0, right.get());
    press(Qt::RightButton);
    EXPECT_EQ(0.0, right.get());
    release(Qt::RightButton);
    EXPECT_EQ(0.0, control.get());

    // Without right connections: looks pressed while held, writes nothing.
    control.set(0.0);
    makeButton(buttonXml(2));
    press(Qt::RightButton);
    EXPECT_TRUE(m_pButton->isPressed());
    release(Qt::RightButton);
    EXPECT_FALSE(m_pButton->isPressed());
    EXPECT_EQ(0.0, control.get());
}

// The shown state is the remainder of the value by the number of states, cut to a whole number,
// with the sign kept: 3.0 with 2 states gives 1, and -1.0 gives -1. NaN, infinity and zero states
// give 0. The remainder has to be taken before the conversion to int, since 1e12 does not fit in
// 32 bits; with 3 states it leaves 1.
TEST_F(WPushButtonUnitTest, DisplayValue) {
    struct Case {
        double value;
        int states;
        int displayValue;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case c : {Case{2.7, 2, 0},
                 Case{3.0, 2, 1},
                 Case{nan, 2, 0},
                 Case{-1.0, 2, -1},
                 Case{1.0, 0, 0},
                 Case{1e12, 3, static_cast<int>(std::fmod(1e12, 3.0))},
                 Case{inf, 2, 0}}) {
        SCOPED_TRACE(testing::Message() << c.value << " with " << c.states << " states");
        ControlObject control(kButtonKey);
        control.set(c.value);
        makeButton(buttonXml(c.states));
        // A missing property would also read as 0 here, so the rows expecting 1 or -1 are the ones
        // that prove it exists.
        EXPECT_EQ(c.displayValue, m_pButton->property("displayValue").toInt());
        m_pButton.reset();
    }
}

TEST_F(WPushButtonUnitTest, PaintsStatePixmapClampedAndText) {
    const QString red = colourFile(QStringLiteral("red.png"), Qt::red);
    const QString green = colourFile(QStringLiteral("green.png"), Qt::green);
    const QString blue = colourFile(QStringLiteral("blue.png"), Qt::blue);
    // %1 is red, %2 green and %3 blue. Blue appears only as the pressed look of state 0 and in
    // states 5 and -1, which lie outside the two states, so blue in any check below would mean the
    // wrong pixmap was picked.
    const QString element = QStringLiteral(
            "<PushButton><NumberStates>2</NumberStates>"
            "<State><Number>0</Number><Unpressed>%1</Unpressed><Pressed>%3</Pressed></State>"
            "<State><Number>1</Number><Unpressed>%2</Unpressed>"
            "<Text>I</Text><Alignment>RIGHT</Alignment></State>"
            "<State><Number>5</Number><Unpressed>%3</Unpressed><Text>x</Text></State>"
            "<State><Number>-1</Number><Unpressed>%3</Unpressed><Text>x</Text></State>"
            "</PushButton>")
                                    .arg(red, green, blue);
    // The value -1.0 is clamped to state 0 for painting, although the display value itself stays
    // negative. The value 2.7 leaves 0.7 after the remainder by 2 and so also shows state 0.
    struct Case {
        double value;
        QRgb colour;
    };
    for (const Case c : {Case{0.0, qRgb(255, 0, 0)},
                 Case{1.0, qRgb(0, 255, 0)},
                 Case{-1.0, qRgb(255, 0, 0)},
                 Case{2.7, qRgb(255, 0, 0)}}) {
        SCOPED_TRACE(c.value);
        ControlObject control(kButtonKey);
        control.set(c.value);
        makeButton(element);
        EXPECT_EQ(QSize(20, 20), m_pButton->size());
        const QImage image = paint();
        // The two opposite corners together show that the pixmap fills the whole button and that
        // the text of state 1 does not reach them.
        EXPECT_EQ(c.colour, image.pixel(0, 0));
        EXPECT_EQ(c.colour, image.pixel(19, 19));
        m_pButton.reset();
    }

    ControlPushButton control(kButtonKey);
    control.setButtonMode(ControlPushButton::PUSH);
    makeButton(element);
    // State 0 names no text and no alignment, so it reports an empty text and centred alignment.
    EXPECT_EQ(QString(), m_pButton->stateText(0));
    EXPECT_EQ(QStringLiteral("I"), m_pButton->stateText(1));
    EXPECT_EQ(int(Qt::AlignCenter), m_pButton->stateAlignment(0));
    EXPECT_EQ(int(Qt::AlignRight), m_pButton->stateAlignment(1));
    press(Qt::LeftButton);
    // The press moved the display to state 1, which has no pressed pixmap:
    // only its text is drawn, at the right.
    const QImage image = paint();
    // White means that the green unpressed pixmap is not used in place of the absent pressed one.
    EXPECT_EQ(qRgb(255, 255, 255), image.pixel(0, 0));
    double meanX = 0.0;
    EXPECT_GT(litPixels(image, &meanX), 0);
    // Centred text would average about 9.5 in a width of 20, so a mean above 14 can only come from
    // text at the right.
    EXPECT_GT(meanX, 14.0);
    release(Qt::LeftButton);
    // The release writes 0 and ends the pressed look together, giving red and not the blue pressed
    // pixmap of state 0.
    EXPECT_EQ(qRgb(255, 0, 0), paint().pixel(10, 10));
}

TEST_F(WPushButtonUnitTest, StyleSheetFollowsTheDisplayValueBeforeAndAfterFirstPolish) {
    ControlObject control(kButtonKey);
    makeButton(buttonXml(2));
    // The rule with the attribute selector is the more specific one, so it wins while displayValue
    // is 1.
    m_pButton->setStyleSheet(QStringLiteral(
            "WPushButton { background-color: rgb(255, 0, 0); }"
            "WPushButton[displayValue=\"1\"] { background-color: rgb(0, 0, 255); }"));
    // Changed before the button was ever polished.
    control.set(1.0);
    // Has to be checked before paint, which polishes the button.
    ASSERT_FALSE(m_pButton->testAttribute(Qt::WA_WState_Polished));
    EXPECT_EQ(qRgb(0, 0, 255), paint().pixel(10, 10));
    ASSERT_TRUE(m_pButton->testAttribute(Qt::WA_WState_Polished));
    // Qt does not re-evaluate attribute selectors when a property changes, so the colour follows
    // only if the button has its style applied again. Both directions are tried.
    control.set(0.0);
    EXPECT_EQ(qRgb(255, 0, 0), paint().pixel(10, 10));
    control.set(1.0);
    EXPECT_EQ(qRgb(0, 0, 255), paint().pixel(10, 10));
}

// The named image is never created. Some pixels must be lit by the letter, but fewer than 200 of
// the 400, which rules out a filled area in place of the image.
TEST_F(WPushButtonUnitTest, UnreadablePixmapShowsOnlyText) {
    ControlObject control(kButtonKey);
    makeButton(QStringLiteral("<PushButton><NumberStates>1</NumberStates>"
                              "<State><Number>0</Number><Unpressed>%1</Unpressed>"
                              "<Text>T</Text></State></PushButton>")
                       .arg(testDataDir().filePath(QStringLiteral("missing.png"))));
    const QImage image = paint();
    const int lit = litPixels(image);
    EXPECT_GT(lit, 0);
    EXPECT_LT(lit, image.width() * image.height() / 2);
}

// With one state the pressed look comes from the control's value: 1.0 shows pressed, 0.5 does not.
TEST_F(WPushButtonUnitTest, OneStateFollowsDisplayAndFocusLossReleases) {
    ControlObject control(kButtonKey);
    makeButton(buttonXml(1));
    EXPECT_FALSE(m_pButton->isPressed());
    control.set(1.0);
    EXPECT_TRUE(m_pButton->isPressed());
    control.set(0.5);
    EXPECT_FALSE(m_pButton->isPressed());

    makeButton(buttonXml(2));
    press(Qt::LeftButton);
    // Losing the focus for a mouse reason keeps the button down; losing it by the Tab key lets it
    // go.
    QFocusEvent mouseFocus(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(m_pButton.get(), &mouseFocus);
    EXPECT_TRUE(m_pButton->isPressed());
    QFocusEvent tabFocus(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(m_pButton.get(), &tabFocus);
    EXPECT_FALSE(m_pButton->isPressed());
}

TEST_F(WPushButtonUnitTest, DebugTooltipLines) {
    ControlPushButton control(kButtonKey);
    control.setButtonMode(ControlPushButton::LONGPRESSLATCHING);
    control.set(1.0);
    makeButton(buttonXml(2));
    QStringList lines;
    m_pButton->fillDebugTooltip(&lines);
    // Only the last five lines are compared, so lines placed before them may change freely.
    const QStringList tail = lines.mid(lines.size() - 5);
    // The state is 1 while Pressed is false, as the value was set without a click. The right mode
    // reads PUSH even with no right connection. The extra parentheses keep the macro from
    // splitting the list at its commas.
    EXPECT_EQ((QStringList{QStringLiteral("NumberStates: 2"),
                      QStringLiteral("LeftCurrentState: 1"),
                      QStringLiteral("Pressed: false"),
                      QStringLiteral("LeftButtonMode: LONGPRESSLATCHING"),
                      QStringLiteral("RightButtonMode: PUSH")}),
            tail);
}

} // namespace
