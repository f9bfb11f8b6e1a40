#include <benchmark/benchmark.h>

#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "test/unit/playingdecks.h"

namespace {

constexpr int kSampleRate = 44100;

enum class Scaler {
    Linear = 0,
    SoundTouch = 1,
    RubberBand = 2,
};

PlayingDecks::Keylock keylockOf(Scaler scaler) {
    switch (scaler) {
    case Scaler::SoundTouch:
        return PlayingDecks::Keylock::SoundTouch;
    case Scaler::RubberBand:
        return PlayingDecks::Keylock::RubberBand;
    case Scaler::Linear:
        break;
    }
    return PlayingDecks::Keylock::Off;
}

// Times the callbacks of the decks on a thread marked as the sound
// callback's, as a sound device runs them, while the benchmark's thread
// runs the event loop the way the GUI thread does. Reports per callback
// the mean ("callback_ns"), the 99th percentile and the maximum, and the
// mean's share of the time one buffer lasts ("deadline_fraction"), and how
// many callbacks were silent (a silent one costs less and says little).
void timeCallbacks(benchmark::State& state, PlayingDecks* pDecks) {
    RealtimeEngineThread engine;
    std::vector<double> durations;
    double duration = 0.0;
    long silent = 0;
    const std::function<void()> callback = [&] {
        const auto start = std::chrono::steady_clock::now();
        pDecks->process();
        duration = std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                           .count();
        if (!pDecks->audible()) {
            ++silent;
        }
        std::this_thread::sleep_for(PlayingDecks::kCallbackGap);
    };
    for (auto _ : state) {
        engine.run(callback);
        state.SetIterationTime(duration);
        durations.push_back(duration * 1e9);
    }
    if (durations.empty()) {
        return;
    }
    double total = 0.0;
    for (const double ns : durations) {
        total += ns;
    }
    const double mean = total / static_cast<double>(durations.size());
    std::sort(durations.begin(), durations.end());
    const std::size_t p99 = std::min(durations.size() - 1, durations.size() * 99 / 100);
    state.counters["callback_ns"] = mean;
    state.counters["p99_ns"] = durations[p99];
    state.counters["max_ns"] = durations.back();
    state.counters["silent_callbacks"] = static_cast<double>(silent);
    state.counters["deadline_fraction"] =
            mean / (1e9 * pDecks->options().frames / kSampleRate);
}

// Four decks with beat maps playing the test file at 1.02 times its tempo
// through the master mixer's callback, with the linear scaler (no keylock)
// or keylock on SoundTouch or Rubber Band, at a buffer size in frames; with
// listeners 1, a proxy on the benchmark's thread listens to every control
// of the decks, the master and the internal clock (the engine writes
// positions, beat_active, meters and the clock's beat distance).
void BM_FourDecksMasterProcess(benchmark::State& state) {
    QTemporaryDir dir;
    const UserSettingsPointer pConfig(new UserSettings(dir.filePath("bench.cfg")));
    PlayingDecks decks(pConfig);
    PlayingDecks::Options options;
    options.decks = 4;
    options.keylock = keylockOf(static_cast<Scaler>(state.range(0)));
    options.frames = static_cast<int>(state.range(1));
    const QString error = decks.start(options);
    if (!error.isEmpty()) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    std::unique_ptr<ControlListeners> pListeners;
    if (state.range(2) != 0) {
        QStringList groups = {QStringLiteral("[Master]"), QStringLiteral("[InternalClock]")};
        for (int i = 0; i < options.decks; ++i) {
            groups.append(PlayingDecks::group(i));
        }
        pListeners = std::make_unique<ControlListeners>(groups, Qt::AutoConnection);
    }
    timeCallbacks(state, &decks);
}
BENCHMARK(BM_FourDecksMasterProcess)
        ->ArgNames({"scaler", "frames", "listeners"})
        ->Args({static_cast<int>(Scaler::Linear), 512, 0})
        ->Args({static_cast<int>(Scaler::SoundTouch), 512, 0})
        ->Args({static_cast<int>(Scaler::RubberBand), 512, 0})
        ->Args({static_cast<int>(Scaler::SoundTouch), 64, 0})
        ->Args({static_cast<int>(Scaler::SoundTouch), 64, 1})
        ->Args({static_cast<int>(Scaler::SoundTouch), 256, 0})
        ->Args({static_cast<int>(Scaler::SoundTouch), 256, 1})
        ->Args({static_cast<int>(Scaler::SoundTouch), 512, 1})
        ->UseManualTime();

// The callback's cost against the number of decks (linear scaler, beat
// maps, 512 frames); "deck_ns" is the mean per deck, which stays flat
// while the cost grows linearly.
void BM_MasterProcessDecks(benchmark::State& state) {
    QTemporaryDir dir;
    const UserSettingsPointer pConfig(new UserSettings(dir.filePath("bench.cfg")));
    PlayingDecks decks(pConfig);
    PlayingDecks::Options options;
    options.decks = static_cast<int>(state.range(0));
    const QString error = decks.start(options);
    if (!error.isEmpty()) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    timeCallbacks(state, &decks);
    state.counters["deck_ns"] = state.counters["callback_ns"] / options.decks;
}
BENCHMARK(BM_MasterProcessDecks)
        ->ArgName("decks")
        ->Arg(1)
        ->Arg(2)
        ->Arg(4)
        ->Arg(8)
        ->Arg(16)
        ->UseManualTime();

} // namespace
