/*
 * Tests the turntable widget through its arithmetic, its mouse handling, its signal picture and
 * the way it follows a deck's track. A test usually writes the deck's controls, builds a turntable
 * with the fixture, calls a method or sends events, and reads back the result or the controls.
 * Those controls and the application's override cursor are shared state, so the loops write the
 * controls they use anew instead of relying on an earlier case. A track has to be loaded before a
 * press can scratch. A vinyl control manager or a player is declared before the turntable that
 * uses it, so that it is destroyed later.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDomDocument>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QtMath>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

#include "control/controlobject.h"
#include "library/dlgcoverartfullsize.h"
#include "widget/wcoverartmenu.h"
#include "skin/skincontext.h"
#include "test/tarvotest.h"
#include "track/track.h"
#include "vinylcontrol/vinylcontrolmanager.h"
#include "vinylcontrol/vinylsignalquality.h"
#include "waveform/visualplayposition.h"
#include "mixer/basetrackplayer.h"
#include "test/unit/spinnyfixture.h"
#include "widget/wspinny.h"
#include "test/unit/screenshot.h"

namespace {

using namespace spinnytest;

// Adds nothing to the fixture; it gives these tests a suite name apart from that of the OpenGL
// tests, which derive from the same fixture.
class WSpinnyTest : public SpinnyFixture {};

// A deck that holds whatever track the test gives it.
class FakeTrackPlayer : public BaseTrackPlayer {
  public:
    // The same group as the turntable that is given this player, so both belong to one deck.
    FakeTrackPlayer() : BaseTrackPlayer(nullptr, kGroup) {}
    TrackPointer getLoadedTrack() const override {
        return m_pTrack;
    }
    // The order of the signals matters: loadingTrack goes out while getLoadedTrack() still gives
    // the old track, and newTrackLoaded only once the member holds the new one. pOld keeps the old
    // track referenced until both are out.
    void slotLoadTrack(TrackPointer pTrack, bool bPlay) override {
        Q_UNUSED(bPlay);
        TrackPointer pOld = m_pTrack;
        emit loadingTrack(pTrack, pOld);
        m_pTrack = pTrack;
        emit newTrackLoaded(pTrack);
    }
    // Sends loadingTrack with a null new track, and no newTrackLoaded follows, so a turntable is
    // left as it is between the two signals of a load. The member is cleared last, because the
    // signal still has to name the old track.
    void unload() {
        emit loadingTrack(TrackPointer(), m_pTrack);
        m_pTrack.reset();
    }
    // Public so that a test can put a track in without any signal, as if it had been loaded before
    // the turntable existed.
    TrackPointer m_pTrack;
};

TEST_F(WSpinnyTest, AngleOfPlayPosition) {
    struct Case {
        double rpm;
        double samples;
        double sampleRate;
        double position;
        double angle;
    };
    // In the speed rows only the rate of turning differs: at 45 rpm position 0.5 is one second,
    // 270 degrees, which comes out as -90. The last rows, with a non-finite position or a length
    // or rate that is zero, negative or NaN, expect a plain 0, so that no NaN reaches the drawing.
    const Case cases[] = {
            {kRpm, kTrackSamples, kSampleRate, 0.0, 0.0},
            {kRpm, kTrackSamples, kSampleRate, 0.0625, 45.0},
            {kRpm, kTrackSamples, kSampleRate, 0.125, 90.0},
            // Half a turn stays half a turn; it does not jump to 0.
            {kRpm, kTrackSamples, kSampleRate, 0.25, 180.0},
            {kRpm, kTrackSamples, kSampleRate, 0.375, -90.0},
            {kRpm, kTrackSamples, kSampleRate, 0.5, 0.0},
            {kRpm, kTrackSamples, kSampleRate, 0.75, 180.0},
            {kRpm, kTrackSamples, kSampleRate, 1.0625, 45.0},
            {kRpm, kTrackSamples, kSampleRate, -0.125, -90.0},
            {kRpm, kTrackSamples, kSampleRate, -0.25, 180.0},
            {kRpm, kTrackSamples, kSampleRate, -0.375, 90.0},
            // 33 1/3 rpm turn 200 degrees a second, 45 rpm 270, 0 rpm none.
            {100.0 / 3.0, kTrackSamples, kSampleRate, 0.25, 100.0},
            {45, kTrackSamples, kSampleRate, 0.25, 135.0},
            {45, kTrackSamples, kSampleRate, 0.5, -90.0},
            {0, kTrackSamples, kSampleRate, 0.3, 0.0},
            // Nothing to turn by.
            {kRpm, kTrackSamples, kSampleRate, kNaN, 0.0},
            {kRpm, kTrackSamples, kSampleRate, kInf, 0.0},
            {kRpm, 0, kSampleRate, 0.125, 0.0},
            {kRpm, -2, kSampleRate, 0.125, 0.0},
            {kRpm, kTrackSamples, 0, 0.125, 0.0},
            {kRpm, kTrackSamples, -1, 0.125, 0.0},
            {kRpm, kNaN, kSampleRate, 0.125, 0.0},
            {kRpm, kTrackSamples, kNaN, 0.125, 0.0},
    };
    std::unique_ptr<TestSpinny> pSpinny = makeSpinny();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rpm << " rpm, " << c.samples << " samples, "
                                        << c.sampleRate << " Hz, position " << c.position);
        // All three inputs are set for each row, since a zero or NaN from the row before would
        // otherwise stay in its control and force the angle to 0.
        setControl("vinylcontrol_speed_type", c.rpm);
        setControl("track_samples", c.samples);
        setControl("track_samplerate", c.sampleRate);
        EXPECT_NEAR(c.angle, pSpinny->calculateAngle(c.position), 1e-9);
    }
}

// The expected count is the total angle plus 180, divided by 360 and cut towards zero. At 539.0 /
// 720 the total is 539 degrees, and 719 / 360 gives 1; one degree more makes 720 / 360, so 2. The
// cut towards zero is why -181 degrees still counts as 0, while -540 degrees counts as -1.
TEST_F(WSpinnyTest, FullRotationsAtPlayPosition) {
    struct Case {
        double samples;
        double sampleRate;
        double position;
        int rotations;
    };
    // Turns are counted from half a turn: 180 degrees and more is one.
    const Case cases[] = {
            {kTrackSamples, kSampleRate, 0.0, 0},
            {kTrackSamples, kSampleRate, 179.0 / 720, 0},
            {kTrackSamples, kSampleRate, 0.25, 1},
            {kTrackSamples, kSampleRate, 539.0 / 720, 1},
            {kTrackSamples, kSampleRate, 0.75, 2},
            {kTrackSamples, kSampleRate, 10.0, 20},
            {kTrackSamples, kSampleRate, -0.25, 0},
            {kTrackSamples, kSampleRate, -181.0 / 720, 0},
            {kTrackSamples, kSampleRate, -0.75, -1},
            {kTrackSamples, kSampleRate, kNaN, 0},
            {kTrackSamples, kSampleRate, kInf, 0},
            {kTrackSamples, kSampleRate, -kInf, 0},
            // No time to turn in: no rate, no length, or a turn count
            // beyond any integer.
            {kTrackSamples, 0, 0.5, 0},
            {kTrackSamples, 0, 0.0, 0},
            {kTrackSamples, -1, 0.5, 0},
            {kTrackSamples, kNaN, 0.5, 0},
            {0, kSampleRate, 0.5, 0},
            {kNaN, kSampleRate, 0.5, 0},
            {1e300, kSampleRate, 0.5, 0},
    };
    std::unique_ptr<TestSpinny> pSpinny = makeSpinny();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.samples << " samples, " << c.sampleRate
                                        << " Hz, position " << c.position);
        setControl("track_samples", c.samples);
        setControl("track_samplerate", c.sampleRate);
        EXPECT_EQ(c.rotations, pSpinny->countFullRotations(c.position));
    }
}

// The reverse of calculateAngle(), but here the angle is not wrapped: 720 degrees are two turns or
// two seconds, and so position 1.0 of the two-second track. The result may be negative, as -90
// degrees give -0.125.
TEST_F(WSpinnyTest, PlayPositionOfAngle) {
    struct Case {
        double rpm;
        double samples;
        double sampleRate;
        double angle;
        double position;
    };
    // Inputs without an answer expect 0. At 0 rpm a plain division by the speed would give
    // infinity for 90 degrees and NaN for 0 degrees, so both are listed.
    const Case cases[] = {
            {kRpm, kTrackSamples, kSampleRate, 0.0, 0.0},
            {kRpm, kTrackSamples, kSampleRate, 180.0, 0.25},
            {kRpm, kTrackSamples, kSampleRate, -90.0, -0.125},
            {kRpm, kTrackSamples, kSampleRate, 720.0, 1.0},
            {45, kTrackSamples, kSampleRate, 135.0, 0.25},
            {kRpm, kTrackSamples, kSampleRate, kNaN, 0.0},
            // A platter at rest reaches no position.
            {0, kTrackSamples, kSampleRate, 90.0, 0.0},
            {0, kTrackSamples, kSampleRate, 0.0, 0.0},
            {kRpm, 0, kSampleRate, 90.0, 0.0},
            {kRpm, kTrackSamples, 0, 90.0, 0.0},
            {kRpm, kTrackSamples, kNaN, 90.0, 0.0},
    };
    std::unique_ptr<TestSpinny> pSpinny = makeSpinny();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rpm << " rpm, " << c.samples << " samples, "
                                        << c.sampleRate << " Hz, angle " << c.angle);
        // The speed is handed over directly here, while AngleOfPlayPosition goes through the speed
        // control.
        pSpinny->updateVinylControlSpeed(c.rpm);
        setControl("track_samples", c.samples);
        setControl("track_samplerate", c.sampleRate);
        EXPECT_NEAR(c.position, pSpinny->playPositionFromAngle(c.angle), 1e-12);
    }
    // Within one turn the angle of the position of an angle is that angle.
    pSpinny->updateVinylControlSpeed(33.0);
    setControl("track_samples", kTrackSamples);
    setControl("track_samplerate", 44100);
    // The angles stay between -180 and 180 because calculateAngle() wraps: 190 would come back as
    // -170. Values close to both ends test the edge of that range. The speed set above serves both
    // directions of the conversion.
    for (double angle : {-179.5, -90.0, -1.0, 0.5, 45.0, 179.0, 179.9}) {
        SCOPED_TRACE(angle);
        EXPECT_NEAR(angle, pSpinny->calculateAngle(pSpinny->playPositionFromAngle(angle)), 1e-9);
    }
}

// Dragging around the centre scratches by the sample distance travelled
// since the press, continuous across the bottom of the platter in both
// directions and over more than a turn.
TEST_F(WSpinnyTest, MouseDragAroundTheCentreScratches) {
    // Samples per degree of the drag: a turn is one second of stereo.
    constexpr double kSamplesPerDegree = 2 * kSampleRate / 360;
    // A rounded point on the circle is off by less than half a degree.
    constexpr double kTolerance = 0.5 * kSamplesPerDegree;
    // The drag is measured from the press, so the expected samples do not contain the play
    // position, whether the deck is at the start, inside the track, before it or beyond its end.
    for (double playPosition : {0.0, 0.6, -0.6, 3.3}) {
        SCOPED_TRACE(playPosition);
        setControl("playposition", playPosition);
        // A leftover value, so that the 0 expected after the press shows that the press itself
        // resets the position.
        setControl("scratch_position", 55);
        std::unique_ptr<TestSpinny> pSpinny = makeSpinny();
        pSpinny->resize(200, 200);
        pSpinny->slotLoadTrack(m_pTrack);

        sendMouse(pSpinny.get(), QEvent::MouseButtonPress, pointAt(0), Qt::LeftButton,
                Qt::LeftButton);
        EXPECT_EQ(1.0, control("scratch_position_enable"));
        EXPECT_EQ(0.0, control("scratch_position"));
        // Asserted, not just expected, because the next line reads through the pointer.
        ASSERT_NE(nullptr, QApplication::overrideCursor());
        EXPECT_EQ(Qt::ClosedHandCursor, QApplication::overrideCursor()->shape());

        // One and a half turns clockwise, then back to a quarter turn
        // before the start.
        QList<double> path;
        // Steps of 10 degrees are far below half a turn, so the direction of a step across the
        // bottom is never in doubt: from 180 to 190 the wrapped angle jumps to -170, yet the
        // expected distance goes on to 190 degrees.
        for (int degrees = 10; degrees <= 540; degrees += 10) {
            path.append(degrees);
        }
        // The way back covers the whole forward path and 90 degrees more, so turns counted on the
        // way out have to be taken off again.
        for (int degrees = 530; degrees >= -90; degrees -= 10) {
            path.append(degrees);
        }
        for (double degrees : path) {
            SCOPED_TRACE(degrees);
            sendMouse(pSpinny.get(), QEvent::MouseMove, pointAt(degrees), Qt::NoButton,
                    Qt::LeftButton);
            // The distance follows the unwrapped angle: 540 degrees are 3 * kSampleRate samples,
            // 1.5 seconds of stereo, and -90 degrees are -kSampleRate / 2.
            EXPECT_NEAR(degrees * kSamplesPerDegree, control("scratch_position"), kTolerance);
        }

        // Released at the point of the last move, so the release adds no travel of its own.
        sendMouse(pSpinny.get(), QEvent::MouseButtonRelease, pointAt(-90), Qt::LeftButton,
                Qt::NoButton);
        EXPECT_EQ(0.0, control("scratch_position_enable"));
        // Override cursors form one stack for the whole application, so one left behind would also
        // show in the next round and in other tests.
        EXPECT_EQ(nullptr, QApplication::overrideCursor());
        // A move without a button scratches no more.
        const double released = control("scratch_position");
        sendMouse(pSpinny.get(), QEvent::MouseMove, pointAt(45), Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(released, control("scratch_position"));
    }
}

// A press that starts no scratch (vinyl control on, no track, another
// button) leaves a scratch held by another source and the cursor alone,
// also on its release.
TEST_F(WSpinnyTest, PressThatStartsNoScratchChangesNothing) {
    // Each row has exactly one reason not to scratch; its other two values are those of a press
    // that would.
    struct Case {
        const char* name;
        bool vinylEnabled;
        bool trackLoaded;
        Qt::MouseButton button;
    };
    for (const Case c : {Case{"vinyl control on", true, true, Qt::LeftButton},
                 Case{"no track", false, false, Qt::LeftButton},
                 Case{"right button", false, true, Qt::RightButton}}) {
        SCOPED_TRACE(c.name);
        // The control outlives the widget and the first row leaves it at 1. Clearing it before the
        // turntable is built and setting it afterwards makes the turntable meet vinyl control as a
        // change.
        setControl("vinylcontrol_enabled", 0);
        std::unique_ptr<TestSpinny> pSpinny = makeSpinny();
        pSpinny->resize(200, 200);
        setControl("vinylcontrol_enabled", c.vinylEnabled ? 1 : 0);
        if (c.trackLoaded) {
            pSpinny->slotLoadTrack(m_pTrack);
        }
        // The scratch of the other source. Both values differ from what a scratching press or its
        // release would write, 0 for the position and then 0 for the enable, so either write would
        // show.
        setControl("scratch_position_enable", 1);
        setControl("scratch_position", 1234);

        sendMouse(pSpinny.get(), QEvent::MouseButtonPress, pointAt(0), c.button, c.button);
        EXPECT_EQ(nullptr, QApplication::overrideCursor());
        sendMouse(pSpinny.get(), QEvent::MouseMove, pointAt(90), Qt::NoButton, c.button);
        sendMouse(pSpinny.get(), QEvent::MouseButtonRelease, pointAt(90), c.button,
                Qt::NoButton);
        EXPECT_EQ(1.0, control("scratch_position_enable"));
        EXPECT_EQ(1234.0, control("scratch_position"));
        EXPECT_EQ(nullptr, QApplication::overrideCursor());
    }
}

TEST_F(WSpinnyTest, SignalPictureShowsTheReportOfItsDeck) {
    VinylControlManager manager(nullptr, config());
    std::unique_ptr<TestSpinny> pSpinny = makeSpinny(QString(), &manager);
    setControl("vinylcontrol_enabled", 1);

    // Brightness grows along x; the picture keeps three quarters of it.
    VinylSignalQualityReport report;
    // Deck 0 is the one this turntable accepts; a report for deck 1 is refused further down.
    report.deck = 0;
    for (int y = 0; y < VinylSignalQualityReport::kScopeSize; ++y) {
        for (int x = 0; x < VinylSignalQualityReport::kScopeSize; ++x) {
            // Integer division gives 0 at x = 0, 2 at 1, 128 at 50 and 255 at 99. All rows are
            // alike, so one row, 37, is enough to read back.
            report.scope[y * VinylSignalQualityReport::kScopeSize + x] =
                    static_cast<unsigned char>(x * 255 / 99);
        }
    }
    struct Case {
        float quality;
        QRgb colour;
    };
    // NaN compares false with both ends of a range, so a plain clamp can let it through; it is
    // expected to look like no quality at all, red.
    for (const Case c : {Case{0.0f, qRgb(255, 0, 0)},
                 Case{0.5f, qRgb(255, 255, 0)},
                 Case{1.0f, qRgb(0, 255, 0)},
                 // Out of range from a decoder: held to the ends.
                 Case{-3.0f, qRgb(255, 0, 0)},
                 Case{7.0f, qRgb(0, 255, 0)},
                 Case{std::numeric_limits<float>::quiet_NaN(), qRgb(255, 0, 0)}}) {
        SCOPED_TRACE(c.quality);
        report.timecodeQuality = c.quality;
        pSpinny->onVinylSignalQualityUpdate(report);
        const QImage& image = pSpinny->signalImage();
        ASSERT_EQ(QSize(100, 100), image.size());
        for (int x : {0, 1, 50, 99}) {
            SCOPED_TRACE(x);
            const QRgb pixel = image.pixel(x, 37);
            // The brightness is carried in the alpha, cut to a whole number: 2 gives 1, 128 gives
            // 96 and 255 gives 191.
            EXPECT_EQ(static_cast<int>(report.scope[37 * 100 + x] * 0.75), qAlpha(pixel));
            // At alpha 0 a pixel's colour cannot be seen and need not be kept, so only pixels with
            // some alpha are compared.
            if (qAlpha(pixel) > 0) {
                EXPECT_EQ(c.colour, qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel)));
            }
        }
    }
    // A copy, not a reference, as it has to keep the picture while later reports may change the
    // turntable's own. It is red from the NaN row, while the reports that follow are yellow, so
    // one that got through would be noticed.
    const QImage shown = pSpinny->signalImage();

    // Another deck's report, or any while vinyl control is off, is not
    // drawn.
    report.timecodeQuality = 0.5f;
    report.deck = 1;
    pSpinny->onVinylSignalQualityUpdate(report);
    EXPECT_EQ(shown, pSpinny->signalImage());
    report.deck = 0;
    setControl("vinylcontrol_enabled", 0);
    pSpinny->onVinylSignalQualityUpdate(report);
    EXPECT_EQ(shown, pSpinny->signalImage());

    // Switching the signal off clears the picture and ignores reports.
    setControl("vinylcontrol_enabled", 1);
    // Vinyl control is on again, so only the signal switch can hold this report back.
    setControl("vinylcontrol_signal_enabled", 0);
    pSpinny->onVinylSignalQualityUpdate(report);
    // QImage equality takes in size and format, so the cleared picture has to stay 100 x 100 in
    // ARGB32 and not merely look empty.
    QImage clear(100, 100, QImage::Format_ARGB32);
    clear.fill(qRgba(0, 0, 0, 0));
    EXPECT_EQ(clear, pSpinny->signalImage());
}

// The turntable listens for reports while it is shown with the signal
// switched on, and only then.
TEST_F(WSpinnyTest, ListensToTheSignalWhileShown) {
    VinylControlManager manager(nullptr, config());
    std::unique_ptr<TestSpinny> pSpinny = makeSpinny(QString(), &manager);
    // The timer's state is the sign of whether the turntable has signed up with the manager. Being
    // built and set up is not enough for that.
    EXPECT_FALSE(manager.isSignalQualityTimerRunning());
    pSpinny->show();
    EXPECT_TRUE(manager.isSignalQualityTimerRunning());
    // Switched while the turntable stays visible, so the change of the control alone must stop and
    // restart the listening, without a show or hide.
    setControl("vinylcontrol_signal_enabled", 0);
    EXPECT_FALSE(manager.isSignalQualityTimerRunning());
    setControl("vinylcontrol_signal_enabled", 1);
    EXPECT_TRUE(manager.isSignalQualityTimerRunning());
    pSpinny->hide();
    EXPECT_FALSE(manager.isSignalQualityTimerRunning());
    pSpinny->show();
    EXPECT_TRUE(manager.isSignalQualityTimerRunning());
    // Destroyed while visible and without a hide() from the test: the turntable must sign off on
    // its own, or the manager would keep reporting to an object that is gone.
    pSpinny.reset();
    EXPECT_FALSE(manager.isSignalQualityTimerRunning());

    // A group without a vinyl input never listens.
    auto pSampler = std::make_unique<WSpinny>(
            nullptr, QStringLiteral("[Sampler1]"), config(), &manager, nullptr);
    // The timer is stopped at this point, so if it ran once the sampler is shown, the sampler
    // would be the cause.
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral("<Spinny/>")));
    pSampler->setup(document.documentElement(), m_context);
    pSampler->show();
    EXPECT_FALSE(manager.isSignalQualityTimerRunning());
}

TEST_F(WSpinnyTest, BackgroundSetsTheSize) {
    const QString background = writeImage(QStringLiteral("bg.png"), Qt::black);
    struct Case {
        QString children;
        bool fixed;
    };
    // A background without a scalemode counts as FIXED, and a path to a missing picture is treated
    // like no background at all.
    for (const Case& c : {Case{QStringLiteral("<PathBackground>%1</PathBackground>").arg(background),
                                  true},
                 Case{QStringLiteral("<PathBackground scalemode=\"FIXED\">%1</PathBackground>")
                                 .arg(background),
                         true},
                 Case{QStringLiteral("<PathBackground scalemode=\"STRETCH\">%1</PathBackground>")
                                 .arg(background),
                         false},
                 Case{QStringLiteral("<PathBackground>%1</PathBackground>")
                                 .arg(m_dir.filePath(QStringLiteral("missing.png"))),
                         false},
                 Case{QString(), false}}) {
        SCOPED_TRACE(qPrintable(c.children));
        std::unique_ptr<TestSpinny> pSpinny = makeSpinny(c.children);
        // Equal minimum and maximum sizes keep a layout from resizing the widget away from its
        // picture; in the other cases the expanding policy leaves the size to the layout.
        if (c.fixed) {
            EXPECT_EQ(QSize(100, 100), pSpinny->minimumSize());
            EXPECT_EQ(QSize(100, 100), pSpinny->maximumSize());
        } else {
            EXPECT_EQ(QSizePolicy::MinimumExpanding, pSpinny->sizePolicy().horizontalPolicy());
            EXPECT_EQ(QSizePolicy::MinimumExpanding, pSpinny->sizePolicy().verticalPolicy());
        }
    }
}

TEST_F(WSpinnyTest, CoverIsScaledToTheWidget) {
    std::unique_ptr<TestSpinny> pSpinny = makeSpinny();
    pSpinny->resize(120, 80);
    EXPECT_TRUE(pSpinny->scaleCoverToWidget(QPixmap()).isNull());
    QPixmap cover(40, 40);
    cover.fill(Qt::green);
    const QPixmap scaled = pSpinny->scaleCoverToWidget(cover);
    const qreal ratio = pSpinny->devicePixelRatioF();
    // The square cover keeps its shape inside 120 x 80, so the shorter side decides and it becomes
    // 80 x 80. The pixmap counts device pixels: at a ratio of 2 it is 160 x 160, and the ratio
    // stored with it keeps the drawn size at 80.
    EXPECT_EQ(QSize(qRound(80 * ratio), qRound(80 * ratio)), scaled.size());
    EXPECT_EQ(ratio, scaled.devicePixelRatioF());
}

TEST_F(WSpinnyTest, PressesOpenTheCoverMenuOrTheCoverWindow) {
    std::unique_ptr<TestSpinny> pSpinny = makeSpinny();
    pSpinny->resize(200, 200);
    pSpinny->show();
    const QPoint point(100, 100);
    // Without a track a press does nothing.
    sendMouse(pSpinny.get(), QEvent::MouseButtonPress, point, Qt::RightButton, Qt::RightButton);
    EXPECT_FALSE(pSpinny->coverMenu()->isVisible());

    // Without a cover: the menu; the next press only closes it.
    pSpinny->slotLoadTrack(m_pTrack);
    sendMouse(pSpinny.get(), QEvent::MouseButtonPress, point, Qt::RightButton, Qt::RightButton);
    EXPECT_TRUE(pSpinny->coverMenu()->isVisible());
    sendMouse(pSpinny.get(), QEvent::MouseButtonPress, point, Qt::RightButton, Qt::RightButton);
    EXPECT_FALSE(pSpinny->coverMenu()->isVisible());
    EXPECT_FALSE(pSpinny->coverDialog()->isVisible());

    // With a cover: the full-size window, closed by the next press.
    QPixmap cover(40, 40);
    cover.fill(Qt::green);
    // Names the turntable as the requester and passes the track's current cover info. With another
    // requester or info the cover would not be taken, and the press below would open the menu
    // again.
    pSpinny->slotCoverFound(pSpinny.get(), m_pTrack->getCoverInfo(), cover, false);
    sendMouse(pSpinny.get(), QEvent::MouseButtonPress, point, Qt::RightButton, Qt::RightButton);
    EXPECT_TRUE(pSpinny->coverDialog()->isVisible());
    EXPECT_FALSE(pSpinny->coverMenu()->isVisible());
    sendMouse(pSpinny.get(), QEvent::MouseButtonPress, point, Qt::RightButton, Qt::RightButton);
    EXPECT_FALSE(pSpinny->coverDialog()->isVisible());
    // None of the right presses has begun a scratch, although a track is loaded.
    EXPECT_EQ(0.0, control("scratch_position_enable"));

    // The menu's choice is stored on the track.
    for (QAction* pAction : pSpinny->coverMenu()->actions()) {
        // The action is found by its untranslated text. Clearing is a choice of the user too,
        // hence the USER_SELECTED expected below.
        if (pAction->text() == QStringLiteral("Clear cover")) {
            pAction->trigger();
        }
    }
    EXPECT_EQ(CoverInfoRelative::USER_SELECTED, m_pTrack->getCoverInfo().source);
}

// Offscreen there is no OpenGL: the turntable says so where it would be,
// and the frame loop's calls draw nothing.
TEST_F(WSpinnyTest, WithoutOpenGLShowsALabel) {
    std::unique_ptr<TestSpinny> pSpinny = makeSpinny();
    // Whether there is a context depends on the platform, so the test skips rather than fails
    // where one exists.
    if (pSpinny->isValid()) {
        GTEST_SKIP() << "this platform gives the turntable an OpenGL context";
    }
    pSpinny->resize(160, 120);
    pSpinny->show();
    QLabel* pLabel = pSpinny->findChild<QLabel*>();
    ASSERT_NE(nullptr, pLabel);
    EXPECT_EQ(QStringLiteral("No OpenGL\nsupport."), pLabel->text());
    EXPECT_TRUE(pLabel->isVisible());
    EXPECT_EQ(pSpinny->rect(), pLabel->geometry());

    // Both calls have to return quietly with no context present, since the frame loop makes them
    // all the same.
    pSpinny->render();
    pSpinny->swap();
    const QImage image = pLabel->grab().toImage();
    saveScreenshot(image, QStringLiteral("wspinny-no-opengl"));
    // Two lines of text in the middle, nothing at the edges.
    const QRgb background = image.pixel(0, 0);
    int textRows = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The break ends a row at its first text pixel, so textRows counts rows, not pixels.
            // In a height of 120 they must lie from 21 to 99, and more than 15 are asked for, so
            // that a stray mark does not pass for text.
            if (image.pixel(x, y) != background) {
                ++textRows;
                EXPECT_GT(y, 20);
                EXPECT_LT(y, 100);
                break;
            }
        }
    }
    EXPECT_GT(textRows, 15);
}

// The turntable scratches the deck's track: the one the player holds when
// the turntable is made, then each one it loads, and none while the next
// one loads.
TEST_F(WSpinnyTest, FollowsThePlayersTrack) {
    // Tells whether a left press turns the scratch on. The enable is cleared first, so that a 1
    // can come only from this press, and the release is sent before returning, so that one call
    // leaves no scratch behind for the next.
    const auto pressStartsScratch = [](WSpinny* pSpinny) {
        setControl("scratch_position_enable", 0);
        sendMouse(pSpinny, QEvent::MouseButtonPress, pointAt(0), Qt::LeftButton, Qt::LeftButton);
        const bool started = control("scratch_position_enable") == 1.0;
        sendMouse(pSpinny, QEvent::MouseButtonRelease, pointAt(0), Qt::LeftButton, Qt::NoButton);
        return started;
    };
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral("<Spinny/>")));
    FakeTrackPlayer player;
    {
        // In a block of its own, so that this turntable is gone before the next one is built on
        // the same player.
        WSpinny spinny(nullptr, kGroup, config(), nullptr, &player);
        spinny.setup(document.documentElement(), m_context);
        EXPECT_FALSE(pressStartsScratch(&spinny));
    }
    // Set without a signal, so the turntable built next has to ask the player for its track.
    player.m_pTrack = m_pTrack;
    WSpinny spinny(nullptr, kGroup, config(), nullptr, &player);
    spinny.setup(document.documentElement(), m_context);
    spinny.resize(200, 200);
    EXPECT_TRUE(pressStartsScratch(&spinny));
    player.unload();
    EXPECT_FALSE(pressStartsScratch(&spinny));
    // Loading the same track again is enough, as newTrackLoaded hands it back to the turntable.
    player.slotLoadTrack(m_pTrack, false);
    EXPECT_TRUE(pressStartsScratch(&spinny));
}

} // namespace
