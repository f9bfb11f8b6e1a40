#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/enginebufferscalelinear.h"
#include "engine/enginebufferscalerubberband.h"
#include "engine/enginebufferscalest.h"
#include "test/unit/allocationcounter.h"
#include "test/unit/cyclicsource.h"
#include "test/unit/goertzel.h"

// The time-stretchers while the pitch moves every buffer, as it does for a
// synced deck without keylock but with a pitch adjust: nothing allocates,
// and the pitch stage keeps to the band it may use.
namespace {

constexpr int kSampleRate = 44100;
constexpr int kBufferSize = 1024;

struct KeylockKind {
    const char* name;
    std::function<std::unique_ptr<EngineBufferScale>(ReadAheadManager*)> make;
};

const KeylockKind kKeylockKinds[] = {
        {"SoundTouch", [](ReadAheadManager* p) { return std::make_unique<EngineBufferScaleST>(p); }},
        {"Rubber Band",
                [](ReadAheadManager* p) { return std::make_unique<EngineBufferScaleRubberBand>(p); }},
};

TEST(EngineBufferScalePitchTest, PitchChangesAllocateNothing) {
    struct Case {
        const char* what;
        // Tempo and pitch ratio and base rate of buffer i.
        std::function<void(int, double*, double*, double*)> params;
    };
    const Case cases[] = {
            // Synced without keylock, pitch adjusted by a fifth: the speed
            // wobbles a little every buffer and the pitch follows it.
            {"sync wobble",
                    [](int i, double* pTempo, double* pPitch, double* pBase) {
                        const double speed = 1.0 + 0.002 * std::sin(i * 0.7);
                        *pTempo = speed;
                        *pPitch = speed * 1.4983;
                        *pBase = 1.0;
                    }},
            // A pitch knob turned both ways across 1, with keylock.
            {"pitch sweep",
                    [](int i, double* pTempo, double* pPitch, double* pBase) {
                        *pTempo = 1.1;
                        *pPitch = 0.6 + (i % 80) * 0.01;
                        *pBase = 1.0;
                    }},
            // A 48 kHz track on a 44.1 kHz mixer, pitch moving.
            {"other base rate",
                    [](int i, double* pTempo, double* pPitch, double* pBase) {
                        *pTempo = 0.9;
                        *pPitch = 1.0 + (i % 13) * 0.003;
                        *pBase = 48000.0 / 44100.0;
                    }},
    };
    for (const KeylockKind& kind : kKeylockKinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << kind.name << ", " << c.what);
            CyclicSource source(100);
            std::unique_ptr<EngineBufferScale> pScaler = kind.make(&source);
            pScaler->setSampleRate(kSampleRate);
            std::vector<CSAMPLE> buffer(kBufferSize);
            auto play = [&] {
                for (int i = 0; i < 200; ++i) {
                    double tempo;
                    double pitch;
                    double base;
                    c.params(i, &tempo, &pitch, &base);
                    pScaler->setScaleParameters(base, &tempo, &pitch);
                    pScaler->getScaled(buffer.data(), (i % 5 == 0) ? 514 : kBufferSize);
                }
            };
            // The first pass may grow the libraries' buffers to their sizes.
            play();
            EXPECT_EQ(0, allocationsOf(play));
        }
    }
}

// Level of the left channel at a frequency: Goertzel over the frames.
double levelAt(const std::vector<CSAMPLE>& samples, double frequency) {
    const size_t frames = samples.size() / 2;
    const double power = leftChannelPower(samples, frames, frequency, kSampleRate);
    return 2.0 * std::sqrt(std::max(0.0, power)) / frames;
}

double rms(const std::vector<CSAMPLE>& samples) {
    double sum = 0.0;
    for (size_t f = 0; f < samples.size(); f += 2) {
        sum += double(samples[f]) * samples[f];
    }
    return std::sqrt(sum / (samples.size() / 2));
}

// Raised in pitch, a tone that would land above the Nyquist frequency is
// taken out instead of folding back into the audible band; one that stays
// below keeps its level at its new frequency. Lowered in pitch, no image
// of the tone appears above it.
TEST(EngineBufferScalePitchTest, ThePitchStageStaysInItsBand) {
    struct Case {
        double sourceHz; // period of whole frames, see below
        double pitch;
        double expectedHz; // 0: nothing may be heard
        double imageHz;    // where a folded or mirrored copy would appear
    };
    // 44100 / 3 = 14700 Hz pitched by 1.6 would be 23520 Hz: it folds to
    // 20580 Hz without the band limit. 44100 / 9 = 4900 Hz becomes 7840 Hz.
    // Lowered by 0.5 from 14700 Hz, a copy of the spectrum mirrored at the
    // new Nyquist frequency would sit at 44100 / 2 - 7350 = 14700 Hz.
    const Case cases[] = {
            {14700.0, 1.6, 0.0, 20580.0},
            {4900.0, 1.6, 7840.0, 0.0},
            {14700.0, 0.5, 7350.0, 14700.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sourceHz << " Hz at pitch " << c.pitch);
        CyclicSource source(static_cast<int>(std::lround(kSampleRate / c.sourceHz)));
        EngineBufferScaleST scaler(&source);
        scaler.setSampleRate(kSampleRate);
        double tempo = 1.0;
        double pitch = c.pitch;
        scaler.setScaleParameters(1.0, &tempo, &pitch);
        std::vector<CSAMPLE> buffer(kBufferSize);
        for (int i = 0; i < 20; ++i) {
            scaler.getScaled(buffer.data(), kBufferSize);
        }
        std::vector<CSAMPLE> output;
        for (int i = 0; i < 40; ++i) {
            scaler.getScaled(buffer.data(), kBufferSize);
            output.insert(output.end(), buffer.begin(), buffer.end());
        }
        // The source is a sine of amplitude 0.5.
        if (c.expectedHz > 0.0) {
            EXPECT_NEAR(0.5, levelAt(output, c.expectedHz), 0.1);
        } else {
            EXPECT_LT(rms(output), 0.01);
        }
        if (c.imageHz > 0.0) {
            EXPECT_LT(levelAt(output, c.imageHz), 0.01);
        }
    }
}

} // namespace
