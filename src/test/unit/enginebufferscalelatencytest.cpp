#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/enginebufferscalelinear.h"
#include "engine/enginebufferscalerubberband.h"
#include "engine/enginebufferscalest.h"
#include "engine/readaheadmanager.h"

// What a scaler lets out against the position it says is heard: the
// frames it reports as taken less its latency.
namespace {

constexpr int kSampleRate = 44100;
constexpr int kBufferSize = 1024;
constexpr double kOneMillisecond = kSampleRate / 1000.0; // frames

// Clicks, one frame each, every kClickSpacing frames from kFirstClick on;
// silence between. Plays forward whatever the rate.
constexpr long kFirstClick = kSampleRate / 2;
constexpr long kClickSpacing = kSampleRate / 4 + 37;
constexpr int kClicks = 40;

class ClickSource : public ReadAheadManager {
  public:
    int getNextSamples(double, CSAMPLE* pOutput, int requested) override {
        for (int i = 0; i < requested; i += 2) {
            const bool click = m_frame >= kFirstClick &&
                    (m_frame - kFirstClick) % kClickSpacing == 0;
            pOutput[i] = click ? 1.0f : 0.0f;
            pOutput[i + 1] = pOutput[i];
            ++m_frame;
        }
        return requested;
    }

  private:
    long m_frame = 0;
};

// Where a click is found: the centre of its energy, its strongest sample,
// or the first sample that reaches 0.3 of that.
enum class Detect {
    Centre,
    Attack,
    Onset,
};

struct Kind {
    const char* name;
    std::function<std::unique_ptr<EngineBufferScale>(ReadAheadManager*)> make;
};

// Each click is heard where the heard position passes its input time:
// t / rate after the output's start plus the latency the scaler reports.
// A time-stretcher copies short pieces of its input whole and lets some
// out twice or not at all, so one click may come early or late by part of
// a piece; over clicks all across its pieces it must be on time.
TEST(EngineBufferScaleLatencyTest, ClicksAreHeardWhereTheScalerSaysTheyAre) {
    struct Case {
        Kind kind;
        std::vector<double> rates;
        // The most one click may be off, in milliseconds.
        double spreadMs;
        Detect detect;
    };
    const Case cases[] = {
            {{"linear",
                     [](ReadAheadManager* p) {
                         return std::make_unique<EngineBufferScaleLinear>(p);
                     }},
                    {0.5, 0.75, 1.0, 1.25, 1.5},
                    0.1,
                    Detect::Centre},
            // SoundTouch lets a slowed click out in overlapping pieces, the
            // first copy early: where it starts is what is heard.
            {{"SoundTouch",
                     [](ReadAheadManager* p) { return std::make_unique<EngineBufferScaleST>(p); }},
                    {0.5, 0.75, 1.0, 1.25, 1.5},
                    60.0,
                    Detect::Onset},
            // Rubber Band keeps a click's attack where it belongs and, when
            // it slows down by more than about a third, spreads most of the
            // click's energy over the window after it: the attack is what is
            // heard as the click.
            {{"Rubber Band",
                     [](ReadAheadManager* p) {
                         return std::make_unique<EngineBufferScaleRubberBand>(p);
                     }},
                    {0.5, 0.6, 0.75, 1.0, 1.25, 1.5},
                    5.0,
                    Detect::Attack},
    };
    for (const Case& c : cases) {
        for (const double rate : c.rates) {
            SCOPED_TRACE(testing::Message() << c.kind.name << " at rate " << rate);
            ClickSource source;
            std::unique_ptr<EngineBufferScale> pScaler = c.kind.make(&source);
            pScaler->setSampleRate(kSampleRate);
            // Twice: the linear scaler would ramp from its last rate.
            for (int i = 0; i < 2; ++i) {
                double tempo = rate;
                double pitch = 1.0;
                pScaler->setScaleParameters(1.0, &tempo, &pitch);
            }
            pScaler->clear();
            // For each click, the output frame at which the heard position
            // passes it, from the position after each buffer.
            std::vector<double> expected;
            double taken = 0.0;
            std::vector<CSAMPLE> output;
            std::vector<CSAMPLE> buffer(kBufferSize);
            const double lastClick = kFirstClick + (kClicks - 1) * kClickSpacing;
            while (expected.size() < kClicks || output.size() / 2 < (lastClick + kClickSpacing) / rate) {
                taken += pScaler->getScaled(buffer.data(), kBufferSize);
                output.insert(output.end(), buffer.begin(), buffer.end());
                const double heard = taken - pScaler->getLatencyFrames();
                const double endFrame = static_cast<double>(output.size() / 2);
                while (expected.size() < kClicks &&
                        heard >= kFirstClick + expected.size() * kClickSpacing) {
                    const double click = kFirstClick + expected.size() * kClickSpacing;
                    expected.push_back(endFrame - (heard - click) / rate);
                }
            }
            // Where each comes out: the centre of the energy (or the
            // strongest sample) within half a spacing of where it is
            // expected.
            double sumError = 0.0;
            double largestError = 0.0;
            int lost = 0;
            for (const double frame : expected) {
                const double halfWindow = kClickSpacing / rate / 2;
                const long first = std::max(0L, static_cast<long>(frame - halfWindow));
                const long last = std::min(static_cast<long>(output.size() / 2) - 1,
                        static_cast<long>(frame + halfWindow));
                double energy = 0.0;
                double moment = 0.0;
                double strongest = 0.0;
                long attack = first;
                for (long f = first; f <= last; ++f) {
                    const double e = double(output[2 * f]) * output[2 * f];
                    energy += e;
                    moment += e * f;
                    if (e > strongest) {
                        strongest = e;
                        attack = f;
                    }
                }
                long onset = attack;
                for (long f = first; f <= attack; ++f) {
                    if (double(output[2 * f]) * output[2 * f] >= 0.09 * strongest) {
                        onset = f;
                        break;
                    }
                }
                if (energy < 0.1) {
                    ++lost;
                    continue;
                }
                const double found = c.detect == Detect::Attack
                        ? attack
                        : (c.detect == Detect::Onset ? onset : moment / energy);
                const double error = found - frame;
                sumError += error;
                largestError = std::max(largestError, std::fabs(error));
            }
            const double meanError = sumError / (expected.size() - lost);
            EXPECT_NEAR(0.0, meanError, kOneMillisecond) << "largest " << largestError;
            EXPECT_LT(largestError, c.spreadMs * kOneMillisecond);
        }
    }
}

} // namespace
