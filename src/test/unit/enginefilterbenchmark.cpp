#include <benchmark/benchmark.h>

#include <vector>

#include "engine/filters/enginefilterbessel4.h"
#include "fidlib/fidlib.h"

// The Bessel low-pass of the waveform bands over 512 stereo frames, and the
// same two second-order sections written out by hand. Compare the two
// timings of one run: the stage should cost no more than the plain cascade.
namespace {

constexpr int kFrames = 512;
constexpr int kRate = 44100;
constexpr double kCorner = 600;

std::vector<CSAMPLE> noise() {
    std::vector<CSAMPLE> buffer(2 * kFrames);
    unsigned int state = 12345;
    for (CSAMPLE& sample : buffer) {
        state = state * 1103515245u + 12345u;
        sample = static_cast<CSAMPLE>((state >> 8) % 2001) / 1000.0f - 1.0f;
    }
    return buffer;
}

void BM_EngineFilterBessel4Low(benchmark::State& state) {
    EngineFilterBessel4Low filter(kRate, kCorner);
    filter.cancelCrossfade();
    const std::vector<CSAMPLE> in = noise();
    std::vector<CSAMPLE> out(in.size());
    for (auto _ : state) {
        filter.process(in.data(), out.data(), 2 * kFrames);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_EngineFilterBessel4Low);

void BM_EngineFilterBessel4Low_PlainCascade(benchmark::State& state) {
    double c[4];
    const double gain = fid_design_coef(c, 4, "LpBe4", kRate, kCorner, 0, 0);
    // Histories in locals: two per section and channel, a older than b.
    double la1 = 0, lb1 = 0, la2 = 0, lb2 = 0;
    double ra1 = 0, rb1 = 0, ra2 = 0, rb2 = 0;
    const std::vector<CSAMPLE> in = noise();
    std::vector<CSAMPLE> out(in.size());
    for (auto _ : state) {
        for (int i = 0; i < 2 * kFrames; i += 2) {
            const double lw1 = in[i] * gain - c[0] * la1 - c[1] * lb1;
            const double ly1 = la1 + 2 * lb1 + lw1;
            la1 = lb1;
            lb1 = lw1;
            const double lw2 = ly1 - c[2] * la2 - c[3] * lb2;
            const double ly2 = la2 + 2 * lb2 + lw2;
            la2 = lb2;
            lb2 = lw2;
            const double rw1 = in[i + 1] * gain - c[0] * ra1 - c[1] * rb1;
            const double ry1 = ra1 + 2 * rb1 + rw1;
            ra1 = rb1;
            rb1 = rw1;
            const double rw2 = ry1 - c[2] * ra2 - c[3] * rb2;
            const double ry2 = ra2 + 2 * rb2 + rw2;
            ra2 = rb2;
            rb2 = rw2;
            out[i] = static_cast<CSAMPLE>(ly2);
            out[i + 1] = static_cast<CSAMPLE>(ry2);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_EngineFilterBessel4Low_PlainCascade);

} // namespace
