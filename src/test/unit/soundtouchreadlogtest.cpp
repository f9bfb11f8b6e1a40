#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/cachingreader.h"
#include "engine/enginebufferscalest.h"
#include "engine/readaheadmanager.h"

// The SoundTouch scaler with the deck's read-ahead manager and its read
// log, called as the engine buffer calls them: what it counts as taken
// against what was read, through changes of rate.
namespace {

constexpr int kSampleRate = 44100;

// Every sample is there: two tones, so that SoundTouch's search for the
// best overlap has something to find.
class ToneReader : public CachingReader {
  public:
    ToneReader()
            : CachingReader("[test]", UserSettingsPointer()) {
    }
    ReadResult read(SINT startSample, SINT numSamples, bool reverse, CSAMPLE* pBuffer) override {
        const SINT first = reverse ? startSample - numSamples : startSample;
        for (SINT i = 0; i < numSamples; ++i) {
            const double t = static_cast<double>((first + i) / 2) / kSampleRate;
            pBuffer[i] = static_cast<CSAMPLE>(
                    0.3 * std::sin(2 * M_PI * 220 * t) + 0.2 * std::sin(2 * M_PI * 331 * t));
        }
        return AVAILABLE;
    }
};

class Deck {
  public:
    Deck()
            : m_manager(&m_reader, nullptr),
              m_scaler(&m_manager) {
        m_scaler.setSampleRate(kSampleRate);
        setRate(1.0, 0.0);
        m_scaler.clear();
        m_manager.notifySeek(0);
    }
    // Without keylock a key shift makes the pitch ratio the rate's
    // times the shift, as the engine buffer hands it over.
    void setRate(double rate, double semitones) {
        double tempo = rate;
        double pitch = semitones == 0.0 ? 1.0 : rate * std::exp2(semitones / 12.0);
        m_scaler.setScaleParameters(1.0, &tempo, &pitch);
    }
    void callback(SINT frames) {
        m_output.resize(static_cast<size_t>(2 * frames));
        const double taken = m_scaler.getScaled(m_output.data(), 2 * frames);
        m_position = m_manager.getFilePlaypositionFromLog(m_position, 2.0 * taken);
    }
    // In frames.
    double heard() const {
        return m_position / 2.0 - m_scaler.getLatencyFrames();
    }
    double owed() const {
        return m_manager.owedSamples() / 2.0;
    }
    // Read but not counted as taken.
    double ahead() const {
        return (m_manager.getPlaypos() - m_position) / 2.0;
    }

  private:
    ToneReader m_reader;
    ReadAheadManager m_manager;
    EngineBufferScaleST m_scaler;
    std::vector<CSAMPLE> m_output;
    double m_position = 0.0;
};

// A stretcher that changes its tempo still lets out what it made at the
// old one: counted at the new one, the deck took more than it read, and
// the log owed samples from then on. Counted at the tempo that made it,
// the frames taken stay behind the frames read, and once the old output
// is out the heard position runs at the new rate.
TEST(SoundTouchReadLogTest, TheLogOwesNothingThroughChangesOfRate) {
    struct Case {
        std::vector<double> rates; // each for 1.2 s of output
        double semitones;          // without keylock
    };
    std::vector<double> switches;
    for (int i = 0; i < 20; ++i) {
        switches.push_back(i % 2 ? 1.4 : 0.7);
    }
    const Case cases[] = {
            {{1.0, 1.9}, 0.0},
            {{0.7, 1.4}, 0.0},
            {{1.4, 0.7}, 0.0},
            {{0.55, 1.85}, 0.0},
            {{0.76, 1.44}, -1.06},
            {switches, 0.0},
    };
    for (const SINT frames : {256, 1024}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "frames " << frames << " from " << c.rates.front()
                                            << " through " << c.rates.size() << " rates to "
                                            << c.rates.back() << " semitones " << c.semitones);
            Deck deck;
            const int perRate = static_cast<int>(1.2 * kSampleRate / frames);
            int inDebt = 0;
            double mostOwed = 0.0;
            double mostAhead = 0.0;
            double worstAdvance = 0.0;
            for (const double rate : c.rates) {
                deck.setRate(rate, c.semitones);
                for (int i = 0; i < perRate; ++i) {
                    const double before = deck.heard();
                    deck.callback(frames);
                    inDebt += deck.owed() > 0.0;
                    mostOwed = std::max(mostOwed, deck.owed());
                    mostAhead = std::max(mostAhead, deck.ahead());
                    EXPECT_GE(deck.ahead(), 0.0);
                    // Once what was made before the change is out (within
                    // 0.4 s), each callback hears the rate's share.
                    if (i * frames > 0.4 * kSampleRate) {
                        const double off = deck.heard() - before - rate * frames;
                        worstAdvance = std::fabs(off) > std::fabs(worstAdvance) ? off : worstAdvance;
                    }
                }
            }
            std::printf("frames %4d from %.2f through %zu rates to %.2f key %+.2f: in debt %d "
                        "callbacks, most owed %.0f frames, read ahead up to %.0f frames, worst "
                        "advance %+.2f frames\n",
                    static_cast<int>(frames),
                    c.rates.front(),
                    c.rates.size(),
                    c.rates.back(),
                    c.semitones,
                    inDebt,
                    mostOwed,
                    mostAhead,
                    worstAdvance);
            EXPECT_EQ(0, inDebt);
            // What was read and not taken yet is what SoundTouch holds.
            EXPECT_LE(mostAhead, 0.25 * kSampleRate);
            EXPECT_LE(std::fabs(worstAdvance), 2.0);
        }
    }
}

} // namespace
