#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/enginebufferscalelinear.h"
#include "engine/enginebufferscalerubberband.h"
#include "engine/enginebufferscalest.h"
#include "test/unit/cyclicsource.h"
#include "test/unit/goertzel.h"
#include "util/sampleutil.h"

namespace {

constexpr int kSampleRate = 44100;
constexpr int kBufferSize = 1024;
// 441 Hz: a period of exactly 100 frames.
constexpr int kPeriodFrames = 100;
constexpr double kSourceFrequency = double(kSampleRate) / kPeriodFrames;

// The strongest frequency of the left channel between 100 Hz and 1 kHz,
// to 0.25 Hz: Goertzel magnitudes over half a second of output.
double measureFrequency(const std::vector<CSAMPLE>& samples) {
    const size_t frames = std::min<size_t>(samples.size() / 2, kSampleRate / 2);
    double bestFrequency = 0.0;
    double bestPower = -1.0;
    for (double frequency = 100.0; frequency <= 1000.0; frequency += 0.25) {
        const double power = leftChannelPower(samples, frames, frequency, kSampleRate);
        if (power > bestPower) {
            bestPower = power;
            bestFrequency = frequency;
        }
    }
    return bestFrequency;
}

// Sets the rate twice, so that the next buffer does not ramp from the
// previous rate.
void setSteadyRate(EngineBufferScale* pScaler, double rate, double pitch) {
    for (int i = 0; i < 2; ++i) {
        double tempo = rate;
        double pitchRatio = pitch;
        pScaler->setScaleParameters(1.0, &tempo, &pitchRatio);
    }
}

struct Measurement {
    double frequency;   // Hz of the output
    double consumption; // source frames pulled per output frame
    double reported;    // frames the scaler reported as taken per output frame
    double rms;
};

// Runs the scaler for a warm-up second, then measures over four seconds.
Measurement measure(EngineBufferScale* pScaler, CyclicSource* pSource) {
    std::vector<CSAMPLE> buffer(kBufferSize);
    const int warmUpBuffers = kSampleRate * 2 / kBufferSize;
    for (int i = 0; i < warmUpBuffers; ++i) {
        pScaler->getScaled(buffer.data(), kBufferSize);
    }
    const long long servedBefore = pSource->samplesServed();
    const int buffers = 4 * kSampleRate * 2 / kBufferSize;
    std::vector<CSAMPLE> output;
    double reported = 0.0;
    for (int i = 0; i < buffers; ++i) {
        reported += pScaler->getScaled(buffer.data(), kBufferSize);
        output.insert(output.end(), buffer.begin(), buffer.end());
    }
    const double outputFrames = double(output.size()) / 2;
    double sumSquares = 0.0;
    for (const CSAMPLE v : output) {
        sumSquares += double(v) * v;
    }
    return Measurement{measureFrequency(output),
            (pSource->samplesServed() - servedBefore) / 2.0 / outputFrames,
            reported / outputFrames,
            std::sqrt(sumSquares / output.size())};
}

struct ScalerKind {
    const char* name;
    std::function<std::unique_ptr<EngineBufferScale>(ReadAheadManager*)> make;
    // Relative pitch error the library shows on a pure tone when called
    // raw: Rubber Band's real-time engine reads 434.5 Hz for 441 Hz at
    // double tempo.
    double pitchTolerance = 0.01;
};

const std::vector<ScalerKind>& keylockScalers() {
    static const std::vector<ScalerKind> kinds = {
            {"SoundTouch",
                    [](ReadAheadManager* p) { return std::make_unique<EngineBufferScaleST>(p); }},
            {"Rubber Band",
                    [](ReadAheadManager* p) {
                        return std::make_unique<EngineBufferScaleRubberBand>(p);
                    },
                    0.02},
    };
    return kinds;
}

// Both time-stretchers at half, unity and double speed: the output lasts
// 1 / rate of the source, and with keylock the pitch stays, without it it
// follows the rate. Everything is measured on the output.
TEST(EngineBufferScaleTest, TimeStretchersKeepDurationAndPitch) {
    for (const ScalerKind& kind : keylockScalers()) {
        for (const double rate : {0.5, 1.0, 2.0}) {
            for (const bool keylock : {true, false}) {
                SCOPED_TRACE(testing::Message()
                        << kind.name << " rate " << rate << (keylock ? " keylock" : " no keylock"));
                CyclicSource source(kPeriodFrames);
                std::unique_ptr<EngineBufferScale> pScaler = kind.make(&source);
                pScaler->setSampleRate(kSampleRate);
                double tempo = rate;
                double pitch = keylock ? 1.0 : rate;
                pScaler->setScaleParameters(1.0, &tempo, &pitch);
                EXPECT_EQ(rate, tempo);
                const Measurement m = measure(pScaler.get(), &source);
                const double expectedFrequency = kSourceFrequency * (keylock ? 1.0 : rate);
                EXPECT_NEAR(expectedFrequency, m.frequency, expectedFrequency * kind.pitchTolerance);
                EXPECT_NEAR(rate, m.consumption, rate * 0.02);
                EXPECT_NEAR(rate, m.reported, rate * 0.02);
                // Not silence: a sine of amplitude 0.5 has an RMS of 0.35.
                EXPECT_GT(m.rms, 0.25);
            }
        }
    }
}

// The measurement itself tells a wrong pitch: a plain copy at double rate
// through the linear scaler doubles the frequency it reports.
TEST(EngineBufferScaleTest, MeasurementSeesThePitchOfTheLinearScaler) {
    for (const double rate : {0.5, 2.0}) {
        SCOPED_TRACE(rate);
        CyclicSource source(kPeriodFrames);
        EngineBufferScaleLinear scaler(&source);
        setSteadyRate(&scaler, rate, rate);
        const Measurement m = measure(&scaler, &source);
        EXPECT_NEAR(kSourceFrequency * rate, m.frequency, kSourceFrequency * rate * 0.01);
        EXPECT_NEAR(rate, m.consumption, rate * 0.01);
    }
}

TEST(EngineBufferScaleTest, SoundTouchLimitsTheTempo) {
    CyclicSource source(kPeriodFrames);
    EngineBufferScaleST scaler(&source);
    struct Case {
        double tempo;
        double used;
    };
    for (const Case c : {Case{150, 100}, Case{-150, -100}, Case{0.005, 0}, Case{-0.005, 0},
                 Case{0.5, 0.5}}) {
        SCOPED_TRACE(c.tempo);
        double tempo = c.tempo;
        double pitch = 1.0;
        scaler.setScaleParameters(1.0, &tempo, &pitch);
        EXPECT_EQ(c.used, tempo);
    }
    // At tempo 0 the output is silence and nothing is taken.
    double tempo = 0.005;
    double pitch = 1.0;
    scaler.setScaleParameters(1.0, &tempo, &pitch);
    std::vector<CSAMPLE> buffer(kBufferSize, 7.0f);
    EXPECT_EQ(0.0, scaler.getScaled(buffer.data(), kBufferSize));
    for (const CSAMPLE v : buffer) {
        ASSERT_EQ(0.0f, v);
    }
}

TEST(EngineBufferScaleTest, RubberBandStopsBelowTheSlowestSpeed) {
    CyclicSource source(kPeriodFrames);
    EngineBufferScaleRubberBand scaler(&source);
    double tempo = 0.007;
    double pitch = 1.0;
    scaler.setScaleParameters(1.0, &tempo, &pitch);
    EXPECT_EQ(0.0, tempo);
    std::vector<CSAMPLE> buffer(kBufferSize, 7.0f);
    EXPECT_EQ(0.0, scaler.getScaled(buffer.data(), kBufferSize));
    for (const CSAMPLE v : buffer) {
        ASSERT_EQ(0.0f, v);
    }
    EXPECT_EQ(0, source.samplesServed());
    // Just above it, it plays.
    tempo = 0.008;
    scaler.setScaleParameters(1.0, &tempo, &pitch);
    EXPECT_EQ(0.008, tempo);
}

// Played backwards, both stretchers read backwards at the deck's speed.
TEST(EngineBufferScaleTest, NegativeTempoReadsBackwards) {
    class RateRecorder : public CyclicSource {
      public:
        RateRecorder()
                : CyclicSource(kPeriodFrames) {
        }
        int getNextSamples(double rate, CSAMPLE* pOutput, int requested) override {
            rates.push_back(rate);
            return CyclicSource::getNextSamples(rate, pOutput, requested);
        }
        std::vector<double> rates;
    };
    for (const ScalerKind& kind : keylockScalers()) {
        SCOPED_TRACE(kind.name);
        RateRecorder source;
        std::unique_ptr<EngineBufferScale> pScaler = kind.make(&source);
        double tempo = -1.5;
        double pitch = 1.0;
        pScaler->setScaleParameters(1.0, &tempo, &pitch);
        EXPECT_EQ(-1.5, tempo);
        std::vector<CSAMPLE> buffer(kBufferSize);
        double taken = 0.0;
        for (int i = 0; i < 20; ++i) {
            taken += pScaler->getScaled(buffer.data(), kBufferSize);
        }
        ASSERT_FALSE(source.rates.empty());
        for (const double rate : source.rates) {
            EXPECT_EQ(-1.5, rate);
        }
        // Frames taken are a count, never negative.
        EXPECT_GT(taken, 0.0);
    }
}

// An empty source: the stretchers flush, return silence and stop instead
// of spinning.
TEST(EngineBufferScaleTest, UnderrunsBecomeSilence) {
    class EmptySource : public ReadAheadManager {
      public:
        int getNextSamples(double, CSAMPLE*, int) override {
            ++calls;
            return 0;
        }
        int calls = 0;
    };
    std::vector<ScalerKind> kinds = keylockScalers();
    kinds.push_back({"linear", [](ReadAheadManager* p) {
                         return std::make_unique<EngineBufferScaleLinear>(p);
                     }});
    for (const ScalerKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        EmptySource source;
        std::unique_ptr<EngineBufferScale> pScaler = kind.make(&source);
        for (const double rate : {1.0, 1.5}) {
            setSteadyRate(pScaler.get(), rate, 1.0);
            for (int i = 0; i < 3; ++i) {
                std::vector<CSAMPLE> buffer(kBufferSize, 7.0f);
                source.calls = 0;
                pScaler->getScaled(buffer.data(), kBufferSize);
                EXPECT_LE(source.calls, 4);
                // The pre-fed silence of SoundTouch may come out first;
                // nothing is left unwritten.
                for (const CSAMPLE v : buffer) {
                    ASSERT_EQ(0.0f, v);
                }
            }
        }
    }
}

// A staircase source: sample i of the left channel holds i.
class StaircaseSource : public ReadAheadManager {
  public:
    int getNextSamples(double rate, CSAMPLE* pOutput, int requested) override {
        // Backwards from position p the frames are p - 1, p - 2, ...
        for (int i = 0; i < requested; i += 2) {
            if (rate < 0) {
                --m_frame;
            }
            pOutput[i] = static_cast<CSAMPLE>(m_frame);
            pOutput[i + 1] = -static_cast<CSAMPLE>(m_frame);
            if (rate >= 0) {
                ++m_frame;
            }
        }
        m_requests.push_back(requested);
        m_served += requested;
        return requested;
    }
    int m_frame = 10000;
    std::vector<int> m_requests;
    long long m_served = 0;
};

// Turning from 1 to -1 within one call slows to a stop and speeds up the
// other way, without a jump; reads stay within the internal buffer's size.
TEST(EngineBufferScaleLinearDirectionTest, TurnsWithoutAJump) {
    StaircaseSource source;
    EngineBufferScaleLinear scaler(&source);
    double tempo = 1.0;
    double pitch = 1.0;
    scaler.setScaleParameters(1.0, &tempo, &pitch);
    scaler.setScaleParameters(1.0, &tempo, &pitch);
    std::vector<CSAMPLE> buffer(kBufferSize);
    scaler.getScaled(buffer.data(), kBufferSize);
    const CSAMPLE before = buffer[kBufferSize - 2];
    tempo = -1.0;
    scaler.setScaleParameters(1.0, &tempo, &pitch);
    scaler.getScaled(buffer.data(), kBufferSize);
    CSAMPLE previous = before;
    CSAMPLE highest = before;
    for (int i = 0; i < kBufferSize; i += 2) {
        // Steps of at most one frame per output frame.
        EXPECT_LE(std::fabs(buffer[i] - previous), 1.0f + 1e-3f) << i;
        EXPECT_FLOAT_EQ(-buffer[i], buffer[i + 1]);
        highest = std::max(highest, buffer[i]);
        previous = buffer[i];
    }
    // Half a buffer slowing down from 1 goes on for 128 frames, the half
    // speeding up backwards comes back as far.
    EXPECT_NEAR(before + 128, highest, 2);
    EXPECT_NEAR(before, buffer[kBufferSize - 2], 4);
    for (const int request : source.m_requests) {
        EXPECT_LE(request, kiLinearScaleReadAheadLength);
        EXPECT_EQ(0, request % 2);
    }
}

// The frames a scaler reports as taken are the frames it pulled: switching
// from interpolating to copying must not count the buffered rest twice.
TEST(EngineBufferScaleLinearDirectionTest, ReportsWhatItPulled) {
    StaircaseSource source;
    EngineBufferScaleLinear scaler(&source);
    double reported = 0.0;
    std::vector<CSAMPLE> buffer(kBufferSize);
    for (const double rate : {0.5, 0.5, 1.0, 1.0, 0.75, 1.0, 2.0, 1.0}) {
        double tempo = rate;
        double pitch = rate;
        scaler.setScaleParameters(1.0, &tempo, &pitch);
        reported += scaler.getScaled(buffer.data(), kBufferSize);
    }
    EXPECT_DOUBLE_EQ(source.m_served / 2.0, reported);
}

// At unity rate the output is the source, across calls of changing sizes.
TEST(EngineBufferScaleLinearDirectionTest, UnityRateCopiesAcrossOddBlockSizes) {
    StaircaseSource source;
    EngineBufferScaleLinear scaler(&source);
    setSteadyRate(&scaler, 1.0, 1.0);
    CSAMPLE expected = 10000;
    for (const int size : {2, 6, 1024, 514, 2, 4096, 30}) {
        std::vector<CSAMPLE> buffer(size);
        scaler.getScaled(buffer.data(), size);
        for (int i = 0; i < size; i += 2) {
            ASSERT_EQ(expected, buffer[i]) << size << " " << i;
            expected += 1;
        }
    }
}

} // namespace
