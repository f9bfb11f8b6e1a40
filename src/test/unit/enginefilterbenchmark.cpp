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
    // One section: a is the older history value, b the newer.
    const auto section = [](double x, double ca, double cb, double& a, double& b) {
        const double w = x - ca * a - cb * b;
        const double y = a + 2 * b + w;
        a = b;
        b = w;
        return y;
    };
    double h[2][4] = {}; // per channel: a, b of section 1, then of section 2
    const std::vector<CSAMPLE> in = noise();
    std::vector<CSAMPLE> out(in.size());
    for (auto _ : state) {
        double la1 = h[0][0], lb1 = h[0][1], la2 = h[0][2], lb2 = h[0][3];
        double ra1 = h[1][0], rb1 = h[1][1], ra2 = h[1][2], rb2 = h[1][3];
        for (int i = 0; i < 2 * kFrames; i += 2) {
            const double left = section(section(in[i] * gain, c[0], c[1], la1, lb1),
                    c[2], c[3], la2, lb2);
            const double right = section(section(in[i + 1] * gain, c[0], c[1], ra1, rb1),
                    c[2], c[3], ra2, rb2);
            out[i] = static_cast<CSAMPLE>(left);
            out[i + 1] = static_cast<CSAMPLE>(right);
        }
        h[0][0] = la1, h[0][1] = lb1, h[0][2] = la2, h[0][3] = lb2;
        h[1][0] = ra1, h[1][1] = rb1, h[1][2] = ra2, h[1][3] = rb2;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_EngineFilterBessel4Low_PlainCascade);

} // namespace
