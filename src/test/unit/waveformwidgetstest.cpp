/*
 * Builds the painter-based waveform widgets on a deck with a generated track, cues, a loop and
 * beats, then checks their layers, repainting, sizes, number of fills and pixels. The rows of
 * plainTypes() drive most tests; build() turns one into a prepared widget and paint() renders such
 * a widget into an image. Deck state travels through control objects set in the fixture's
 * constructor, and a test that changes it calls preRender() again before it draws. The widgets are
 * children of m_parent but owned by the tests' locals, which go first.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDomDocument>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

#include "control/controlobject.h"
#include "skin/skincontext.h"
#include "test/unit/countingpaintdevice.h"
#include "test/unit/screenshot.h"
#include "test/unit/waveformrenderfixture.h"
#include "track/beatfactory.h"
#include "track/track.h"
#include "waveform/renderers/waveformrenderbackground.h"
#include "waveform/renderers/waveformrenderbeat.h"
#include "waveform/renderers/waveformrendererendoftrack.h"
#include "waveform/renderers/waveformrendererfilteredsignal.h"
#include "waveform/renderers/waveformrendererhsv.h"
#include "waveform/renderers/waveformrendererpreroll.h"
#include "waveform/renderers/waveformrendererrgb.h"
#include "waveform/renderers/waveformrendermark.h"
#include "waveform/renderers/waveformrendermarkrange.h"
#include "waveform/widgets/emptywaveformwidget.h"
#include "waveform/widgets/hsvwaveformwidget.h"
#include "waveform/widgets/rgbwaveformwidget.h"
#include "waveform/widgets/softwarewaveformwidget.h"

namespace {

// Also the size of the reference pictures: with other numbers the picture test fails on its size
// check.
constexpr int kWidth = 600;
constexpr int kHeight = 120;
// Ten seconds of a 120 BPM track, shown three seconds in.
constexpr int kFrames = 10 * WaveformRenderFixture::kSampleRate;
// Half a second per beat. The beat grid and the kicks of referenceLevels() both use it, which
// keeps lines and kicks at the same spacing.
constexpr double kBpm = 120.0;
// A fraction of the track: 3.03 seconds in, inside the loop from 2.6 to 3.1 seconds that the
// fixture sets.
constexpr double kPlayPosition = 0.303;

// Turns seconds into the positions that the cue and loop controls hold. These count the samples of
// both stereo channels, hence the factor 2: 2.5 seconds give 5 * kSampleRate.
double samplesAt(double seconds) {
    return seconds * WaveformRenderFixture::kSampleRate * 2;
}

// Colours, a cue mark, the hot cues, the loop range and beat lines, as a
// skin gives them.
const QString kSkinNode = QStringLiteral(
        "<BgColor>#15181c</BgColor>"
        "<SignalColor>#5aa0e6</SignalColor>"
        "<SignalLowColor>#e0563c</SignalLowColor>"
        "<SignalMidColor>#e6c34a</SignalMidColor>"
        "<SignalHighColor>#7ad0f0</SignalHighColor>"
        "<AxesColor>#3c4650</AxesColor>"
        "<PlayPosColor>#ffffff</PlayPosColor>"
        "<BeatColor>#c8c8c8</BeatColor>"
        "<MarkRange><StartControl>loop_start_position</StartControl>"
        "<EndControl>loop_end_position</EndControl>"
        "<EnabledControl>loop_enabled</EnabledControl>"
        "<Color>#30c060</Color><DisabledColor>#606060</DisabledColor></MarkRange>"
        "<Mark><Control>cue_point</Control><Text>CUE</Text><Align>top|hcenter</Align>"
        "<Color>#ff9020</Color><TextColor>#ffffff</TextColor></Mark>"
        "<DefaultMark><Align>bottom|hcenter</Align><Color>#d040d0</Color>"
        "<TextColor>#ffffff</TextColor></DefaultMark>");

// Band levels of a made-up piece of music: a kick on every beat, a
// wavering middle and a shimmering top.
WaveformData referenceLevels(int visualSample) {
    const double seconds =
            visualSample / static_cast<double>(WaveformRenderFixture::kVisualSampleRate);
    // Runs from 0 towards 1 within a beat. At 120 BPM two beats pass per second, so 0.75 seconds
    // are 1.5 beats and give 0.5.
    const double beatPhase = std::fmod(seconds * kBpm / 60.0, 1.0);
    const auto level = [](double value) {
        return static_cast<unsigned char>(std::lround(std::clamp(value, 0.0, 255.0)));
    };
    WaveformData data;
    // Falls from 230 on the beat to 30 half a beat later (210 * e^-3 + 20), then jumps up again at
    // the next beat.
    data.filtered.low = level(210.0 * std::exp(-6.0 * beatPhase) + 20.0);
    // Swings between 40 and 140; the top band on the next line stays between 40 and 75.
    data.filtered.mid = level(90.0 + 50.0 * std::sin(seconds * 9.0));
    data.filtered.high = level(40.0 + 35.0 * std::fabs(std::sin(seconds * 31.0)));
    // Works on the rounded bands, with the upper two weighted up. At 0.25 seconds low is 30, mid
    // 129 and high 75, so the largest of 30, 141.9 and 90 gives 142. The factor 1.0 makes the low
    // band a double, as std::max needs one type for the whole list.
    data.filtered.all = level(std::max({data.filtered.low * 1.0,
            data.filtered.mid * 1.1,
            data.filtered.high * 1.2}));
    return data;
}

// A row of the type table; make returns a new widget that the caller must own.
struct WidgetType {
    const char* name;
    WaveformWidgetType::Type type;
    std::function<WaveformWidgetAbstract*(QWidget* pParent)> make;
};

// The order of the rows matters: the test of the layer stacks pairs them by index with its own
// list, so a new row needs its stack at the same place there.
const std::vector<WidgetType>& plainTypes() {
    static const std::vector<WidgetType> types{
            {"empty",
                    WaveformWidgetType::EmptyWaveform,
                    [](QWidget* pParent) {
                        return new EmptyWaveformWidget(WaveformRenderFixture::kGroup, pParent);
                    }},
            {"software",
                    WaveformWidgetType::SoftwareWaveform,
                    [](QWidget* pParent) {
                        return new SoftwareWaveformWidget(WaveformRenderFixture::kGroup, pParent);
                    }},
            {"hsv",
                    WaveformWidgetType::HSVWaveform,
                    [](QWidget* pParent) {
                        return new HSVWaveformWidget(WaveformRenderFixture::kGroup, pParent);
                    }},
            {"rgb",
                    WaveformWidgetType::RGBWaveform,
                    [](QWidget* pParent) {
                        return new RGBWaveformWidget(WaveformRenderFixture::kGroup, pParent);
                    }},
    };
    return types;
}

// The plain widget types on the fixture's deck, built as the factory
// builds them, showing a generated track with a cue, two hot cues, an
// enabled loop and a beat grid.
class WaveformWidgetTypesTest : public WaveformRenderFixture {
  protected:
    WaveformWidgetTypesTest()
            : m_context(config(), QStringLiteral("skin.xml")) {
        EXPECT_TRUE(m_document.setContent(
                QStringLiteral("<Visual>") + kSkinNode + QStringLiteral("</Visual>")));
        // A display gain of 1.
        ControlObject::set(ConfigKey(kGroup, "total_gain"), 0.5);
        loadGeneratedTrack(kFrames, referenceLevels);
        m_pTrack->setSampleRate(kSampleRate);
        m_pTrack->setBeats(BeatFactory::makeBeatGrid(*m_pTrack, kBpm, 0.0));
        // The marks lie on both sides of the play position at 3.03 seconds: the cue 0.58 seconds
        // behind it, the hot cues 0.32 and 0.59 seconds ahead.
        ControlObject::set(ConfigKey(kGroup, "cue_point"), samplesAt(2.45));
        ControlObject::set(ConfigKey(kGroup, "hotcue_1_position"), samplesAt(3.35));
        ControlObject::set(ConfigKey(kGroup, "hotcue_2_position"), samplesAt(3.62));
        ControlObject::set(ConfigKey(kGroup, "loop_start_position"), samplesAt(2.6));
        ControlObject::set(ConfigKey(kGroup, "loop_end_position"), samplesAt(3.1));
        ControlObject::set(ConfigKey(kGroup, "loop_enabled"), 1.0);
    }

    // A widget of the type, set up, sized and prepared for a frame.
    std::unique_ptr<WaveformWidgetAbstract> build(const WidgetType& type) {
        std::unique_ptr<WaveformWidgetAbstract> pWidget(type.make(&m_parent));
        // Also links the waveform part to its Qt widget; without that, resize() below would size
        // the renderer alone.
        EXPECT_NE(nullptr, pWidget->castToQWidget());
        EXPECT_TRUE(pWidget->isValid()) << type.name;
        pWidget->setup(m_document.documentElement(), m_context);
        pWidget->resize(kWidth, kHeight);
        pWidget->setTrack(m_pTrack);
        setPlayPosition(kPlayPosition);
        // Follows size, track and position, as it prepares the frame from them.
        pWidget->preRender(&m_vsyncThread);
        return pWidget;
    }

    // What the widget's own paint event puts on the screen.
    static QImage paint(WaveformWidgetAbstract* pWidget) {
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        image.fill(Qt::black);
        // This is QWidget::render(), which draws into the image even if the widget is not shown,
        // and not the waveform widget's own render(), which repaints on the screen.
        pWidget->getWidget()->render(&image);
        return image;
    }

    QDomDocument m_document;
    SkinContext m_context;
    QWidget m_parent;
};

template<class Layer>
const std::type_info& layer() {
    // type_info objects live until the program ends, so the stacks below can keep their addresses.
    return typeid(Layer);
}

TEST_F(WaveformWidgetTypesTest, LayerStacksInDrawingOrder) {
    using Stack = std::vector<const std::type_info*>;
    // The three signal types differ in the fifth layer alone; the other six are shared.
    const auto withSignal = [](const std::type_info& signal) {
        return Stack{&layer<WaveformRenderBackground>(),
                &layer<WaveformRendererEndOfTrack>(),
                &layer<WaveformRendererPreroll>(),
                &layer<WaveformRenderMarkRange>(),
                &signal,
                &layer<WaveformRenderBeat>(),
                &layer<WaveformRenderMark>()};
    };
    const Stack stacks[] = {
            {&layer<WaveformRenderBackground>()},
            withSignal(layer<WaveformRendererFilteredSignal>()),
            withSignal(layer<WaveformRendererHSV>()),
            withSignal(layer<WaveformRendererRGB>()),
    };
    for (size_t i = 0; i < plainTypes().size(); ++i) {
        // No setup() and no track here: the layers have to be there right after construction.
        std::unique_ptr<WaveformWidgetAbstract> pWidget(plainTypes()[i].make(&m_parent));
        const QList<WaveformRendererAbstract*>& renderers = pWidget->getRenderers();
        ASSERT_EQ(stacks[i].size(), static_cast<size_t>(renderers.size())) << plainTypes()[i].name;
        for (int j = 0; j < renderers.size(); ++j) {
            // Compares the type_info objects and not their addresses, which need not be unique for
            // a type. typeid of the dereferenced renderer gives its real class, so a derived class
            // would fail.
            EXPECT_EQ(*stacks[i][j], typeid(*renderers[j]))
                    << plainTypes()[i].name << " layer " << j << " is "
                    << typeid(*renderers[j]).name();
        }
    }
}

TEST_F(WaveformWidgetTypesTest, EachClassReportsItsTypeNumber) {
    for (const WidgetType& type : plainTypes()) {
        std::unique_ptr<WaveformWidgetAbstract> pWidget(type.make(&m_parent));
        EXPECT_EQ(type.type, pWidget->getType()) << type.name;
        // The viewer and the factory find the waveform part of the Qt widget.
        QWidget* pQWidget = pWidget->castToQWidget();
        EXPECT_EQ(static_cast<void*>(pWidget.get()),
                pQWidget->qt_metacast("WaveformWidgetAbstract"))
                << type.name;
        // With this attribute and the next Qt does not clear the area before a paint event, so the
        // widget has to cover all of it itself.
        EXPECT_TRUE(pQWidget->testAttribute(Qt::WA_OpaquePaintEvent)) << type.name;
        EXPECT_TRUE(pQWidget->testAttribute(Qt::WA_NoSystemBackground)) << type.name;
    }
}

// Counts a widget's paint events.
class PaintEvents : public QObject {
  public:
    explicit PaintEvents(QWidget* pWidget) {
        // Qt drops the filter when this object is destroyed, so it may go before the widget.
        pWidget->installEventFilter(this);
    }
    int m_count = 0;

  protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override {
        Q_UNUSED(pObject);
        m_count += pEvent->type() == QEvent::Paint ? 1 : 0;
        // False lets the event go on to the widget, which still paints.
        return false;
    }
};

// The plain types repaint at once when rendered; the empty one not at all.
TEST_F(WaveformWidgetTypesTest, RenderRepaintsAtOnceExceptTheEmptyType) {
    m_parent.resize(kWidth, kHeight);
    m_parent.show();
    for (const WidgetType& type : plainTypes()) {
        std::unique_ptr<WaveformWidgetAbstract> pWidget = build(type);
        pWidget->getWidget()->show();
        // Handles the paint caused by showing the widget before the counter is attached; otherwise
        // it could be counted below.
        QCoreApplication::processEvents();
        PaintEvents paints(pWidget->getWidget());
        EXPECT_EQ(0, pWidget->render().toIntegerNanos()) << type.name;
        const int expected = type.type == WaveformWidgetType::EmptyWaveform ? 0 : 1;
        // No events are processed after render(), so a paint that was merely scheduled would leave
        // the count at 0 and fail.
        EXPECT_EQ(expected, paints.m_count) << type.name;
    }
}

TEST_F(WaveformWidgetTypesTest, ResizeWithoutAQtWidgetSizesTheRendererAlone) {
    SoftwareWaveformWidget widget(kGroup, &m_parent);
    // The qualified call reaches Qt's resize(); the plain one below is the waveform widget's own.
    widget.QWidget::resize(50, 40);
    widget.resize(300, 100);
    EXPECT_EQ(300, widget.getWidth());
    EXPECT_EQ(100, widget.getHeight());
    EXPECT_EQ(1.0f, widget.getDevicePixelRatio());
    EXPECT_EQ(QSize(50, 40), widget.QWidget::size());

    // Called for its effect: it makes the Qt widget known to the waveform part, so the next
    // resize() reaches both.
    widget.castToQWidget();
    widget.resize(320, 90);
    EXPECT_EQ(QSize(320, 90), widget.QWidget::size());
    EXPECT_EQ(320, widget.getWidth());
}

// A whole frame of every plain type, with marks, a loop, beats, the
// preroll at the track start and the end-of-track blinking near its end,
// fills at most three areas: the background and the layers' few fills,
// never a fill per column or per mark.
TEST_F(WaveformWidgetTypesTest, AWholeFrameFillsAtMostThreeTimes) {
    // position is a fraction of the track: 0.01 is 0.1 seconds in, 0.98 is 0.2 seconds before the
    // end.
    struct Moment {
        const char* name;
        double position;
        bool playing;
    };
    const Moment moments[] = {
            {"middle", kPlayPosition, false},
            {"start", 0.01, false},
            {"end", 0.98, true},
    };
    for (const WidgetType& type : plainTypes()) {
        for (const Moment& moment : moments) {
            std::unique_ptr<WaveformWidgetAbstract> pWidget = build(type);
            ControlObject::set(ConfigKey(kGroup, "loop_enabled"), moment.playing ? 0.0 : 1.0);
            ControlObject::set(ConfigKey(kGroup, "play"), moment.playing ? 1.0 : 0.0);
            // In seconds, the track being ten long: position 0.98 leaves 0.2.
            ControlObject::set(ConfigKey(kGroup, "time_remaining"), (1.0 - moment.position) * 10);
            setPlayPosition(moment.position);
            // build() prepared a frame at kPlayPosition, so it has to be prepared anew for this
            // moment's controls and position.
            pWidget->preRender(&m_vsyncThread);

            CountingPaintDevice device(kWidth, kHeight);
            {
                // The painter ends with this block, so the drawing is finished before the recorded
                // calls are read.
                QPainter painter(&device);
                pWidget->draw(&painter, nullptr);
            }
            int fills = 0;
            for (const CountingPaintEngine::Call& call : device.engine().calls()) {
                // Shapes count as fills if they also have a brush; bare outlines and other kinds
                // of call do not.
                const bool area = call.kind == CountingPaintEngine::Kind::Rects ||
                        call.kind == CountingPaintEngine::Kind::Polygon ||
                        call.kind == CountingPaintEngine::Kind::Path ||
                        call.kind == CountingPaintEngine::Kind::Ellipse;
                fills += area && call.brush.style() != Qt::NoBrush ? 1 : 0;
            }
            EXPECT_LE(fills, 3) << type.name << " at the " << moment.name;
            // Even the empty type has to fill once, for its background. Without this check a
            // widget that draws nothing would pass.
            EXPECT_GE(fills, 1) << type.name << " at the " << moment.name;
        }
    }
    ControlObject::set(ConfigKey(kGroup, "play"), 0.0);
}

// The reference pictures in src/test/reference_images (how they were made:
// README there). Fonts and antialiasing may differ a little between
// machines: a pixel counts as different beyond 40 in a channel, and 1 % of
// the pixels may differ.
TEST_F(WaveformWidgetTypesTest, FramesMatchTheReferencePictures) {
    for (const WidgetType& type : plainTypes()) {
        std::unique_ptr<WaveformWidgetAbstract> pWidget = build(type);
        const QImage image = paint(pWidget.get());
        const QString name = QStringLiteral("waveform-widget-%1").arg(QLatin1String(type.name));
        saveScreenshot(image, name);

        // The path is relative, so the test has to run from the source root. A missing file gives
        // a null image of size 0 by 0, which the size check reports.
        const QImage reference =
                QImage(QStringLiteral("src/test/reference_images/%1.png").arg(name))
                        .convertToFormat(QImage::Format_RGB32);
        if (reference.size() != image.size()) {
            ADD_FAILURE() << type.name << ": no reference picture of the frame's size";
            continue;
        }
        int different = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb a = image.pixel(x, y);
                const QRgb b = reference.pixel(x, y);
                // The channel that differs most decides: 100 against 140 still counts as equal,
                // 100 against 141 does not.
                const int difference = std::max({std::abs(qRed(a) - qRed(b)),
                        std::abs(qGreen(a) - qGreen(b)),
                        std::abs(qBlue(a) - qBlue(b))});
                different += difference > 40 ? 1 : 0;
            }
        }
        // 600 * 120 / 100 allows 720 differing pixels.
        EXPECT_LE(different, image.width() * image.height() / 100) << type.name;
    }
}

} // namespace
