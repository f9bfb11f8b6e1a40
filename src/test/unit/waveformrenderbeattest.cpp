/*
 * Renders the beat layer alone and checks where its lines fall, how the grid's alpha scales them,
 * when none are drawn and what happens to beats too dense to tell apart. A test calls start(),
 * then sets beats as a regular grid or as a map of frames, and reads the frame through
 * paintedAlong(). Beats are placed by pixel with sampleAt(), so they can be set once start() has
 * fixed size and play position.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QVector>
#include <set>

#include "test/unit/screenshot.h"
#include "test/unit/waveformlayerfixture.h"
#include "track/beatfactory.h"
#include "track/beatmap.h"
#include "track/track.h"
#include "waveform/renderers/waveformrenderbeat.h"

namespace {

// 441 BPM at 44.1 kHz: a beat every 6000 frames, 60 pixels at zoom 1.
constexpr double kBpm = 441.0;
constexpr int kBeatPixels = 60;

class WaveformRenderBeatTest : public WaveformLayerFixture {
  protected:
    // The track is loaded here so that beats can be built from it with a known sample rate;
    // start() keeps it.
    WaveformRenderBeatTest() {
        m_renderer.addRenderer<WaveformRenderBeat>();
        loadGeneratedTrack(kFrames, [](int) { return WaveformData(); });
        m_pTrack->setSampleRate(kSampleRate);
    }

    // The grid takes its first beat in samples, two to a frame. At play position 0.5 pixel 35 is
    // 441000 - 165 * 200 = 408000.
    void setGrid(double bpm, double firstBeatPixel) {
        m_pTrack->setBeats(BeatFactory::makeBeatGrid(*m_pTrack, bpm, sampleAt(firstBeatPixel)));
    }

    // Beats of a map at the given frames.
    void setMap(const QVector<double>& frames) {
        m_pTrack->setBeats(BeatsPointer(new BeatMap(*m_pTrack, kSampleRate, frames)));
    }

    // Painted positions along the time axis, apart from the play marker.
    static std::set<int> paintedAlong(const QImage& image, Qt::Orientation orientation) {
        std::set<int> painted;
        const bool horizontal = orientation == Qt::Horizontal;
        const int length = horizontal ? image.width() : image.height();
        const int middle = (horizontal ? image.height() : image.width()) / 2;
        for (int i = 0; i < length; ++i) {
            if (std::abs(i - length / 2) <= 1) {
                continue;
            }
            const QColor pixel = horizontal ? image.pixelColor(i, middle)
                                            : image.pixelColor(middle, i);
            if (!isCanvas(pixel)) {
                painted.insert(i);
            }
        }
        return painted;
    }

    // An antialiased line of width 1 on a pixel edge covers the pixels on
    // both sides of it.
    static std::set<int> linesAt(std::initializer_list<int> edges) {
        std::set<int> painted;
        for (int edge : edges) {
            painted.insert(edge - 1);
            painted.insert(edge);
        }
        return painted;
    }
};

const QString kWhiteBeats = QStringLiteral("<BeatColor>#ffffff</BeatColor>");

TEST_F(WaveformRenderBeatTest, LinesAtTheBeatsOfTheGrid) {
    for (Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        const bool vertical = orientation == Qt::Vertical;
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        // Width and height trade places for the vertical case, so the time axis stays 400 pixels
        // long and the same beats are expected.
        ASSERT_TRUE(start(kWhiteBeats +
                        (vertical ? QStringLiteral("<Orientation>vertical</Orientation>")
                                  : QString()),
                vertical ? kHeight : kWidth,
                vertical ? kWidth : kHeight));
        // Set again after start(), as sampleAt() depends on the size. The seven beats run from 35
        // to 35 + 6 * 60 = 395 and miss the skipped pixels 199 to 201.
        setGrid(kBpm, 35);
        const QImage image = render();
        saveScreenshot(image,
                QStringLiteral("WaveformRenderBeat_Grid_%1")
                        .arg(vertical ? "vertical" : "horizontal"));
        // The grid reaches back before the first beat given: 35 - 60 < 0.
        EXPECT_EQ(linesAt({35, 95, 155, 215, 275, 335, 395}), paintedAlong(image, orientation));
    }
}

TEST_F(WaveformRenderBeatTest, BeatGridAlpha) {
    ASSERT_TRUE(start(kWhiteBeats));
    setGrid(kBpm, 35);
    struct Case {
        int alpha;
        double opacity;
    };
    // The strength at alpha 100 is the measure for the others. The canvas is subtracted because
    // its red of 10 is there without a line.
    m_renderer.setBeatGridAlpha(100);
    const int full = render().pixelColor(35, kHeight / 2).red() - kCanvas.red();
    ASSERT_GT(full, 100);
    for (const Case& c : {Case{0, 0.0}, Case{50, 0.5}, Case{90, 0.9}}) {
        SCOPED_TRACE(c.alpha);
        m_renderer.setBeatGridAlpha(c.alpha);
        const int red = render().pixelColor(35, kHeight / 2).red() - kCanvas.red();
        // Alpha is a percentage and acts linearly: at 50 the line adds half the red it adds at
        // 100, give or take 3.
        EXPECT_NEAR(c.opacity * full, red, 3);
    }
}

TEST_F(WaveformRenderBeatTest, NoLinesWithoutBeats) {
    ASSERT_TRUE(start(kWhiteBeats));
    struct Case {
        const char* name;
        std::function<void()> beats;
    };
    // Each callback replaces the beats of the same track. The last case lies beyond the right edge
    // at pixel 400; sampleAt() is halved because a map counts in frames.
    for (const Case& c : {Case{"no beats", [this] { m_pTrack->setBeats(BeatsPointer()); }},
                 Case{"zero BPM", [this] { setGrid(0.0, 35); }},
                 Case{"negative BPM", [this] { setGrid(-120.0, 35); }},
                 Case{"map without beats", [this] { setMap({}); }},
                 Case{"map with beats only after the view",
                         [this] { setMap({sampleAt(420) / 2, sampleAt(500) / 2}); }}}) {
        SCOPED_TRACE(c.name);
        c.beats();
        EXPECT_TRUE(paintedAlong(render(), Qt::Horizontal).empty());
    }
}

TEST_F(WaveformRenderBeatTest, BeatsCrowdedIntoOnePixelDrawOneLine) {
    ASSERT_TRUE(start(kWhiteBeats));
    // One beat on every pixel, and then a beat on every frame: 100 beats
    // to a pixel, 40000 in view.
    QVector<double> sparse;
    QVector<double> dense;
    // Frames again: pixel 0 is sample 401000, which is frame 200500, and a pixel spans 100 frames.
    const double firstFrame = sampleAt(0) / 2;
    for (int pixel = 0; pixel < kWidth; ++pixel) {
        sparse.append(firstFrame + pixel * kSamplesPerPixel / 2);
    }
    // Up to those drawn on the last pixel.
    for (int frame = 0; frame < (kWidth - 0.5) * kSamplesPerPixel / 2; ++frame) {
        dense.append(firstFrame + frame);
    }
    setMap(sparse);
    const QImage once = render();
    setMap(dense);
    const QImage crowded = render();
    saveScreenshot(crowded, QStringLiteral("WaveformRenderBeat_Crowded"));
    // Identical images show that the extra beats on a pixel leave no trace, neither darker nor
    // wider lines.
    EXPECT_EQ(once, crowded);
    // The grid's own opacity, not the sum of a hundred lines.
    EXPECT_LT(crowded.pixelColor(100, kHeight / 2).red(), 200);
}

} // namespace
