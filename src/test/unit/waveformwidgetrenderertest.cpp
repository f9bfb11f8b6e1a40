/*
 * Checks how the waveform renderer turns zoom, rate, gain and play position into the numbers its
 * layers draw with, and which layers it draws at all. Some tests use the fixture's m_renderer
 * through build() and prepare(); others construct a renderer for each case, so that no state
 * carries over. Where those draw, the order is init(), setup(), resize(), setTrack(),
 * onPreRender() and then draw(). The track length and play position for a frame are taken over in
 * onPreRender(), so the tests read them only after it.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <climits>

#include "test/unit/countingpaintdevice.h"
#include "test/unit/waveformlayerfixture.h"
#include "track/track.h"
#include "waveform/renderers/waveformrendererabstract.h"
#include "waveform/renderers/waveformrendererfilteredsignal.h"
#include "waveform/visualplayposition.h"

namespace {

// Counts its draws; paints nothing.
class DrawCountingLayer : public WaveformRendererAbstract {
  public:
    explicit DrawCountingLayer(WaveformWidgetRenderer* pRenderer)
            : WaveformRendererAbstract(pRenderer) {
    }
    void setup(const QDomNode&, const SkinContext&) override {
    }
    // Leaves the device untouched, so the lines counted there come from the play marker alone.
    void draw(QPainter*, QPaintEvent*) override {
        ++m_draws;
    }
    int m_draws = 0;
};

// The track_samples control counts both channels, so this track appears there as 882000.
constexpr int kTrackFrames = 441000; // ten seconds

class WaveformWidgetRendererTest : public WaveformLayerFixture {
  protected:
    // Flat levels are enough, since the tests look at positions, lengths and gains and not at the
    // drawn signal. The track ends up in m_pTrack and its length in track_samples.
    void loadTrack() {
        loadGeneratedTrack(kTrackFrames, [](int) { return levels(100, 100, 100, 100); });
    }
};

// Needs neither a track nor a prepared frame: the zoom is clamped as it is set. The cases cover
// both ends, their neighbours and values far outside.
TEST_F(WaveformWidgetRendererTest, ZoomIsClampedToOneToTen) {
    struct Case {
        int zoom;
        double factor;
    };
    for (const Case& c : {Case{0, 1.0},
                 Case{-3, 1.0},
                 Case{1, 1.0},
                 Case{4, 4.0},
                 Case{10, 10.0},
                 Case{11, 10.0},
                 Case{25, 10.0}}) {
        SCOPED_TRACE(c.zoom);
        m_renderer.setZoom(c.zoom);
        EXPECT_EQ(c.factor, m_renderer.getZoomFactor());
    }
}

// The adjustment is rate times range times direction, at most 0.99. Visual samples per pixel are
// zoom times one plus that: 0.5 * 0.5 * 1 is 0.25, and at zoom 4 this gives 4 * 1.25 = 5. The
// result does not fall below 0.01.
TEST_F(WaveformWidgetRendererTest, RateAdjustAndItsFloor) {
    loadTrack();
    build(bandColors(), 400, 100);
    struct Case {
        double rate;
        double range;
        double direction;
        int zoom;
        double rateAdjust;
        double visualSamplesPerPixel;
    };
    for (const Case& c : {Case{0.0, 0.08, 1.0, 1, 0.0, 1.0},
                 Case{1.0, 0.99, 1.0, 1, 0.99, 1.99},
                 Case{1.0, 2.0, 1.0, 1, 0.99, 1.99},
                 Case{1.0, 0.5, -1.0, 1, -0.5, 0.5},
                 Case{0.5, 0.5, 1.0, 4, 0.25, 5.0},
                 // Only the product's top is limited: below it goes on
                 // until the samples per pixel reach their floor.
                 Case{-1.0, 2.0, 1.0, 1, -2.0, 0.01},
                 Case{-1.0, 1.0, 1.0, 3, -1.0, 0.01}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " " << c.range << " " << c.direction);
        set(QString::fromLatin1(kGroup), "rateRange", c.range);
        set(QString::fromLatin1(kGroup), "rate", c.rate);
        set(QString::fromLatin1(kGroup), "rate_dir", c.direction);
        // Makes sure the controls took the values unchanged; otherwise a failure below could come
        // from the control and not from the renderer.
        ASSERT_EQ(c.rate, get(QString::fromLatin1(kGroup), "rate"));
        ASSERT_EQ(c.range, get(QString::fromLatin1(kGroup), "rateRange"));
        m_renderer.setZoom(c.zoom);
        prepare(0.5);
        EXPECT_DOUBLE_EQ(c.rateAdjust, m_renderer.getRateAdjust());
        EXPECT_DOUBLE_EQ(c.visualSamplesPerPixel, m_renderer.getVisualSamplePerPixel());
        // Audio samples per pixel follow: the waveform's 100 audio samples
        // per visual sample.
        EXPECT_DOUBLE_EQ(100.0 * c.visualSamplesPerPixel, m_renderer.getAudioSamplePerPixel());
        // A play position of -1 means there is none. Even at the floor of 0.01 samples per pixel
        // the frame has to stay drawable.
        EXPECT_NE(-1.0, m_renderer.getPlayPos());
    }
}

TEST_F(WaveformWidgetRendererTest, DisplayGainIsTwiceTheTotalGain) {
    loadTrack();
    build(bandColors(), 400, 100);
    auto* pSignal = m_renderer.addRenderer<WaveformRendererFilteredSignal>();
    // This layer is added after build(), so the test initialises it itself.
    pSignal->init();
    for (const double totalGain : {0.5, 0.25, 1.5, 0.0}) {
        SCOPED_TRACE(totalGain);
        ControlObject::set(ConfigKey(kGroup, "total_gain"), totalGain);
        prepare(0.5);
        // A total gain of 0.5 is therefore the neutral setting, with a display gain of 1, and 0
        // stays 0 instead of falling back to a default.
        EXPECT_DOUBLE_EQ(2.0 * totalGain, m_renderer.getGain());
        // Without a factory the visual gains are 1.
        float allGain = -1.0f;
        // Null stands for a gain the caller does not want; only the overall one is asked for.
        pSignal->getGains(&allGain, nullptr, nullptr, nullptr);
        EXPECT_FLOAT_EQ(static_cast<float>(2.0 * totalGain), allGain);
    }
}

// Without a waveform (or without a length or a position) nothing but the
// background layer is drawn, and no play marker.
TEST_F(WaveformWidgetRendererTest, OnlyTheBackgroundWithoutWaveformLengthOrPosition) {
    // Nothing is the control case: with everything in place, both layers and the marker have to
    // appear.
    enum class Missing { Waveform, Length, Position, Nothing };
    struct Case {
        Missing missing;
        double enginePosition;
    };
    for (const Case& c : {Case{Missing::Waveform, 0.0},
                 Case{Missing::Waveform, 0.5},
                 Case{Missing::Waveform, 1.0},
                 Case{Missing::Length, 0.5},
                 Case{Missing::Position, 0.5},
                 Case{Missing::Nothing, 0.5}}) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.missing) << " at "
                                        << c.enginePosition);
        WaveformWidgetRenderer renderer(kGroup);
        // The layer added first counts as the background, so the order of these two calls matters.
        auto* pBackground = renderer.addRenderer<DrawCountingLayer>();
        auto* pSignal = renderer.addRenderer<DrawCountingLayer>();
        ASSERT_TRUE(renderer.init());
        renderer.setup(node(bandColors()), m_context);
        renderer.resize(400, 100, 1.0f);
        if (c.missing == Missing::Waveform) {
            m_pTrack = Track::createUncached(QFileInfo(QStringLiteral("bare.wav")));
            // The bare track gets a valid length, so the waveform is the only thing missing in
            // this case.
            ControlObject::set(ConfigKey(kGroup, "track_samples"), kTrackFrames * 2.0);
        } else {
            loadTrack();
        }
        if (c.missing == Missing::Length) {
            // Has to come after loadTrack(), which sets the length itself.
            ControlObject::set(ConfigKey(kGroup, "track_samples"), 0.0);
        }
        renderer.setTrack(m_pTrack);
        if (c.missing == Missing::Position) {
            // The position object is looked up by group and outlives this round's renderer; the
            // next case makes it valid again through setPlayPosition().
            VisualPlayPosition::getVisualPlayPosition(QString::fromLatin1(kGroup))
                    ->setInvalid();
        } else {
            setPlayPosition(c.enginePosition);
        }
        renderer.onPreRender(&m_vsyncThread);

        CountingPaintDevice device(400, 100);
        {
            // The inner block ends the painter before the device is examined.
            QPainter painter(&device);
            renderer.draw(&painter, nullptr);
        }
        const bool drawn = c.missing == Missing::Nothing;
        // Whether the position is -1 tells the same story as the layer counts: it is set only when
        // waveform, length and position are all there.
        EXPECT_EQ(drawn, renderer.getPlayPos() != -1.0);
        EXPECT_EQ(1, pBackground->m_draws);
        EXPECT_EQ(drawn ? 1 : 0, pSignal->m_draws);
        // The play marker: three lines.
        EXPECT_EQ(drawn ? 3 : 0, device.engine().count(CountingPaintEngine::Kind::Lines));
    }
}

TEST_F(WaveformWidgetRendererTest, TrackSamplesUnknownFromSetTrackToTheNextFrame) {
    loadTrack();
    build(bandColors(), 400, 100);
    prepare(0.5);
    EXPECT_EQ(kTrackFrames * 2, m_renderer.getTrackSamples());

    // Half as many frames, so the new length of 441000 samples cannot be mistaken for the old
    // 882000.
    loadGeneratedTrack(kTrackFrames / 2, [](int) { return levels(50, 50, 50, 50); });
    m_renderer.setTrack(m_pTrack);
    // The old length must not be used with the new waveform, so it is dropped at once and not kept
    // until the next frame.
    EXPECT_EQ(-1, m_renderer.getTrackSamples());
    // Until then the frame is the background alone.
    CountingPaintDevice device(400, 100);
    {
        QPainter painter(&device);
        m_renderer.draw(&painter, nullptr);
    }
    EXPECT_EQ(0, device.engine().count(CountingPaintEngine::Kind::Lines));

    // Only this call reads the length control again and ends the state without a length.
    m_renderer.onPreRender(&m_vsyncThread);
    EXPECT_EQ(kTrackFrames, m_renderer.getTrackSamples());
}

// The length is the extent along the time axis: the width of a horizontal
// display, the height of a vertical one; the play marker crosses it.
TEST_F(WaveformWidgetRendererTest, OrientationSetsLengthAndPlayMarker) {
    struct Case {
        QString orientation;
        int width;
        int height;
        int length;
    };
    // A missing orientation means horizontal, and upper or lower case makes no difference.
    for (const Case& c : {Case{QString(), 400, 100, 400},
                 Case{QStringLiteral("horizontal"), 300, 120, 300},
                 Case{QStringLiteral("vertical"), 100, 400, 400},
                 Case{QStringLiteral("VERTICAL"), 120, 300, 300}}) {
        SCOPED_TRACE(qPrintable(c.orientation));
        loadTrack();
        WaveformWidgetRenderer renderer(kGroup);
        ASSERT_TRUE(renderer.init());
        renderer.setup(node(bandColors() + QStringLiteral("<Orientation>") + c.orientation +
                               QStringLiteral("</Orientation>")),
                m_context);
        renderer.resize(c.width, c.height, 1.0f);
        renderer.setTrack(m_pTrack);
        renderer.setPlayMarkerPosition(0.25);
        setPlayPosition(0.5);
        renderer.onPreRender(&m_vsyncThread);
        const bool vertical = c.orientation.toLower() == QStringLiteral("vertical");
        EXPECT_EQ(vertical ? Qt::Vertical : Qt::Horizontal, renderer.getOrientation());
        EXPECT_EQ(c.length, renderer.getLength());

        // 100 audio samples per pixel: the track is 4410 pixels long.
        ASSERT_DOUBLE_EQ(4410.0, renderer.getTrackPixelCount());
        // The marker stands at a quarter of the length, so a quarter of the display lies before
        // the play position and three quarters after it. With a length of 400 that is 0.5 - 100 /
        // 4410, about 0.477, up to 0.5 + 300 / 4410, about 0.568.
        EXPECT_DOUBLE_EQ(0.5 - 0.25 * c.length / 4410.0, renderer.getFirstDisplayedPosition());
        EXPECT_DOUBLE_EQ(0.5 + 0.75 * c.length / 4410.0, renderer.getLastDisplayedPosition());

        CountingPaintDevice device(c.width, c.height);
        {
            QPainter painter(&device);
            renderer.draw(&painter, nullptr);
        }
        const QVector<CountingPaintEngine::Call>& calls = device.engine().calls();
        ASSERT_EQ(3, calls.size());
        // The lengths used, 400 and 300, divide by four without a remainder, so the marker falls
        // on whole pixels: 100 and 75.
        const int marker = c.length / 4;
        // The centre line comes first, then its neighbours one pixel after and one before. The
        // order counts, as calls are compared by index.
        const int offsets[] = {0, 1, -1};
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(1, calls[i].lines.size());
            const QLineF line = calls[i].lines.first();
            const int at = marker + offsets[i];
            const QLineF expected = vertical ? QLineF(0, at, c.width, at)
                                             : QLineF(at, 0, at, c.height);
            EXPECT_EQ(expected, line) << i;
        }
        EXPECT_EQ(QColor(255, 0, 255), calls[0].pen.color());
        EXPECT_EQ(QColor(0, 0, 0), calls[1].pen.color());
    }
}

// Four hours at 96 kHz in stereo is more samples than a 32-bit count holds.
TEST_F(WaveformWidgetRendererTest, TrackSamplesPastThirtyTwoBits) {
    // The LL suffix makes the whole product 64 bits wide. It comes to 2764800000, while INT_MAX is
    // 2147483647.
    const qint64 trackSamples = 4LL * 3600 * 96000 * 2;
    ASSERT_GT(trackSamples, static_cast<qint64>(INT_MAX));
    // Only the waveform's ratio of audio to visual samples matters here,
    // so a short one at the same rates stands in for the whole.
    m_pTrack = Track::createUncached(QFileInfo(QStringLiteral("long.wav")));
    // Ten seconds of stereo at 96 kHz, 1920000 samples, which is enough to get the real ratio.
    auto pWaveform = WaveformPointer::create(96000, 96000 * 2 * 10, kVisualSampleRate, -1);
    // Marks the whole waveform as analysed, though its data was never filled in.
    pWaveform->setCompletion(pWaveform->getDataSize());
    const double ratio = pWaveform->getAudioVisualRatio();
    m_pTrack->setWaveform(pWaveform);
    // The control carries a double, which holds whole numbers of this size exactly.
    ControlObject::set(ConfigKey(kGroup, "track_samples"), static_cast<double>(trackSamples));
    build(bandColors(), 400, 100);

    for (const double position : {0.0, 0.5, 0.999}) {
        SCOPED_TRACE(position);
        prepare(position);
        EXPECT_EQ(trackSamples, m_renderer.getTrackSamples());
        // The factor 0.5 turns samples of two channels into frames; at zoom 1 and without a rate
        // change, one pixel covers as many frames as the ratio says.
        const double pixels = trackSamples * 0.5 / ratio;
        EXPECT_DOUBLE_EQ(pixels, m_renderer.getTrackPixelCount());
        // The position may be rounded to a pixel, so it can differ from the requested one by up to
        // one pixel's share of the track.
        EXPECT_NEAR(position, m_renderer.getPlayPos(), 1.0 / pixels);
        // 200 is half of the 400-pixel display: the first position shown lies that far before the
        // marker.
        EXPECT_NEAR(m_renderer.getPlayPos() - 200.0 / pixels,
                m_renderer.getFirstDisplayedPosition(),
                1e-12);
        // The play position lies under the marker, in the middle.
        EXPECT_NEAR(200.0,
                m_renderer.transformSamplePositionInRendererWorld(
                        m_renderer.getPlayPos() * trackSamples),
                1e-6);
        // A sample index that overflowed 32 bits could turn negative here, most likely at 0.999.
        EXPECT_GE(m_renderer.getPlayPosVSample(), 0);
    }
}

// An alignment counts only across the time axis: top and bottom for a horizontal display, left and
// right for a vertical one. Other words, or none, centre the signal, and case is ignored.
TEST_F(WaveformWidgetRendererTest, SignalAlignmentFromTheSkin) {
    struct Case {
        QString orientation;
        QString align;
        Qt::Alignment alignment;
    };
    const QString vertical = QStringLiteral("vertical");
    for (const Case& c : {Case{QString(), QStringLiteral("Bottom"), Qt::AlignBottom},
                 Case{QString(), QStringLiteral("bottom"), Qt::AlignBottom},
                 Case{QString(), QStringLiteral("BOTTOM"), Qt::AlignBottom},
                 Case{QString(), QStringLiteral("Top"), Qt::AlignTop},
                 Case{QString(), QStringLiteral("left"), Qt::AlignCenter},
                 Case{QString(), QStringLiteral("right"), Qt::AlignCenter},
                 Case{QString(), QStringLiteral("center"), Qt::AlignCenter},
                 Case{QString(), QString(), Qt::AlignCenter},
                 Case{vertical, QStringLiteral("Left"), Qt::AlignLeft},
                 Case{vertical, QStringLiteral("RIGHT"), Qt::AlignRight},
                 Case{vertical, QStringLiteral("bottom"), Qt::AlignCenter},
                 Case{vertical, QStringLiteral("top"), Qt::AlignCenter}}) {
        SCOPED_TRACE(testing::Message() << qPrintable(c.orientation) << " " << qPrintable(c.align));
        WaveformWidgetRenderer renderer(kGroup);
        auto* pSignal = renderer.addRenderer<WaveformRendererFilteredSignal>();
        renderer.setup(node(QStringLiteral("<Orientation>") + c.orientation +
                               QStringLiteral("</Orientation><Align>") + c.align +
                               QStringLiteral("</Align>")),
                m_context);
        // Read from the layer and not from the renderer, so the setup must have been passed on. No
        // init() is needed for it.
        EXPECT_EQ(c.alignment, pSignal->getAlignment());
        EXPECT_EQ(c.orientation.isEmpty() ? Qt::Horizontal : Qt::Vertical,
                pSignal->getOrientation());
    }
}

// With the display enabled, a band's gain is its filter value, or 0 once its kill is above 0. With
// it off or its control absent, the three gains are 1.
TEST_F(WaveformWidgetRendererTest, EqualiserGainsAndKills) {
    struct Case {
        bool equaliserControl;
        double enabled;
        double lowKill;
        double midKill;
        double highKill;
        float low;
        float mid;
        float high;
    };
    // Filters: low 0.5, mid 0.75, high 1.5.
    for (const Case& c : {Case{true, 1.0, 1.0, 0.0, 0.0, 0.0f, 0.75f, 1.5f},
                 Case{true, 1.0, 0.0, 0.0, 0.0, 0.5f, 0.75f, 1.5f},
                 Case{true, 1.0, 0.0, 1.0, 1.0, 0.5f, 0.0f, 0.0f},
                 // Kills count above 0.
                 Case{true, 1.0, 0.05, 0.0, 0.0, 0.0f, 0.75f, 1.5f},
                 // The equaliser display off: neither filters nor kills.
                 Case{true, 0.0, 1.0, 1.0, 1.0, 1.0f, 1.0f, 1.0f},
                 Case{false, 0.0, 1.0, 0.0, 0.0, 1.0f, 1.0f, 1.0f}}) {
        SCOPED_TRACE(testing::Message() << c.equaliserControl << " " << c.enabled << " "
                                        << c.lowKill << c.midKill << c.highKill);
        // The previous round's controls have to go before new ones with the same keys are made,
        // and so that filterWaveformEnable is really absent in the last case.
        m_controls.clear();
        if (c.equaliserControl) {
            addControl("filterWaveformEnable", c.enabled);
        }
        addControl("filterLow", 0.5);
        addControl("filterMid", 0.75);
        addControl("filterHigh", 1.5);
        addControl("filterLowKill", c.lowKill);
        addControl("filterMidKill", c.midKill);
        addControl("filterHighKill", c.highKill);
        WaveformWidgetRenderer renderer(kGroup);
        auto* pSignal = renderer.addRenderer<WaveformRendererFilteredSignal>();
        // Comes after the controls are created, since the renderer and its layer have to find them
        // here.
        ASSERT_TRUE(renderer.init());
        float low = -1.0f;
        float mid = -1.0f;
        float high = -1.0f;
        // The variables start at -1, which no case expects, so a gain that was not written would
        // show.
        pSignal->getGains(nullptr, &low, &mid, &high);
        EXPECT_FLOAT_EQ(c.low, low);
        EXPECT_FLOAT_EQ(c.mid, mid);
        EXPECT_FLOAT_EQ(c.high, high);
        // Each band on its own reads the same.
        float lowOnly = -1.0f;
        // Asking for one band must not depend on the other pointers being given.
        pSignal->getGains(nullptr, &lowOnly, nullptr, nullptr);
        EXPECT_FLOAT_EQ(c.low, lowOnly);
    }
}

} // namespace
