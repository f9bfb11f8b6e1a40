/*
 * Checks the layer that warns when a playing track nears its end. The plain tests call its static
 * functions with bare numbers. The deck tests load a generated file, initialise the renderer with
 * start, set the play and time_remaining controls and render a frame, then look at pixels, at the
 * end_of_track control, or at both. Each needs the file loaded before start.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QImage>
#include <QTest>
#include <memory>

#include "control/controlobject.h"
#include "engine/enginebuffer.h"
#include "test/unit/screenshot.h"
#include "test/unit/waveformlayerfixture.h"
#include "track/track.h"
#include "util/performancetimer.h"
#include "waveform/renderers/waveformrendererendoftrack.h"

namespace {

using DeckState = WaveformRendererEndOfTrack::DeckState;

// The layer's default colour.
const QColor kWarning(200, 25, 20);

// The two limits treat equality differently. Remaining time equal to the warning time does warn
// (30 of 30), but a track exactly as long as the warning time does not (40 of 40, while 40 against
// 39 does).
TEST(WaveformRendererEndOfTrackStateTest, WarningOnlyNearTheEndOfAPlayingTrack) {
    // 40 s at 44.1 kHz, both channels counted.
    constexpr double kSamples = 40.0 * 44100 * 2;
    struct Case {
        const char* name;
        // Filled in the order track samples, sample rate, playing, looping, remaining seconds.
        DeckState deck;
        int warningTime;
        bool on;
    };
    for (const Case& c : {
                 Case{"within the warning time", {kSamples, 44100, true, false, 10}, 30, true},
                 Case{"at the warning time", {kSamples, 44100, true, false, 30}, 30, true},
                 Case{"before the warning time", {kSamples, 44100, true, false, 30.5}, 30, false},
                 Case{"stopped", {kSamples, 44100, false, false, 10}, 30, false},
                 Case{"looping", {kSamples, 44100, true, true, 10}, 30, false},
                 Case{"track not longer than the warning time",
                         {kSamples, 44100, true, false, 10},
                         40,
                         false},
                 Case{"track just longer", {kSamples, 44100, true, false, 10}, 39, true},
                 Case{"no sample rate", {kSamples, 0, true, false, 10}, 30, false},
                 Case{"no track", {0, 44100, true, false, 0}, 30, false},
                 // The warning time switches the warning off.
                 Case{"warning time 0", {kSamples, 44100, true, false, 0}, 0, false},
                 Case{"warning time 0, track ended", {kSamples, 44100, true, false, -1}, 0, false},
                 Case{"negative warning time", {kSamples, 44100, true, false, -10}, -5, false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.on, WaveformRendererEndOfTrack::isWarningOn(c.deck, c.warningTime));
    }
}

// The intensity is a triangle wave that starts each period at 1, falls to 0 at the half and climbs
// back. At 999 ms of 1000 it is 2 * 0.999 - 1 = 0.998. The last case is 123456500 ms, which is 500
// ms into its period and so gives 0; it shows that long running times still wrap correctly.
TEST(WaveformRendererEndOfTrackStateTest, CriticalIntensityOverTheBlinkPeriod) {
    struct Case {
        qint64 elapsedMillis;
        double intensity;
    };
    for (const Case& c : {Case{0, 1.0}, Case{250, 0.5}, Case{500, 0.0}, Case{750, 0.5},
                 Case{999, 0.998}, Case{1000, 1.0}, Case{1250, 0.5}, Case{123456500, 0.0}}) {
        SCOPED_TRACE(c.elapsedMillis);
        EXPECT_DOUBLE_EQ(c.intensity,
                WaveformRendererEndOfTrack::criticalIntensity(c.elapsedMillis, 1000));
    }
}

// A plain TEST without the deck fixture, so nothing here sets up a configured warning time and the
// default has to come back.
TEST(WaveformRendererEndOfTrackStateTest, DefaultWarningTimeBeforeTheSettingsExist) {
    EXPECT_EQ(WaveformRendererEndOfTrack::kDefaultRemainingTimeTriggerSeconds,
            WaveformRendererEndOfTrack::warningTimeSeconds());
    // The deck tests rely on this value: they take 35 s remaining as too early, 10 s as near the
    // end, and a 20 s track as too short to warn.
    EXPECT_EQ(30, WaveformRendererEndOfTrack::kDefaultRemainingTimeTriggerSeconds);
}

// A deck playing a loaded file near its end. The player owns the deck's
// "end_of_track"; here the test does.
class WaveformRendererEndOfTrackTest : public WaveformLayerFixture {
  protected:
    // The control is a member and thus exists before the body adds the layer that writes to it.
    WaveformRendererEndOfTrackTest()
            : m_endOfTrack(ConfigKey(kGroup, "end_of_track")) {
        m_renderer.addRenderer<WaveformRendererEndOfTrack>();
    }

    // Loads a file of that length and gives its track a waveform.
    bool loadFile(int seconds) {
        // Returns false if the file cannot be written or loaded, so callers assert on it. The
        // length is part of the file name, which keeps files of different lengths apart.
        EngineBuffer* pBuffer = m_decks.front()->getEngineBuffer();
        const QString path = writeStaircaseFile(QStringLiteral("end%1.wav").arg(seconds),
                seconds * kSampleRate,
                SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        if (path.isEmpty() || !loadAndWait(pBuffer, path)) {
            return false;
        }
        m_pTrack = pBuffer->getLoadedTrack();
        // Replaces the waveform with default-constructed entries, as these tests look only at the
        // warning.
        m_pTrack->setWaveform(makeWaveform(seconds * kSampleRate, [](int) {
            return WaveformData();
        }));
        return true;
    }

    static void setDeck(bool play, double timeRemaining) {
        set(kGroup, "play", play ? 1.0 : 0.0);
        set(kGroup, "time_remaining", timeRemaining);
    }

    // The border's share of the warning colour on the left edge.
    static double borderOpacity(const QImage& image) {
        // Reads one pixel inside the border and scales its red linearly: the bare canvas gives 0,
        // the full warning colour 1, and a red halfway between them 0.5.
        const QColor pixel = image.pixelColor(1, image.height() / 2);
        return (pixel.red() - kCanvas.red()) / double(kWarning.red() - kCanvas.red());
    }

    ControlObject m_endOfTrack;
};

TEST_F(WaveformRendererEndOfTrackTest, BlinksNearTheEndAndDrivesTheIndicator) {
    ASSERT_TRUE(loadFile(40));
    ASSERT_TRUE(start(QString()));
    set(kGroup, "loop_enabled", 0.0);
    // The indicator has to start at 0, or the first case could not show that the layer left it
    // alone.
    ASSERT_EQ(0.0, m_endOfTrack.get());
    struct Case {
        const char* name;
        bool play;
        double timeRemaining;
        bool warning;
    };
    // The cases share one renderer and run in order, so they also test the transitions: stopping
    // clears the warning and playing again brings it back.
    for (const Case& c : {Case{"far from the end", true, 35, false},
                 Case{"near the end", true, 10, true},
                 Case{"stopped near the end", false, 10, false},
                 Case{"playing again", true, 5, true},
                 Case{"at the end", true, 0, true}}) {
        SCOPED_TRACE(c.name);
        setDeck(c.play, c.timeRemaining);
        // The deck may not keep a value written to "play". This makes sure the frame is drawn in
        // the state the case describes.
        ASSERT_EQ(c.play, get(kGroup, "play") > 0.0);
        const QImage image = render();
        EXPECT_EQ(c.warning ? 1.0 : 0.0, m_endOfTrack.get());
        if (c.warning) {
            // How red the border is depends on the blink phase at the moment of drawing, so no
            // exact shade is expected.
            EXPECT_GT(image.pixelColor(1, kHeight / 2).red(), kCanvas.red());
        } else {
            // Pixel 1 lies in the border and kWidth - 5 in the last background fill, so both parts
            // of the warning must be absent.
            EXPECT_TRUE(isCanvas(image.pixelColor(1, kHeight / 2)));
            EXPECT_TRUE(isCanvas(image.pixelColor(kWidth - 5, kHeight / 2)));
        }
    }
}

TEST_F(WaveformRendererEndOfTrackTest, LoopingDeckNeverBlinks) {
    ASSERT_TRUE(loadFile(40));
    ASSERT_TRUE(start(QString()));
    setDeck(true, 10);
    render();
    // Shows that the warning was on before the loop, so the 0 below is the loop's doing.
    ASSERT_EQ(1.0, m_endOfTrack.get());
    // A loop near the end of the track, switched on.
    set(kGroup, "loop_start_position", 36.0 * kSampleRate * 2);
    set(kGroup, "loop_end_position", 38.0 * kSampleRate * 2);
    set(kGroup, "loop_enabled", 1.0);
    // Confirms that the deck accepted the loop; otherwise the next frame would not test looping.
    ASSERT_GT(get(kGroup, "loop_enabled"), 0.0);
    const QImage image = render();
    EXPECT_EQ(0.0, m_endOfTrack.get());
    EXPECT_TRUE(isCanvas(image.pixelColor(1, kHeight / 2)));
    set(kGroup, "loop_enabled", 0.0);
    render();
    EXPECT_EQ(1.0, m_endOfTrack.get());
}

TEST_F(WaveformRendererEndOfTrackTest, TrackShorterThanTheWarningTimeNeverBlinks) {
    ASSERT_TRUE(loadFile(20));
    ASSERT_TRUE(start(QString()));
    // One second left is well within the 30 s warning time, so only the track's length can keep
    // the warning off.
    setDeck(true, 1);
    ASSERT_GT(get(kGroup, "play"), 0.0);
    const QImage image = render();
    EXPECT_EQ(0.0, m_endOfTrack.get());
    EXPECT_TRUE(isCanvas(image.pixelColor(1, kHeight / 2)));
}

TEST_F(WaveformRendererEndOfTrackTest, EjectEndsTheWarning) {
    ASSERT_TRUE(loadFile(40));
    ASSERT_TRUE(start(QString()));
    setDeck(true, 10);
    render();
    ASSERT_EQ(1.0, m_endOfTrack.get());
    // No frame draws the layer without a track.
    m_renderer.setTrack(TrackPointer());
    // There is no render between setTrack and this check: dropping the track must clear the
    // control by itself.
    EXPECT_EQ(0.0, m_endOfTrack.get());
}

TEST_F(WaveformRendererEndOfTrackTest, BackgroundDarkensTowardTheEnd) {
    ASSERT_TRUE(loadFile(40));
    ASSERT_TRUE(start(QString()));
    setDeck(true, 0);
    const QImage image = render();
    saveScreenshot(image, QStringLiteral("WaveformRendererEndOfTrack_Blink"));
    // The four fills start at 1/2, 5/8, 3/4 and 7/8 of the width; the play
    // marker is in the middle.
    const int row = kHeight / 2;
    // With a width of 400 the fills start at 200, 250, 300 and 350, and the samples are taken at
    // 210, 260, 310 and 360. The 10 pixels keep clear of the fill edges and the play marker.
    const int first = image.pixelColor(kWidth / 2 + 10, row).red();
    const int second = image.pixelColor(kWidth * 5 / 8 + 10, row).red();
    const int third = image.pixelColor(kWidth * 3 / 4 + 10, row).red();
    const int fourth = image.pixelColor(kWidth * 7 / 8 + 10, row).red();
    EXPECT_TRUE(isCanvas(image.pixelColor(kWidth / 2 - 10, row)));
    EXPECT_LT(kCanvas.red(), first);
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_LT(third, fourth);
}

// The exact start of the blink is unknown, so two timers bracket it and each frame is checked
// against the intensities possible in that span. If a frame falls between 248 and 256 ms, the
// intensity lies between 0.488 and 0.504, and the border's opacity must be between 0.224 and
// 0.272.
TEST_F(WaveformRendererEndOfTrackTest, BorderFollowsTheBlink) {
    ASSERT_TRUE(loadFile(40));
    setDeck(true, 10);
    // The layer's blink starts in init, between these two.
    PerformanceTimer beforeInit;
    beforeInit.start();
    ASSERT_TRUE(start(QString()));
    PerformanceTimer afterInit;
    afterInit.start();
    for (int target : {0, 250, 500, 750}) {
        SCOPED_TRACE(target);
        // The targets ascend, so one pair of timers serves all of them. A target already passed is
        // not waited for.
        while (beforeInit.elapsed().toIntegerMillis() < target) {
            QTest::qSleep(1);
        }
        // Read before drawing from the timer started last, this cannot exceed the blink's age. The
        // value below is read after drawing from the timer started first, plus 1 for the truncated
        // millisecond, so it cannot fall short.
        const qint64 earliest = afterInit.elapsed().toIntegerMillis();
        const QImage image = render();
        const qint64 latest = beforeInit.elapsed().toIntegerMillis() + 1;
        double low = 1.0;
        double high = 0.0;
        // Every millisecond is tried because the extreme can lie inside the span: from 498 to 503
        // ms the ends give 0.004 and 0.006, but 500 gives 0.
        for (qint64 millis = earliest; millis <= latest; ++millis) {
            const double intensity = WaveformRendererEndOfTrack::criticalIntensity(millis, 1000);
            low = std::min(low, intensity);
            high = std::max(high, intensity);
        }
        // The border is drawn at half the intensity.
        const double opacity = borderOpacity(image);
        // The 0.02 leaves room for rounding to whole colour values.
        EXPECT_GE(opacity, 0.5 * low - 0.02);
        EXPECT_LE(opacity, 0.5 * high + 0.02);
    }
}

} // namespace
