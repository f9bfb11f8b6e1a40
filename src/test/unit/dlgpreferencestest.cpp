/*
 * Tests how the preferences dialog passes its buttons, showing and hiding on to its pages, and how
 * it sizes itself. Pages that only log the slots called on them stand in for real ones, and they
 * share one log, so a single string shows both which pages were reached and in what order. The
 * default Managers give a dialog without pages, so a test has just those it adds. Tests clear the
 * log after the preparing steps to compare only the calls that matter.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>

#include "preferences/dialog/dlgpreferencepage.h"
#include "preferences/dialog/dlgpreferences.h"
#include "test/tarvotest.h"
#include "test/unit/screenshot.h"

namespace {

// A page that writes each slot the dialog calls, with its name, into one
// log shared by all pages, so that the order across pages shows too.
class LoggingPage : public DlgPreferencePage {
  public:
    // The page does not own the log, which must outlive it.
    LoggingPage(const QString& name, QStringList* pLog, QSize hint = QSize(200, 100))
            : DlgPreferencePage(nullptr),
              m_name(name),
              m_pLog(pLog),
              m_hint(hint) {
        auto* pLayout = new QVBoxLayout(this);
        pLayout->addWidget(new QLabel(QStringLiteral("Page %1").arg(name), this));
    }

    // Returns the given size in place of the one the layout would compute, so the expected dialog
    // sizes do not depend on fonts.
    QSize sizeHint() const override {
        return m_hint;
    }

    void slotUpdate() override {
        log("update");
    }
    void slotApply() override {
        log("apply");
    }
    void slotCancel() override {
        log("cancel");
    }
    void slotResetToDefaults() override {
        log("reset");
    }
    void slotShow() override {
        log("show");
    }
    void slotHide() override {
        log("hide");
    }

  private:
    // Entries read like "A show": the page's name, a space and the slot.
    void log(const char* what) {
        m_pLog->append(m_name + QLatin1Char(' ') + QLatin1String(what));
    }

    const QString m_name;
    QStringList* const m_pLog;
    const QSize m_hint;
};

class DlgPreferencesTest : public TarvoTest {
  protected:
    DlgPreferencesTest()
            : m_dialog(nullptr, config(), DlgPreferences::Managers()) {
    }

    LoggingPage* addPage(const QString& name, QSize hint = QSize(200, 100)) {
        auto* pPage = new LoggingPage(name, &m_log, hint);
        m_dialog.addPageWidget(pPage);
        return pPage;
    }

    // Works on a dialog that is not shown as well, since click() does not need a visible button. A
    // failed ASSERT leaves this function only, and the calling test goes on.
    void press(QDialogButtonBox::StandardButton which) {
        auto* pBox = m_dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(nullptr, pBox);
        QAbstractButton* pButton = pBox->button(which);
        ASSERT_NE(nullptr, pButton);
        pButton->click();
    }

    std::string logText() const {
        return m_log.join(QStringLiteral(", ")).toStdString();
    }

    QStackedWidget* stack() {
        return m_dialog.findChild<QStackedWidget*>(QStringLiteral("pagesWidget"));
    }

    // Declared before the dialog so that it is destroyed after it: the dialog's pages write here
    // and may still do so while it is torn down.
    QStringList m_log;
    DlgPreferences m_dialog;
};

TEST_F(DlgPreferencesTest, ShowingGivesEveryPageShowBeforeUpdate) {
    addPage("A");
    addPage("B");
    m_dialog.show();
    // Both calls for A come before the first one for B, so pages are handled one after the other
    // and not slot by slot.
    EXPECT_EQ("A show, A update, B show, B update", logText());

    m_log.clear();
    m_dialog.hide();
    EXPECT_EQ("A hide, B hide", logText());

    // Each page gets slotShow before its slotUpdate; every showing asks again.
    m_log.clear();
    m_dialog.show();
    EXPECT_EQ("A show, A update, B show, B update", logText());
}

TEST_F(DlgPreferencesTest, OkAndCancelReachEveryPageAndCloseTheDialog) {
    struct Case {
        QDialogButtonBox::StandardButton button;
        const char* slot;
        QDialog::DialogCode result;
    };
    for (const Case c : {Case{QDialogButtonBox::Ok, "apply", QDialog::Accepted},
                 Case{QDialogButtonBox::Cancel, "cancel", QDialog::Rejected}}) {
        SCOPED_TRACE(c.slot);
        m_log.clear();
        // A new dialog for each case, since the button closes it and sets its result. The
        // fixture's own dialog has no pages here and adds nothing to the log.
        DlgPreferences dialog(nullptr, config(), DlgPreferences::Managers());
        auto* pFirst = new LoggingPage("A", &m_log);
        dialog.addPageWidget(pFirst);
        dialog.addPageWidget(new LoggingPage("B", &m_log));
        dialog.switchToPage(pFirst);
        dialog.show();
        // Drops the show and update entries, leaving what the button causes.
        m_log.clear();

        auto* pBox = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(nullptr, pBox);
        pBox->button(c.button)->click();

        const QString slot = QString::fromLatin1(c.slot);
        // Every page gets the slot before the first one is hidden, so no page is told to apply or
        // cancel after its slotHide(). Page B is reached although A is the current one.
        EXPECT_EQ(QStringList({"A " + slot, "B " + slot, "A hide", "B hide"}).join(", ").toStdString(),
                logText());
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(c.result, dialog.result());
    }
}

TEST_F(DlgPreferencesTest, ApplyAndResetReachOnlyTheCurrentPage) {
    addPage("A");
    LoggingPage* pSecond = addPage("B");
    addPage("C");
    // The middle page is chosen, so neither the first nor the last can be reached by accident.
    m_dialog.switchToPage(pSecond);
    EXPECT_EQ(pSecond, m_dialog.currentPage());
    m_dialog.show();
    m_log.clear();

    press(QDialogButtonBox::Apply);
    press(QDialogButtonBox::Reset);
    EXPECT_EQ("B apply, B reset", logText());
    EXPECT_TRUE(m_dialog.isVisible());
}

TEST_F(DlgPreferencesTest, ApplyAndResetWithoutAPageDoNothing) {
    // No page at all, and a stack entry that holds no page.
    press(QDialogButtonBox::Apply);
    press(QDialogButtonBox::Reset);
    EXPECT_EQ(nullptr, m_dialog.currentPage());

    addPage("A");
    // A scroll area like those that hold the pages, but with nothing inside. It can become the
    // stack's current widget, and currentPage() must then return null.
    auto* pEmpty = new QScrollArea(stack());
    stack()->addWidget(pEmpty);
    stack()->setCurrentWidget(pEmpty);
    EXPECT_EQ(nullptr, m_dialog.currentPage());
    press(QDialogButtonBox::Apply);
    press(QDialogButtonBox::Reset);
    // The log is empty for page A too, although the dialog holds it, because it is not the current
    // page and the dialog was never shown.
    EXPECT_EQ("", logText());
}

TEST_F(DlgPreferencesTest, RemovedPageLeavesTheStackAndTheSignals) {
    LoggingPage* pFirst = addPage("A");
    LoggingPage* pSecond = addPage("B");
    ASSERT_EQ(2, stack()->count());

    m_dialog.removePageWidget(pFirst);
    // Removing a page does not delete it, so the test does. The dialog must hold no pointer to it
    // by then, or the show() below would reach a deleted page.
    delete pFirst;
    EXPECT_EQ(1, stack()->count());
    m_dialog.switchToPage(pSecond);
    EXPECT_EQ(pSecond, m_dialog.currentPage());

    m_dialog.show();
    EXPECT_EQ("B show, B update", logText());
}

TEST_F(DlgPreferencesTest, PageSizeHintNeverShrinks) {
    EXPECT_TRUE(m_dialog.pageSizeHint().isEmpty());
    LoggingPage* pLarge = addPage("large", QSize(500, 120));
    // A page sits in the viewport of its scroll area, hence the two steps up. The frame takes its
    // width on both sides and is added to the page's own hint.
    const int frame = 2 * qobject_cast<QScrollArea*>(pLarge->parentWidget()->parentWidget())
                                  ->frameWidth();
    EXPECT_EQ(QSize(500 + frame, 120 + frame), m_dialog.pageSizeHint());

    // A smaller page keeps both dimensions; a taller one widens only the height.
    addPage("small", QSize(100, 50));
    EXPECT_EQ(QSize(500 + frame, 120 + frame), m_dialog.pageSizeHint());
    // Width and height grow separately: 500 x 120 and 300 x 400 give 500 x 400, a size that no
    // single page asked for.
    addPage("tall", QSize(300, 400));
    EXPECT_EQ(QSize(500 + frame, 400 + frame), m_dialog.pageSizeHint());

    // The dialog opens large enough for the largest page.
    m_dialog.show();
    // The stack may be larger than the hint, as the rest of the dialog can ask for more room, so
    // only the lower bound is checked.
    EXPECT_GE(stack()->width(), 500 + frame);
    EXPECT_GE(stack()->height(), 400 + frame);
    saveScreenshot(m_dialog.grab().toImage(), QStringLiteral("DlgPreferences"));
}

TEST_F(DlgPreferencesTest, APageTallerThanTheScreenKeepsTheDialogAndItsFrameOnIt) {
    // The program's window, framed by the window manager (here the
    // platform's own frame), is shown before the dialog.
    QWidget mainWindow;
    mainWindow.resize(300, 200);
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    // Without a window frame the test would prove little, so it stops here if the platform draws
    // none.
    ASSERT_GT(mainWindow.frameGeometry().height(), mainWindow.height());
    const QRect available = mainWindow.screen()->availableGeometry();
    // The page asks for 200 pixels more than the screen has, before the frame and the buttons are
    // added, so the dialog cannot follow the hint.
    addPage("tall", QSize(300, available.height() + 200));

    m_dialog.show();
    // The frame's size is known only once the window is on screen, so frameGeometry() is read
    // after this wait.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_dialog));
    // Its buttons, at the bottom, are where a user can reach them.
    EXPECT_TRUE(available.contains(m_dialog.frameGeometry()))
            << m_dialog.frameGeometry().height() << " px high on " << available.height();
    auto* pBox = m_dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(nullptr, pBox);
    // The box's position is relative to its parent, so it is mapped to screen coordinates to
    // compare it with the available area.
    const QRect buttons(pBox->mapToGlobal(QPoint(0, 0)), pBox->size());
    EXPECT_TRUE(available.contains(buttons));
}

} // namespace
