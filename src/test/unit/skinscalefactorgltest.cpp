#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "preferences/dialog/dlgpreferences.h"
#include "preferences/dialog/dlgprefinterface.h"
#include "test/unit/tarvomainwindowfixture.h"
#include "test/unit/xserverskip.h"

namespace {

// On an X server the window's new size comes from the event loop: the
// reload after a new scale factor must place the window by the view it
// lays out, not by the view's size before it was shown.
class SkinScaleFactorGLTest : public TarvoMainWindowFixture {
  protected:
    void SetUp() override {
        TARVO_SKIP_WITHOUT_X_SERVER();
    }
};

TEST_F(SkinScaleFactorGLTest, TheReloadedWindowStaysOnTheScreen) {
    TarvoMainWindow* pWindow = makeWindow();
    ASSERT_NE(nullptr, pWindow->skinView());
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    pWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pWindow));
    // Near the screen's bottom right corner, all of it on the screen.
    const QSize size = pWindow->frameGeometry().size();
    ASSERT_LE(size.width(), available.width());
    ASSERT_LE(size.height(), available.height());
    pWindow->move(available.right() + 1 - size.width(), available.bottom() + 1 - size.height());
    QTest::qWait(200);
    const QRect before = pWindow->frameGeometry();

    DlgPreferences* pDialog = pWindow->preferences();
    DlgPrefInterface* pPage = pDialog->interfacePage();
    ASSERT_NE(nullptr, pPage);
    auto* pButtons = pDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(nullptr, pButtons);
    pDialog->show();
    pPage->checkBoxScaleFactorAuto->setChecked(false);
    pPage->spinBoxScaleFactor->setValue(75.0);
    pButtons->button(QDialogButtonBox::Ok)->click();
    QTest::qWait(500);

    const QRect after = pWindow->frameGeometry();
    ASSERT_LT(after.width(), before.width());
    EXPECT_TRUE(available.contains(after)) << after.x() << "," << after.y() << " "
                                           << after.width() << "x" << after.height();
    // Centred on where the window was: its centre stays inside the old one.
    EXPECT_TRUE(before.contains(after.center()));
}

} // namespace
