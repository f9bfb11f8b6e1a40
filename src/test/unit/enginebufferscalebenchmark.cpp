/*
 * Times three scalers and two bare library loops on one generated stereo signal. The scaler
 * benchmarks wrap that signal in a source and share one loop, which pulls output until the source
 * has served a full input's worth of samples. The raw benchmarks push the signal into the library
 * themselves and stop once all of it is fed. Scalers, sources and stretchers are built before the
 * timed loop and keep their state between iterations, so audio left inside them carries over.
 */
#include <SoundTouch.h>
#include <benchmark/benchmark.h>
#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/enginebufferscalelinear.h"
#include "engine/enginebufferscalerubberband.h"
#include "engine/enginebufferscalest.h"
#include "test/unit/cyclicsource.h"
#include "util/sampleutil.h"

// Each scaler turns 10 s of stereo input into output at rate 1.1 in
// buffers of 1024 samples, and next to it the same library is called raw
// on the same input with the same block sizes. Compare the pairs of one
// run: a scaler should cost at most 1.1 times its raw library. The
// "x_realtime" counter says how many times faster than real time it ran.
namespace {

constexpr int kSampleRate = 44100;
constexpr int kInputFrames = 10 * kSampleRate;
// Counted in samples, not frames: one buffer holds 512 stereo frames.
constexpr int kBufferSize = 1024;
constexpr double kRate = 1.1;

// Two tones and a little noise, the same in every run.
const std::vector<CSAMPLE>& input() {
    // Built on the first call, which each benchmark makes before its timed loop, so generating the
    // signal is not measured.
    static const std::vector<CSAMPLE> samples = [] {
        std::vector<CSAMPLE> s(2 * kInputFrames);
        unsigned int state = 12345;
        for (int f = 0; f < kInputFrames; ++f) {
            state = state * 1103515245u + 12345u;
            // The remainder 0 to 2000 maps to -1.0 to 1.0; 1000 gives 0. The shift drops the
            // generator's low bits, which repeat soonest.
            const double noise = static_cast<double>((state >> 8) % 2001) / 1000.0 - 1.0;
            const double t = double(f) / kSampleRate;
            // The amplitudes add up to at most 0.65, so the signal stays within full scale.
            s[2 * f] = static_cast<CSAMPLE>(
                    0.4 * std::sin(2 * M_PI * 220 * t) + 0.2 * std::sin(2 * M_PI * 1375 * t) + 0.05 * noise);
            s[2 * f + 1] = static_cast<CSAMPLE>(
                    0.4 * std::sin(2 * M_PI * 330 * t) + 0.2 * std::sin(2 * M_PI * 990 * t) - 0.05 * noise);
        }
        return s;
    }();
    return samples;
}

void report(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kInputFrames));
    // Seconds of input per second of processing.
    state.counters["x_realtime"] = benchmark::Counter(
            10.0 * state.iterations(), benchmark::Counter::kIsRate);
}

void runScaler(benchmark::State& state, EngineBufferScale* pScaler, CyclicSource* pSource,
        double pitch) {
    // Both factors are passed by address, hence the local copy of the constant.
    double tempo = kRate;
    pScaler->setScaleParameters(1.0, &tempo, &pitch);
    pScaler->setScaleParameters(1.0, &tempo, &pitch);
    std::vector<CSAMPLE> output(kBufferSize);
    for (auto _ : state) {
        // The served count runs on across iterations, so the goal is relative: 882000 samples
        // further each time. At rate 1.1 that takes about 783 buffers.
        const long long end = pSource->samplesServed() + 2LL * kInputFrames;
        while (pSource->samplesServed() < end) {
            pScaler->getScaled(output.data(), kBufferSize);
            benchmark::DoNotOptimize(output.data());
        }
        benchmark::ClobberMemory();
    }
    report(state);
}

void BM_EngineBufferScaleLinear(benchmark::State& state) {
    // Declared before the scaler that points to it, so it is destroyed after it.
    CyclicSource source(input());
    EngineBufferScaleLinear scaler(&source);
    // Plain resampling moves tempo and pitch together, so both get the same rate; the other
    // scalers keep pitch at 1.0.
    runScaler(state, &scaler, &source, kRate);
}
BENCHMARK(BM_EngineBufferScaleLinear)->Unit(benchmark::kMillisecond);

void BM_EngineBufferScaleST(benchmark::State& state) {
    CyclicSource source(input());
    EngineBufferScaleST scaler(&source);
    runScaler(state, &scaler, &source, 1.0);
}
BENCHMARK(BM_EngineBufferScaleST)->Unit(benchmark::kMillisecond);

// SoundTouch fed in blocks of 519 frames, read in blocks of 512.
void BM_SoundTouchRaw(benchmark::State& state) {
    soundtouch::SoundTouch soundTouch;
    soundTouch.setChannels(2);
    soundTouch.setSampleRate(kSampleRate);
    soundTouch.setRate(1.0);
    soundTouch.setPitch(1.0);
    soundTouch.setSetting(SETTING_USE_QUICKSEEK, 1);
    soundTouch.setTempo(kRate);
    const std::vector<CSAMPLE>& in = input();
    std::vector<CSAMPLE> output(kBufferSize);
    constexpr int kBlockFrames = 519;
    for (auto _ : state) {
        int inputFrame = 0;
        while (inputFrame < kInputFrames) {
            int wanted = kBufferSize / 2;
            while (wanted > 0) {
                // Frames still wanted give the write offset: with 312 of 512 left, writing resumes
                // at sample 400.
                wanted -= static_cast<int>(soundTouch.receiveSamples(
                        output.data() + (kBufferSize - 2 * wanted), wanted));
                // Once the input is used up, a partly filled buffer is accepted. Otherwise empty
                // blocks would be fed and the loop might not end.
                if (wanted <= 0 || inputFrame >= kInputFrames) {
                    break;
                }
                // The last block is shorter: 849 full blocks leave 369 frames.
                const int block = std::min(kBlockFrames, kInputFrames - inputFrame);
                soundTouch.putSamples(in.data() + 2 * inputFrame, block);
                inputFrame += block;
            }
            benchmark::DoNotOptimize(output.data());
        }
        benchmark::ClobberMemory();
    }
    report(state);
}
BENCHMARK(BM_SoundTouchRaw)->Unit(benchmark::kMillisecond);

void BM_EngineBufferScaleRubberBand(benchmark::State& state) {
    CyclicSource source(input());
    EngineBufferScaleRubberBand scaler(&source);
    runScaler(state, &scaler, &source, 1.0);
}
// A run takes about 0.3 s: enough of them for a steady time.
BENCHMARK(BM_EngineBufferScaleRubberBand)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The real-time stretcher fed what it asks for, deinterleaved, and read
// back interleaved.
void BM_RubberBandRaw(benchmark::State& state) {
    RubberBand::RubberBandStretcher stretcher(
            kSampleRate, 2, RubberBand::RubberBandStretcher::OptionProcessRealTime);
    stretcher.setMaxProcessSize(256);
    // The time ratio is output length over input length, the inverse of tempo: about 0.909.
    stretcher.setTimeRatio(1.0 / kRate);
    const std::vector<CSAMPLE>& in = input();
    std::vector<CSAMPLE> left(kSampleRate);
    std::vector<CSAMPLE> right(kSampleRate);
    std::vector<CSAMPLE> output(kBufferSize);
    // Both directions share these two buffers, so retrieved audio must be interleaved into the
    // output before new input overwrites it.
    float* channels[2] = {left.data(), right.data()};
    for (auto _ : state) {
        int inputFrame = 0;
        while (inputFrame < kInputFrames) {
            int wanted = kBufferSize / 2;
            while (wanted > 0) {
                const int available = std::min(wanted, std::max(0, stretcher.available()));
                if (available > 0) {
                    const int got = static_cast<int>(stretcher.retrieve(channels, available));
                    SampleUtil::interleaveBuffer(output.data() + (kBufferSize - 2 * wanted),
                            left.data(), right.data(), got);
                    wanted -= got;
                }
                if (wanted <= 0 || inputFrame >= kInputFrames) {
                    break;
                }
                int required = static_cast<int>(stretcher.getSamplesRequired());
                // With nothing requested and nothing to retrieve, a fixed block keeps the loop
                // moving.
                if (required == 0 && stretcher.available() == 0) {
                    required = 256;
                }
                required = std::min(required, kInputFrames - inputFrame);
                if (required > 0) {
                    SampleUtil::deinterleaveBuffer(
                            left.data(), right.data(), in.data() + 2 * inputFrame, required);
                    // Never marked as final, so the same stretcher can take more input in the next
                    // iteration.
                    stretcher.process(channels, required, false);
                    inputFrame += required;
                }
            }
            benchmark::DoNotOptimize(output.data());
        }
        benchmark::ClobberMemory();
    }
    report(state);
}
BENCHMARK(BM_RubberBandRaw)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
