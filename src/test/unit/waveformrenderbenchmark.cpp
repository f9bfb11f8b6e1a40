/*
 * Measures how long software-drawn RGB waveforms take, once for a whole render cycle of four
 * viewers and once for each layer of a single widget. Both benchmarks build FourDecks, which gives
 * every deck a synthetic track with beats, a cue point, a hotcue and an enabled loop. Each
 * iteration first moves the play position on all decks, then paints. The benchmarks read a steady
 * clock themselves and pass the result to SetIterationTime, so moving the decks stays out of the
 * figures.
 */
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDomDocument>
#include <QImage>
#include <QPainter>
#include <QFileInfo>
#include <QWidget>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "control/controlobject.h"
#include "skin/skincontext.h"
#include "test/unit/waveformrenderfixture.h"
#include "track/beatfactory.h"
#include "track/track.h"
#include "waveform/renderers/waveformrendererabstract.h"
#include "waveform/visualplayposition.h"
#include "waveform/vsyncthread.h"
#include "waveform/waveformwidgetfactory.h"
#include "waveform/widgets/rgbwaveformwidget.h"
#include "widget/wwaveformviewer.h"

namespace {

constexpr int kDecks = 4;
constexpr int kWidth = 1280;
constexpr int kHeight = 160;
// Counts stereo frames. Controls that count both channels therefore get kFrames * 2 as the track's
// length.
constexpr int kFrames = 240 * WaveformRenderFixture::kSampleRate; // four minutes
constexpr double kFrameSeconds = 1.0 / 60.0;

const QString kSkinNode = QStringLiteral(
        "<Visual>"
        "<BgColor>#15181c</BgColor><SignalColor>#5aa0e6</SignalColor>"
        "<SignalLowColor>#e0563c</SignalLowColor><SignalMidColor>#e6c34a</SignalMidColor>"
        "<SignalHighColor>#7ad0f0</SignalHighColor><BeatColor>#c8c8c8</BeatColor>"
        "<MarkRange><StartControl>loop_start_position</StartControl>"
        "<EndControl>loop_end_position</EndControl>"
        "<EnabledControl>loop_enabled</EnabledControl><Color>#30c060</Color></MarkRange>"
        "<Mark><Control>cue_point</Control><Text>CUE</Text><Color>#ff9020</Color></Mark>"
        "<DefaultMark><Align>bottom|hcenter</Align><Color>#d040d0</Color>"
        "<Text> %1 </Text></DefaultMark>"
        "</Visual>");

// The three bands stay within an unsigned char, so the casts cannot overflow: low runs from 20 to
// 220, mid from 20 to 180, high from 10 to 110. The low band repeats about every 483 visual
// samples (2 pi / 0.013), roughly 1.1 s of audio at 441 visual samples per second.
WaveformData sineLevels(int visualSample) {
    WaveformData data;
    const double phase = visualSample * 0.013;
    data.filtered.low = static_cast<unsigned char>(120 + 100 * std::sin(phase));
    data.filtered.mid = static_cast<unsigned char>(100 + 80 * std::sin(phase * 3.1));
    data.filtered.high = static_cast<unsigned char>(60 + 50 * std::sin(phase * 7.3));
    data.filtered.all = std::max({data.filtered.low, data.filtered.mid, data.filtered.high});
    return data;
}

// Four real decks with a track each, as the tests have them.
class FourDecks : public WaveformRenderFixture {
  public:
    FourDecks() {
        // Starts at 1 because the base constructor has already added "[Channel1]", which is
        // group(0).
        for (int deck = 1; deck < kDecks; ++deck) {
            addDeck(group(deck));
        }
        // Positions count both channels, so kFrames * 0.8 is 40 % of the track. The loop covers 39
        // to 41 % and the hotcue sits at 42 %. The benchmarks start at 30 % and move 0.01 % per
        // iteration, which brings the play position to the cue point after about 1000 iterations.
        for (int deck = 0; deck < kDecks; ++deck) {
            TrackPointer pTrack = Track::createUncached(QFileInfo(QStringLiteral("bench.wav")));
            pTrack->setSampleRate(kSampleRate);
            pTrack->setWaveform(makeWaveform(kFrames, sineLevels));
            // The decks get tempos from 124 to 127, so their beat lines are spaced differently.
            pTrack->setBeats(BeatFactory::makeBeatGrid(*pTrack, 124.0 + deck, 0.0));
            m_tracks.push_back(pTrack);
            set(group(deck), "track_samples", kFrames * 2.0);
            set(group(deck), "total_gain", 0.5);
            set(group(deck), "cue_point", kFrames * 0.8);
            set(group(deck), "hotcue_1_position", kFrames * 0.84);
            set(group(deck), "loop_start_position", kFrames * 0.78);
            set(group(deck), "loop_end_position", kFrames * 0.82);
            set(group(deck), "loop_enabled", 1.0);
        }
    }
    // The test base class leaves this pure virtual. The empty body lets the benchmarks create the
    // fixture as an ordinary object.
    void TestBody() override {
    }

    // Takes a zero-based index: group(0) is "[Channel1]".
    static QString group(int deck) {
        return QStringLiteral("[Channel%1]").arg(deck + 1);
    }
    // Every deck moves on by a frame's worth of audio.
    void advance(double position) {
        // The zeros mean no movement between updates, so a widget draws exactly the position given
        // here.
        for (int deck = 0; deck < kDecks; ++deck) {
            VisualPlayPosition::getVisualPlayPosition(group(deck))
                    ->set(position, 0.0, 0.0, position);
        }
    }

    // Hands the fixture's settings to the benchmark functions, which are not members of the class.
    UserSettingsPointer settings() const {
        return config();
    }

    // Indexed by deck, and keeps each track referenced for the whole run.
    std::vector<TrackPointer> m_tracks;
};

// One render cycle of the factory (preparation and painting of every
// widget) for four software RGB waveforms of 1280 x 160 with all their
// layers, on the offscreen screen. "frame_fraction" is the cycle's share of
// a 60 Hz frame.
void BM_WaveformRenderCycleFourRGB(benchmark::State& state) {
    FourDecks decks;
    // Written before the factory is created, because the factory is handed these same settings.
    decks.settings()->setValue(
            ConfigKey(QStringLiteral("[Waveform]"), QStringLiteral("WaveformType")),
            static_cast<int>(WaveformWidgetType::RGBWaveform));
    WaveformWidgetFactory* pFactory = WaveformWidgetFactory::createInstance(decks.settings());
    // From here on only the benchmark triggers render cycles. The thread has to stop before the
    // queue is cleared, or it could post another event to the factory afterwards.
    pFactory->getVSyncThread()->stop();
    QCoreApplication::removePostedEvents(pFactory);
    {
        // This block ends before the factory is destroyed, so the viewers and their window are
        // gone by then.
        QDomDocument document;
        document.setContent(kSkinNode);
        SkinContext context(decks.settings(), QStringLiteral("skin.xml"));
        QWidget window;
        window.resize(kWidth, kHeight * kDecks);
        // Declared after the window and so destroyed before it. Each viewer then detaches itself
        // from its parent; in the opposite order the window would delete its children and the
        // unique pointers would delete them a second time.
        std::vector<std::unique_ptr<WWaveformViewer>> viewers;
        for (int deck = 0; deck < kDecks; ++deck) {
            auto pViewer = std::make_unique<WWaveformViewer>(
                    FourDecks::group(deck), decks.settings(), &window);
            pViewer->setGeometry(0, deck * kHeight, kWidth, kHeight);
            pFactory->setWaveformWidget(pViewer.get(), document.documentElement(), context);
            pViewer->slotTrackLoaded(decks.m_tracks[deck]);
            viewers.push_back(std::move(pViewer));
        }
        window.show();
        // Handles the events caused by showing the window now, so that they do not fall into the
        // first measured cycle.
        QCoreApplication::processEvents();

        double position = 0.3;
        double seconds = 0.0;
        for (auto _ : state) {
            // A step of 0.0001 of four minutes is 24 ms of audio, or about 10.6 visual samples.
            position += 0.0001;
            decks.advance(position);
            const auto start = std::chrono::steady_clock::now();
            // The clock spans the emit, so what counts is the work the connected slots finish
            // before it returns.
            emit pFactory->getVSyncThread()->vsyncRender();
            const double elapsed =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                            .count();
            state.SetIterationTime(elapsed);
            seconds += elapsed;
        }
        // The mean cycle divided by a sixtieth of a second: a mean of 4 ms gives 0.24. Without
        // iterations it is 0 instead of a division by zero.
        state.counters["frame_fraction"] =
                state.iterations() ? seconds / state.iterations() / kFrameSeconds : 0.0;
        // Runs while the viewers that hold the widgets still exist.
        pFactory->destroyWidgets();
    }
    WaveformWidgetFactory::destroy();
}
// UseManualTime makes the library report the times given to SetIterationTime.
BENCHMARK(BM_WaveformRenderCycleFourRGB)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Where the cycle's time goes: each layer of one RGB widget of 1280 x 160
// drawing into an image of the widget's size, as the widget's paint event
// has it. The iteration time is the whole stack's; "<layer>_us" is each
// layer's mean share.
void BM_WaveformLayersOfOneRGBWidget(benchmark::State& state) {
    FourDecks decks;
    QDomDocument document;
    document.setContent(kSkinNode);
    SkinContext context(decks.settings(), QStringLiteral("skin.xml"));
    RGBWaveformWidget widget(WaveformRenderFixture::kGroup, nullptr);
    widget.castToQWidget();
    widget.setup(document.documentElement(), context);
    widget.resize(kWidth, kHeight);
    widget.setTrack(decks.m_tracks[0]);
    // With its default of 0 microseconds, the next swap is always due at once.
    FixedVSyncThread vsyncThread;
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    const QList<WaveformRendererAbstract*>& layers = widget.getRenderers();
    std::vector<double> layerSeconds(layers.size(), 0.0);

    double position = 0.3;
    for (auto _ : state) {
        position += 0.0001;
        decks.advance(position);
        // Comes before the clock starts, so its cost is in neither the total nor the layer
        // counters.
        widget.preRender(&vsyncThread);
        QPainter painter(&image);
        double total = 0.0;
        for (int i = 0; i < layers.size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            // All layers share one painter and run in list order, so later ones paint over earlier
            // ones.
            layers[i]->draw(&painter, nullptr);
            const double elapsed =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                            .count();
            layerSeconds[i] += elapsed;
            total += elapsed;
        }
        state.SetIterationTime(total);
    }
    for (int i = 0; i < layers.size(); ++i) {
        // The class name without its mangled length prefix.
        std::string name = typeid(*layers[i]).name();
        // For example, "23WaveformRenderMarkRange" loses its "23". A name without leading digits
        // stays as it is. Two layers of one class would share a counter, and the later one would
        // replace the earlier.
        name.erase(0, name.find_first_not_of("0123456789"));
        // Total seconds become mean microseconds: 0.002 s over 100 iterations is 20.
        state.counters[name + "_us"] = state.iterations()
                ? layerSeconds[i] / state.iterations() * 1e6
                : 0.0;
    }
}
BENCHMARK(BM_WaveformLayersOfOneRGBWidget)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
