/*
 * Checks that a stack of three pages keeps its current page, the current-page control and the
 * trigger control of each page in step. SetUp() makes page 1 current; the tests then write a
 * control, press next or prev, or hide the stack. Most results go through verifyCurrentPage(),
 * which compares the controls and the hidden state of the page widgets with one expected index.
 */
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>

#include "control/controlobject.h"
#include "control/controlpushbutton.h"
#include "test/tarvotest.h"
#include "widget/wwidgetstack.h"

namespace {

class WWidgetStackTest : public TarvoTest {
  protected:
    void SetUp() override {
        m_pPrevControl = std::make_unique<ControlPushButton>(ConfigKey(m_group, "prev"));
        m_pNextControl = std::make_unique<ControlPushButton>(ConfigKey(m_group, "next"));
        m_pCurPageControl = std::make_unique<ControlObject>(ConfigKey(m_group, "page"));

        // The constructor takes next before prev; swapped arguments would still compile, since
        // both have the same type.
        m_pStack = std::make_unique<WWidgetStack>(nullptr,
                m_pNextControl.get(),
                m_pPrevControl.get(),
                m_pCurPageControl.get());

        // A current page chosen before any page exists.
        m_pCurPageControl->set(1.0);

        m_pPage0Widget = new QWidget();
        m_pPage0Control = std::make_unique<ControlObject>(ConfigKey(m_group, "page0"));
        // The last argument is the page to select when this page's trigger drops: page 2, not the
        // following page 1. The other two pages pass -1 and so move on to the next page.
        m_pStack->addWidgetWithControl(m_pPage0Widget, m_pPage0Control.get(), 2);

        m_pPage1Widget = new QWidget();
        m_pPage1Control = std::make_unique<ControlObject>(ConfigKey(m_group, "page1"));
        m_pStack->addWidgetWithControl(m_pPage1Widget, m_pPage1Control.get(), -1);

        m_pPage2Widget = new QWidget();
        m_pPage2Control = std::make_unique<ControlObject>(ConfigKey(m_group, "page2"));
        m_pStack->addWidgetWithControl(m_pPage2Widget, m_pPage2Control.get(), -1);

        // Init() and show() come after the last page is added: the 1.0 written above names page 1,
        // which does not exist before the second add.
        m_pStack->Init();
        m_pStack->show();
    }

    // Expects the trigger of the given page at 1.0 and the other two at 0.0. For an index outside
    // 0 to 2 it checks the controls only, as there is no page widget to compare.
    void verifyCurrentPage(int index) {
        EXPECT_EQ(index, m_pCurPageControl->get());
        EXPECT_EQ(index == 0 ? 1.0 : 0.0, m_pPage0Control->get());
        EXPECT_EQ(index == 1 ? 1.0 : 0.0, m_pPage1Control->get());
        EXPECT_EQ(index == 2 ? 1.0 : 0.0, m_pPage2Control->get());
        if (index < 0 || index > 2) {
            return;
        }
        // isHidden() tells whether the page itself was hidden, whatever the state of its parents,
        // whereas isVisible() would also depend on the stack being shown.
        EXPECT_EQ(index != 0, m_pPage0Widget->isHidden());
        EXPECT_EQ(index != 1, m_pPage1Widget->isHidden());
        EXPECT_EQ(index != 2, m_pPage2Widget->isHidden());
    }

    const QString m_group = QStringLiteral("[Channel1]");
    // Destroyed last: its proxies keep the cells of the controls below.
    std::unique_ptr<WWidgetStack> m_pStack;
    std::unique_ptr<ControlPushButton> m_pPrevControl;
    std::unique_ptr<ControlPushButton> m_pNextControl;
    std::unique_ptr<ControlObject> m_pCurPageControl;
    // Owned by the stack.
    QWidget* m_pPage0Widget = nullptr;
    QWidget* m_pPage1Widget = nullptr;
    QWidget* m_pPage2Widget = nullptr;
    std::unique_ptr<ControlObject> m_pPage0Control;
    std::unique_ptr<ControlObject> m_pPage1Control;
    std::unique_ptr<ControlObject> m_pPage2Control;
};

TEST_F(WWidgetStackTest, MaintainPageSelected) {
    verifyCurrentPage(1);
}

TEST_F(WWidgetStackTest, MaintainPageControlValue) {
    // From here on verifyCurrentPage() reads this new control, which belongs to the second stack,
    // while the first stack was built with the old one.
    m_pCurPageControl = std::make_unique<ControlObject>(
            ConfigKey(m_group, "MaintainPageControlValue-page"));
    auto pSecondStack = std::make_unique<WWidgetStack>(nullptr,
            m_pNextControl.get(),
            m_pPrevControl.get(),
            m_pCurPageControl.get());
    auto* pFirstPage = new QWidget();
    auto* pSecondPage = new QWidget();
    // Page 1 is current, so this trigger is low already; the 1.0 found at the end must therefore
    // come from the second stack.
    m_pPage0Control->set(0.0);
    pSecondStack->addWidgetWithControl(pFirstPage, m_pPage0Control.get(), -1);
    pSecondStack->addWidgetWithControl(pSecondPage, nullptr, -1);
    pSecondStack->Init();

    // The hidden second stack writes no current page, but it raises the
    // trigger of its current page, which the visible stack follows.
    verifyCurrentPage(0);
}

TEST_F(WWidgetStackTest, ChangePageSelection) {
    m_pCurPageControl->set(2.0);
    verifyCurrentPage(2);
    m_pCurPageControl->set(0.0);
    verifyCurrentPage(0);
}

TEST_F(WWidgetStackTest, ChangeChildControls) {
    m_pPage0Control->set(1.0);
    verifyCurrentPage(0);
    // The test does not lower page 0's trigger itself; the stack has to do that when page 2 takes
    // over.
    m_pPage2Control->set(1.0);
    verifyCurrentPage(2);
}

TEST_F(WWidgetStackTest, OnHideBehavior) {
    // No on-hide selection: the next page.
    m_pPage1Control->set(0.0);
    verifyCurrentPage(2);
    // The next page, wrapping.
    m_pPage2Control->set(0.0);
    verifyCurrentPage(0);
    // Page 0's on-hide selection.
    m_pPage0Control->set(0.0);
    // Without its own selection page 0 would go on to page 1, so a result of 2 shows that the
    // selection was used.
    verifyCurrentPage(2);
}

TEST_F(WWidgetStackTest, NextPrevControls) {
    // The release is written too, so that a stack which also moved on the 0.0 would be noticed:
    // one press from page 1 would end on page 0 instead of 2.
    const auto press = [](ControlObject* pControl) {
        pControl->set(1.0);
        pControl->set(0.0);
    };
    press(m_pNextControl.get());
    verifyCurrentPage(2);
    press(m_pNextControl.get());
    verifyCurrentPage(0);
    press(m_pNextControl.get());
    verifyCurrentPage(1);
    press(m_pPrevControl.get());
    verifyCurrentPage(0);
    press(m_pPrevControl.get());
    verifyCurrentPage(2);
}

TEST_F(WWidgetStackTest, HiddenStackNoChanges) {
    verifyCurrentPage(1);
    m_pStack->hide();

    // The hidden stack does not follow the trigger, which leaves two triggers at 1.0 at once.
    // verifyCurrentPage() allows only one, so the values are checked one by one.
    m_pPage2Control->set(1.0);
    EXPECT_EQ(1.0, m_pCurPageControl->get());
    EXPECT_EQ(0.0, m_pPage0Control->get());
    EXPECT_EQ(1.0, m_pPage1Control->get());
    EXPECT_EQ(1.0, m_pPage2Control->get());
    EXPECT_TRUE(m_pPage0Widget->isHidden());
    // Page 1 does not count as hidden here, although its parent stack is, because the page itself
    // was not hidden.
    EXPECT_FALSE(m_pPage1Widget->isHidden());
    EXPECT_TRUE(m_pPage2Widget->isHidden());

    // On showing, the current-page control picks the page and every
    // trigger is set to match.
    m_pCurPageControl->set(2.0);
    m_pStack->show();
    verifyCurrentPage(2);
}

} // namespace
