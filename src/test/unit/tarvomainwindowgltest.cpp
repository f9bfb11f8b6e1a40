#include <gtest/gtest.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <QTest>

#include "control/controlobject.h"
#include "dialog/dlgdevelopertools.h"
#include "dialog/rateus.h"
#include "preferences/dialog/dlgpreferences.h"
#include "test/unit/screenshot.h"
#include "test/unit/tarvomainwindowfixture.h"
#include "test/unit/xserverskip.h"

namespace {

// What a new user meets, on the X server fixture of ctest (Xvfb with Mesa),
// where the waveforms draw with OpenGL: the window starts with the
// project skin, a track goes to deck 1 and plays, the preferences open,
// the colour scheme changes, the window goes full screen and the
// developer tools open. Every step keeps a screenshot.
class TarvoMainWindowGLTest : public TarvoMainWindowFixture {
  protected:
    void SetUp() override {
        TARVO_SKIP_WITHOUT_X_SERVER();
    }

    static void settle(TarvoMainWindow* pWindow, int cycles) {
        for (int i = 0; i < cycles; ++i) {
            pWindow->engineMaster()->process(1024);
            QTest::qWait(10);
        }
    }

    static QImage shot(QWidget* pWidget) {
        return QGuiApplication::primaryScreen()->grabWindow(pWidget->winId()).toImage();
    }

    // Whether the picture shows more than a few colours (not a blank
    // window).
    static int colours(const QImage& image) {
        QSet<QRgb> seen;
        for (int y = 0; y < image.height(); y += 7) {
            for (int x = 0; x < image.width(); x += 7) {
                seen.insert(image.pixel(x, y));
            }
        }
        return seen.size();
    }
};

TEST_F(TarvoMainWindowGLTest, NewUserSession) {
    TarvoMainWindow* pWindow = makeWindow();
    ASSERT_NE(nullptr, pWindow->skinView());
    pWindow->resize(1366, 768);
    pWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pWindow));
    settle(pWindow, 10);
    QImage image = shot(pWindow);
    EXPECT_GT(colours(image), 20);
    saveScreenshot(image, QStringLiteral("mainwindow-1-start"));

    // The popup of the first start.
    pWindow->onTimeOut();
    const QList<RateUS*> popups = pWindow->findChildren<RateUS*>();
    ASSERT_EQ(1, popups.size());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popups.first()));
    QTest::qWait(50);
    saveScreenshot(shot(popups.first()), QStringLiteral("mainwindow-2-first-launch-popup"));
    popups.first()->close();

    // A track to deck 1, then play.
    const QString location = QFileInfo(QStringLiteral("src/test/sine-30.wav")).absoluteFilePath();
    m_dialogs.m_file = location;
    pWindow->slotFileLoadSongPlayer(1);
    ASSERT_TRUE(waitForTrack(QStringLiteral("[Channel1]"), location));
    ControlObject::set(ConfigKey(QStringLiteral("[Channel1]"), QStringLiteral("play")), 1.0);
    settle(pWindow, 60);
    EXPECT_GT(ControlObject::get(
                      ConfigKey(QStringLiteral("[Channel1]"), QStringLiteral("playposition"))),
            0.0);
    saveScreenshot(shot(pWindow), QStringLiteral("mainwindow-3-deck1-playing"));

    // The preferences.
    pWindow->slotOptionsPreferences();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pWindow->preferences()));
    QTest::qWait(50);
    saveScreenshot(shot(pWindow->preferences()), QStringLiteral("mainwindow-4-preferences"));
    pWindow->preferences()->hide();

    // The other colour scheme, with the track still playing.
    config()->set(ConfigKey(QStringLiteral("[Config]"), QStringLiteral("Scheme")),
            ConfigValue(QStringLiteral("Ember")));
    pWindow->rebootTarvoView();
    ASSERT_NE(nullptr, pWindow->skinView());
    settle(pWindow, 20);
    const QImage ember = shot(pWindow);
    EXPECT_GT(colours(ember), 20);
    saveScreenshot(ember, QStringLiteral("mainwindow-5-scheme-ember"));

    // Full screen.
    pWindow->slotViewFullScreen(true);
    QTest::qWait(200);
    settle(pWindow, 10);
    EXPECT_TRUE(pWindow->isFullScreen());
    saveScreenshot(shot(pWindow), QStringLiteral("mainwindow-6-full-screen"));

    // The developer tools.
    pWindow->slotDeveloperTools(true);
    ASSERT_NE(nullptr, pWindow->developerTools());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pWindow->developerTools()));
    QTest::qWait(600);
    saveScreenshot(shot(pWindow->developerTools()), QStringLiteral("mainwindow-7-developer-tools"));
    EXPECT_GT(pWindow->developerTools()->controlsTable->model()->rowCount(), 100);
}

} // namespace
