/*
 * Drives a search box in a real, shown window with key presses and focus changes, and records its
 * search signals with a spy. Typing starts a delay that ends in one search, while Return, or
 * leaving an emptied box, searches at once. An inactive box shows a grey hint as its text, so the
 * tests check the active flag and the colour along with the text. They also tell a null search
 * text from an empty one, which QString's comparison does not. The delay is static state shared by
 * all boxes, so the fixture resets it around each test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "skin/skincontext.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"
#include "widget/wsearchlineedit.h"
#include "test/unit/screenshot.h"

namespace {

// text() returns this too while the box is inactive, so only isActive tells the hint from typed
// input.
const QString kHint = QStringLiteral("Search...");

// A window with the search box under another field that holds the focus
// at first. The debounce delay is process-wide: each test starts and ends
// with the default.
class WSearchLineEditTest : public TarvoTest {
  protected:
    // Focus needs an active window, so the window is shown and activated before the other field
    // takes the focus. Processing events at the end delivers all this before the test body runs.
    WSearchLineEditTest()
            : m_pOther(new QLineEdit(&m_window)),
              m_pBox(new WSearchLineEdit(&m_window)),
              m_searches(m_pBox, &WSearchLineEdit::search) {
        WSearchLineEdit::setDebouncingTimeoutMillis(
                WSearchLineEdit::kDefaultDebouncingTimeoutMillis);
        auto* pLayout = new QVBoxLayout(&m_window);
        pLayout->addWidget(m_pOther);
        pLayout->addWidget(m_pBox);
        m_window.resize(240, 80);
        m_window.show();
        QApplication::setActiveWindow(&m_window);
        m_pOther->setFocus();
        QApplication::processEvents();
    }
    ~WSearchLineEditTest() override {
        WSearchLineEdit::setDebouncingTimeoutMillis(
                WSearchLineEdit::kDefaultDebouncingTimeoutMillis);
    }

    // Uses the mouse reason, as a click would. A failed ASSERT leaves only this helper, not the
    // test that called it.
    void focusBox() {
        m_pBox->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(m_pBox->hasFocus());
    }
    void focusOther() {
        m_pOther->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        ASSERT_FALSE(m_pBox->hasFocus());
    }
    // Reads the Active colour group, where the box switches between text colour and hint grey.
    QColor textColor() const {
        return m_pBox->palette().color(QPalette::Active, m_pBox->foregroundRole());
    }
    // Waits for one search, which must not come before the delay has run
    // since the stopwatch started (just before the last key); then for as
    // long again, for a second.
    void expectOneSearchAfterDelay(const QElapsedTimer& sinceLastKey, const QString& text) {
        // Read at call time because a test may have changed it. With 500 ms, a search is accepted
        // from 475 - 2 = 473 ms on.
        const int delay = WSearchLineEdit::debouncingTimeoutMillis();
        // The count is checked first because wait only notices signals that arrive after it is
        // called. The extra 5 seconds are slack for a slow machine and cost nothing when the
        // search is on time.
        ASSERT_TRUE(m_searches.size() == 1 || m_searches.wait(delay + 5000));
        // Coarse timers may fire up to 5 % early; the stopwatch counts whole
        // milliseconds.
        EXPECT_GE(sinceLastKey.elapsed(), delay * 95 / 100 - 2);
        // A second, unwanted search would have time to arrive in this period.
        QTest::qWait(delay + 50);
        ASSERT_EQ(1, m_searches.size());
        EXPECT_EQ(text, m_searches.first().at(0).toString());
        EXPECT_FALSE(m_searches.first().at(0).toString().isNull());
        // Lets a test call this helper again with the count back at zero.
        m_searches.clear();
    }

    // Declared first so that it exists when the two fields are made as its children. It also
    // deletes them, after the spy declared last is gone.
    QWidget m_window;
    QLineEdit* m_pOther;
    WSearchLineEdit* m_pBox;
    QSignalSpy m_searches;
};

// Both limits are inclusive: 100 and 9999 pass unchanged, 10000 becomes 9999, and zero or negative
// requests become 100.
TEST_F(WSearchLineEditTest, DelayIsClamped) {
    struct Case {
        int requested;
        int delay;
    };
    for (const Case c : {Case{50, 100}, Case{20000, 9999}, Case{0, 100}, Case{-7, 100},
                 Case{100, 100}, Case{101, 101}, Case{9999, 9999}, Case{10000, 9999}}) {
        SCOPED_TRACE(c.requested);
        WSearchLineEdit::setDebouncingTimeoutMillis(c.requested);
        EXPECT_EQ(c.delay, WSearchLineEdit::debouncingTimeoutMillis());
    }
}

TEST_F(WSearchLineEditTest, InactiveBoxShowsTheGreyHint) {
    EXPECT_FALSE(m_pBox->isActive());
    EXPECT_EQ(kHint, m_pBox->text());
    EXPECT_EQ(QColor(Qt::lightGray), textColor());
    EXPECT_FALSE(m_pBox->clearButton()->isVisible());
    EXPECT_FALSE(m_pBox->acceptDrops());
    // The Tab key does not reach the box; a click does, and so does Ctrl+F.
    EXPECT_EQ(Qt::ClickFocus, m_pBox->focusPolicy());
    EXPECT_EQ(QStringLiteral("Search\nEnter a string to search for\n\nShortcut: \n"
                             "Ctrl+F  Focus\nCtrl+Backspace  Clear input\nEsc  Exit search"),
            m_pBox->toolTip());
    // Clicking in empties the field and leaving it empty shows the hint
    // again; neither searches.
    focusBox();
    EXPECT_TRUE(m_pBox->isActive());
    EXPECT_EQ(QString(), m_pBox->text());
    EXPECT_EQ(QColor(Qt::black), textColor());
    EXPECT_FALSE(m_pBox->clearButton()->isVisible());
    focusOther();
    EXPECT_FALSE(m_pBox->isActive());
    EXPECT_EQ(kHint, m_pBox->text());
    EXPECT_EQ(QColor(Qt::lightGray), textColor());
    // Waiting out a whole delay is what proves that no search was pending. Nothing had been typed
    // or searched before, so leaving the empty field is silent here.
    QTest::qWait(WSearchLineEdit::debouncingTimeoutMillis() + 50);
    EXPECT_EQ(0, m_searches.size());
}

TEST_F(WSearchLineEditTest, TypingSearchesOnceAfterThePause) {
    focusBox();
    QElapsedTimer sinceLastKey;
    sinceLastKey.start();
    QTest::keyClicks(m_pBox, QStringLiteral("abc"));
    // The keys are sent without pauses, so the delay cannot have run out yet.
    EXPECT_EQ(0, m_searches.size());
    EXPECT_TRUE(m_pBox->clearButton()->isVisible());
    expectOneSearchAfterDelay(sinceLastKey, QStringLiteral("abc"));

    // A key while the delay runs starts it again; the text stays when the
    // box loses the focus, and the pending search still comes.
    WSearchLineEdit::setDebouncingTimeoutMillis(500);
    QTest::keyClick(m_pBox, Qt::Key_D);
    // The longer delay of 500 ms makes sure that this pause falls well inside it.
    QTest::qWait(100);
    // Restarted for the second key. If that key did not restart the delay, the search would come
    // about 400 ms after it, which is below the accepted 473 ms.
    sinceLastKey.start();
    QTest::keyClick(m_pBox, Qt::Key_E);
    focusOther();
    EXPECT_EQ(QStringLiteral("abcde"), m_pBox->text());
    EXPECT_TRUE(m_pBox->isActive());
    expectOneSearchAfterDelay(sinceLastKey, QStringLiteral("abcde"));
}

TEST_F(WSearchLineEditTest, ReturnSearchesAtOnce) {
    focusBox();
    QTest::keyClicks(m_pBox, QStringLiteral("xy"));
    QTest::keyClick(m_pBox, Qt::Key_Return);
    // No events are processed between the key and this check, so the signal has to be sent while
    // the key is being handled.
    ASSERT_EQ(1, m_searches.size());
    EXPECT_EQ(QStringLiteral("xy"), m_searches.first().at(0).toString());
    // The pending search was cancelled.
    QTest::qWait(WSearchLineEdit::debouncingTimeoutMillis() + 100);
    EXPECT_EQ(1, m_searches.size());
}

TEST_F(WSearchLineEditTest, ClearButtonSearchesForNothing) {
    focusBox();
    QTest::keyClicks(m_pBox, QStringLiteral("old"));
    QTest::keyClick(m_pBox, Qt::Key_Return);
    // Return has already sent the search for the old text, so from here the count covers only what
    // the clear button causes.
    m_searches.clear();
    ASSERT_TRUE(m_pBox->clearButton()->isVisible());
    QElapsedTimer sinceClear;
    sinceClear.start();
    m_pBox->clearButton()->click();
    EXPECT_EQ(QString(), m_pBox->text());
    EXPECT_FALSE(m_pBox->clearButton()->isVisible());
    EXPECT_EQ(0, m_searches.size());
    // The text must be empty but not null; the helper checks the latter separately.
    expectOneSearchAfterDelay(sinceClear, QString(""));
}

TEST_F(WSearchLineEditTest, CtrlFFocusesTheBoxFromAnywhereInTheWindow) {
    ASSERT_TRUE(m_pOther->hasFocus());
    // The key goes to the other field on purpose: the box has to react through a shortcut of the
    // window, not through its own key handling.
    QTest::keyClick(m_pOther, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(m_pBox->hasFocus());
    EXPECT_TRUE(m_pBox->isActive());
    EXPECT_EQ(QString(), m_pBox->text());
    // The other field did not get the key.
    EXPECT_EQ(QString(), m_pOther->text());
    EXPECT_EQ(0, m_searches.size());
}

// The steps run in order on one box, so each starts from the state the one before it left. That is
// why disabling gives active in one row and inactive in the last: the flag is kept from before.
TEST_F(WSearchLineEditTest, RestoreAndDisableStartNoSearch) {
    struct Step {
        const char* name;
        bool disable; // disableSearch instead of restoreSearch
        // Null and empty differ here: a null text disables the box and shows dashes, while an
        // empty one enables it and shows the hint.
        QString restored;
        bool enabled;
        bool active;
        QString shown;
        bool clearButton;
        // Null where the box is disabled or shows the hint, so that neither the dashes nor the
        // hint is ever searched for.
        QString effective; // what a search now carries
    };
    const Step steps[] = {
            {"a view's text", false, QStringLiteral("house"), true, true,
                    QStringLiteral("house"), true, QStringLiteral("house")},
            {"a view without search", false, QString(), false, true, QStringLiteral("- - -"),
                    false, QString()},
            {"back to a searchable view", false, QStringLiteral("techno"), true, true,
                    QStringLiteral("techno"), true, QStringLiteral("techno")},
            {"disabled", true, QString(), false, true, QStringLiteral("- - -"), false, QString()},
            {"an empty search", false, QStringLiteral(""), true, false, kHint, false, QString()},
            {"disabled while inactive", true, QString(), false, false, QStringLiteral("- - -"),
                    false, QString()},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.disable) {
            m_pBox->disableSearch();
        } else {
            m_pBox->restoreSearch(s.restored);
        }
        EXPECT_EQ(s.enabled, m_pBox->isEnabled());
        EXPECT_EQ(s.active, m_pBox->isActive());
        EXPECT_EQ(s.shown, m_pBox->text());
        EXPECT_EQ(s.clearButton, m_pBox->clearButton()->isVisible());
        // The colour of a disabled box is not part of what is checked.
        if (s.enabled) {
            EXPECT_EQ(s.active ? QColor(Qt::black) : QColor(Qt::lightGray), textColor());
        }
        QTest::qWait(WSearchLineEdit::debouncingTimeoutMillis() + 50);
        EXPECT_EQ(0, m_searches.size());
        // What a search started now would carry.
        QMetaObject::invokeMethod(m_pBox, "triggerSearch");
        // The slot is called by name, so a renamed one would still compile; the count would then
        // stay 0 and stop the test here.
        ASSERT_EQ(1, m_searches.size());
        EXPECT_EQ(s.effective, m_searches.first().at(0).toString());
        EXPECT_EQ(s.effective.isNull(), m_searches.first().at(0).toString().isNull());
        m_searches.clear();
    }
}

TEST_F(WSearchLineEditTest, SkinColours) {
    struct Case {
        const char* children;
        QColor background;
        QColor foreground;
        const char* warning; // null: none
    };
    // Without a usable foreground the background is inverted: 0x20 gives 255 - 32 = 223 = 0xdf,
    // and 0x40 gives 0xbf. A foreground equal to the background is replaced in the same way, with
    // a warning. A background that cannot be parsed becomes white, which makes the text black.
    const Case cases[] = {
            {"", QColor(255, 255, 255), QColor(0, 0, 0), nullptr},
            {"<BgColor>#202040</BgColor>", QColor(0x20, 0x20, 0x40), QColor(0xdf, 0xdf, 0xbf),
                    nullptr},
            {"<BgColor>#202040</BgColor><FgColor>#ffa000</FgColor>", QColor(0x20, 0x20, 0x40),
                    QColor(0xff, 0xa0, 0x00), nullptr},
            {"<BgColor>#123456</BgColor><FgColor>#123456</FgColor>", QColor(0x12, 0x34, 0x56),
                    QColor(0xed, 0xcb, 0xa9),
                    "Invisible foreground color - using default color as fallback"},
            {"<BgColor>nocolour</BgColor>", QColor(255, 255, 255), QColor(0, 0, 0),
                    "Failed to parse background color"},
            {"<FgColor>nocolour</FgColor>", QColor(255, 255, 255), QColor(0, 0, 0),
                    "Failed to parse foreground color"},
    };
    const SkinContext context(config(), QStringLiteral("skin.xml"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.children);
        // A new box for each case keeps colours from one case out of the next.
        WSearchLineEdit box;
        QDomDocument document;
        ASSERT_TRUE(document.setContent(
                QStringLiteral("<SearchBox>%1</SearchBox>").arg(c.children)));
        MessageCapture capture;
        box.setup(document.documentElement(), context);
        if (c.warning) {
            EXPECT_TRUE(capture.contains(QString(c.warning)));
        } else {
            // Each warning text in the table contains this word, so one search rules them all out.
            EXPECT_FALSE(capture.contains(QStringLiteral("color")));
        }
        EXPECT_EQ(c.background, box.palette().color(QPalette::Active, box.backgroundRole()));
        EXPECT_EQ(c.foreground, box.palette().color(QPalette::Inactive, box.foregroundRole()));
        // Typed text takes the skin's colour, the hint stays grey.
        box.restoreSearch(QStringLiteral("text"));
        EXPECT_EQ(c.foreground, box.palette().color(QPalette::Active, box.foregroundRole()));
        box.restoreSearch(QStringLiteral(""));
        EXPECT_EQ(QColor(Qt::lightGray),
                box.palette().color(QPalette::Active, box.foregroundRole()));
    }
}

// With a frame of 2 and a button 20 wide, left to right gives 200 - 2 - 20 - 2 = 176, and right to
// left gives 3. The sizes come from the style, so the expected values follow whichever style is in
// use.
TEST_F(WSearchLineEditTest, ClearButtonSitsAtTheTrailingEnd) {
    WSearchLineEdit box;
    box.show();
    box.restoreSearch(QStringLiteral("deep house"));
    const QSize buttonSize = box.clearButton()->sizeHint();
    const int frameWidth = box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    struct Case {
        Qt::LayoutDirection direction;
        int left;
    };
    for (const Case c : {Case{Qt::LeftToRight, 200 - frameWidth - buttonSize.width() - 2},
                 Case{Qt::RightToLeft, frameWidth + 1}}) {
        box.setLayoutDirection(c.direction);
        // Resizing to the current size sends no resize event. Going through 199 makes the step to
        // 200 a real change, also in the second pass, where the box is already 200 wide.
        box.resize(199, 27);
        box.resize(200, 27);
        EXPECT_EQ(QRect(QPoint(c.left, (27 - buttonSize.height()) / 2), buttonSize),
                box.clearButton()->geometry());
    }
    box.setLayoutDirection(Qt::LeftToRight);
    box.resize(220, 27);
    QImage image(box.size(), QImage::Format_ARGB32);
    const auto shoot = [&box, &image](const char* name) {
        // The image is reused for all shots, so the previous one has to be wiped.
        image.fill(Qt::white);
        box.render(&image);
        saveScreenshot(image, QStringLiteral("wsearchlineedit-%1").arg(name));
    };
    shoot("active");
    box.restoreSearch(QStringLiteral(""));
    shoot("inactive");
    box.disableSearch();
    shoot("disabled");
}

// Emptied and left before the delay ran out: the library must not keep
// filtering by the old text while the box shows the hint.
TEST_F(WSearchLineEditTest, LeavingAnEmptiedBoxSearchesForNothingAtOnce) {
    focusBox();
    QTest::keyClicks(m_pBox, QStringLiteral("old"));
    QTest::keyClick(m_pBox, Qt::Key_Return);
    // Drops the search that Return sent for the old text, leaving only what follows to be counted.
    m_searches.clear();
    m_pBox->selectAll();
    QTest::keyClick(m_pBox, Qt::Key_Delete);
    EXPECT_EQ(QString(), m_pBox->text());
    focusOther();
    // The search has to come from the loss of focus itself, as the delay started by the Delete key
    // is still running.
    ASSERT_EQ(1, m_searches.size());
    EXPECT_EQ(QString(""), m_searches.first().at(0).toString());
    EXPECT_FALSE(m_searches.first().at(0).toString().isNull());
    EXPECT_EQ(kHint, m_pBox->text());
    QTest::qWait(WSearchLineEdit::debouncingTimeoutMillis() + 50);
    // Still one: leaving the box also cancelled the search that was pending.
    EXPECT_EQ(1, m_searches.size());
}

// Two boxes in one window make Ctrl+F ambiguous; each press then focuses
// the next box instead of none.
TEST_F(WSearchLineEditTest, CtrlFWithTwoBoxesFocusesThemInTurn) {
    auto* pSecond = new WSearchLineEdit(&m_window);
    m_window.layout()->addWidget(pSecond);
    // A widget added to the layout of a visible window is shown by a queued call, so events must
    // run before the second box can take the focus.
    QApplication::processEvents();
    ASSERT_TRUE(m_pOther->hasFocus());
    QTest::keyClick(m_pOther, Qt::Key_F, Qt::ControlModifier);
    QWidget* pFirstFocused = QApplication::focusWidget();
    // Which box comes first is left open; only the change to the other one matters.
    EXPECT_TRUE(pFirstFocused == m_pBox || pFirstFocused == pSecond);
    QTest::keyClick(pFirstFocused, Qt::Key_F, Qt::ControlModifier);
    QWidget* pSecondFocused = QApplication::focusWidget();
    EXPECT_TRUE(pSecondFocused == m_pBox || pSecondFocused == pSecond);
    EXPECT_NE(pFirstFocused, pSecondFocused);
}

} // namespace
