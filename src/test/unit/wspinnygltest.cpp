#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <cmath>

#include "test/unit/spinnyfixture.h"
#include "vinylcontrol/vinylcontrolmanager.h"
#include "vinylcontrol/vinylsignalquality.h"
#include "waveform/sharedglcontext.h"
#include "waveform/visualplayposition.h"
#include "widget/wspinny.h"
#include "test/unit/screenshot.h"
#include "test/unit/xserverskip.h"

namespace {

using namespace spinnytest;

const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kGreen = qRgb(0, 255, 0);

// Turntables drawn by OpenGL: they need a real context, which the X
// server fixture of ctest gives them (Xvfb with Mesa). Elsewhere they
// skip, unless the fixture's runner asks for them.
class WSpinnyGLTest : public SpinnyFixture {
  protected:
    void SetUp() override {
        TARVO_SKIP_WITHOUT_X_SERVER();
        m_background = writeImage(QStringLiteral("background.png"), Qt::black);
        m_platter = writeImage(QStringLiteral("platter.png"), Qt::transparent, Qt::red);
        m_ghost = writeImage(QStringLiteral("ghost.png"), Qt::transparent, Qt::blue);
    }

    // A 100 x 100 turntable on the screen, with the play and slip
    // positions the engine would hand it.
    std::unique_ptr<TestSpinny> showSpinny(const QString& children) {
        std::unique_ptr<TestSpinny> pSpinny = makeSpinny(
                QStringLiteral("<PathBackground>%1</PathBackground>").arg(m_background) +
                children);
        pSpinny->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pSpinny.get()));
        EXPECT_TRUE(pSpinny->isValid());
        EXPECT_EQ(QSize(100, 100), pSpinny->size());
        return pSpinny;
    }

    static void setPositions(double playPosition, double slipPosition) {
        VisualPlayPosition::getVisualPlayPosition(kGroup)->set(
                playPosition, 0.0, 0.0, slipPosition);
    }

    static QImage frame(TestSpinny* pSpinny) {
        pSpinny->render();
        return pSpinny->grabFrameBuffer().convertToFormat(QImage::Format_RGB32);
    }

    // The colour 30 pixels from the centre in the direction of the angle
    // (degrees clockwise from straight up), where the bar of a picture
    // turned by that angle lies.
    static QRgb colourAt(const QImage& image, double degrees) {
        const double radians = degrees * M_PI / 180.0;
        const int x = static_cast<int>(std::lround(50 + 30 * std::sin(radians)));
        const int y = static_cast<int>(std::lround(50 - 30 * std::cos(radians)));
        return image.pixel(x, y) | 0xff000000;
    }

    QString m_background;
    QString m_platter;
    QString m_ghost;
};

TEST_F(WSpinnyGLTest, PlatterTurnsWithThePlayPosition) {
    std::unique_ptr<TestSpinny> pSpinny =
            showSpinny(QStringLiteral("<PathForeground>%1</PathForeground>").arg(m_platter));
    struct Case {
        double position;
        double angle;
    };
    for (const Case c : {Case{0.0, 0}, Case{0.125, 90}, Case{0.0625, 45}, Case{0.25, 180},
                 Case{0.375, -90}, Case{1.5625, 45}, Case{-0.125, -90}}) {
        SCOPED_TRACE(c.position);
        setPositions(c.position, 0.0);
        const QImage image = frame(pSpinny.get());
        saveScreenshot(image, QStringLiteral("wspinny-%1").arg(c.angle));
        EXPECT_EQ(kRed, colourAt(image, c.angle));
        for (double other : {0.0, 90.0, 180.0, -90.0}) {
            if (other != c.angle) {
                SCOPED_TRACE(other);
                EXPECT_EQ(kBlack, colourAt(image, other));
            }
        }
    }
}

TEST_F(WSpinnyGLTest, GhostTurnsWithTheSlipPositionWhileSlipIsOn) {
    std::unique_ptr<TestSpinny> pSpinny =
            showSpinny(QStringLiteral("<PathForeground>%1</PathForeground>"
                                      "<PathGhost>%2</PathGhost>")
                               .arg(m_platter, m_ghost));
    setPositions(0.125, 0.375);
    QImage image = frame(pSpinny.get());
    EXPECT_EQ(kRed, colourAt(image, 90));
    EXPECT_EQ(kBlack, colourAt(image, -90));

    setControl("slip_enabled", 1);
    image = frame(pSpinny.get());
    saveScreenshot(image, QStringLiteral("wspinny-ghost"));
    EXPECT_EQ(kRed, colourAt(image, 90));
    EXPECT_EQ(kBlue, colourAt(image, -90));
    EXPECT_EQ(kBlack, colourAt(image, 0));
}

// A cover is drawn only when it answers this widget's request for the
// loaded track's current cover.
TEST_F(WSpinnyGLTest, CoverOfTheLoadedTrackIsShown) {
    std::unique_ptr<TestSpinny> pSpinny = showSpinny(QStringLiteral("<ShowCover>true</ShowCover>"));
    CoverInfoRelative info;
    info.hash = 7;
    m_pTrack->setCoverInfo(info);
    pSpinny->slotLoadTrack(m_pTrack);
    QPixmap cover(40, 40);
    cover.fill(Qt::green);

    CoverInfoRelative outdated = info;
    outdated.hash = 8;
    QObject other;
    pSpinny->slotCoverFound(pSpinny.get(), outdated, cover, false);
    pSpinny->slotCoverFound(&other, info, cover, false);
    EXPECT_EQ(kBlack, colourAt(frame(pSpinny.get()), 45));

    pSpinny->slotCoverFound(pSpinny.get(), info, cover, false);
    const QImage image = frame(pSpinny.get());
    saveScreenshot(image, QStringLiteral("wspinny-cover"));
    EXPECT_EQ(kGreen, colourAt(image, 45));

    // The next track's load takes the cover away.
    pSpinny->slotLoadingTrack(TrackPointer(), m_pTrack);
    EXPECT_EQ(kBlack, colourAt(frame(pSpinny.get()), 45));
}

TEST_F(WSpinnyGLTest, SignalPictureIsDrawnWhileVinylControlIsOn) {
    VinylControlManager manager(nullptr, config());
    std::unique_ptr<TestSpinny> pSpinny = makeSpinny(
            QStringLiteral("<PathBackground>%1</PathBackground>").arg(m_background), &manager);
    pSpinny->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pSpinny.get()));
    VinylSignalQualityReport report;
    report.deck = 0;
    report.timecodeQuality = 1.0f;
    report.scope.fill(255);

    setControl("vinylcontrol_enabled", 1);
    pSpinny->onVinylSignalQualityUpdate(report);
    const QImage image = frame(pSpinny.get());
    saveScreenshot(image, QStringLiteral("wspinny-signal"));
    // Three quarters green over the black background.
    const QRgb pixel = image.pixel(50, 50);
    EXPECT_EQ(0, qRed(pixel));
    EXPECT_NEAR(191, qGreen(pixel), 2);
    EXPECT_EQ(0, qBlue(pixel));

    setControl("vinylcontrol_enabled", 0);
    EXPECT_EQ(kBlack, frame(pSpinny.get()).pixel(50, 50) | 0xff000000);
}

// With the program's share widget set, a turntable's context shares with
// it; without one it stands alone.
TEST_F(WSpinnyGLTest, SharesTheProgramsContext) {
    {
        WSpinny spinny(nullptr, kGroup, config(), nullptr, nullptr);
        ASSERT_TRUE(spinny.isValid());
        EXPECT_FALSE(spinny.context()->isSharing());
    }
    QGLWidget shared;
    ASSERT_TRUE(shared.isValid());
    SharedGLContext::setWidget(&shared);
    WSpinny spinny(nullptr, kGroup, config(), nullptr, nullptr);
    SharedGLContext::setWidget(nullptr);
    ASSERT_TRUE(spinny.isValid());
    EXPECT_TRUE(spinny.context()->isSharing());
    EXPECT_TRUE(QGLContext::areSharing(spinny.context(), shared.context()));
}

} // namespace
