// The filtered signal layer drawing one 1280 x 160 frame against raw
// QPainter::drawLines of the same lines, with the same pens, into the same
// image; "ratio" is layer / raw, to be at most 1.5.
//   tarvo-unit-tests --benchmark --benchmark_filter=BM_WaveformFiltered

#include <benchmark/benchmark.h>

#include <QDomDocument>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtGlobal>
#include <memory>

#include "control/controlobject.h"
#include "preferences/usersettings.h"
#include "skin/skincontext.h"
#include "test/unit/alternatetiming.h"
#include "test/unit/countingpaintdevice.h"
#include "test/unit/waveformrenderfixture.h"
#include "track/track.h"
#include "waveform/renderers/waveformrendererfilteredsignal.h"
#include "waveform/renderers/waveformwidgetrenderer.h"
#include "waveform/visualplayposition.h"
#include "waveform/waveform.h"

namespace {

const char* const kGroup = "[BenchmarkWaveform]";
constexpr int kWidth = 1280;
constexpr int kHeight = 160;
constexpr int kSampleRate = 44100;
constexpr int kFrames = kSampleRate * 60;

// Without a widget factory every frame warns that there is none; the
// warning is not the layer's work.
void discardMessage(QtMsgType, const QMessageLogContext&, const QString&) {
}

// Levels that change from column to column, like music.
WaveformPointer makeWaveform() {
    auto pWaveform = WaveformPointer::create(kSampleRate, kFrames * 2, 441, -1);
    for (int i = 0; i < pWaveform->getDataSize(); ++i) {
        pWaveform->at(i) = WaveformRenderFixture::musicLevels(i * 0.5);
    }
    pWaveform->setCompletion(pWaveform->getDataSize());
    return pWaveform;
}

void BM_WaveformFilteredFrame(benchmark::State& state) {
    QTemporaryDir settingsDir;
    const UserSettingsPointer pConfig(
            new UserSettings(settingsDir.filePath(QStringLiteral("settings.cfg"))));
    ControlObject trackSamples(ConfigKey(kGroup, "track_samples"));
    ControlObject rate(ConfigKey(kGroup, "rate"));
    ControlObject rateRange(ConfigKey(kGroup, "rateRange"));
    ControlObject rateDir(ConfigKey(kGroup, "rate_dir"));
    ControlObject totalGain(ConfigKey(kGroup, "total_gain"));
    trackSamples.set(kFrames * 2.0);
    totalGain.set(0.5);

    const TrackPointer pTrack = Track::createUncached(QFileInfo(QStringLiteral("bench.wav")));
    pTrack->setWaveform(makeWaveform());
    const QSharedPointer<VisualPlayPosition> pPosition =
            VisualPlayPosition::getVisualPlayPosition(QString::fromLatin1(kGroup));
    pPosition->set(0.5, 0.0, 0.0, 0.5);

    QDomDocument document;
    document.setContent(QStringLiteral(
            "<Visual><SignalColor>#ffffff</SignalColor><SignalLowColor>#ff0000</SignalLowColor>"
            "<SignalMidColor>#00ff00</SignalMidColor><SignalHighColor>#0000ff</SignalHighColor>"
            "</Visual>"));
    const SkinContext context(pConfig, QStringLiteral("skin.xml"));
    WaveformWidgetRenderer renderer(kGroup);
    WaveformRendererFilteredSignal* pLayer =
            renderer.addRenderer<WaveformRendererFilteredSignal>();
    renderer.init();
    renderer.setup(document.documentElement(), context);
    renderer.resize(kWidth, kHeight, 1.0f);
    renderer.setTrack(pTrack);
    FixedVSyncThread vsyncThread;
    renderer.onPreRender(&vsyncThread);

    const QtMessageHandler previousHandler = qInstallMessageHandler(discardMessage);
    const QVector<CountingPaintEngine::Call> calls = recordDraw(pLayer, kWidth, kHeight);
    const int lines = lineCount(calls);
    if (lines < kWidth) {
        qInstallMessageHandler(previousHandler);
        state.SkipWithError("the layer drew too few lines");
        return;
    }

    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    const AlternateTimes times = timeAlternately(state,
            [&] {
                QPainter painter(&image);
                pLayer->draw(&painter, nullptr);
            },
            [&] {
                QPainter painter(&image);
                drawLinesAgain(&painter, calls);
            });
    qInstallMessageHandler(previousHandler);
    pPosition->setInvalid();

    state.counters["layer_us"] = times.firstNs / 1e3;
    state.counters["raw_us"] = times.secondNs / 1e3;
    state.counters["ratio"] = times.secondNs > 0 ? times.firstNs / times.secondNs : 0.0;
    state.counters["lines"] = lines;
}
BENCHMARK(BM_WaveformFilteredFrame)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace
