/*
 * Measures how long an audio callback takes when a real JACK server drives it, and compares that
 * with the same decks driven from a plain thread. The server is restarted at the benchmark's
 * period, the decks are started, and a sound manager plays them through a backend that records
 * each callback's duration. After the devices are closed the same decks are processed offline
 * twice, at a short gap and a full period apart. The server's default settings are then restored
 * and the results become counters, in nanoseconds and as shares of the period.
 */
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "control/controlobject.h"
#include "soundio/devices/soundmanager.h"
#include "test/unit/jackserver.h"
#include "test/unit/playingdecks.h"

namespace {

constexpr int kSampleRate = 44100;
constexpr int kSeconds = 60;
constexpr int kOfflineCallbacks = 2000;

// Seconds per callback; all zero when nothing was measured.
struct Figures {
    double mean = 0.0;
    double p99 = 0.0;
    double max = 0.0;
};

// Takes its own copy because it sorts. The percentile is the element at 99/100 of the size: for
// 2000 samples that is index 1980, with 19 larger ones after it.
Figures figuresOf(std::vector<double> seconds) {
    Figures figures;
    if (seconds.empty()) {
        return figures;
    }
    double total = 0.0;
    for (const double s : seconds) {
        total += s;
    }
    figures.mean = total / static_cast<double>(seconds.size());
    std::sort(seconds.begin(), seconds.end());
    figures.p99 = seconds[std::min(seconds.size() - 1, seconds.size() * 99 / 100)];
    figures.max = seconds.back();
    return figures;
}

// The same decks' callbacks on a thread of the test's own, as
// BM_FourDecksMasterProcess times them (200 us apart), or a period apart as
// the server calls them.
Figures offlineCallbacks(PlayingDecks* pDecks, std::chrono::microseconds gap, int callbacks) {
    RealtimeEngineThread engine;
    std::vector<double> seconds;
    // Reserved up front so that push_back does not allocate on the engine thread between
    // callbacks.
    seconds.reserve(static_cast<std::size_t>(callbacks));
    const std::function<void()> job = [&] {
        for (int i = 0; i < callbacks; ++i) {
            const auto start = std::chrono::steady_clock::now();
            pDecks->process();
            seconds.push_back(
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                            .count());
            // The sleep comes after the time was taken, so the gap is not part of a sample.
            std::this_thread::sleep_for(gap);
        }
    };
    engine.run(job);
    // The samples are read here without a lock, which relies on run() having finished the job.
    return figuresOf(std::move(seconds));
}

// Four decks with SoundTouch keylock on PortAudio's callback thread of the
// JACK dummy server, whose period is the buffer size, for a minute: each
// callback's time as a share of the period (mean, 99th percentile,
// maximum), the underflows PortAudio and the overload control saw, and the
// mean next to the same decks timed as BM_FourDecksMasterProcess does.
void BM_JackFourDecksKeylockCallback(benchmark::State& state) {
    const QString reason = jackserver::unavailableReason();
    if (!reason.isEmpty()) {
        state.SkipWithError(reason.toUtf8().constData());
        return;
    }
    const int frames = static_cast<int>(state.range(0));
    if (!jackserver::restart(kSampleRate, frames)) {
        state.SkipWithError("the JACK server does not start");
        return;
    }
    QTemporaryDir dir;
    const UserSettingsPointer pConfig(new UserSettings(dir.filePath("bench.cfg")));
    PlayingDecks decks(pConfig);
    PlayingDecks::Options options;
    options.decks = 4;
    options.keylock = PlayingDecks::Keylock::SoundTouch;
    options.frames = frames;
    const QString error = decks.start(options);
    if (!error.isEmpty()) {
        state.SkipWithError(error.toUtf8().constData());
        jackserver::ensureDefault();
        return;
    }
    // A minute of a 30 s track.
    for (int i = 0; i < options.decks; ++i) {
        // Without repeat the decks would reach the end of the track halfway through the minute,
        // and the rest would time decks that have run out.
        ControlObject::set(ConfigKey(PlayingDecks::group(i), "repeat"), 1.0);
    }
    Figures real;
    double overloads = 0.0;
    long callbacks = 0;
    {
        // Room for twice the expected callbacks: at 256 frames a minute has about 10,335 and this
        // holds 20,671.
        MeasuringPortAudioBackend backend(
                static_cast<std::size_t>(2 * kSeconds * kSampleRate / frames));
        // The manager keeps using the backend, so the backend is declared first and destroyed
        // after it.
        SoundManager manager(pConfig, decks.master(), &backend);
        const AudioOutput master(AudioPath::MASTER, 0, 2);
        manager.registerOutput(master, decks.master());
        SoundManagerConfig config = manager.getConfig();
        const QString api = QStringLiteral("JACK Audio Connection Kit");
        const QList<SoundDevicePointer> devices = manager.getDeviceList(api, true, false);
        if (devices.isEmpty()) {
            state.SkipWithError("no JACK device");
            return;
        }
        config.setAPI(api);
        config.setSampleRate(kSampleRate);
        // Anything but 256 selects index 4, so a further Arg needs its own index here.
        config.setAudioBufferSizeIndex(frames == 256 ? 3 : 4);
        config.clearOutputs();
        config.clearInputs();
        config.addOutput(devices.first()->getDeviceId(), master);
        if (manager.setConfig(config) != SOUNDDEVICE_ERROR_OK) {
            state.SkipWithError(manager.getLastErrorMessage().toUtf8().constData());
            return;
        }
        const ConfigKey overloadKey(QStringLiteral("[Master]"), "audio_latency_overload_count");
        // Half a second to settle, so that overloads while the stream starts fall before the
        // baseline count.
        QThread::msleep(500);
        const double overloadsBefore = ControlObject::get(overloadKey);
        backend.startMeasuring();
        // Runs once, as Iterations(1) asks. The callbacks happen on the audio thread meanwhile;
        // this thread just keeps the event loop served for a minute.
        for (auto _ : state) {
            QElapsedTimer timer;
            timer.start();
            while (timer.elapsed() < kSeconds * 1000) {
                QCoreApplication::processEvents();
                QThread::msleep(10);
            }
        }
        // Must precede reading the durations, which the callback writes while measuring is on.
        backend.stopMeasuring();
        overloads = ControlObject::get(overloadKey) - overloadsBefore;
        manager.closeDevices();
        callbacks = backend.callbacks();
        real = figuresOf(backend.durations());
    }
    // The manager is gone by now, so the decks are processed from one thread at a time.
    const Figures offline = offlineCallbacks(&decks, PlayingDecks::kCallbackGap, kOfflineCallbacks);
    // Whole microseconds, rounded down: 256 frames give 5804, 512 give 11609.
    const auto period = std::chrono::microseconds(1000000 * frames / kSampleRate);
    const Figures spaced = offlineCallbacks(&decks, period, kOfflineCallbacks / 2);
    jackserver::ensureDefault();

    // At 256 frames a period is about 5.8 ms, so a mean of 0.58 ms shows as a mean_fraction of
    // 0.1.
    const double periodSeconds = static_cast<double>(frames) / kSampleRate;
    // The reported time is thus the mean callback, not the minute spent in the loop.
    state.SetIterationTime(real.mean);
    state.counters["callbacks"] = static_cast<double>(callbacks);
    state.counters["overloads"] = overloads;
    state.counters["callback_ns"] = real.mean * 1e9;
    state.counters["p99_ns"] = real.p99 * 1e9;
    state.counters["max_ns"] = real.max * 1e9;
    state.counters["mean_fraction"] = real.mean / periodSeconds;
    state.counters["p99_fraction"] = real.p99 / periodSeconds;
    state.counters["max_fraction"] = real.max / periodSeconds;
    state.counters["offline_callback_ns"] = offline.mean * 1e9;
    state.counters["ratio_to_offline"] = offline.mean > 0 ? real.mean / offline.mean : 0.0;
    // The same work a period apart, as the server spaces it: what the
    // caches and the processor's clock cost between callbacks.
    state.counters["spaced_callback_ns"] = spaced.mean * 1e9;
    state.counters["ratio_to_spaced"] = spaced.mean > 0 ? real.mean / spaced.mean : 0.0;
}
BENCHMARK(BM_JackFourDecksKeylockCallback)
        ->ArgName("frames")
        ->Arg(256)
        ->Arg(512)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);

} // namespace
