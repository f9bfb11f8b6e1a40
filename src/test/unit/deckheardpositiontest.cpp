#include <QFile>
#include <QRegularExpression>
#include <SoundTouch.h>
#include <gtest/gtest.h>
#include <rubberband/RubberBandStretcher.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "engine/enginebuffer.h"
#include "engine/enginebufferscalelinear.h"
#include "engine/readaheadmanager.h"
#include "engine/rubberbandpreparation.h"
#include "test/clickonset.h"
#include "test/unit/deckfixture.h"

// Where a deck says it is heard against where its clicks come out: a
// click track plays on the real deck (caching reader, read-ahead manager,
// each scaler); for each click the output frame at which the reported
// heard position reaches it is compared with the click's onset in the
// output. Everything is counted in frames.
namespace {

const QString kGroup = QStringLiteral("[Channel1]");
constexpr int kSampleRate = DeckFixture::kSampleRate;
constexpr SINT kBufferFrames = DeckFixture::kBufferSize / 2;
constexpr double kMs = kSampleRate / 1000.0; // frames

// Clicks an odd spacing apart so that they fall at every phase of a
// stretcher's windows; four frames long, so that the linear scaler at 2x
// cannot step over one.
constexpr SINT kFirstClick = kSampleRate * 3 / 10;
constexpr SINT kSpacing = kSampleRate / 5 + 37;
// SoundTouch lets a click out anywhere within up to 40 ms: where 20
// clicks fall in that scatter moves their median up to 1.4 ms from its
// centre, 120 mostly within 0.5 ms (the drawn rows' bound allows for the
// rest). Rubber Band's lag jumps between two
// values by the phase of a click; the linear scaler's clicks lie on
// their line: 20 do.
constexpr int kClicks = 120;
constexpr int kFewClicks = 20;
constexpr SINT framesFor(int clicks) {
    return kFirstClick + (clicks - 1) * kSpacing + kSampleRate / 2;
}
constexpr SINT kTrackFrames = framesFor(kClicks);
constexpr CSAMPLE kClickLevel = 0.9f;
constexpr SINT kClickFrames = 4;

constexpr double clickFrame(int click) {
    return static_cast<double>(kFirstClick + click * kSpacing);
}

// After a change, clicks within this many output frames are transients:
// measured, not held to the limits.
constexpr double kTransientFrames = 100 * kMs;
// The most the median may be off.
constexpr double kMaxMedian = 1.0 * kMs;
// The onset search rounds to frames, and the filters Rubber Band's
// resamplers keep from the scaler's preparation move an onset by a few:
// the deck's spread may exceed the library's by that.
constexpr double kSpreadSlack = 0.1 * kMs;
// Slowed to about 1/4 of its pitch scale, Rubber Band lets each click out
// two or three times, 46.4 ms apart, and which of them first reaches 0.3
// of the loudest changes from click to click: where the library alone
// lets the clicks out at two places (spread over more than kTwoPlaces),
// the deck's single clicks scatter over 4 to 9 ms and its median was
// measured 0.9 to 3.0 ms off, by what the stretcher played before: it
// is held to kMaxTwoPlacesMedian.
constexpr double kTwoPlaces = 40.0 * kMs;
constexpr double kMaxTwoPlacesMedian = 4.0 * kMs;
// The largest part of SoundTouch's sequences the drawn rows' clicks may
// leave out.
constexpr double kMaxPhaseGap = 0.15;

std::vector<CSAMPLE> clickTrack() {
    std::vector<CSAMPLE> samples(2 * kTrackFrames, 0.0f);
    for (int i = 0; i < kClicks; ++i) {
        const SINT frame = static_cast<SINT>(clickFrame(i));
        std::fill(&samples[2 * frame], &samples[2 * (frame + kClickFrames)], kClickLevel);
    }
    return samples;
}

// The click track as a float WAV file at a sample rate.
bool writeClickFile(const QString& path, int sampleRate) {
    SF_INFO info = {};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* pFile = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!pFile) {
        return false;
    }
    const std::vector<CSAMPLE> samples = clickTrack();
    const sf_count_t frames = static_cast<sf_count_t>(samples.size() / 2);
    const bool written = sf_writef_float(pFile, samples.data(), frames) == frames;
    sf_close(pFile);
    return written;
}

enum class Scaler {
    Linear,
    SoundTouch,
    RubberBand,
};

const char* scalerName(Scaler scaler) {
    switch (scaler) {
    case Scaler::Linear:
        return "linear";
    case Scaler::SoundTouch:
        return "SoundTouch";
    case Scaler::RubberBand:
        return "Rubber Band";
    }
    return "";
}

// The click track, for the linear scaler run outside the deck.
class TrackSource : public ReadAheadManager {
  public:
    explicit TrackSource(const std::vector<CSAMPLE>& samples)
            : m_samples(samples) {
    }
    int getNextSamples(double, CSAMPLE* pOutput, int requested) override {
        for (int i = 0; i < requested; ++i) {
            pOutput[i] = m_position < m_samples.size() ? m_samples[m_position] : 0.0f;
            ++m_position;
        }
        return requested;
    }

  private:
    const std::vector<CSAMPLE>& m_samples;
    size_t m_position = 0;
};

// The click track through the library alone, as it is called without the
// deck: the whole output.
std::vector<CSAMPLE> rawOutput(Scaler scaler, double speed, double pitchScale, int clicks) {
    const std::vector<CSAMPLE> input = clickTrack();
    const SINT frames = framesFor(clicks);
    const SINT outFrames = static_cast<SINT>(frames / speed);
    std::vector<CSAMPLE> output;
    output.reserve(2 * outFrames + 2 * 8192);
    switch (scaler) {
    case Scaler::Linear: {
        TrackSource source(input);
        EngineBufferScaleLinear linear(&source);
        for (int i = 0; i < 2; ++i) {
            double tempo = speed;
            double pitch = speed;
            linear.setScaleParameters(1.0, &tempo, &pitch);
        }
        linear.clear();
        std::vector<CSAMPLE> buffer(2 * kBufferFrames);
        while (output.size() < 2 * static_cast<size_t>(outFrames)) {
            linear.getScaled(buffer.data(), 2 * kBufferFrames);
            output.insert(output.end(), buffer.begin(), buffer.end());
        }
        break;
    }
    case Scaler::SoundTouch: {
        // As the scaler calls it: the tempo only (its own resampler
        // shifts the pitch after it, adding no smear), primed with the
        // silence it puts in after a clear.
        soundtouch::SoundTouch st;
        st.setChannels(2);
        st.setSampleRate(kSampleRate);
        st.setSetting(SETTING_USE_QUICKSEEK, 1);
        st.setTempo(speed / pitchScale);
        std::vector<CSAMPLE> buffer(2 * 1024);
        auto receive = [&] {
            while (const unsigned got = st.receiveSamples(buffer.data(), 1024)) {
                output.insert(output.end(), buffer.begin(), buffer.begin() + 2 * got);
            }
        };
        constexpr SINT kPut = 519;
        const std::vector<CSAMPLE> silence(2 * kPut, 0.0f);
        st.putSamples(silence.data(), kPut);
        for (SINT f = 0; f < frames; f += kPut) {
            st.putSamples(input.data() + 2 * f, static_cast<unsigned>(std::min(kPut, frames - f)));
            receive();
        }
        st.flush();
        receive();
        break;
    }
    case Scaler::RubberBand: {
        // Prepared and set as a deck's.
        RubberBand::RubberBandStretcher rb(kSampleRate,
                2,
                RubberBand::RubberBandStretcher::OptionProcessRealTime);
        prepareRubberBandStretcher(&rb, 2, 256);
        rb.setTimeRatio(1.0 / speed);
        rb.setPitchScale(rubberBandPitchScale(pitchScale));
        std::vector<float> left(4096);
        std::vector<float> right(4096);
        float* channels[2] = {left.data(), right.data()};
        SINT position = 0;
        while (position < frames) {
            const SINT wanted = std::max<SINT>(1,
                    std::min<SINT>(256, static_cast<SINT>(rb.getSamplesRequired())));
            const SINT count = std::min(wanted, frames - position);
            for (SINT f = 0; f < count; ++f) {
                left[f] = input[2 * (position + f)];
                right[f] = input[2 * (position + f) + 1];
            }
            position += count;
            rb.process(channels, static_cast<size_t>(count), position >= frames);
            while (rb.available() > 0) {
                const size_t got = rb.retrieve(channels,
                        std::min<size_t>(static_cast<size_t>(rb.available()), 4096));
                for (size_t f = 0; f < got; ++f) {
                    output.push_back(left[f]);
                    output.push_back(right[f]);
                }
            }
        }
        break;
    }
    }
    return output;
}

// Each click's onset against the line click / speed, for the library
// alone, in output frames; NAN for a click it dropped.
std::vector<double> rawOffsets(Scaler scaler, double speed, double pitchScale, int clicks) {
    const std::vector<CSAMPLE> output = rawOutput(scaler, speed, pitchScale, clicks);
    // SoundTouch's output is resampled by the pitch scale after it.
    const double toOutput = scaler == Scaler::SoundTouch ? 1.0 / pitchScale : 1.0;
    speed *= toOutput;
    const double outSpacing = kSpacing / speed;
    // The first click places the line; each is looked for around it.
    double lag = -1.0;
    for (size_t f = 0; f < output.size() / 2; ++f) {
        if (std::fabs(double(output[2 * f])) > 0.05) {
            lag = clickOnset(output, static_cast<double>(f) - 1.0, f + outSpacing / 4) -
                    clickFrame(0) / speed;
            break;
        }
    }
    std::vector<double> offsets(static_cast<size_t>(clicks), NAN);
    if (lag < -kTrackFrames) {
        return offsets;
    }
    for (int i = 0; i < clicks; ++i) {
        // A stretcher speeding up may drop a click.
        const double ideal = clickFrame(i) / speed + lag;
        const double found = clickOnset(output, ideal - 0.4 * outSpacing, ideal + 0.4 * outSpacing);
        if (found >= 0.0) {
            offsets[i] = (found - ideal) * toOutput;
        }
    }
    return offsets;
}

enum class Change {
    None,
    Rate,    // to the second rate
    Keylock, // keylock switched
    Seek,    // back to just before an earlier click
    Loop,    // a loop over three clicks, jumped once
};

struct Case {
    Scaler scaler; // the one the deck plays through at the first rate
    bool keylock;
    double rate;
    double semitones;
    Change change = Change::None;
    double rate2 = 0.0;
};

struct Measured {
    double median = 0.0;
    // Before and after the first change, apart: the clicks fall at other
    // phases of the windows after it.
    std::vector<std::pair<int, double>> before; // click, offset
    std::vector<std::pair<int, double>> after;
    int clicks = 0;
    int missing = 0;
    // After a change: the largest offset within kTransientFrames.
    double worstTransient = 0.0;
    int transients = 0;
};

// Latest minus earliest; NANs are left out.
double spreadOf(const std::vector<double>& values) {
    double earliest = 1e9;
    double latest = -1e9;
    for (const double value : values) {
        if (!std::isnan(value)) {
            earliest = std::min(earliest, value);
            latest = std::max(latest, value);
        }
    }
    return latest >= earliest ? latest - earliest : 0.0;
}

struct Spreads {
    double deck;
    double raw;
    // The largest gap between neighbouring offsets of the library's alone:
    // the deck's clicks fall at other places of its scatter than the
    // library's alone, so the deck's spread may reach that much past it.
    double rawStep;
};

// The spreads of the deck's offsets and of the library's alone over the
// clicks both let out: speeding up, a stretcher drops clicks, and the
// deck's and the library's alone do not drop quite the same ones.
Spreads spreadsOver(const std::vector<std::pair<int, double>>& heard, const std::vector<double>& raw) {
    std::vector<double> deck;
    std::vector<double> alone;
    for (const auto& [click, offset] : heard) {
        if (!std::isnan(raw[click])) {
            deck.push_back(offset);
            alone.push_back(raw[click]);
        }
    }
    std::sort(alone.begin(), alone.end());
    double step = 0.0;
    for (size_t i = 1; i < alone.size(); ++i) {
        step = std::max(step, alone[i] - alone[i - 1]);
    }
    return Spreads{spreadOf(deck), spreadOf(alone), step};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// How far the median of n clicks may lie from the centre of a library's
// own scatter: the sample median's rank lies within 1/2 +- 1.5/sqrt(n)
// (three of its standard deviations) 997 times in 1000, so the reach is
// the larger distance from the median of the library's offsets to their
// quantiles there.
double medianReach(std::vector<double> offsets, size_t n) {
    offsets.erase(std::remove_if(offsets.begin(), offsets.end(), [](double v) { return std::isnan(v); }),
            offsets.end());
    if (offsets.empty() || n == 0) {
        return 0.0;
    }
    std::sort(offsets.begin(), offsets.end());
    const auto quantile = [&](double q) {
        const double rank = std::clamp(q, 0.0, 1.0) * static_cast<double>(offsets.size() - 1);
        return offsets[static_cast<size_t>(std::lround(rank))];
    };
    const double d = 1.5 / std::sqrt(static_cast<double>(n));
    const double centre = quantile(0.5);
    return std::max(quantile(0.5 + d) - centre, centre - quantile(0.5 - d));
}

} // namespace

class DeckHeardPositionTest : public DeckFixture {
  protected:
    void SetUp() override {
        m_pBuffer = addDeck(kGroup)->getEngineBuffer();
        const QString path = writeFloatFile(QStringLiteral("clicks.wav"), clickTrack());
        ASSERT_FALSE(path.isEmpty());
        ASSERT_TRUE(loadAndWait(m_pBuffer, path));
        ASSERT_EQ(2 * kTrackFrames, get(kGroup, "track_samples"));
        set(kGroup, "rateRange", 1.0);
        set(kGroup, "rate_dir", 1.0);
        set(kGroup, "keylockMode", 0.0);
        set(kGroup, "quantize", 0.0);
        // Plays the track until one run hears all of it.
        for (int pass = 0; pass < 20; ++pass) {
            const std::vector<CSAMPLE> output = play(false, 2.0, 0.0, nullptr);
            int heard = 0;
            for (int i = 0; i < kClicks; ++i) {
                const double ideal = clickFrame(i) / 2.0;
                heard += clickOnset(output, ideal - kSpacing / 8.0, ideal + kSpacing / 8.0) >= 0.0;
            }
            if (heard == kClicks) {
                return;
            }

        }
        FAIL() << "the reader never served the whole track";
    }

    void setRate(double rate) {
        set(kGroup, "rate", rate - 1.0);
    }

    // One callback of m_bufferFrames frames; its output lands in m_out.
    void step() {
        const SINT samples = 2 * m_bufferFrames;
        m_out.resize(static_cast<size_t>(samples));
        m_pBuffer->process(m_out.data(), samples);
        m_pBuffer->postProcess(samples);
        m_pScheduler->runWorkers();
    }

    // Plays from the start until the heard position passed the last of
    // the first clicks; returns the output. Each callback's reported
    // heard position (frames) lands in m_heard, and onChange is asked
    // after each.
    std::vector<CSAMPLE> play(bool keylock, double rate, double semitones,
            const std::function<void(double heard, long endFrame)>& onChange,
            int clicks = kClicks) {
        set(kGroup, "play", 0.0);
        step();
        set(kGroup, "playposition", 0.0);
        set(kGroup, "keylock", keylock ? 1.0 : 0.0);
        setRate(rate);
        step();
        // With keylock the pitch knob is the key; without, it is the whole
        // pitch and the key shift against the speed is the adjust knob's.
        set(kGroup, keylock ? "pitch" : "pitch_adjust", semitones);
        step();
        set(kGroup, "play", 1.0);
        std::vector<CSAMPLE> output;
        m_heard.clear();
        m_heard.push_back(heardFrame());
        const long limit = static_cast<long>(8 * framesFor(clicks) / m_bufferFrames);
        for (long k = 0; k < limit && m_heard.back() < clickFrame(clicks - 1) + kSpacing / 2;
                ++k) {
            step();
            output.insert(output.end(), m_out.begin(), m_out.end());
            m_heard.push_back(heardFrame());
            // The track is longer than the reader's cache: before the next
            // callback, what it reads at any rate (stretchers read ahead).
            const SINT heard = std::max<SINT>(0, static_cast<SINT>(m_heard.back()));
            // Within what the read-ahead manager hints (16384 frames from
            // where it reads, which is past the heard position).
            const SINT ahead = m_bufferFrames > kBufferFrames ? 12288 : 8192;
            EXPECT_TRUE(waitUntilCached(m_pBuffer,
                    2 * heard,
                    std::clamp<SINT>(2 * (kTrackFrames - heard), 0, 2 * ahead)));
            if (onChange) {
                onChange(m_heard.back(), static_cast<long>(output.size() / 2));
            }
        }
        set(kGroup, "play", 0.0);
        step();
        return output;
    }

    double heardFrame() const {
        return m_pBuffer->sampleOfTrackRecord().getValue().current / 2.0;
    }

    // For each crossing of one of the first clicks by the reported heard
    // position, its output frame against the onset there.
    Measured measure(const std::vector<CSAMPLE>& output,
            const std::vector<double>& changes,
            double slowestRate,
            int clicks,
            double fastestRate = 2.0) const {
        Measured m;
        std::vector<double> offsets;
        double lastExpected[kClicks];
        std::fill(std::begin(lastExpected), std::end(lastExpected), -1e9);
        // Output frames, at the fastest rate (2x at least).
        const double window = 0.4 * kSpacing / std::max(2.0, fastestRate);
        const double frames = static_cast<double>(m_bufferFrames);
        for (size_t k = 1; k < m_heard.size(); ++k) {
            const double end = static_cast<double>(k) * frames;
            const double cur = m_heard[k];
            double prev = m_heard[k - 1];
            // A jump (seek, loop, a new scaler's latency): the buffer
            // before is not a line to the report.
            if (cur - prev <= 0.0 || cur - prev > 1.25 * std::max(2.0, fastestRate) * frames) {
                prev = cur - slowestRate * frames;
            }
            for (int i = 0; i < clicks; ++i) {
                const double click = clickFrame(i);
                if (!(click > prev && click <= cur)) {
                    continue;
                }
                const double expected = end - frames + (click - prev) / (cur - prev) * frames;
                if (expected - lastExpected[i] < 2 * window) {
                    continue;
                }
                lastExpected[i] = expected;
                const double found = clickOnset(output, expected - window, expected + window);
                if (found < 0.0) {
                    ++m.missing;
                    continue;
                }
                const double offset = found - expected;
                bool transient = false;
                for (const double change : changes) {
                    transient |= expected >= change && expected < change + kTransientFrames;
                }
                if (transient) {
                    ++m.transients;
                    if (std::fabs(offset) > std::fabs(m.worstTransient)) {
                        m.worstTransient = offset;
                    }
                    continue;
                }
                offsets.push_back(offset);
                const bool isBefore = changes.empty() || expected < changes.front();
                (isBefore ? m.before : m.after).emplace_back(i, offset);
            }
        }
        m.clicks = static_cast<int>(offsets.size());
        if (!offsets.empty()) {
            m.median = median(offsets);
        }
        return m;
    }

    EngineBuffer* m_pBuffer = nullptr;
    SINT m_bufferFrames = kBufferFrames;
    std::vector<CSAMPLE> m_out;
    std::vector<double> m_heard;
};

namespace {

double pitchScaleOf(bool keylock, double rate, double semitones) {
    return (keylock ? 1.0 : rate) * std::pow(2.0, semitones / 12.0);
}

// The scaler the deck plays through: keylock or a pitch apart from the
// speed takes the keylock engine, up to 1.9x.
Scaler deckScaler(Scaler keylockEngine, bool keylock, double rate, double semitones) {
    if ((!keylock && semitones == 0.0) || rate > 1.9 || rate < 0.1) {
        return Scaler::Linear;
    }
    return keylockEngine;
}


TEST_F(DeckHeardPositionTest, ClicksAreHeardWhereTheDeckSaysAtEveryRateAndKey) {
    std::vector<Case> cases;
    for (const double rate : {0.5, 0.8, 1.0, 1.25, 2.0}) {
        cases.push_back({Scaler::Linear, false, rate, 0.0});
    }
    for (const Scaler engine : {Scaler::SoundTouch, Scaler::RubberBand}) {
        for (const double rate : {0.5, 0.8, 1.0, 1.25, 2.0}) {
            cases.push_back({engine, true, rate, 0.0});
            // The adjust knob shifts the key by up to 3 semitones, the
            // pitch knob with keylock by up to 6.
            for (const double semitones : {-3.0, 3.0}) {
                cases.push_back({engine, false, rate, semitones});
            }
            for (const double semitones : {-6.0, 6.0}) {
                cases.push_back({engine, true, rate, semitones});
            }
        }
        // Pitch scales just above 1 and just below 2, where Rubber Band's
        // lag jumps.
        for (const double rate : {0.9, 1.7}) {
            cases.push_back({engine, false, rate, 2.0});
        }
        cases.push_back({engine, true, 0.8, 0.0, Change::Rate, 1.25});
        // Slowed from 1.25x to 0.8x, Rubber Band lets the clicks out 1.2 ms
        // earlier than when it starts at 0.8x, for as long as it plays on:
        // the deck follows its state.
        cases.push_back({engine, true, 1.25, 0.0, Change::Rate, 0.8});
        cases.push_back({engine, true, 0.8, 0.0, Change::Keylock});
        cases.push_back({engine, false, 0.8, 3.0, Change::Seek});
        cases.push_back({engine, true, 1.25, 0.0, Change::Loop});
    }
    cases.push_back({Scaler::Linear, false, 0.8, 0.0, Change::Seek});
    cases.push_back({Scaler::Linear, false, 1.25, 0.0, Change::Loop});

    for (const Case& c : cases) {
        const Scaler engine = c.scaler == Scaler::Linear ? Scaler::SoundTouch : c.scaler;
        set("[Master]", "keylock_engine", engine == Scaler::RubberBand ? 1.0 : 0.0);
        const Scaler first = deckScaler(engine, c.keylock, c.rate, c.semitones);
        SCOPED_TRACE(testing::Message() << scalerName(c.scaler) << " keylock " << c.keylock
                                        << " rate " << c.rate << " semitones " << c.semitones
                                        << " change " << static_cast<int>(c.change));
        const int clicks = c.scaler == Scaler::Linear ? kFewClicks : kClicks;
        const std::vector<double> firstRaw =
                rawOffsets(first, c.rate, pitchScaleOf(c.keylock, c.rate, c.semitones), clicks);
        std::vector<double> secondRaw = firstRaw;
        double slowest = c.rate;

        std::vector<double> changes;
        int stage = 0;
        double lastHeard = 0.0;
        auto onChange = [&](double heard, long endFrame) {
            const bool jumped = heard < lastHeard - kBufferFrames;
            lastHeard = heard;
            // A rate or keylock change a little before click 10.
            const double changeAt = clickFrame(10) - 40 * kMs * c.rate;
            switch (c.change) {
            case Change::None:
                return;
            case Change::Rate:
                if (stage == 0 && heard >= changeAt) {
                    setRate(c.rate2);
                    changes.push_back(endFrame);
                    stage = 1;
                }
                return;
            case Change::Keylock:
                if (stage == 0 && heard >= changeAt) {
                    set(kGroup, "keylock", c.keylock ? 0.0 : 1.0);
                    changes.push_back(endFrame);
                    stage = 1;
                }
                return;
            case Change::Seek:
                // Once, from after click 10 back to just before click 3.
                if (stage == 0 && heard >= clickFrame(10) + kSpacing / 2) {
                    set(kGroup, "playposition", std::round(clickFrame(3) - 30 * kMs * c.rate) / kTrackFrames);
                    changes.push_back(endFrame);
                    stage = 1;
                }
                return;
            case Change::Loop:
                // In just before click 8, out after click 11: the deck jumps
                // once, then the loop is left on the second way through.
                if (stage == 0 && heard >= clickFrame(9)) {
                    set(kGroup, "loop_start_position", 2.0 * std::round(clickFrame(8) - 30 * kMs * c.rate));
                    set(kGroup, "loop_end_position", 2.0 * std::round(clickFrame(11) + 30 * kMs * c.rate));
                    set(kGroup, "reloop_toggle", 1.0);
                    set(kGroup, "reloop_toggle", 0.0);
                    stage = 1;
                } else if (stage == 1 && jumped) {
                    changes.push_back(endFrame - kBufferFrames);
                    stage = 2;
                } else if (stage == 2 && heard >= clickFrame(10)) {
                    set(kGroup, "reloop_toggle", 1.0);
                    set(kGroup, "reloop_toggle", 0.0);
                    stage = 3;
                }
                return;
            }
        };
        const std::vector<CSAMPLE> output = play(c.keylock, c.rate, c.semitones, onChange, clicks);
        if (c.change == Change::Rate) {
            slowest = std::min(c.rate, c.rate2);
            secondRaw = rawOffsets(deckScaler(engine, true, c.rate2, 0.0), c.rate2, 1.0, clicks);
        } else if (c.change == Change::Keylock) {
            const Scaler second = deckScaler(engine, !c.keylock, c.rate, c.semitones);
            secondRaw = rawOffsets(second, c.rate, pitchScaleOf(!c.keylock, c.rate, c.semitones), clicks);
        } else if (c.change != Change::None) {
            EXPECT_EQ(1u, changes.size());
        }
        set(kGroup, "reloop_toggle", 0.0);
        const Measured m = measure(output, changes, slowest, clicks);
        const Spreads before = spreadsOver(m.before, firstRaw);
        const Spreads after = spreadsOver(m.after, secondRaw);
        std::printf("%-11s keylock %d rate %4.2f key %+3.0f change %d: median %+6.2f ms spread "
                    "%5.2f ms (raw %5.2f ms), after the change %5.2f ms (raw %5.2f ms) clicks %d "
                    "missing %d transient %d worst %+6.2f ms\n",
                scalerName(c.scaler),
                c.keylock,
                c.rate,
                c.semitones,
                static_cast<int>(c.change),
                m.median / kMs,
                before.deck / kMs,
                before.raw / kMs,
                after.deck / kMs,
                after.raw / kMs,
                m.clicks,
                m.missing,
                m.transients,
                m.worstTransient / kMs);
        // A stretcher speeding up may drop a click; a position far off
        // finds none.
        EXPECT_GE(m.clicks, clicks / 2);
        EXPECT_LE(std::fabs(m.median), kMaxMedian);
        EXPECT_LE(before.deck, before.raw + kSpreadSlack);
        // Rubber Band settles for longer than the transient: after a
        // change the scatters of both settings may add up.
        EXPECT_LE(after.deck,
                (c.change == Change::None ? 0.0 : spreadOf(firstRaw)) + after.raw + kSpreadSlack);
    }
}


// Pseudo-random numbers from a fixed seed, the same on every library.
class Draws {
  public:
    explicit Draws(unsigned seed)
            : m_engine(seed) {
    }
    double uniform(double low, double high) {
        return low + (high - low) * (static_cast<double>(m_engine()) / 4294967296.0);
    }
    // Evenly over the octaves.
    double rate(double low, double high) {
        return std::exp2(uniform(std::log2(low), std::log2(high)));
    }
    bool coin() {
        return uniform(0.0, 1.0) < 0.5;
    }

  private:
    std::mt19937 m_engine;
};

struct RateChangeRow {
    Scaler scaler; // the one the deck plays through
    // The track's sample rate over the mixer's: at 2 the library runs at
    // twice the deck's rate and pitch scale.
    double baseRate;
    SINT bufferFrames;
    bool keylock;
    double rate;
    double rate2;
    double semitones;
    double changeAt; // track frame
    Change then;     // None, Seek or Loop, a while after the change
};

// SoundTouch lets a click out by where it falls in the input sequences it
// takes: the largest gap, as a part of a sequence, between the places at
// which clicks first to last (not included) fall at a tempo. Where the
// spacing is near a whole number of sequences (or a half, a third) they
// fall in few places of SoundTouch's scatter and their median lies off its
// centre (at 1.062, three sequences, all in one place: +1.3 ms); the
// fewer clicks after a seek or loop cover less of a slow drift.
double soundTouchPhaseGap(double tempo, int first, int last) {
    soundtouch::SoundTouch st;
    st.setChannels(2);
    st.setSampleRate(kSampleRate);
    st.setSetting(SETTING_USE_QUICKSEEK, 1);
    st.setTempo(tempo);
    const double sequence = st.getSetting(SETTING_NOMINAL_INPUT_SEQUENCE);
    std::vector<double> phases;
    for (int i = first; i < last; ++i) {
        phases.push_back(std::fmod(clickFrame(i) / sequence, 1.0));
    }
    std::sort(phases.begin(), phases.end());
    double gap = 1.0 - phases.back() + phases.front();
    for (size_t i = 1; i < phases.size(); ++i) {
        gap = std::max(gap, phases[i] - phases[i - 1]);
    }
    return gap;
}

// For each scaler, rate pairs drawn over the range in which the deck plays
// through it (from 0.5x, Rubber Band from 0.25x), with and without keylock, with key
// shifts, at 256- and 1024-frame callbacks; after some changes a seek or
// a loop jump. The rate changes at a drawn place between two clicks.
std::vector<RateChangeRow> drawnRateChangeRows(unsigned seed) {
    std::vector<RateChangeRow> rows;
    struct Range {
        Scaler scaler;
        unsigned seed;
        int count;
        double low; // deck rates
        double high;
        double baseRate;
    };
    // Rubber Band's range, 0.25x to 2.8x, is reached in full with a track
    // at twice the mixer's rate (the deck plays through a stretcher up to
    // 1.9x).
    for (const Range& range : {Range{Scaler::SoundTouch, seed, 6, 0.5, 1.9, 1.0},
                 Range{Scaler::RubberBand, seed + 1, 5, 0.25, 1.9, 1.0},
                 Range{Scaler::RubberBand, seed + 3, 3, 0.5, 1.4, 2.0},
                 Range{Scaler::Linear, seed + 2, 3, 0.5, 2.0, 1.0}}) {
        Draws draws(range.seed);
        for (const SINT bufferFrames : {256, 1024}) {
            for (int i = 0; i < range.count; ++i) {
                RateChangeRow row;
                row.scaler = range.scaler;
                row.baseRate = range.baseRate;
                row.bufferFrames = bufferFrames;
                row.rate = draws.rate(range.low, range.high);
                do {
                    row.rate2 = draws.rate(range.low, range.high);
                } while (std::fabs(std::log2(row.rate2 / row.rate)) < 0.03);
                if (range.scaler == Scaler::Linear) {
                    row.keylock = false;
                    row.semitones = 0.0;
                } else {
                    row.keylock = draws.coin();
                    // The pitch knob with keylock (a third of them in the
                    // track's key), the adjust knob without: a key shift
                    // takes the keylock engine.
                    const double key = draws.uniform(0.0, 3.0);
                    row.semitones = row.keylock
                            ? (key < 1.0 ? 0.0 : draws.uniform(-6.0, 6.0))
                            : (key < 1.5 ? 1.0 : -1.0) * draws.uniform(1.0, 3.0);
                }
                row.changeAt = clickFrame(8) + draws.uniform(0.0, 3.0) * kSpacing;
                const double then = draws.uniform(0.0, 3.0);
                row.then = then < 1.0 ? Change::None : then < 2.0 ? Change::Seek : Change::Loop;
                // A SoundTouch draw whose clicks after the change (after a
                // seek or loop, the second half) would fall in step with its
                // sequences is moved off that tempo: a keylock deck's second
                // rate, or else the key, in small steps (without keylock the
                // tempo is the key's alone).
                if (range.scaler == Scaler::SoundTouch) {
                    const double rateStep = row.rate2 * 1.35 < range.high ? 1.003 : 1.0 / 1.003;
                    const double keyStep = row.semitones < 0.0 ? 0.02 : -0.02;
                    // SoundTouch starts afresh at a seek and takes up the
                    // input elsewhere at a loop: each part on its own.
                    const int split = row.then == Change::None ? kClicks : kClicks / 2;
                    const auto inStep = [&] {
                        const double tempo = row.rate2 / pitchScaleOf(row.keylock, row.rate2, row.semitones);
                        return soundTouchPhaseGap(tempo, 10, split) > kMaxPhaseGap ||
                                (split < kClicks && soundTouchPhaseGap(tempo, split, kClicks) > kMaxPhaseGap);
                    };
                    for (int nudge = 0; nudge < 100 && inStep(); ++nudge) {
                        if (row.keylock) {
                            row.rate2 *= rateStep;
                        } else {
                            row.semitones += keyStep;
                        }
                    }
                }
                // Rubber Band's figures are measured for speeds and pitch
                // scales from 0.25 to 2.8.
                const double pitchScale = row.baseRate * pitchScaleOf(row.keylock, row.rate, row.semitones);
                const double pitchScale2 = row.baseRate * pitchScaleOf(row.keylock, row.rate2, row.semitones);
                if (std::min(pitchScale, pitchScale2) < 0.25 || std::max(pitchScale, pitchScale2) > 2.8) {
                    --i;
                    continue;
                }
                rows.push_back(row);
            }
        }
    }
    return rows;
}

// The seeds of the drawn rows: those in TARVO_HEARD_SEEDS, separated by
// spaces or commas, where "random" is one drawn afresh; unset, the first
// seed they were drawn from.
std::vector<unsigned> heardSeeds() {
    std::vector<unsigned> seeds;
    const QString list = qEnvironmentVariable("TARVO_HEARD_SEEDS");
    const QStringList words = list.isEmpty()
            ? QStringList{QStringLiteral("20270102")}
            : list.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
    for (const QString& word : words) {
        if (word == QLatin1String("random")) {
            seeds.push_back(std::random_device()());
            continue;
        }
        bool ok = false;
        const unsigned seed = word.toUInt(&ok);
        EXPECT_TRUE(ok) << "TARVO_HEARD_SEEDS: " << word.toStdString();
        if (ok) {
            seeds.push_back(seed);
        }
    }
    return seeds;
}

std::vector<RateChangeRow> rateChangeRows(const std::vector<unsigned>& seeds) {
    std::vector<RateChangeRow> rows;
    for (const unsigned seed : seeds) {
        std::printf("Drawn rows of seed %u (TARVO_HEARD_SEEDS=%u repeats them)\n", seed, seed);
        const std::vector<RateChangeRow> drawn = drawnRateChangeRows(seed);
        rows.insert(rows.end(), drawn.begin(), drawn.end());
    }
    // Rubber Band after play at a pitch scale above 2 (a track at twice
    // the mixer's rate sped up with keylock), then a track at the mixer's
    // rate slowed without keylock: a stretcher merely reset let the clicks
    // out 1.4 ms later than where a new one does.
    rows.push_back(RateChangeRow{Scaler::RubberBand, 2.0, 1024, true, 1.3, 1.4, 1.0,
            clickFrame(9) + kSpacing / 3, Change::None});
    rows.push_back(RateChangeRow{Scaler::RubberBand, 1.0, 256, false, 0.75994069973775602,
            0.33327065184744131, 1.3987864595837891, 108751.34770458611, Change::None});
    // A keylock deck back at the track's speed, with the callbacks that
    // leave the stretcher empty in a fixed pattern among the rest.
    rows.push_back(RateChangeRow{Scaler::RubberBand, 1.0, 256, true, 0.4, 1.0, 0.0, 131817.0, Change::None});
    rows.push_back(RateChangeRow{Scaler::RubberBand, 1.0, 256, true, 0.92, 1.0, 0.0,
            clickFrame(9) + kSpacing / 3, Change::None});
    // Rubber Band slowed down to 1/2 and below, where its state moves
    // furthest after each click, and back up: with 1024-frame callbacks a
    // median over 16 of them saw little of that move, with 256-frame ones
    // mostly the move.
    for (const auto& [rate, rate2] : {std::pair{1.0, 0.5}, std::pair{0.6, 0.35}, std::pair{1.0, 0.26},
                 std::pair{0.26, 1.0}}) {
        for (const SINT bufferFrames : {256, 1024}) {
            rows.push_back(RateChangeRow{Scaler::RubberBand, 1.0, bufferFrames, true, rate, rate2, 0.0,
                    clickFrame(9) + kSpacing / 3, Change::None});
        }
    }
    // Rubber Band keylock with a track at twice the mixer's rate sped up
    // past a pitch scale of 2, where its state jumps by a window; slowed
    // to 0.3, where it lets each click out three times 46 ms apart and
    // the first reaches 0.3 of the loudest.
    for (const SINT bufferFrames : {256, 1024}) {
        rows.push_back(RateChangeRow{Scaler::RubberBand, 2.0, bufferFrames, true, 0.84332108369745429,
                1.1046316871807316, 0.0, 103748.02964707161, Change::None});
        rows.push_back(RateChangeRow{Scaler::RubberBand, 1.0, bufferFrames, true, 1.0, 0.3, 0.0,
                clickFrame(9) + kSpacing / 3, Change::None});
    }
    // Draws slowed to where it lets the clicks out at two places, one with
    // a loop after the change.
    rows.push_back(RateChangeRow{Scaler::RubberBand, 1.0, 1024, true, 0.34741459528697904,
            0.26454832910524922, -1.1822018371894956, 101726.90265539964, Change::Loop});
    rows.push_back(RateChangeRow{Scaler::RubberBand, 1.0, 256, true, 0.51153029373173065,
            0.25382865083143302, 0.053782492876052856, 96047.906075505307, Change::None});
    rows.push_back(RateChangeRow{Scaler::RubberBand, 1.0, 256, true, 1.1877580070472218,
            0.275423633731043, -0.0086355116218328476, 85697.16803393513, Change::Loop});
    // Rubber Band keylock on a track at twice the mixer's rate with the
    // key a hair down (a pitch scale 0.0009 below 2, which the library
    // plays as 2), slowed, then a seek: 14 ms off.
    rows.push_back(RateChangeRow{Scaler::RubberBand, 2.0, 1024, true, 1.1817999416533689,
            0.51149710102515522, -0.0079863835126161575, 86158.443227802869, Change::Seek});
    // A SoundTouch keylock deck that speeds up still lets out what it made
    // at the slower tempo for a while. At drawn places of the change.
    Draws draws(20270106);
    for (const auto& [rate, rate2] : {std::pair{0.8, 1.25}, std::pair{0.6, 1.2}, std::pair{0.7, 1.4}}) {
        for (const SINT bufferFrames : {256, 1024}) {
            for (int place = 0; place < 2; ++place) {
                rows.push_back(RateChangeRow{Scaler::SoundTouch, 1.0, bufferFrames, true, rate, rate2, 0.0,
                        clickFrame(8) + draws.uniform(0.0, 3.0) * kSpacing, Change::None});
            }
        }
    }
    // SoundTouch through changes that used to leave the read log owing
    // samples in every callback after them, up and down.
    for (const auto& [rate, rate2] : {std::pair{1.0, 1.9}, std::pair{0.7, 1.4}, std::pair{1.4, 0.7},
                 std::pair{0.55, 1.85}}) {
        for (const SINT bufferFrames : {256, 1024}) {
            rows.push_back(RateChangeRow{Scaler::SoundTouch, 1.0, bufferFrames, true, rate, rate2, 0.0,
                    clickFrame(9) + kSpacing / 3, Change::None});
        }
    }
    // SoundTouch keylock sped up to 1.52, then a seek: the deck's clicks
    // fall at other places of its 18 ms scatter than the library's alone.
    rows.push_back(RateChangeRow{Scaler::SoundTouch, 1.0, 256, true, 1.0040687245912636,
            1.5173110593045716, 0.0, 102421.19619499682, Change::Seek});
    // SoundTouch keylock slowed to 0.64, the key a little up: a draw of
    // seed 20273102 whose median lies -1.06 ms off in the library's scatter.
    rows.push_back(RateChangeRow{Scaler::SoundTouch, 1.0, 256, true, 1.308223152246077,
            0.63988641800284407, 0.14809135906398296, 94263.703835549066, Change::None});
    // SoundTouch without keylock, the key shifted, sped up, then a loop:
    // a draw that was off by 1.09 ms.
    for (const SINT bufferFrames : {256, 1024}) {
        rows.push_back(RateChangeRow{Scaler::SoundTouch, 1.0, bufferFrames, false, 0.76, 1.44, -1.06,
                clickFrame(9) + kSpacing / 3, Change::Loop});
    }
    return rows;
}

TEST_F(DeckHeardPositionTest, ClicksAreHeardWhereTheDeckSaysAfterAnyRateChange) {
    double loadedBaseRate = 1.0;
    for (const RateChangeRow& row : rateChangeRows(heardSeeds())) {
        if (row.baseRate != loadedBaseRate) {
            // The same clicks at another sample rate.
            const int sampleRate = static_cast<int>(row.baseRate * kSampleRate);
            const QString path = makeTestDataDir() +
                    QStringLiteral("/clicks-%1.wav").arg(sampleRate);
            ASSERT_TRUE(writeClickFile(path, sampleRate));
            ASSERT_TRUE(loadAndWait(m_pBuffer, path));
            ASSERT_EQ(2 * kTrackFrames, get(kGroup, "track_samples"));
            loadedBaseRate = row.baseRate;
        }
        const Scaler engine = row.scaler == Scaler::Linear ? Scaler::SoundTouch : row.scaler;
        set("[Master]", "keylock_engine", engine == Scaler::RubberBand ? 1.0 : 0.0);
        m_bufferFrames = row.bufferFrames;
        SCOPED_TRACE(testing::Message()
                << scalerName(row.scaler) << " base rate " << row.baseRate << " frames "
                << row.bufferFrames << " keylock " << row.keylock << " rate " << row.rate
                << " -> " << row.rate2 << " semitones " << row.semitones << " at "
                << row.changeAt << " then " << static_cast<int>(row.then));
        const int clicks = row.scaler == Scaler::Linear ? kFewClicks : kClicks;
        // The second half of the clicks, for the seek and the loop.
        const int late = clicks / 2;
        std::vector<double> changes;
        int stage = 0;
        double lastHeard = 0.0;
        auto onChange = [&](double heard, long endFrame) {
            const bool jumped = heard < lastHeard - row.bufferFrames;
            lastHeard = heard;
            if (stage == 0) {
                if (heard >= row.changeAt) {
                    setRate(row.rate2);
                    changes.push_back(endFrame);
                    stage = 1;
                }
                return;
            }
            switch (row.then) {
            case Change::Seek:
                if (stage == 1 && heard >= clickFrame(late) + kSpacing / 3) {
                    set(kGroup,
                            "playposition",
                            std::round(clickFrame(late - 4) - 30 * kMs * row.rate2) / kTrackFrames);
                    changes.push_back(endFrame);
                    stage = 2;
                }
                return;
            case Change::Loop:
                if (stage == 1 && heard >= clickFrame(late + 1)) {
                    set(kGroup, "loop_start_position",
                            2.0 * std::round(clickFrame(late) - 30 * kMs * row.rate2));
                    set(kGroup, "loop_end_position",
                            2.0 * std::round(clickFrame(late + 3) + 30 * kMs * row.rate2));
                    set(kGroup, "reloop_toggle", 1.0);
                    set(kGroup, "reloop_toggle", 0.0);
                    stage = 2;
                } else if (stage == 2 && jumped) {
                    changes.push_back(endFrame - row.bufferFrames);
                    stage = 3;
                } else if (stage == 3 && heard >= clickFrame(late + 2)) {
                    set(kGroup, "reloop_toggle", 1.0);
                    set(kGroup, "reloop_toggle", 0.0);
                    stage = 4;
                }
                return;
            default:
                return;
            }
        };
        const std::vector<CSAMPLE> output =
                play(row.keylock, row.rate, row.semitones, onChange, clicks);
        set(kGroup, "reloop_toggle", 0.0);
        EXPECT_EQ(row.then == Change::None ? 1u : 2u, changes.size());
        // The library runs at the deck's rate and pitch scale times the
        // base rate: track frames per output frame.
        const double speed = row.rate * row.baseRate;
        const double speed2 = row.rate2 * row.baseRate;
        const Measured m =
                measure(output, changes, std::min(speed, speed2), clicks, std::max(speed, speed2));
        std::vector<double> after;
        for (const auto& click : m.after) {
            after.push_back(click.second);
        }
        const std::vector<double> secondRaw =
                rawOffsets(deckScaler(engine, row.keylock, row.rate2, row.semitones),
                        speed2,
                        row.baseRate * pitchScaleOf(row.keylock, row.rate2, row.semitones),
                        clicks);
        const std::vector<double> firstRaw =
                rawOffsets(deckScaler(engine, row.keylock, row.rate, row.semitones),
                        speed,
                        row.baseRate * pitchScaleOf(row.keylock, row.rate, row.semitones),
                        clicks);
        const Spreads spreads = spreadsOver(m.after, secondRaw);
        const double afterMedian = after.empty() ? NAN : median(after);
        // A stretcher lets single clicks out over a scatter (SoundTouch up
        // to 40 ms slowed to 0.5, Rubber Band up to 7 ms with a key shift
        // near 0.3 of the pitch scale), and which of them the clicks after
        // a change are moves their median: SoundTouch's at nine places of
        // a change from 1.31 to 0.64 (28 ms) lay from -1.2 to +0.44 ms,
        // after a loop at 0.5 (38 ms) at -1.72 ms. The median is held to
        // 1 ms beyond what a median of that many of the library's own
        // clicks may be off.
        const bool twoPlaces = row.scaler == Scaler::RubberBand && spreadOf(secondRaw) > kTwoPlaces;
        const double maxMedian = twoPlaces ? kMaxTwoPlacesMedian
                : row.scaler == Scaler::Linear ? kMaxMedian
                                               : kMaxMedian + medianReach(secondRaw, after.size());
        std::printf("%-11s base %.0f frames %4d keylock %d rate %4.2f -> %4.2f key %+5.2f then "
                    "%d: after the change median %+6.2f ms over %zu clicks, spread %5.2f ms "
                    "(raw %5.2f ms), missing %d, transient %d worst %+6.2f ms, held to %.2f ms\n",
                scalerName(row.scaler),
                row.baseRate,
                static_cast<int>(row.bufferFrames),
                row.keylock,
                row.rate,
                row.rate2,
                row.semitones,
                static_cast<int>(row.then),
                afterMedian / kMs,
                after.size(),
                spreads.deck / kMs,
                spreads.raw / kMs,
                m.missing,
                m.transients,
                m.worstTransient / kMs,
                maxMedian / kMs);
        ASSERT_GE(after.size(), static_cast<size_t>(clicks / 3));
        EXPECT_LE(std::fabs(afterMedian), maxMedian);
        if (row.scaler != Scaler::RubberBand) {
            // Rubber Band's lag drifts after a change over the callbacks
            // the deck takes its state from, which widens its spread.
            EXPECT_LE(spreads.deck,
                    spreadOf(firstRaw) + spreads.raw + spreads.rawStep + kSpreadSlack);
        }
    }
}

} // namespace

// Without keylock and with the key shifted, a jump of the rate to 1 moves
// the library's time ratio and pitch scale together: the deck plays at the
// speed it shows from the first callback after it, and is heard there.
TEST_F(DeckHeardPositionTest, AJumpToTheTrackSpeedWithTheKeyShiftedSkipsNothing) {
    set("[Master]", "keylock_engine", 1.0);
    for (const SINT bufferFrames : {256, 1024}) {
        for (const double semitones : {-3.0, -2.0, -1.0, 1.0, 2.0, 3.0}) {
            for (const auto& [rate, rate2] : {std::pair{0.5, 1.0}, std::pair{1.0, 0.5}}) {
                SCOPED_TRACE(testing::Message() << "frames " << bufferFrames << " semitones "
                                                << semitones << " rate " << rate << " -> " << rate2);
                m_bufferFrames = bufferFrames;
                std::vector<double> changes;
                size_t changed = 0;
                // After 12 s of play at 1/2, or 6 s at 1.
                const double changeAt = 6.0 * kSampleRate;
                auto onChange = [&](double heard, long endFrame) {
                    if (changed == 0 && heard >= changeAt) {
                        setRate(rate2);
                        changes.push_back(endFrame);
                        changed = m_heard.size() - 1;
                    }
                };
                const std::vector<CSAMPLE> output = play(false, rate, semitones, onChange);
                ASSERT_GT(changed, 0u);
                // Each callback after the change, bar the one that takes
                // up the new speed's lag, advances by the speed, give or
                // take what the measured lag moves by in one (under 1.5 ms).
                double worst = 0.0;
                for (size_t k = changed + 2; k < m_heard.size(); ++k) {
                    const double advance = m_heard[k] - m_heard[k - 1];
                    const double off = advance - rate2 * static_cast<double>(bufferFrames);
                    worst = std::fabs(off) > std::fabs(worst) ? off : worst;
                }
                const double seconds =
                        static_cast<double>(m_heard.size() - 1 - changed) * bufferFrames / kSampleRate;
                const double track = (m_heard.back() - m_heard[changed]) / kSampleRate;
                const Measured m = measure(output, changes, std::min(rate, rate2), kClicks);
                std::vector<double> after;
                for (const auto& click : m.after) {
                    after.push_back(click.second);
                }
                std::printf("frames %4d key %+2.0f rate %3.1f -> %3.1f: %5.2f s of track in %5.2f s, "
                            "worst advance %+7.2f frames, after the change median %+6.2f ms over "
                            "%zu clicks, missing %d\n",
                        static_cast<int>(bufferFrames),
                        semitones,
                        rate,
                        rate2,
                        track,
                        seconds,
                        worst,
                        after.empty() ? NAN : median(after) / kMs,
                        after.size(),
                        m.missing);
                EXPECT_LE(std::fabs(worst), 2.0 * kMs);
                EXPECT_NEAR(track, rate2 * seconds, 0.1);
                // The clicks after the change: all of those the heard
                // position passed, where it says.
                ASSERT_GE(after.size(), static_cast<size_t>(kClicks / 3));
                EXPECT_EQ(0, m.missing);
                EXPECT_LE(std::fabs(median(after)), kMaxMedian);
            }
        }
    }
}

// A SoundTouch keylock deck whose rate is switched 19 times, a few clicks
// apart, up and down by up to 3.4 times: heard where it says after each.
TEST_F(DeckHeardPositionTest, SoundTouchIsHeardWhereItSaysThroughManySwitches) {
    set("[Master]", "keylock_engine", 0.0);
    constexpr double kRates[] = {1.0, 1.9, 0.7, 1.4, 0.55, 1.85};
    constexpr int kSwitches = 19;
    constexpr int kClicksApart = 5;
    for (const SINT bufferFrames : {256, 1024}) {
        SCOPED_TRACE(testing::Message() << "frames " << bufferFrames);
        m_bufferFrames = bufferFrames;
        std::vector<double> changes;
        auto onChange = [&](double heard, long endFrame) {
            const int done = static_cast<int>(changes.size());
            if (done < kSwitches && heard >= clickFrame(kClicksApart * (done + 1)) + kSpacing / 3) {
                setRate(kRates[(done + 1) % std::size(kRates)]);
                changes.push_back(endFrame);
            }
        };
        const std::vector<CSAMPLE> output = play(true, kRates[0], 0.0, onChange);
        ASSERT_EQ(static_cast<size_t>(kSwitches), changes.size());
        const Measured m = measure(output, changes, 0.55, kClicks, 1.9);
        std::printf("frames %4d, %d switches: median %+6.2f ms over %d clicks, missing %d, "
                    "transient %d worst %+6.2f ms\n",
                static_cast<int>(bufferFrames),
                kSwitches,
                m.median / kMs,
                m.clicks,
                m.missing,
                m.transients,
                m.worstTransient / kMs);
        ASSERT_GE(m.clicks, kClicks / 2);
        EXPECT_LE(std::fabs(m.median), kMaxMedian);
    }
}
