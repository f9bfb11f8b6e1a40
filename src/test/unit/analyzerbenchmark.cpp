/*
 * Times the audio analyzers with Google Benchmark on samples generated once in memory, so no file
 * reading or decoding enters the figures. A benchmark builds its analyzers from a settings object
 * and hands them to runChain(), which initializes, feeds and finalizes them once per iteration.
 * Whether the beat and key plug-ins load is found out once per process; that answer sets the
 * detection switches in the settings and decides whether the beat and key benchmarks run.
 */
#include <benchmark/benchmark.h>

#include <QFileInfo>

#include <cmath>
#include <memory>
#include <vector>

#include "analyzer/analyzerbeats.h"
#include "analyzer/analyzerebur128.h"
#include "analyzer/analyzergain.h"
#include "analyzer/analyzerkey.h"
#include "analyzer/analyzerwaveform.h"
#include "analyzer/vamp/vampanalyzer.h"
#include "preferences/usersettings.h"
#include "track/replaygainsettings.h"
#include "track/track.h"

// Analysis of a 5-minute stereo track at 44.1 kHz, in the queue's blocks
// of 4096 frames, per analyzer and for the whole chain. The counter
// "realtime" is the factor by which the analysis is faster than real time.
namespace {

constexpr int kSampleRate = 44100;
constexpr int kSeconds = 300;
constexpr int kFrames = kSampleRate * kSeconds;
// Counted in samples of both channels, so 8192 floats per block. The track has 26460000 samples,
// which makes 3229 full blocks and a last one of 8032.
constexpr int kBlockSamples = 4096 * 2;

// Built on the first call and shared by reference afterwards. runChain() asks for it before its
// timed loop, so the generation is not measured.
const std::vector<float>& track() {
    static const std::vector<float> samples = [] {
        std::vector<float> s(static_cast<size_t>(kFrames) * 2);
        unsigned int state = 12345;
        for (int i = 0; i < kFrames; ++i) {
            // Unsigned arithmetic wraps by definition, and the fixed start value gives the same
            // noise in every run.
            state = state * 1103515245u + 12345u;
            const float noise = static_cast<float>((state >> 8) % 2001) / 1000.0f - 1.0f;
            // A kick every half second over a tone and some noise.
            const float kick = (i % 22050) < 2000 ? 0.6f : 0.0f;
            // The tone has opposite signs in the two channels, so they differ. The parts add up to
            // at most 0.1 + 0.3 + 0.6 = 1.0 and stay within full scale.
            const float tone = 0.3f * static_cast<float>(std::sin(2.0 * M_PI * 220.0 * i / kSampleRate));
            s[2 * i] = 0.1f * noise + tone + kick;
            s[2 * i + 1] = 0.1f * noise - tone + kick;
        }
        return s;
    }();
    return samples;
}

// The plug-in is tried once, on the first call; later callers get the remembered answer.
bool ownPluginsPresent() {
    static const bool present = [] {
        VampAnalyzer vamp;
        return vamp.Init("libtarvominimal", "qm-tempotracker:0", kSampleRate,
                2 * kSampleRate, false);
    }();
    return present;
}

// Beat and key detection only when their plug-ins can be loaded.
UserSettingsPointer makeSettings(int replayGainVersion) {
    UserSettingsPointer pConfig(new UserSettings(QString()));
    ReplayGainSettings(pConfig).setReplayGainAnalyzerVersion(replayGainVersion);
    const QString detection = ownPluginsPresent() ? "1" : "0";
    pConfig->setValue(ConfigKey("[BPM]", "BPMDetectionEnabled"), detection);
    pConfig->setValue(ConfigKey("[Key]", "KeyDetectionEnabled"), detection);
    return pConfig;
}

// Runs the analyzers over the whole track per iteration.
void runChain(benchmark::State& state, std::vector<std::unique_ptr<Analyzer>> analyzers) {
    const std::vector<float>& samples = track();
    for (auto _ : state) {
        // A new track per iteration carries no results of the one before, which an analyzer could
        // take as already stored.
        TrackPointer pTrack = Track::createUncached(QFileInfo());
        pTrack->setSampleRate(kSampleRate);
        bool any = false;
        for (auto& pAnalyzer : analyzers) {
            // The |= calls initialize() on every analyzer; a short-circuiting || would stop at the
            // first that takes part. The length counts the samples of both channels.
            any |= pAnalyzer->initialize(pTrack, kSampleRate, static_cast<int>(samples.size()));
        }
        if (!any) {
            state.SkipWithError("no analyzer took part");
            return;
        }
        for (size_t i = 0; i < samples.size(); i += kBlockSamples) {
            const int count = static_cast<int>(std::min<size_t>(kBlockSamples, samples.size() - i));
            // Blocks also go to analyzers whose initialize() returned false, and so does
            // finalize() below; they have to cope with both.
            for (auto& pAnalyzer : analyzers) {
                pAnalyzer->process(samples.data() + i, count);
            }
        }
        for (auto& pAnalyzer : analyzers) {
            pAnalyzer->finalize(pTrack);
        }
        benchmark::DoNotOptimize(pTrack.get());
    }
    // A rate counter is divided by the measured time: 10 iterations in 15 seconds give 300 * 10 /
    // 15 = 200.
    state.counters["realtime"] = benchmark::Counter(
            static_cast<double>(kSeconds) * state.iterations(), benchmark::Counter::kIsRate);
}

template<typename... Analyzers>
std::vector<std::unique_ptr<Analyzer>> chainOf(std::unique_ptr<Analyzers>... analyzers) {
    // Filled by push_back because an initializer list would copy its elements, which unique_ptr
    // does not allow. The fold keeps the order of the arguments.
    std::vector<std::unique_ptr<Analyzer>> chain;
    (chain.push_back(std::move(analyzers)), ...);
    return chain;
}

void BM_AnalyzeTrack_Waveform(benchmark::State& state) {
    runChain(state, chainOf(std::make_unique<AnalyzerWaveform>(nullptr)));
}
BENCHMARK(BM_AnalyzeTrack_Waveform)->Unit(benchmark::kMillisecond);

void BM_AnalyzeTrack_ReplayGain1(benchmark::State& state) {
    // AnalyzerGain takes part only with version 1 in the settings, and AnalyzerEbur128 below needs
    // version 2.
    runChain(state, chainOf(std::make_unique<AnalyzerGain>(makeSettings(1))));
}
BENCHMARK(BM_AnalyzeTrack_ReplayGain1)->Unit(benchmark::kMillisecond);

void BM_AnalyzeTrack_Ebur128(benchmark::State& state) {
    runChain(state, chainOf(std::make_unique<AnalyzerEbur128>(makeSettings(2))));
}
BENCHMARK(BM_AnalyzeTrack_Ebur128)->Unit(benchmark::kMillisecond);

void BM_AnalyzeTrack_Beats(benchmark::State& state) {
    // makeSettings() switches detection off without the plug-ins, so the reason is reported here
    // before any analyzer is built.
    if (!ownPluginsPresent()) {
        state.SkipWithError("plug-in library libtarvominimal not found");
        return;
    }
    runChain(state, chainOf(std::make_unique<AnalyzerBeats>(makeSettings(2), false)));
}
BENCHMARK(BM_AnalyzeTrack_Beats)->Unit(benchmark::kMillisecond);

void BM_AnalyzeTrack_Key(benchmark::State& state) {
    if (!ownPluginsPresent()) {
        state.SkipWithError("plug-in library libtarvominimal not found");
        return;
    }
    runChain(state, chainOf(std::make_unique<AnalyzerKey>(makeSettings(2))));
}
BENCHMARK(BM_AnalyzeTrack_Key)->Unit(benchmark::kMillisecond);

// The queue's chain with ReplayGain 1.0 and with EBU R128; beats and key
// take part when the program's own plug-ins are found.
void BM_AnalyzeTrack_Chain(benchmark::State& state) {
    // The argument, 1 or 2, is the ReplayGain version. All analyzers share one settings object, so
    // just one of the two gain analyzers is active per run.
    UserSettingsPointer pConfig = makeSettings(static_cast<int>(state.range(0)));
    runChain(state, chainOf(std::make_unique<AnalyzerWaveform>(nullptr),
                            std::make_unique<AnalyzerGain>(pConfig),
                            std::make_unique<AnalyzerEbur128>(pConfig),
                            std::make_unique<AnalyzerBeats>(pConfig, false),
                            std::make_unique<AnalyzerKey>(pConfig)));
    // Times with and without beats and key are not comparable, so the label tells them apart.
    state.SetLabel(ownPluginsPresent() ? "with beats and key" : "without beats and key");
}
BENCHMARK(BM_AnalyzeTrack_Chain)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
