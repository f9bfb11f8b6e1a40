#include <gtest/gtest.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "control/controlobject.h"
#include "skin/skincontext.h"
#include "test/unit/glwaveformharness.h"
#include "test/unit/screenshot.h"
#include "test/unit/waveformrenderfixture.h"
#include "test/unit/xserverskip.h"
#include "track/track.h"
#include "waveform/renderers/glslwaveformrendererfilteredsignal.h"
#include "waveform/renderers/glslwaveformrendererrgbsignal.h"
#include "waveform/renderers/glvsynctestrenderer.h"
#include "waveform/renderers/glwaveformrendererfilteredsignal.h"
#include "waveform/renderers/glwaveformrendererrgb.h"
#include "waveform/renderers/glwaveformrenderersimplesignal.h"

namespace {

// Ten seconds: 4410 frames of waveform entries, one per pixel at zoom 1.
constexpr int kTrackFrames = 441000;
// Along the time axis and across it.
constexpr int kLength = 400;
constexpr int kBreadth = 100;
constexpr int kTolerance = 2;

enum class Layer { Filtered, Simple, RGB, ShaderFiltered, ShaderRGB };

const char* layerName(Layer layer) {
    switch (layer) {
    case Layer::Filtered:
        return "filtered";
    case Layer::Simple:
        return "simple";
    case Layer::RGB:
        return "rgb";
    case Layer::ShaderFiltered:
        return "glsl-filtered";
    case Layer::ShaderRGB:
        return "glsl-rgb";
    }
    return "";
}

// Slowly varying levels, different in each band and channel, never 0.
unsigned char level(int frame, double period, double phase, int floor, int swing) {
    return static_cast<unsigned char>(
            floor + swing * 0.5 * (1.0 + std::sin(frame / period + phase)));
}

WaveformData leftLevels(int frame) {
    return WaveformRenderFixture::levels(level(frame, 23.0, 0.0, 20, 90),
            level(frame, 37.0, 1.0, 15, 70),
            level(frame, 53.0, 2.0, 10, 60),
            level(frame, 29.0, 0.5, 20, 100));
}

WaveformData rightLevels(int frame) {
    return WaveformRenderFixture::levels(level(frame, 31.0, 2.5, 15, 60),
            level(frame, 19.0, 0.3, 20, 90),
            level(frame, 43.0, 1.7, 10, 100),
            level(frame, 41.0, 3.0, 10, 80));
}

double magnitude(double low, double mid, double high) {
    return std::sqrt(low * low + mid * mid + high * high) / std::sqrt(3.0);
}

// How far the layer reaches from the axis for the left (up or left) and
// the right channel, in levels of 0 to 255 before the gain; one-sided
// layers reach `up` from their edge.
struct Reach {
    double up;
    double down;
};

// The band gains of the equaliser display.
struct BandGains {
    double low;
    double mid;
    double high;
};
constexpr BandGains kUnity{1.0, 1.0, 1.0};

Reach reachOf(Layer layer,
        bool centre,
        const WaveformData& left,
        const WaveformData& right,
        const BandGains& gains) {
    const auto& l = left.filtered;
    const auto& r = right.filtered;
    switch (layer) {
    case Layer::Filtered:
    case Layer::ShaderFiltered: {
        const double up = std::max({l.low * gains.low, l.mid * gains.mid, l.high * gains.high});
        const double down =
                std::max({r.low * gains.low, r.mid * gains.mid, r.high * gains.high});
        return centre ? Reach{up, down} : Reach{std::max(up, down), 0};
    }
    case Layer::Simple:
        return centre ? Reach{double(l.all), double(r.all)}
                      : Reach{double(std::max(l.all, r.all)), 0};
    case Layer::RGB:
    case Layer::ShaderRGB:
        if (centre) {
            return Reach{magnitude(l.low * gains.low, l.mid * gains.mid, l.high * gains.high),
                    magnitude(r.low * gains.low, r.mid * gains.mid, r.high * gains.high)};
        }
        return Reach{magnitude(std::max(l.low, r.low) * gains.low,
                             std::max(l.mid, r.mid) * gains.mid,
                             std::max(l.high, r.high) * gains.high),
                0};
    }
    return Reach{0, 0};
}

// The lit stretch across one line of the picture; empty when first > last.
struct Extent {
    int first;
    int last;
    bool empty() const {
        return first > last;
    }
};

bool lit(QRgb pixel) {
    return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) > 40;
}

// The lit stretch across the picture at the given position along its
// time axis.
Extent measured(const QImage& image, Qt::Orientation orientation, int along) {
    const int breadth = orientation == Qt::Horizontal ? image.height() : image.width();
    Extent extent{breadth, -1};
    for (int across = 0; across < breadth; ++across) {
        const QRgb pixel = orientation == Qt::Horizontal ? image.pixel(along, across)
                                                         : image.pixel(across, along);
        if (lit(pixel)) {
            extent.first = std::min(extent.first, across);
            extent.last = std::max(extent.last, across);
        }
    }
    return extent;
}

int litPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += lit(image.pixel(x, y)) ? 1 : 0;
        }
    }
    return count;
}

// The last column with a lit pixel, -1 for none.
int lastLitColumn(const QImage& image) {
    for (int x = image.width() - 1; x >= 0; --x) {
        if (!measured(image, Qt::Horizontal, x).empty()) {
            return x;
        }
    }
    return -1;
}

struct ExtentCase {
    Layer layer;
    const char* align; // the skin's text
    bool vertical;
    double playPosition;

    Qt::Alignment alignment() const {
        const QLatin1String text(align);
        if (text == QLatin1String("top")) {
            return Qt::AlignTop;
        } else if (text == QLatin1String("bottom")) {
            return Qt::AlignBottom;
        } else if (text == QLatin1String("left")) {
            return Qt::AlignLeft;
        } else if (text == QLatin1String("right")) {
            return Qt::AlignRight;
        }
        return Qt::AlignCenter;
    }
};

std::string caseName(const ExtentCase& c) {
    return std::string(layerName(c.layer)) + "-" + c.align + (c.vertical ? "-vertical" : "") +
            "-at-" + std::to_string(static_cast<int>(c.playPosition * 100));
}

class GLWaveformLayerTest : public WaveformRenderFixture {
  protected:
    GLWaveformLayerTest()
            : m_context(config(), QStringLiteral("skin.xml")) {
        // The renderer shows twice the deck's total gain.
        ControlObject::set(ConfigKey(kGroup, "total_gain"), 0.5);
    }

    void SetUp() override {
        TARVO_SKIP_WITHOUT_X_SERVER();
    }

    // Band colours far from the black background; unless a test asks for
    // another, a black axis and play marker, so that only the signal
    // lights pixels.
    QDomElement node(const QString& align,
            bool vertical,
            const QString& axes = QStringLiteral("#000000")) {
        EXPECT_TRUE(m_document.setContent(
                QStringLiteral("<Visual>"
                               "<SignalColor>#ffff00</SignalColor>"
                               "<SignalLowColor>#ff3030</SignalLowColor>"
                               "<SignalMidColor>#30ff30</SignalMidColor>"
                               "<SignalHighColor>#3030ff</SignalHighColor>"
                               "<AxesColor>%3</AxesColor>"
                               "<Align>%1</Align>"
                               "<Orientation>%2</Orientation>"
                               "</Visual>")
                        .arg(align,
                                vertical ? QStringLiteral("vertical")
                                         : QStringLiteral("horizontal"),
                                axes)));
        return m_document.documentElement();
    }

    // A widget with just the layer, set up and initialised.
    std::unique_ptr<GLWaveformHarness> harness(Layer layer,
            const QString& align = QStringLiteral("center"),
            bool vertical = false,
            const QString& axes = QStringLiteral("#000000")) {
        auto pHarness = std::make_unique<GLWaveformHarness>(
                kGroup, vertical ? kBreadth : kLength, vertical ? kLength : kBreadth);
        WaveformWidgetRenderer& renderer = pHarness->renderer();
        switch (layer) {
        case Layer::Filtered:
            renderer.addRenderer<GLWaveformRendererFilteredSignal>();
            break;
        case Layer::Simple:
            renderer.addRenderer<GLWaveformRendererSimpleSignal>();
            break;
        case Layer::RGB:
            renderer.addRenderer<GLWaveformRendererRGB>();
            break;
        case Layer::ShaderFiltered:
            renderer.addRenderer<GLSLWaveformRendererFilteredSignal>();
            break;
        case Layer::ShaderRGB:
            renderer.addRenderer<GLSLWaveformRendererRGBSignal>();
            break;
        }
        EXPECT_TRUE(pHarness->start(node(align, vertical, axes), m_context));
        return pHarness;
    }

    // The generated waveform with the left and right channels differing.
    WaveformPointer stereoWaveform() {
        WaveformPointer pWaveform = makeWaveform(kTrackFrames, leftLevels);
        for (int i = 0; i + 1 < pWaveform->getDataSize(); i += 2) {
            pWaveform->at(i + 1) = rightLevels(i / 2);
        }
        return pWaveform;
    }

    void loadStereoTrack(GLWaveformHarness* pHarness) {
        loadGeneratedTrack(kTrackFrames, leftLevels);
        m_pTrack->setWaveform(stereoWaveform());
        pHarness->setTrack(m_pTrack);
    }

    // The stereo track on the widget at a play position, and one frame.
    QImage stereoFrame(GLWaveformHarness* pHarness, double playPosition) {
        loadStereoTrack(pHarness);
        setPlayPosition(playPosition);
        return pHarness->frame(&m_vsyncThread);
    }

    // Compares every line across the time axis with the extent the
    // waveform gives there; lines where the track starts or ends within
    // the tolerance are left out. The number of lines compared.
    int expectExtents(const QImage& image,
            const WaveformWidgetRenderer& renderer,
            Layer layer,
            Qt::Alignment alignment,
            const BandGains& gains = kUnity) {
        const ConstWaveformPointer pWaveform = m_pTrack->getWaveform();
        const int frames = pWaveform->getDataSize() / 2;
        const Qt::Orientation orientation = renderer.getOrientation();
        const int length = renderer.getLength();
        const double breadth = renderer.getBreadth();
        const double first = renderer.getFirstDisplayedPosition();
        const double last = renderer.getLastDisplayedPosition();
        const double gain = renderer.getGain();
        const bool centre = alignment == Qt::AlignCenter;
        const bool fromFarEdge = alignment == Qt::AlignBottom || alignment == Qt::AlignRight;

        const auto frameAt = [&](int along) {
            return static_cast<int>(
                    std::floor((first + (along + 0.5) / length * (last - first)) * frames));
        };
        const auto inTrack = [&](int frame) {
            return frame >= 0 && frame < frames;
        };
        // The play marker, drawn over the layers, in black.
        const int marker = static_cast<int>(length * renderer.getPlayMarkerPosition());
        int compared = 0;
        for (int along = 0; along < length; ++along) {
            const int frame = frameAt(along);
            if (inTrack(frameAt(along - kTolerance)) != inTrack(frameAt(along + kTolerance)) ||
                    std::abs(along - marker) <= kTolerance) {
                continue;
            }
            SCOPED_TRACE(along);
            const Extent extent = measured(image, orientation, along);
            if (!inTrack(frame)) {
                EXPECT_TRUE(extent.empty()) << extent.first << " to " << extent.last;
                continue;
            }
            const Reach reach = reachOf(layer,
                    centre,
                    pWaveform->get(2 * frame),
                    pWaveform->get(2 * frame + 1),
                    gains);
            double expectedFirst = 0;
            double expectedLast = 0;
            if (centre) {
                const double half = breadth / 2;
                expectedFirst = half - reach.up * gain * half / 255;
                expectedLast = half + reach.down * gain * half / 255;
            } else if (fromFarEdge) {
                expectedFirst = breadth - reach.up * gain * breadth / 255;
                expectedLast = breadth - 1;
            } else {
                expectedFirst = 0;
                expectedLast = reach.up * gain * breadth / 255;
            }
            if (extent.empty()) {
                ADD_FAILURE() << "nothing drawn";
                continue;
            }
            EXPECT_NEAR(expectedFirst, extent.first, kTolerance);
            EXPECT_NEAR(expectedLast, extent.last, kTolerance);
            ++compared;
        }
        return compared;
    }

    // Each case on a widget of its own, with the stereo track at the
    // case's play position.
    void expectExtentCases(
            std::initializer_list<ExtentCase> cases,
            const BandGains& gains = kUnity,
            const std::string& prefix = std::string()) {
        for (const ExtentCase& c : cases) {
            const std::string name = prefix + caseName(c);
            SCOPED_TRACE(name);
            std::unique_ptr<GLWaveformHarness> pHarness =
                    harness(c.layer, QString::fromLatin1(c.align), c.vertical);
            const QImage image = stereoFrame(pHarness.get(), c.playPosition);
            saveScreenshot(image,
                    QStringLiteral("glwaveform-%1").arg(QString::fromStdString(name)));
            const int compared =
                    expectExtents(image, pHarness->renderer(), c.layer, c.alignment(), gains);
            // At least the half of the widget that shows the track.
            EXPECT_GE(compared, kLength / 2 - 2 * kTolerance);
        }
    }

    QDomDocument m_document;
    SkinContext m_context;
};

using GLWaveformRendererGLTest = GLWaveformLayerTest;
using GLSLWaveformRendererGLTest = GLWaveformLayerTest;

// Each layer draws its signal where the waveform's levels put it: per line
// across the time axis, from the axis (or the edge) as far as the levels,
// times the gain, reach.
TEST_F(GLWaveformRendererGLTest, SignalLayersDrawTheWaveformsExtent) {
    expectExtentCases({
            {Layer::Filtered, "center", false, 0.5},
            {Layer::Filtered, "top", false, 0.5},
            {Layer::Filtered, "bottom", false, 0.5},
            {Layer::Filtered, "center", true, 0.5},
            {Layer::Filtered, "right", true, 0.5},
            {Layer::Simple, "center", false, 0.5},
            {Layer::Simple, "bottom", false, 0.5},
            {Layer::Simple, "left", true, 0.5},
            {Layer::RGB, "center", false, 0.5},
            {Layer::RGB, "top", false, 0.5},
            {Layer::RGB, "center", true, 0.5},
            // The track starts mid-widget, or ends there.
            {Layer::Filtered, "center", false, 0.0},
            {Layer::Simple, "top", false, 1.0},
            {Layer::RGB, "bottom", false, 0.0},
    });
}

TEST_F(GLSLWaveformRendererGLTest, ShaderLayersDrawTheWaveformsExtent) {
    expectExtentCases({
            {Layer::ShaderFiltered, "center", false, 0.5},
            {Layer::ShaderFiltered, "center", false, 0.0},
            {Layer::ShaderRGB, "center", false, 0.5},
            {Layer::ShaderRGB, "center", false, 1.0},
            {Layer::ShaderFiltered, "center", true, 0.5},
            {Layer::ShaderRGB, "center", true, 0.0},
    });
}

// Centre alignment draws the axis in the skin's colour across the whole
// widget, also where the track has not begun; one-sided layers have none.
TEST_F(GLWaveformRendererGLTest, AxisRunsThroughTheWholeWidget) {
    const QRgb grey = qRgb(128, 128, 128);
    for (Layer layer : {Layer::Filtered,
                 Layer::Simple,
                 Layer::RGB,
                 Layer::ShaderFiltered,
                 Layer::ShaderRGB}) {
        for (const char* align : {"center", "top", "bottom"}) {
            const bool centre = QLatin1String(align) == QLatin1String("center");
            if (!centre && (layer == Layer::ShaderFiltered || layer == Layer::ShaderRGB)) {
                continue; // the shader layer draws about the middle only
            }
            SCOPED_TRACE(std::string(layerName(layer)) + "-" + align);
            std::unique_ptr<GLWaveformHarness> pHarness =
                    harness(layer, QString::fromLatin1(align), false, QStringLiteral("#808080"));
            // The track begins in the middle of the widget.
            const QImage image = stereoFrame(pHarness.get(), 0.0);
            saveScreenshot(image,
                    QStringLiteral("glwaveform-axis-%1-%2")
                            .arg(QString::fromLatin1(layerName(layer)),
                                    QString::fromLatin1(align)));
            // Before the track: the axis only, one or two pixels about the
            // middle.
            for (int x = 10; x < kLength / 2 - 10; x += 10) {
                SCOPED_TRACE(x);
                const Extent extent = measured(image, Qt::Horizontal, x);
                if (!centre) {
                    EXPECT_TRUE(extent.empty());
                    continue;
                }
                ASSERT_FALSE(extent.empty());
                EXPECT_NEAR(kBreadth / 2, extent.first, 1);
                EXPECT_NEAR(kBreadth / 2, extent.last, 1);
                EXPECT_EQ(grey, image.pixel(x, kBreadth / 2) | 0xff000000);
            }
        }
    }
}

// With the equaliser display on, the band layers follow the deck's
// equaliser: a killed band is gone, a lowered one shorter.
TEST_F(GLWaveformRendererGLTest, EqualiserDisplayScalesTheBands) {
    const struct {
        const char* item;
        double value;
    } controls[] = {
            {"filterWaveformEnable", 1.0},
            {"filterLow", 1.0},
            {"filterMid", 1.0},
            {"filterHigh", 0.5},
            {"filterLowKill", 1.0},
            {"filterMidKill", 0.0},
            {"filterHighKill", 0.0},
    };
    std::vector<std::unique_ptr<ControlObject>> equaliser;
    for (const auto& control : controls) {
        equaliser.push_back(std::make_unique<ControlObject>(ConfigKey(kGroup, control.item)));
        equaliser.back()->set(control.value);
    }
    expectExtentCases(
            {
                    {Layer::Filtered, "center", false, 0.5},
                    {Layer::Filtered, "top", false, 0.5},
                    {Layer::RGB, "center", false, 0.5},
                    {Layer::RGB, "bottom", false, 0.5},
            },
            BandGains{0.0, 1.0, 0.5},
            "equaliser-");
}

// Frames whose three bands are all silent draw no line in the RGB layer,
// while their neighbours do.
TEST_F(GLWaveformRendererGLTest, SilentEntriesDrawNothingInTheRGBLayer) {
    // Frames 2200 to 2219 silent: columns 190 to 209 with the track's
    // middle in the middle of the widget.
    const auto levels = [](int frame) {
        WaveformData data = leftLevels(frame);
        if (frame >= 2200 && frame < 2220) {
            data.filtered.low = data.filtered.mid = data.filtered.high = 0;
        }
        return data;
    };
    for (const char* align : {"center", "top"}) {
        SCOPED_TRACE(align);
        std::unique_ptr<GLWaveformHarness> pHarness =
                harness(Layer::RGB, QString::fromLatin1(align));
        pHarness->setTrack(loadGeneratedTrack(kTrackFrames, levels));
        setPlayPosition(0.5);
        const QImage image = pHarness->frame(&m_vsyncThread);
        saveScreenshot(image,
                QStringLiteral("glwaveform-rgb-silent-%1").arg(QString::fromLatin1(align)));
        const double first = pHarness->renderer().getFirstDisplayedPosition();
        const double last = pHarness->renderer().getLastDisplayedPosition();
        const int frames = m_pTrack->getWaveform()->getDataSize() / 2;
        const auto column = [&](int frame) {
            return static_cast<int>((double(frame) / frames - first) / (last - first) * kLength);
        };
        for (int x = column(2200) + kTolerance; x < column(2220) - kTolerance; ++x) {
            EXPECT_TRUE(measured(image, Qt::Horizontal, x).empty()) << x;
        }
        for (int x : {column(2200) - 5, column(2220) + 5}) {
            EXPECT_FALSE(measured(image, Qt::Horizontal, x).empty()) << x;
        }
    }
}

// The whole widget alternates white and red on successive frames, white
// first.
TEST_F(GLWaveformRendererGLTest, VSyncLayerAlternatesWhiteAndRed) {
    GLWaveformHarness widget(kGroup, kLength, kBreadth);
    widget.renderer().addRenderer<GLVSyncTestRenderer>();
    ASSERT_TRUE(widget.start(node(QStringLiteral("center"), false), m_context));
    widget.setTrack(loadGeneratedTrack(kTrackFrames, leftLevels));
    setPlayPosition(0.5);
    const QRgb white = qRgb(255, 255, 255);
    const QRgb red = qRgb(255, 0, 0);
    int frameNumber = 0;
    for (QRgb expected : {white, red, white, red, white}) {
        SCOPED_TRACE(frameNumber++);
        const QImage image = widget.frame(&m_vsyncThread);
        if (frameNumber <= 2) {
            saveScreenshot(image, QStringLiteral("glwaveform-vsync-%1").arg(frameNumber));
        }
        // Away from the play marker in the middle.
        for (const QPoint& point :
                {QPoint(0, 0), QPoint(50, 80), QPoint(kLength - 1, kBreadth - 1)}) {
            EXPECT_EQ(expected, image.pixel(point) | 0xff000000) << point.x() << "," << point.y();
        }
    }
}

// Without waveform data (an unparsable stored waveform, or a track that
// has none yet) no layer draws anything.
TEST_F(GLWaveformRendererGLTest, WaveformWithoutDataDrawsNothing) {
    for (Layer layer : {Layer::Filtered,
                 Layer::Simple,
                 Layer::RGB,
                 Layer::ShaderFiltered,
                 Layer::ShaderRGB}) {
        SCOPED_TRACE(layerName(layer));
        for (bool withWaveform : {true, false}) {
            SCOPED_TRACE(withWaveform);
            std::unique_ptr<GLWaveformHarness> pHarness = harness(layer);
            loadGeneratedTrack(kTrackFrames, leftLevels);
            m_pTrack->setWaveform(withWaveform ? WaveformPointer::create(QByteArray())
                                               : WaveformPointer());
            pHarness->setTrack(m_pTrack);
            setPlayPosition(0.5);
            EXPECT_EQ(0, litPixels(pHarness->frame(&m_vsyncThread)));
        }
    }
}

// A waveform still being analysed: the texture is uploaded again once
// when the completion has grown, and not on every frame.
TEST_F(GLSLWaveformRendererGLTest, CompletionGrowthUploadsTheTextureAgainOnce) {
    std::unique_ptr<GLWaveformHarness> pHarness = harness(Layer::ShaderFiltered);
    pHarness->renderer().setPlayMarkerPosition(0.0);
    // Entries as the analysis fills them: 100 ready, the rest still 0.
    WaveformPointer pWaveform = makeWaveform(kTrackFrames, leftLevels);
    const WaveformData silence{};
    for (int i = 100; i < pWaveform->getDataSize(); ++i) {
        pWaveform->at(i) = silence;
    }
    pWaveform->setCompletion(100);
    loadGeneratedTrack(kTrackFrames, leftLevels);
    m_pTrack->setWaveform(pWaveform);
    pHarness->setTrack(m_pTrack);
    setPlayPosition(0.0);
    // Column x shows frame x, entries 2x and 2x + 1.
    const auto filledUpTo = [&](int entries) {
        for (int i = 0; i < entries; ++i) {
            pWaveform->at(i) = leftLevels(i / 2);
        }
    };
    const auto lastColumn = [&]() {
        const QImage image = pHarness->frame(&m_vsyncThread);
        return lastLitColumn(image);
    };

    EXPECT_NEAR(49, lastColumn(), 1);
    // More entries written, the completion not yet raised: not uploaded.
    filledUpTo(200);
    EXPECT_NEAR(49, lastColumn(), 1);
    pWaveform->setCompletion(200);
    EXPECT_NEAR(99, lastColumn(), 1);
    // Written again without growth: the frames keep the upload of 200.
    filledUpTo(300);
    EXPECT_NEAR(99, lastColumn(), 1);
    EXPECT_NEAR(99, lastColumn(), 1);
    // Set anew on the track: uploaded at once.
    m_pTrack->setWaveform(pWaveform);
    EXPECT_NEAR(149, lastColumn(), 1);
}

// Given no track, the layer lets go of the one it showed: nothing is
// drawn and the track is free to go.
TEST_F(GLSLWaveformRendererGLTest, NoTrackLetsGoOfTheLastOne) {
    for (Layer layer : {Layer::ShaderFiltered, Layer::ShaderRGB}) {
        SCOPED_TRACE(layerName(layer));
        std::unique_ptr<GLWaveformHarness> pHarness = harness(layer);
        EXPECT_LT(0, litPixels(stereoFrame(pHarness.get(), 0.5)));

        const std::weak_ptr<Track> pWeakTrack = m_pTrack;
        pHarness->setTrack(TrackPointer());
        m_pTrack.reset();
        EXPECT_TRUE(pWeakTrack.expired());
        EXPECT_EQ(0, litPixels(pHarness->frame(&m_vsyncThread)));

        // And takes the next one.
        loadStereoTrack(pHarness.get());
        EXPECT_LT(0, litPixels(pHarness->frame(&m_vsyncThread)));
    }
}

// Reloading the shaders (the widget's right double click) leaves a layer
// that draws the same picture as before.
TEST_F(GLSLWaveformRendererGLTest, ReloadedShadersDrawTheSamePicture) {
    for (Layer layer : {Layer::ShaderFiltered, Layer::ShaderRGB}) {
        SCOPED_TRACE(layerName(layer));
        std::unique_ptr<GLWaveformHarness> pHarness = harness(layer);
        auto* pLayer = static_cast<GLSLWaveformRendererSignal*>(
                pHarness->renderer().getRenderers().first());
        const QImage before = stereoFrame(pHarness.get(), 0.5);
        ASSERT_LT(0, litPixels(before));
        for (int reload = 0; reload < 2; ++reload) {
            SCOPED_TRACE(reload);
            pHarness->makeCurrent();
            EXPECT_TRUE(pLayer->loadShaders());
            EXPECT_EQ(before, pHarness->frame(&m_vsyncThread));
        }
    }
}

// The debug click reloads the shaders and saves the next frame buffer,
// at four times the widget's size, into the working directory, once.
TEST_F(GLSLWaveformRendererGLTest, DebugClickSavesTheNextFrameBufferOnce) {
    std::unique_ptr<GLWaveformHarness> pHarness = harness(Layer::ShaderFiltered);
    auto* pLayer =
            static_cast<GLSLWaveformRendererSignal*>(pHarness->renderer().getRenderers().first());
    const QImage before = stereoFrame(pHarness.get(), 0.5);

    // Back to the repository root whatever happens below.
    const struct WorkingDir {
        const QString path = QDir::currentPath();
        ~WorkingDir() {
            QDir::setCurrent(path);
        }
    } workingDir;
    ASSERT_TRUE(QDir::setCurrent(testDataDir().absolutePath()));
    const QString dump = testDataDir().filePath(QStringLiteral("m_framebuffer.png"));
    pHarness->makeCurrent();
    pLayer->debugClick();
    EXPECT_FALSE(QFile::exists(dump));
    EXPECT_EQ(before, pHarness->frame(&m_vsyncThread));
    const QImage saved(dump);
    EXPECT_EQ(QSize(4 * kLength, 4 * kBreadth), saved.size());
    EXPECT_LT(0, litPixels(saved));
    ASSERT_TRUE(QFile::remove(dump));
    pHarness->frame(&m_vsyncThread);
    EXPECT_FALSE(QFile::exists(dump));
}

} // namespace
