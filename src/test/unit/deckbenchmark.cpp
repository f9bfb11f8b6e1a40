#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "engine/channelhandle.h"
#include "engine/enginebuffer.h"
#include "engine/enginedeck.h"
#include "test/testenginemaster.h"
#include "track/track.h"

namespace {

constexpr int kFrames = 512;
constexpr int kSamples = 2 * kFrames;
constexpr int kSampleRate = 44100;
constexpr int kDecks = 4;
// What one callback of 512 frames at 44.1 kHz may take at most.
constexpr double kDeadlineNs = 1e9 * kFrames / kSampleRate;

enum class Scaler {
    Linear = 0,
    SoundTouch = 1,
    RubberBand = 2,
};

// Four decks playing the test file at 1.02 times its tempo through the
// master mixer's callback, with the linear scaler (no keylock) or keylock
// on SoundTouch or Rubber Band. "deadline_fraction" is the callback's
// share of the time one buffer lasts.
void BM_FourDecksMasterProcess(benchmark::State& state) {
    const auto scaler = static_cast<Scaler>(state.range(0));
    const QString path = QStringLiteral("src/test/sine-30.wav");
    if (!QFileInfo::exists(path)) {
        state.SkipWithError("src/test/sine-30.wav is missing (run from the source root)");
        return;
    }
    QTemporaryDir dir;
    const UserSettingsPointer pConfig(new UserSettings(dir.filePath("bench.cfg")));
    ChannelHandleFactory factory;
    auto pMaster = std::make_unique<TestEngineMaster>(pConfig, "[Master]", nullptr, &factory, false);
    ControlObject::set(ConfigKey("[Master]", "samplerate"), kSampleRate);
    ControlObject::set(ConfigKey("[Master]", "keylock_engine"),
            scaler == Scaler::RubberBand ? 1.0 : 0.0);
    std::vector<EngineBuffer*> buffers;
    for (int i = 0; i < kDecks; ++i) {
        const QString group = QStringLiteral("[Channel%1]").arg(i + 1);
        auto* pDeck = new EngineDeck(pMaster->registerChannelGroup(group),
                pConfig,
                pMaster.get(),
                nullptr,
                static_cast<EngineChannel::Orientation>(i % 3));
        pDeck->setMaster(true);
        pMaster->addChannel(pDeck);
        pDeck->getEngineBuffer()->loadTrack(Track::createUncached(QFileInfo(path)), false);
        buffers.push_back(pDeck->getEngineBuffer());
    }
    // Load, then play until every deck's reader has the audio cached.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto allLoaded = [&] {
        for (EngineBuffer* pBuffer : buffers) {
            if (!pBuffer->isTrackLoaded()) {
                return false;
            }
        }
        return true;
    };
    while (!allLoaded() && std::chrono::steady_clock::now() < deadline) {
        pMaster->process(kSamples);
        QThread::msleep(1);
    }
    if (!allLoaded()) {
        state.SkipWithError("the decks did not load the test file");
        return;
    }
    for (EngineBuffer* pBuffer : buffers) {
        const QString& group = pBuffer->getGroup();
        ControlObject::set(ConfigKey(group, "keylock"), scaler == Scaler::Linear ? 0.0 : 1.0);
        ControlObject::set(ConfigKey(group, "rateRange"), 0.08);
        ControlObject::set(ConfigKey(group, "rate"), 0.25); // 1.02
        ControlObject::set(ConfigKey(group, "play"), 1.0);
    }
    for (int i = 0; i < 200; ++i) {
        pMaster->process(kSamples);
        QThread::usleep(100);
    }
    // Timing silence would say nothing: the decks must be heard.
    const CSAMPLE* pMasterOut = pMaster->getMasterBuffer();
    bool audible = false;
    for (int s = 0; s < kSamples && !audible; ++s) {
        audible = pMasterOut[s] != 0.0f;
    }
    if (!audible || buffers[0]->getSpeed() < 1.0) {
        state.SkipWithError("the decks do not play");
        return;
    }

    using Clock = std::chrono::steady_clock;
    Clock::duration total{};
    for (auto _ : state) {
        const auto start = Clock::now();
        pMaster->process(kSamples);
        const auto end = Clock::now();
        total += end - start;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // The track lasts 30 s: start again before it ends.
        if (buffers[0]->getVisualPlayPos() > 0.9) {
            for (EngineBuffer* pBuffer : buffers) {
                pBuffer->queueNewPlaypos(0.0, EngineBuffer::SEEK_EXACT);
            }
        }
    }
    const double callbackNs = state.iterations() > 0
            ? std::chrono::duration<double, std::nano>(total).count() /
                    static_cast<double>(state.iterations())
            : 0.0;
    state.counters["callback_ns"] = callbackNs;
    state.counters["deadline_fraction"] = callbackNs / kDeadlineNs;
    pMaster.reset();
}
BENCHMARK(BM_FourDecksMasterProcess)
        ->Arg(static_cast<int>(Scaler::Linear))
        ->Arg(static_cast<int>(Scaler::SoundTouch))
        ->Arg(static_cast<int>(Scaler::RubberBand))
        ->UseManualTime();

} // namespace
