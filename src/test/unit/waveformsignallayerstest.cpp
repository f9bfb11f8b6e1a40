#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

#include "test/unit/countingpaintdevice.h"
#include "test/unit/screenshot.h"
#include "test/unit/waveformlayerfixture.h"
#include "track/track.h"
#include "waveform/renderers/qtwaveformrendererfilteredsignal.h"
#include "waveform/renderers/qtwaveformrenderersimplesignal.h"
#include "waveform/renderers/waveformrendererfilteredsignal.h"
#include "waveform/renderers/waveformrendererhsv.h"
#include "waveform/renderers/waveformrendererrgb.h"

namespace {

// Ten seconds: 4410 visual frames, and 4410 pixels at zoom 1.
constexpr int kTrackFrames = 441000;
constexpr int kTrackPixels = 4410;
using Kind = CountingPaintEngine::Kind;

const QRgb kBackground = qRgb(0, 0, 0);
const QRgb kLow = qRgb(255, 0, 0);
const QRgb kMid = qRgb(0, 255, 0);
const QRgb kHigh = qRgb(0, 0, 255);
const QRgb kAnyColor = 0; // transparent: no layer paints it

enum class Layer { Filtered, Hsv, Rgb, QtFiltered, QtSimple };

const char* layerName(Layer layer) {
    switch (layer) {
    case Layer::Filtered:
        return "filtered";
    case Layer::Hsv:
        return "HSV";
    case Layer::Rgb:
        return "RGB";
    case Layer::QtFiltered:
        return "polygon filtered";
    case Layer::QtSimple:
        return "polygon simple";
    }
    return "";
}

bool isPolygonLayer(Layer layer) {
    return layer == Layer::QtFiltered || layer == Layer::QtSimple;
}

const Layer kAllLayers[] = {
        Layer::Filtered, Layer::Hsv, Layer::Rgb, Layer::QtFiltered, Layer::QtSimple};

QString skinKey(const char* key, const QString& value) {
    const QString name = QString::fromLatin1(key);
    return QStringLiteral("<%1>%2</%1>").arg(name, value);
}

// Where a display puts its waveform: the skin's orientation and alignment
// (empty for the defaults, horizontal and centred).
struct Placement {
    QString orientation;
    QString align;

    bool isVertical() const {
        return !orientation.isEmpty();
    }
    QString skin() const {
        return skinKey("Orientation", orientation) + skinKey("Align", align);
    }
    // For screenshot names, such as "vertical-left" or "horizontal-centre".
    QString name() const {
        return QStringLiteral("%1-%2").arg(
                isVertical() ? orientation : QStringLiteral("horizontal"),
                align.isEmpty() ? QStringLiteral("centre") : align);
    }
};

std::ostream& operator<<(std::ostream& out, const Placement& placement) {
    return out << qPrintable(placement.orientation) << " " << qPrintable(placement.align);
}

// Centred and both edges, horizontal and vertical.
std::vector<Placement> allPlacements() {
    const QString vertical = QStringLiteral("vertical");
    return {Placement{QString(), QString()},
            Placement{QString(), QStringLiteral("top")},
            Placement{QString(), QStringLiteral("bottom")},
            Placement{vertical, QString()},
            Placement{vertical, QStringLiteral("left")},
            Placement{vertical, QStringLiteral("right")}};
}

// A stretch across the display, from one coordinate of the breadth to
// another, in a colour; later spans paint over earlier ones.
struct Span {
    double from;
    double to;
    QRgb color;
};

// Spans of a line of `level` out of 255 for an alignment, as the display
// shows them: centred on the axis, or from one edge.
Span levelSpan(const QString& align, double level, int breadth, QRgb color) {
    const QString a = align.toLower();
    if (a == QStringLiteral("top") || a == QStringLiteral("left")) {
        return Span{0.0, level * breadth / 255.0, color};
    }
    if (a == QStringLiteral("bottom") || a == QStringLiteral("right")) {
        return Span{breadth - level * breadth / 255.0, static_cast<double>(breadth), color};
    }
    const double half = breadth * 0.5;
    return Span{half - level * half / 255.0, half + level * half / 255.0, color};
}

bool sameColor(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
            std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
            std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

class WaveformSignalLayerTest : public WaveformLayerFixture {
  protected:
    static WaveformRendererSignalBase* addLayer(WaveformWidgetRenderer* pRenderer, Layer layer) {
        switch (layer) {
        case Layer::Filtered:
            return pRenderer->addRenderer<WaveformRendererFilteredSignal>();
        case Layer::Hsv:
            return pRenderer->addRenderer<WaveformRendererHSV>();
        case Layer::Rgb:
            return pRenderer->addRenderer<WaveformRendererRGB>();
        case Layer::QtFiltered:
            return pRenderer->addRenderer<QtWaveformRendererFilteredSignal>();
        case Layer::QtSimple:
            return pRenderer->addRenderer<QtWaveformRendererSimpleSignal>();
        }
        return nullptr;
    }

    // A renderer with the one layer, its track and one frame prepared.
    struct Display {
        std::unique_ptr<WaveformWidgetRenderer> pRenderer;
        WaveformRendererSignalBase* pLayer;
    };
    Display show(Layer layer, const QString& skin, int width, int height, double position) {
        Display display{std::make_unique<WaveformWidgetRenderer>(kGroup), nullptr};
        display.pLayer = addLayer(display.pRenderer.get(), layer);
        build(display.pRenderer.get(), bandColors() + skin, width, height);
        prepare(display.pRenderer.get(), position);
        return display;
    }

    void loadTrack(unsigned char low, unsigned char mid, unsigned char high, unsigned char all) {
        loadGeneratedTrack(kTrackFrames, [=](int) { return levels(low, mid, high, all); });
    }
    // A track with a waveform the test has filled.
    void loadWaveform(WaveformPointer pWaveform) {
        m_pTrack = Track::createUncached(QFileInfo(QStringLiteral("generated.wav")));
        m_pTrack->setWaveform(pWaveform);
        ControlObject::set(ConfigKey(kGroup, "track_samples"), kTrackFrames * 2.0);
    }

    // The layer alone, on black.
    static QImage paintLayer(const Display& display) {
        QImage image(display.pRenderer->getWidth(),
                display.pRenderer->getHeight(),
                QImage::Format_RGB32);
        image.fill(kBackground);
        QPainter painter(&image);
        display.pLayer->draw(&painter, nullptr);
        return image;
    }

    // What the layer alone asks a paint engine to draw.
    static QVector<CountingPaintEngine::Call> countLayer(const Display& display) {
        return recordDraw(
                display.pLayer, display.pRenderer->getWidth(), display.pRenderer->getHeight());
    }

    // Every pixel of every fourth column along the display, but for the
    // ends, whose colour is certain (two pixels away from each edge of a
    // span) is checked; a span of kAnyColor only makes its pixels
    // uncertain. The number of wrong pixels is returned, and the number
    // checked in *pChecked.
    static int wrongPixels(const QImage& image,
            bool vertical,
            const std::vector<Span>& spans,
            int tolerance,
            int* pChecked) {
        const int length = vertical ? image.height() : image.width();
        const int breadth = vertical ? image.width() : image.height();
        int wrong = 0;
        *pChecked = 0;
        for (int along = 4; along < length - 4; along += 4) {
            for (int across = 0; across < breadth; ++across) {
                QRgb expected = kBackground;
                bool certain = true;
                for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
                    if (across >= it->from + 2 && across <= it->to - 2 && it->color != kAnyColor) {
                        expected = it->color;
                        break;
                    }
                    if (across > it->from - 2 && across < it->to + 2) {
                        certain = false;
                        break;
                    }
                }
                if (!certain) {
                    continue;
                }
                ++*pChecked;
                const QRgb pixel =
                        vertical ? image.pixel(across, along) : image.pixel(along, across);
                if (!sameColor(pixel, expected, tolerance)) {
                    ++wrong;
                }
            }
        }
        return wrong;
    }

    // Lines (or polygon points off the axis) only in the columns from
    // firstInside to lastInside, give or take one. The polygons take the
    // frames at both ends of a column's range, so the first frame reaches
    // up to three columns before the track.
    void checkColumns(const Display& display, Layer layer, int firstInside, int lastInside) {
        const auto calls = countLayer(display);
        if (isPolygonLayer(layer)) {
            const int before = firstInside > 0 ? 3 : 1;
            int polygons = 0;
            for (const auto& call : calls) {
                if (call.kind != Kind::Polygon) {
                    continue;
                }
                ++polygons;
                int offAxisOutside = 0;
                int onAxisInside = 0;
                for (const QPointF& point : call.points) {
                    if (point.x() < firstInside - before || point.x() > lastInside + 1) {
                        offAxisOutside += point.y() != 0.0 ? 1 : 0;
                    } else if (point.x() > firstInside && point.x() < lastInside) {
                        onAxisInside += point.y() == 0.0 ? 1 : 0;
                    }
                }
                EXPECT_EQ(0, offAxisOutside);
                EXPECT_EQ(0, onAxisInside);
            }
            EXPECT_LT(0, polygons);
            return;
        }
        int lines = 0;
        int outside = 0;
        for (const auto& call : calls) {
            if (call.kind != Kind::Lines ||
                    (layer == Layer::Filtered && call.pen.color().rgb() != kLow)) {
                continue;
            }
            for (const QLineF& line : call.lines) {
                if (line.x1() != line.x2()) {
                    continue; // the axis
                }
                ++lines;
                outside += line.x1() < firstInside - 1 || line.x1() > lastInside + 1 ? 1 : 0;
            }
        }
        EXPECT_EQ(0, outside);
        EXPECT_NEAR(std::max(0, lastInside - firstInside + 1), lines, 2);
    }

    static int linesIn(const QVector<CountingPaintEngine::Call>& calls, QRgb color) {
        int lines = 0;
        for (const auto& call : calls) {
            if (call.kind == Kind::Lines && call.pen.color().rgb() == color) {
                lines += call.lines.size();
            }
        }
        return lines;
    }
};

// Low 200, mid 120, high 60: three nested bands, high in front.
TEST_F(WaveformSignalLayerTest, FilteredBandsReachTheirLevels) {
    loadTrack(200, 120, 60, 200);
    for (const Placement& c : allPlacements()) {
        SCOPED_TRACE(testing::Message() << c);
        const bool isVertical = c.isVertical();
        const int width = isVertical ? 160 : 400;
        const int height = isVertical ? 400 : 160;
        const Display display = show(Layer::Filtered, c.skin(), width, height, 0.5);
        const QImage image = paintLayer(display);
        saveScreenshot(image, QStringLiteral("filtered-") + c.name());
        const int breadth = isVertical ? width : height;
        int checked = 0;
        EXPECT_EQ(0,
                wrongPixels(image,
                        isVertical,
                        {levelSpan(c.align, 200, breadth, kLow),
                                levelSpan(c.align, 120, breadth, kMid),
                                levelSpan(c.align, 60, breadth, kHigh)},
                        0,
                        &checked));
        EXPECT_GT(checked, 100 * breadth / 2);
    }
}

// Each band is one drawLines call per frame, with one line per column; the
// other two layers draw each column with a line call of its own, after
// the axis (on an engine other than the raster one, which the RGB layer
// gives its columns as pixels).
TEST_F(WaveformSignalLayerTest, LineCallsPerFrame) {
    loadTrack(200, 120, 60, 200);
    const int width = 300;
    for (const QString& align : {QStringLiteral("top"), QString()}) {
        SCOPED_TRACE(qPrintable(align));
        const bool centred = align.isEmpty();
        const Display filtered =
                show(Layer::Filtered, skinKey("Align", align), width, 100, 0.5);
        for (int frame = 0; frame < 2; ++frame) {
            const auto calls = countLayer(filtered);
            ASSERT_EQ(centred ? 4 : 3, calls.size());
            const int first = centred ? 1 : 0;
            const QRgb bands[] = {kLow, kMid, kHigh};
            for (int band = 0; band < 3; ++band) {
                EXPECT_EQ(Kind::Lines, calls[first + band].kind);
                EXPECT_EQ(bands[band], calls[first + band].pen.color().rgb());
                EXPECT_EQ(width, calls[first + band].count);
            }
        }
    }
    for (const Layer layer : {Layer::Hsv, Layer::Rgb}) {
        SCOPED_TRACE(layerName(layer));
        const Display display = show(layer, QString(), width, 100, 0.5);
        const auto calls = countLayer(display);
        ASSERT_EQ(1 + width, calls.size());
        for (const auto& call : calls) {
            EXPECT_EQ(Kind::Lines, call.kind);
            EXPECT_EQ(1, call.count);
        }
        // The axis first, in its colour, across the whole length.
        EXPECT_EQ(qRgb(255, 255, 0), calls.first().pen.color().rgb());
        EXPECT_EQ(QLineF(0, 50, width, 50), calls.first().lines.first());
    }
}

// No track, no waveform, no data or a single entry: nothing at all, not
// even the axis. The polygon layers draw no polygon then.
TEST_F(WaveformSignalLayerTest, NothingWithoutData) {
    enum class Data { NoTrack, NoWaveform, Empty, OneEntry };
    for (const Data data : {Data::NoTrack, Data::NoWaveform, Data::Empty, Data::OneEntry}) {
        switch (data) {
        case Data::NoTrack:
            m_pTrack.reset();
            break;
        case Data::NoWaveform:
            m_pTrack = Track::createUncached(QFileInfo(QStringLiteral("bare.wav")));
            break;
        case Data::Empty:
            loadWaveform(WaveformPointer::create(QByteArray()));
            break;
        case Data::OneEntry: {
            WaveformPointer pWaveform =
                    WaveformRenderFixture::makeWaveform(kTrackFrames, [](int) {
                        return levels(200, 200, 200, 200);
                    });
            pWaveform->resize(1);
            loadWaveform(pWaveform);
            break;
        }
        }
        for (const Layer layer : kAllLayers) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(data) << " " << layerName(layer));
            const Display display = show(layer, QString(), 200, 100, 0.5);
            const auto calls = countLayer(display);
            if (isPolygonLayer(layer) && data != Data::NoTrack) {
                for (const auto& call : calls) {
                    EXPECT_NE(Kind::Polygon, call.kind);
                }
            } else {
                EXPECT_EQ(0, calls.size());
            }
        }
    }
}

// A band is drawn in a column only where both channels have it, whatever
// the alignment.
TEST_F(WaveformSignalLayerTest, FilteredBandNeedsBothChannels) {
    WaveformPointer pWaveform = WaveformRenderFixture::makeWaveform(
            kTrackFrames, [](int) { return levels(0, 120, 60, 200); });
    for (int i = 0; i + 1 < pWaveform->getDataSize(); i += 2) {
        pWaveform->at(i + 1).filtered.low = 200; // right channel only
        pWaveform->at(i + 1).filtered.high = 0;  // left channel only
    }
    loadWaveform(pWaveform);
    for (const QString& align : {QString(), QStringLiteral("top"), QStringLiteral("bottom")}) {
        SCOPED_TRACE(qPrintable(align));
        const Display display = show(Layer::Filtered, skinKey("Align", align), 200, 100, 0.5);
        const auto calls = countLayer(display);
        EXPECT_EQ(0, linesIn(calls, kLow));
        EXPECT_EQ(200, linesIn(calls, kMid));
        EXPECT_EQ(0, linesIn(calls, kHigh));
    }
}

// A kill switch hides its band in the filtered layer whether the
// equaliser display is on or not; anything but 0 counts as on, and a
// band without a kill control is shown.
TEST_F(WaveformSignalLayerTest, FilteredKillHidesTheBand) {
    loadTrack(200, 120, 60, 200);
    struct Case {
        double equaliser;
        bool lowKillControl;
        double lowKill;
        bool lowShown;
    };
    for (const Case& c : {Case{0.0, true, 1.0, false},
                 Case{1.0, true, 1.0, false},
                 Case{0.0, true, 0.05, false},
                 Case{0.0, true, 0.0, true},
                 Case{1.0, true, 0.0, true},
                 Case{0.0, false, 0.0, true}}) {
        SCOPED_TRACE(testing::Message()
                << c.equaliser << " " << c.lowKillControl << " " << c.lowKill);
        m_controls.clear();
        addControl("filterWaveformEnable", c.equaliser);
        addControl("filterLow", 1.0);
        addControl("filterMid", 1.0);
        addControl("filterHigh", 1.0);
        if (c.lowKillControl) {
            addControl("filterLowKill", c.lowKill);
        }
        const Display display = show(Layer::Filtered, QString(), 200, 100, 0.5);
        const auto calls = countLayer(display);
        EXPECT_EQ(c.lowShown ? 200 : 0, linesIn(calls, kLow));
        EXPECT_EQ(200, linesIn(calls, kMid));
        EXPECT_EQ(200, linesIn(calls, kHigh));
    }
}

// Saturation and value follow the band balance in the low colour's hue:
// much low content darkens, much high content desaturates.
TEST_F(WaveformSignalLayerTest, HsvColourFollowsBandBalance) {
    struct Case {
        unsigned char low;
        unsigned char mid;
        unsigned char high;
        double saturation;
        double value;
    };
    const double pure = 1.0 - 1.0 / 1.2;
    const double even = 1.0 - 1.0 / 3.6;
    for (const Case& c : {Case{200, 0, 0, 1.0, pure},
                 Case{0, 0, 200, pure, 1.0},
                 Case{0, 200, 0, 1.0, 1.0},
                 Case{100, 100, 100, even, even},
                 Case{0, 0, 0, 1.0, 1.0}}) {
        SCOPED_TRACE(testing::Message() << int(c.low) << " " << int(c.mid) << " " << int(c.high));
        loadTrack(c.low, c.mid, c.high, 200);
        const Display display = show(Layer::Hsv, QString(), 200, 100, 0.5);
        const QImage image = paintLayer(display);
        QColor expected;
        // In the hue of the low colour, red.
        expected.setHsvF(0.0, c.saturation, c.value);
        int checked = 0;
        EXPECT_EQ(0,
                wrongPixels(image,
                        false,
                        {levelSpan(QString(), 200, 100, expected.rgb())},
                        1,
                        &checked));
        EXPECT_GT(checked, 1000);
    }
}

// Colour from the RGB band colours by content, length from the magnitude
// of the three bands.
TEST_F(WaveformSignalLayerTest, RgbColourAndMagnitude) {
    struct Case {
        QString skin;
        unsigned char low;
        unsigned char mid;
        unsigned char high;
        QRgb color;
    };
    const QString grey = skinKey("SignalRGBLowColor", QStringLiteral("#808080"));
    for (const Case& c : {Case{QString(), 200, 0, 0, qRgb(255, 0, 0)},
                 Case{QString(), 0, 200, 0, qRgb(0, 255, 0)},
                 Case{QString(), 200, 100, 0, qRgb(255, 128, 0)},
                 Case{QString(), 200, 200, 200, qRgb(255, 255, 255)},
                 // Scaled to its largest component.
                 Case{grey, 200, 0, 0, qRgb(255, 255, 255)}}) {
        SCOPED_TRACE(testing::Message() << qPrintable(c.skin) << " " << int(c.low) << " "
                                        << int(c.mid) << " " << int(c.high));
        loadTrack(c.low, c.mid, c.high, 200);
        const Display display = show(Layer::Rgb, c.skin, 200, 100, 0.5);
        const QImage image = paintLayer(display);
        const double magnitude =
                std::sqrt(double(c.low) * c.low + double(c.mid) * c.mid + double(c.high) * c.high);
        const double level = magnitude / std::sqrt(3.0);
        int checked = 0;
        EXPECT_EQ(0,
                wrongPixels(image,
                        false,
                        {levelSpan(QString(), level, 100, c.color)},
                        1,
                        &checked));
        EXPECT_GT(checked, 1000);
    }
}

TEST_F(WaveformSignalLayerTest, RgbWithBlackColoursDrawsOnlyTheAxis) {
    loadTrack(200, 150, 100, 200);
    const QString black = QStringLiteral("#000000");
    const Display display = show(Layer::Rgb,
            skinKey("SignalRGBLowColor", black) + skinKey("SignalRGBMidColor", black) +
                    skinKey("SignalRGBHighColor", black),
            200,
            100,
            0.5);
    const auto calls = countLayer(display);
    ASSERT_EQ(1, calls.size());
    EXPECT_EQ(QLineF(0, 50, 200, 50), calls.first().lines.first());
}

// Zoomed in below one entry per pixel, columns whose range holds no frame
// stay empty, and the pen widens to close the gaps.
TEST_F(WaveformSignalLayerTest, FilteredZoomedInLeavesGaps) {
    loadTrack(200, 120, 60, 200);
    struct Case {
        double rate;
        double entriesPerPixel;
        double penWidth;
    };
    set(QString::fromLatin1(kGroup), "rateRange", 0.8);
    set(QString::fromLatin1(kGroup), "rate_dir", 1.0);
    // Rate adjust -0.8 × rate: 2 × (1 + rate adjust) entries per pixel.
    for (const Case& c : {Case{0.0, 2.0, 1.0},
                 Case{-0.5, 1.2, 1.0 / 0.6},
                 Case{-0.75, 0.8, 2.5},
                 Case{-1.0, 0.4, 5.0}}) {
        SCOPED_TRACE(c.rate);
        set(QString::fromLatin1(kGroup), "rate", c.rate);
        const Display display = show(Layer::Filtered, QString(), 400, 100, 0.5);
        const auto calls = countLayer(display);
        const auto lowCalls = std::count_if(calls.begin(), calls.end(), [](const auto& call) {
            return call.pen.color().rgb() == kLow;
        });
        ASSERT_EQ(1, lowCalls);
        const int lines = linesIn(calls, kLow);
        EXPECT_NEAR(400 * std::min(1.0, c.entriesPerPixel), lines, 2.0);
        for (const auto& call : calls) {
            if (call.pen.color().rgb() == kLow) {
                EXPECT_DOUBLE_EQ(c.penWidth, call.pen.widthF());
            }
        }
    }
}

// At the start of the track the columns before it draw nothing (on the
// axis for the polygon layers), and so do those after its end.
TEST_F(WaveformSignalLayerTest, ColumnsOutsideTheTrack) {
    loadTrack(200, 120, 60, 200);
    const int width = 400;
    struct Case {
        double position;
        int firstInside;
        int lastInside;
    };
    // Before the start (a preroll) and past the end nothing is inside.
    for (const Case& c : {Case{0.0, width / 2, width - 1},
                 Case{1.0, 0, width / 2 - 1},
                 Case{0.5, 0, width - 1},
                 Case{-0.5, 0, -1},
                 Case{1.5, width, width - 1},
                 Case{-1e6, 0, -1},
                 Case{1e6, width, width - 1}}) {
        for (const Layer layer : kAllLayers) {
            SCOPED_TRACE(testing::Message() << c.position << " " << layerName(layer));
            const Display display = show(layer, QString(), width, 100, c.position);
            checkColumns(display, layer, c.firstInside, c.lastInside);
        }
    }
}

// Entries past the completion (still being written) and past the data
// size are never shown, though the array holds levels there.
TEST_F(WaveformSignalLayerTest, NothingPastTheCompletionOrTheDataSize) {
    const int width = 400;
    enum class Bound { Completion, DataSize };
    for (const Bound bound : {Bound::Completion, Bound::DataSize}) {
        WaveformPointer pWaveform = WaveformRenderFixture::makeWaveform(
                kTrackFrames, [](int) { return levels(200, 120, 60, 200); });
        const int half = pWaveform->getDataSize() / 2;
        double position = 0.5;
        if (bound == Bound::Completion) {
            pWaveform->setCompletion(half);
        } else {
            // The entries past the new size keep their levels, and the
            // completion stays above it.
            pWaveform->resize(half);
            position = 1.0;
        }
        loadWaveform(pWaveform);
        if (bound == Bound::DataSize) {
            ControlObject::set(ConfigKey(kGroup, "track_samples"), kTrackFrames);
        }
        for (const Layer layer : kAllLayers) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(bound) << " " << layerName(layer));
            const Display display = show(layer, QString(), width, 100, position);
            checkColumns(display, layer, 0, width / 2 - 1);
        }
    }
}

// No length to draw along, or no size yet: nothing, and no division by it.
TEST_F(WaveformSignalLayerTest, NoLength) {
    loadTrack(200, 120, 60, 200);
    for (const Layer layer : kAllLayers) {
        for (const int width : {0, -1}) {
            SCOPED_TRACE(testing::Message() << layerName(layer) << " " << width);
            Display display{std::make_unique<WaveformWidgetRenderer>(kGroup), nullptr};
            display.pLayer = addLayer(display.pRenderer.get(), layer);
            display.pRenderer->init();
            display.pRenderer->setup(node(bandColors()), m_context);
            if (width == 0) {
                display.pRenderer->resize(0, 100, 1.0f);
            }
            display.pRenderer->setTrack(m_pTrack);
            prepare(display.pRenderer.get(), 0.5);
            CountingPaintDevice device(10, 100);
            {
                QPainter painter(&device);
                display.pLayer->draw(&painter, nullptr);
            }
            for (const auto& call : device.engine().calls()) {
                EXPECT_NE(Kind::Polygon, call.kind);
                EXPECT_GE(1, call.count);
            }
        }
    }
}

// A skin set up again as vertical after the last resize makes the length
// the height: the layers draw along all of it without a new resize.
TEST_F(WaveformSignalLayerTest, OrientationChangedAfterResize) {
    loadTrack(200, 120, 60, 200);
    for (const Layer layer : kAllLayers) {
        SCOPED_TRACE(layerName(layer));
        Display display = show(layer, QString(), 100, 400, 0.5);
        display.pRenderer->setup(
                node(bandColors() + skinKey("Orientation", QStringLiteral("vertical"))),
                m_context);
        prepare(display.pRenderer.get(), 0.5);
        ASSERT_EQ(400, display.pRenderer->getLength());
        const auto calls = countLayer(display);
        if (layer == Layer::Filtered) {
            EXPECT_EQ(400, linesIn(calls, kLow));
        } else if (isPolygonLayer(layer)) {
            for (const auto& call : calls) {
                if (call.kind == Kind::Polygon) {
                    EXPECT_EQ(2 * 400 + 2, call.count);
                }
            }
        } else {
            EXPECT_EQ(1 + 400, calls.size());
        }
    }
}

// Centred polygons hold the start point, one side, (length, 0) and the
// other side back; one-sided ones the start, one side and the end.
TEST_F(WaveformSignalLayerTest, PolygonPointCounts) {
    loadTrack(200, 120, 60, 200);
    const int length = 300;
    for (const Placement& c : allPlacements()) {
        const int points = c.align.isEmpty() ? 2 * length + 2 : length + 2;
        for (const Layer layer : {Layer::QtFiltered, Layer::QtSimple}) {
            SCOPED_TRACE(testing::Message() << c << " " << layerName(layer));
            const bool isVertical = c.isVertical();
            const Display display = show(layer,
                    c.skin(),
                    isVertical ? 100 : length,
                    isVertical ? length : 100,
                    0.5);
            const auto calls = countLayer(display);
            int polygons = 0;
            for (const auto& call : calls) {
                if (call.kind == Kind::Polygon) {
                    ++polygons;
                    EXPECT_EQ(points, call.count);
                    EXPECT_EQ(QPointF(0, 0), call.points.first());
                }
            }
            EXPECT_EQ(layer == Layer::QtFiltered ? 3 : 1, polygons);
        }
    }
}

// A killed band is still drawn: grey translucent fill, killed gradient as
// outline. The threshold is 0.1.
TEST_F(WaveformSignalLayerTest, PolygonKilledBand) {
    loadTrack(200, 120, 60, 200);
    QGradientStops midStops;
    for (const double kill : {0.0, 0.05, 0.2, 1.0}) {
        SCOPED_TRACE(kill);
        m_controls.clear();
        addControl("filterMidKill", kill);
        const Display display = show(Layer::QtFiltered, QString(), 200, 100, 0.5);
        QVector<CountingPaintEngine::Call> polygons;
        for (const auto& call : countLayer(display)) {
            if (call.kind == Kind::Polygon) {
                polygons.append(call);
            }
        }
        ASSERT_EQ(3, polygons.size());
        for (int band = 0; band < 3; ++band) {
            const bool killed = band == 1 && kill > 0.1;
            const QBrush& fill = polygons[band].brush;
            if (killed) {
                EXPECT_EQ(Qt::SolidPattern, fill.style());
                EXPECT_EQ(QColor(150, 150, 150, 20), fill.color());
            } else {
                EXPECT_EQ(Qt::LinearGradientPattern, fill.style()) << band;
            }
            // The outline is a gradient either way.
            EXPECT_EQ(Qt::LinearGradientPattern, polygons[band].pen.brush().style()) << band;
            EXPECT_EQ(200, polygons[band].count - 2 - 200);
        }
        // The killed outline is not the band's own gradient.
        const QGradient* pOutline = polygons[1].pen.brush().gradient();
        ASSERT_TRUE(pOutline);
        if (kill == 0.0) {
            midStops = pOutline->stops();
        } else {
            EXPECT_EQ(kill > 0.1, pOutline->stops() != midStops);
        }
    }
}

// The simple polygon fills the whole signal's level around the axis or
// from an edge.
TEST_F(WaveformSignalLayerTest, SimplePolygonFillsTheLevel) {
    loadTrack(10, 10, 10, 200);
    // The signal colour, alpha 0.8, over black.
    const QRgb fill = qRgb(204, 204, 204);
    for (const Placement& c : allPlacements()) {
        SCOPED_TRACE(testing::Message() << c);
        const bool isVertical = c.isVertical();
        const Display display = show(
                Layer::QtSimple, c.skin(), isVertical ? 160 : 400, isVertical ? 400 : 160, 0.5);
        const QImage image = paintLayer(display);
        saveScreenshot(image, QStringLiteral("polygon-simple-") + c.name());
        std::vector<Span> spans{levelSpan(c.align, 200, 160, fill)};
        if (c.align.isEmpty()) {
            // The axis shows through the translucent fill.
            spans.push_back(Span{79.0, 81.0, kAnyColor});
        }
        int checked = 0;
        EXPECT_EQ(0, wrongPixels(image, isVertical, spans, 3, &checked));
        EXPECT_GT(checked, 10000);
    }
}

// The HSV and RGB lines take their scale from half the breadth whatever
// the alignment, so a one-sided line of full level reaches the middle.
TEST_F(WaveformSignalLayerTest, HsvAndRgbOneSidedReachHalfTheBreadth) {
    loadTrack(0, 200, 0, 200);
    struct Case {
        Layer layer;
        QString align;
        double level; // out of 255 of the half breadth
        QRgb color;
    };
    // Pure mid: HSV at full saturation and value in the low colour's
    // hue; RGB in the RGB mid colour.
    const double rgbLevel = 200.0 / std::sqrt(3.0);
    for (const Case& c : {Case{Layer::Hsv, QStringLiteral("top"), 200, kLow},
                 Case{Layer::Hsv, QStringLiteral("bottom"), 200, kLow},
                 Case{Layer::Rgb, QStringLiteral("top"), rgbLevel, kMid},
                 Case{Layer::Rgb, QStringLiteral("bottom"), rgbLevel, kMid}}) {
        SCOPED_TRACE(testing::Message() << layerName(c.layer) << " " << qPrintable(c.align));
        const Display display = show(c.layer, skinKey("Align", c.align), 200, 160, 0.5);
        const QImage image = paintLayer(display);
        Span span = levelSpan(c.align, c.level, 80, c.color);
        if (c.align == QStringLiteral("bottom")) {
            span.from += 80;
            span.to += 80;
        }
        // The axis is drawn for every alignment.
        std::vector<Span> spans{Span{79.0, 81.0, kAnyColor}, span};
        int checked = 0;
        EXPECT_EQ(0, wrongPixels(image, false, spans, 1, &checked));
        EXPECT_GT(checked, 5000);
    }
}

// A renderer whose frame says zero visual samples per pixel: the pens stay
// finite, one pixel wide.
class ZeroSamplesPerPixelRenderer : public WaveformWidgetRenderer {
  public:
    using WaveformWidgetRenderer::WaveformWidgetRenderer;
    void clearSamplesPerPixel() {
        m_visualSamplePerPixel = 0.0;
    }
};

TEST_F(WaveformSignalLayerTest, ZeroSamplesPerPixelKeepsPensFinite) {
    loadTrack(200, 120, 60, 200);
    for (const Layer layer : {Layer::Filtered, Layer::Hsv, Layer::Rgb}) {
        SCOPED_TRACE(layerName(layer));
        auto pRenderer = std::make_unique<ZeroSamplesPerPixelRenderer>(kGroup);
        ZeroSamplesPerPixelRenderer* pZero = pRenderer.get();
        Display display{std::move(pRenderer), nullptr};
        display.pLayer = addLayer(display.pRenderer.get(), layer);
        build(display.pRenderer.get(), bandColors(), 200, 100);
        prepare(display.pRenderer.get(), 0.5);
        pZero->clearSamplesPerPixel();
        int columns = 0;
        for (const auto& call : countLayer(display)) {
            EXPECT_EQ(1.0, call.pen.widthF());
            columns += call.lines.size();
        }
        EXPECT_LE(200, columns);
    }
}

// A level that rises across the display (column x shows frame 2005 + x
// at the middle of the track) gives lines, or polygon points, that grow
// from column to column; every layer shows it in the same place.
TEST_F(WaveformSignalLayerTest, RisingLevelGrowsAlongTheDisplay) {
    const int width = 400;
    const int firstFrame = kTrackPixels / 2 - width / 2;
    loadGeneratedTrack(kTrackFrames, [=](int frame) {
        const int level = std::max(0, std::min(255, (frame - firstFrame) * 255 / width));
        return levels(level, level * 6 / 10, level * 3 / 10, level);
    });
    for (const Layer layer : kAllLayers) {
        SCOPED_TRACE(layerName(layer));
        const Display display = show(layer, QString(), width, 160, 0.5);
        const QString name = QString::fromLatin1(layerName(layer)).replace(
                QLatin1Char(' '), QLatin1Char('-'));
        saveScreenshot(paintLayer(display), QStringLiteral("rising-") + name);
        std::vector<double> extents(width, 0.0);
        for (const auto& call : countLayer(display)) {
            if (call.kind == Kind::Lines) {
                for (const QLineF& line : call.lines) {
                    if (line.x1() == line.x2() && line.x1() >= 0 && line.x1() < width) {
                        double& extent = extents[static_cast<int>(line.x1())];
                        extent = std::max(extent, std::abs(line.y2() - line.y1()));
                    }
                }
            } else if (call.kind == Kind::Polygon) {
                for (const QPointF& point : call.points) {
                    if (point.x() >= 0 && point.x() < width) {
                        double& extent = extents[static_cast<int>(point.x())];
                        extent = std::max(extent, std::abs(point.y()));
                    }
                }
            }
        }
        // Next to nothing where the level is still 0 (the polygons take
        // the next frame too), then never shrinking by more than the
        // rounding of one pixel (or level), up to the top.
        EXPECT_GE(1.0, extents[1]);
        int shrinking = 0;
        for (int x = 1; x < width; ++x) {
            shrinking += extents[x] < extents[x - 1] - 1.0 ? 1 : 0;
        }
        EXPECT_EQ(0, shrinking);
        EXPECT_LT(extents[width / 4], extents[width / 2]);
        EXPECT_LT(extents[width / 2], extents[width - 2]);
    }
}

// On an image the RGB layer writes its columns straight into pixels: they
// must be the very pixels of its lines, as a recording of the layer (which
// draws lines) replayed onto the same image gives them. Levels change from
// frame to frame and between the channels, with silent frames (no line),
// faint ones (lines of no length) and, with the equaliser gain, lines past
// the edges; zoomed in, the pen is wider than a pixel; at half opacity the
// lines are blended.
TEST_F(WaveformSignalLayerTest, RgbPixelsAreThoseOfItsLines) {
    const WaveformPointer pWaveform = makeWaveform(kTrackFrames, [](int frame) {
        const unsigned int hash = static_cast<unsigned int>(frame) * 2654435761u;
        if (hash % 7 == 0) {
            return levels(0, 0, 0, 0);
        }
        if (hash % 11 == 0) {
            return levels(1, 0, 1, 1);
        }
        return levels(hash >> 24, (hash >> 16) & 0xff, (hash >> 8) & 0xff, 255);
    });
    const int visualSamples = pWaveform->getDataSize() / 2;
    for (int i = 0; i < visualSamples; ++i) {
        // The right channel at other levels.
        WaveformData& right = pWaveform->at(2 * i + 1);
        right.filtered.low = static_cast<unsigned char>(right.filtered.low * 3 / 4);
        right.filtered.high = static_cast<unsigned char>(255 - right.filtered.high);
    }
    loadWaveform(pWaveform);
    addControl("filterLow", 1.0);
    addControl("filterMid", 1.0);
    addControl("filterHigh", 1.0);
    addControl("filterWaveformEnable", 0.0);
    set(QString::fromLatin1(kGroup), "rateRange", 0.8);
    set(QString::fromLatin1(kGroup), "rate_dir", 1.0);

    struct Case {
        const char* name;
        double lowGain; // through the equaliser display
        double rate;    // -0.75 zooms in to 0.8 entries per pixel
        double opacity;
    };
    const QRgb background = qRgb(20, 40, 60);
    for (const Case& c : {Case{"plain", 0.0, 0.0, 1.0},
                 Case{"past the edges", 2.5, 0.0, 1.0},
                 Case{"zoomed in", 0.0, -0.75, 1.0},
                 Case{"half opacity", 0.0, 0.0, 0.5}}) {
        ControlObject::set(ConfigKey(kGroup, "filterWaveformEnable"), c.lowGain > 0 ? 1.0 : 0.0);
        ControlObject::set(ConfigKey(kGroup, "filterLow"), c.lowGain);
        set(QString::fromLatin1(kGroup), "rate", c.rate);
        for (const Placement& placement : allPlacements()) {
            SCOPED_TRACE(testing::Message() << c.name << " " << placement);
            // An odd breadth: faint centred columns are lines of no length.
            const int width = placement.isVertical() ? 91 : 300;
            const int height = placement.isVertical() ? 300 : 91;
            const Display display = show(Layer::Rgb, placement.skin(), width, height, 0.5);
            const auto paint = [&](const auto& draw) {
                QImage image(width, height, QImage::Format_RGB32);
                image.fill(background);
                QPainter painter(&image);
                painter.setOpacity(c.opacity);
                draw(&painter);
                return image;
            };
            const QImage direct = paint([&](QPainter* pPainter) {
                display.pLayer->draw(pPainter, nullptr);
            });
            QPicture recording;
            {
                QPainter recorder(&recording);
                display.pLayer->draw(&recorder, nullptr);
            }
            const QImage lines = paint([&](QPainter* pPainter) {
                recording.play(pPainter);
            });
            int different = 0;
            int drawn = 0;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    different += direct.pixel(x, y) != lines.pixel(x, y) ? 1 : 0;
                    drawn += lines.pixel(x, y) != background ? 1 : 0;
                }
            }
            EXPECT_EQ(0, different);
            EXPECT_GT(drawn, width * height / 10);
        }
    }
}

} // namespace
