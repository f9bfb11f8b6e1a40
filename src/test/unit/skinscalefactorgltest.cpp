#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QImage>
#include <QCheckBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "dialog/helpwelcome.h"
#include "dialog/rateus.h"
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

namespace {

// The height in pixels of what the X server shows inside the button's
// border in another colour than the button's own: its text.
int textHeightOnScreen(QPushButton* pButton) {
    const QPoint origin = pButton->mapTo(pButton->window(), QPoint(0, 0));
    const QImage image = QGuiApplication::primaryScreen()
                                 ->grabWindow(pButton->window()->winId(),
                                         origin.x(),
                                         origin.y(),
                                         pButton->width(),
                                         pButton->height())
                                 .toImage();
    // The text is centred: the left edge inside the border is background.
    const QRgb background = image.pixel(4, image.height() / 2);
    const auto differs = [background](QRgb pixel) {
        return std::max({std::abs(qRed(pixel) - qRed(background)),
                       std::abs(qGreen(pixel) - qGreen(background)),
                       std::abs(qBlue(pixel) - qBlue(background))}) > 96;
    };
    int first = -1;
    int last = -1;
    for (int y = 3; y < image.height() - 3; ++y) {
        for (int x = 3; x < image.width() - 3; ++x) {
            if (differs(image.pixel(x, y))) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// Shown, raised, hovered as a user meets it; the text height of each
// button.
std::vector<int> buttonTextHeights(QDialog* pPopup) {
    std::vector<int> heights;
    pPopup->show();
    if (!QTest::qWaitForWindowExposed(pPopup)) {
        ADD_FAILURE() << "the popup was not shown";
        return heights;
    }
    pPopup->raise();
    pPopup->activateWindow();
    for (QPushButton* pButton : pPopup->findChildren<QPushButton*>()) {
        QTest::mouseMove(pButton);
        QTest::qWait(100);
        heights.push_back(textHeightOnScreen(pButton));
    }
    return heights;
}

} // namespace

// The start-up popups' buttons have fonts and style sheets of their own:
// their text shrinks with the window's scale factor like the rest.
TEST_F(SkinScaleFactorGLTest, ThePopupsButtonTextScales) {
    config()->set(ConfigKey(QStringLiteral("[Config]"), QStringLiteral("ScaleFactorAuto")),
            ConfigValue(0));
    config()->set(ConfigKey(QStringLiteral("[Config]"), QStringLiteral("ScaleFactor")),
            ConfigValue(QStringLiteral("0.75")));
    TarvoMainWindow* pWindow = makeWindow();
    pWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pWindow));
    // The first launch's rate popup, then the welcome and the rate popup.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(testing::Message() << "popup " << round);
        pWindow->onTimeOut();
        QDialog* pScaled = nullptr;
        std::unique_ptr<QDialog> pUnscaled;
        if (round == 1) {
            const QList<HelpWelcome*> popups = pWindow->findChildren<HelpWelcome*>();
            ASSERT_EQ(1, popups.size());
            pScaled = popups.first();
            pUnscaled = std::make_unique<HelpWelcome>(pWindow);
        } else {
            const QList<RateUS*> popups = pWindow->findChildren<RateUS*>();
            ASSERT_EQ(1, popups.size());
            pScaled = popups.first();
            pUnscaled = std::make_unique<RateUS>(pWindow, RateUS::kNormal);
        }
        const std::vector<int> scaled = buttonTextHeights(pScaled);
        pScaled->close();
        const std::vector<int> unscaled = buttonTextHeights(pUnscaled.get());
        pUnscaled->close();
        ASSERT_EQ(2u, scaled.size());
        ASSERT_EQ(unscaled.size(), scaled.size());
        for (size_t i = 0; i < scaled.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "button " << i);
            ASSERT_GE(unscaled[i], 6);
            // Within a pixel and a half of rounding.
            EXPECT_NEAR(0.75 * unscaled[i], scaled[i], 1.5) << unscaled[i] << " unscaled";
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

