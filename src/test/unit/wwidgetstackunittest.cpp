/*
 * Checks two kinds of page stack: one driven by controls, and a size-aware one whose layout picks
 * the page from the space it gets. The control tests share a fixture with next, prev and page
 * controls; they write a control or the index and read back the other side. The size tests build a
 * stack from a list of page limits, then ask its layout for a page directly or resize the shown
 * stack.
 */
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "control/controlpushbutton.h"
#include "test/tarvotest.h"
#include "widget/sizeawarelayout.h"
#include "widget/wsizeawarestack.h"
#include "widget/wwidgetstack.h"

namespace {

// The stacks are locals of the tests, so they are destroyed before the controls whose pointers
// they were given.
class WWidgetStackUnitTest : public TarvoTest {
  protected:
    ConfigKey key(const char* item) const {
        return ConfigKey(QStringLiteral("[Stack]"), QString::fromLatin1(item));
    }

    ControlPushButton m_next{key("next")};
    ControlPushButton m_prev{key("prev")};
    ControlObject m_page{key("page")};
};

TEST_F(WWidgetStackUnitTest, NextAndPrevWithoutPagesDoNothing) {
    WWidgetStack stack(nullptr, &m_next, &m_prev, &m_page);
    stack.Init();
    stack.show();
    m_next.set(1.0);
    m_prev.set(1.0);
    EXPECT_EQ(-1, stack.currentIndex());
    EXPECT_EQ(0.0, m_page.get());
    EXPECT_FALSE(stack.sizeHint().isValid());
    EXPECT_FALSE(stack.minimumSizeHint().isValid());
}

TEST_F(WWidgetStackUnitTest, NullControlsLeaveOnlyTheTriggers) {
    ControlObject trigger(key("trigger1"));
    WWidgetStack stack(nullptr, nullptr, nullptr, nullptr);
    // A null control gives a page without a trigger, and -1 names no page to select when the
    // trigger drops.
    stack.addWidgetWithControl(new QWidget(), nullptr, -1);
    stack.addWidgetWithControl(new QWidget(), &trigger, -1);
    stack.Init();
    stack.show();
    EXPECT_EQ(0, stack.currentIndex());
    trigger.set(1.0);
    EXPECT_EQ(1, stack.currentIndex());
    // Dropping the trigger of the current page moves on to the next one; after page 1 of two pages
    // that wraps to 0.
    trigger.set(0.0);
    EXPECT_EQ(0, stack.currentIndex());
}

TEST_F(WWidgetStackUnitTest, PageChangesReachTheControlOnlyAfterInit) {
    ControlObject trigger(key("trigger1"));
    WWidgetStack stack(nullptr, &m_next, &m_prev, &m_page);
    stack.addWidgetWithControl(new QWidget(), nullptr, -1);
    stack.addWidgetWithControl(new QWidget(), &trigger, -1);
    stack.show();
    stack.setCurrentIndex(1);
    EXPECT_EQ(0.0, m_page.get());
    // The listener follows the page all the same.
    EXPECT_EQ(1.0, trigger.get());

    stack.Init();
    // Going back to page 0 makes the next step visible: from page 1 it would wrap to 0, which the
    // page control could not tell from its initial value.
    stack.setCurrentIndex(0);
    EXPECT_EQ(0.0, trigger.get());
    m_next.set(1.0);
    EXPECT_EQ(1, stack.currentIndex());
    EXPECT_EQ(1.0, m_page.get());
}

TEST_F(WWidgetStackUnitTest, PageValuesNamingNoPageChangeNothing) {
    WWidgetStack stack(nullptr, &m_next, &m_prev, &m_page);
    stack.addWidgetWithControl(new QWidget(), nullptr, -1);
    stack.addWidgetWithControl(new QWidget(), nullptr, -1);
    stack.Init();
    stack.show();
    // With two pages, 2.0 is the first index past the end, while -1.0 lies below the range and 5.0
    // far above it.
    for (double value : {5.0, -1.0, 2.0}) {
        SCOPED_TRACE(value);
        m_page.set(value);
        EXPECT_EQ(0, stack.currentIndex());
    }
    // Truncated toward zero.
    m_page.set(1.9);
    // Rounding 1.9 would give 2, which names no page and would leave the index at 0.
    EXPECT_EQ(1, stack.currentIndex());
}

// The skin parser finds the base part of any skin widget by this cast.
TEST_F(WWidgetStackUnitTest, StacksAnswerTheBaseWidgetCast) {
    WWidgetStack stack(nullptr, nullptr, nullptr, nullptr);
    WSizeAwareStack sizeAware;
    // qt_metacast() returns a void pointer, so the address must already be that of the WBaseWidget
    // part; the static_cast supplies that adjusted address for the comparison.
    EXPECT_EQ(static_cast<WBaseWidget*>(&stack), stack.qt_metacast("WBaseWidget"));
    EXPECT_EQ(static_cast<WBaseWidget*>(&sizeAware), sizeAware.qt_metacast("WBaseWidget"));
}

// A default QSize() is invalid, which marks a limit as not given.
struct Limits {
    QSize minimum;
    QSize maximum;
};

// A size-aware stack of pages with these limits; Qt's own defaults where a
// limit is left invalid.
class SizeAwareStackFixture {
  public:
    explicit SizeAwareStackFixture(const std::vector<Limits>& pages) {
        for (const Limits& limits : pages) {
            auto* pPage = new QWidget();
            if (limits.minimum.isValid()) {
                pPage->setMinimumSize(limits.minimum);
            }
            if (limits.maximum.isValid()) {
                pPage->setMaximumSize(limits.maximum);
            }
            m_stack.addWidget(pPage);
        }
    }

    SizeAwareLayout* layout() {
        return static_cast<SizeAwareLayout*>(m_stack.layout());
    }

    WSizeAwareStack m_stack;
};

TEST(SizeAwareStackTest, ChoosesThePageThatFits) {
    const std::vector<Limits> pages = {
            {QSize(), QSize(100, 100)},               // compact
            {QSize(80, 80), QSize(300, 300)},         // medium
            {QSize(250, 250), QSize()},               // large
    };
    struct Case {
        const char* name;
        int start;
        QSize size;
        int expected;
    };
    // In the 400x90 case the width is over the maxima of pages 0 and 1 and the height is under the
    // 250 of page 2, so the last page whose minimum still fits is 1. At 90x90 both pages 0 and 1
    // fit, and the current one is kept.
    const std::vector<Case> cases = {
            {"first that fits", 0, QSize(200, 200), 1},
            {"current fits though an earlier would", 1, QSize(90, 90), 1},
            {"current page too small", 1, QSize(60, 60), 0},
            {"last page keeps any size it is not too small for", 2, QSize(2000, 2000), 2},
            {"last page too small", 2, QSize(200, 200), 1},
            {"nothing fits: the last not too small", 0, QSize(400, 90), 1},
            {"smaller than every minimum on a later page", 2, QSize(10, 10), 0},
            {"the first page is never too small", 0, QSize(10, 10), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new stack for each case keeps the page chosen by one case from becoming the start of
        // the next.
        SizeAwareStackFixture fixture(pages);
        fixture.layout()->setCurrentIndex(c.start);
        EXPECT_EQ(c.expected, fixture.layout()->setCurrentIndexForSize(c.size));
        EXPECT_EQ(c.expected, fixture.layout()->currentIndex());
    }
}

TEST(SizeAwareStackTest, EveryMinimumTooLargeMakesTheFirstPageCurrent) {
    SizeAwareStackFixture fixture({{QSize(50, 50), QSize()}, {QSize(80, 80), QSize()}});
    fixture.layout()->setCurrentIndex(1);
    // 20x20 is below both minimums, so there is no page to fall back on but the first, although
    // page 1 was current.
    EXPECT_EQ(0, fixture.layout()->setCurrentIndexForSize(QSize(20, 20)));
}

TEST(SizeAwareStackTest, ResizeChoosesAndTheMinimumIsTheFirstPages) {
    SizeAwareStackFixture empty({});
    EXPECT_EQ(-1, empty.layout()->setCurrentIndexForSize(QSize(10, 10)));
    EXPECT_EQ(QSize(0, 0), empty.layout()->minimumSize());

    SizeAwareStackFixture fixture({{QSize(30, 20), QSize(100, 100)}, {QSize(90, 90), QSize()}});
    // The minimum is page 0's 30x20, not the larger 90x90, so the stack can still shrink to a size
    // that page 1 does not allow.
    EXPECT_EQ(QSize(30, 20), fixture.layout()->minimumSize());
    fixture.m_stack.resize(200, 200);
    // Qt delivers the resize of a hidden widget when it is shown, so the choice is checked after
    // show(). 200x200 is over page 0's maximum of 100x100; the later 50x50 is under page 1's
    // minimum of 90x90.
    fixture.m_stack.show();
    EXPECT_EQ(1, fixture.layout()->currentIndex());
    fixture.m_stack.resize(50, 50);
    EXPECT_EQ(0, fixture.layout()->currentIndex());
}

} // namespace
