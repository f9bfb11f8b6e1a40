// Measures how far the time-stretchers let a click out behind the line
// that their speed draws through the input, as the deck's scalers call
// them, and prints src/engine/scalerlatencytables.h.
//
// Clicks (four frames of 0.9) go through the library from its first
// frame, unpadded, fed as the scaler feeds it. A click's onset is the
// first output frame that reaches 0.3 of the peak around it (what is
// heard as the click: a stretcher may smear it or let it out twice). Its
// lag is the onset less click / speed, in output frames; the figure kept
// is the median lag over the clicks, as source frames (x speed): the
// frames the scaler counts as taken but lets out later.
// Rubber Band's lag after a speed change depends on the speeds it came
// through, so it gets a second figure, against its state: the end of the
// window it analyses next (frames handed to it plus getSamplesRequired())
// less what it made that is not out yet, along the speed (available() x
// speed). Less the line (speed x frames let out), that stays put while it
// plays on, but for a while after each transient: it does not stretch the
// hop at a click and makes up for it over the next ones, which moves its
// state by up to a hop for about 9000 output frames (at a speed of 1/4).
// The scaler takes the median of the state over more output than that,
// so the figure is the median of the state over the clicks less the line
// lag: how far the state lies past what is heard.
//
// Rubber Band (real-time, at 44.1 kHz, called as the scaler calls it:
// callbacks of 1024 frames, each process call handed as many frames as
// it asks for, the state read at each callback's end): over log2 speed
// and log2 pitch scale in sixths of an octave, 256 clicks 0.2 to 0.3 s
// apart at pseudo-random places, so that they fall at every phase of its
// hops (with a pitch scale its lag jumps between two values by that
// phase, and drifts slowly with its hops; an even spacing falls into step
// with the hops at some speeds). Its windows grow with the sample rate;
// the scaler scales the figures by its start delay at speed 1 over 1024.
// SoundTouch (quick seek, primed with 519 frames of silence as the
// scaler primes it, 519 frames per put): over log2 tempo in twelfths of
// an octave, in milliseconds (its sequences are set in milliseconds),
// less what its buffers account for (see soundTouchOffset). A click
// comes out anywhere within a piece of its input, up to 50 ms apart: the
// median of many is the centre of that scatter. They lie 0.2 to 0.3 s
// apart at pseudo-random places (no spacing a tempo's sequences could
// fall into step with), 12000 of them from a tempo of 1/4 on, fewer
// below. The scaler hands SoundTouch the tempo alone (its own resampler
// shifts the pitch after it, symmetric about each frame), so the key
// does not enter its figure.
//
// Build (Rubber Band and SoundTouch development packages):
//   g++ -O2 -pthread tools/scaler-latency.cpp -o /tmp/scaler-latency
//       $(pkg-config --cflags --libs rubberband soundtouch)   (one line)
// Run: /tmp/scaler-latency > src/engine/scalerlatencytables.h
// (tools/gen-scaler-latency-tables does both.)
#include <SoundTouch.h>
#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "engine/rubberbandpreparation.h"
#include "test/clickonset.h"

namespace {

constexpr int kSampleRate = 44100;
constexpr long kSpacing = kSampleRate / 5 + 53;
constexpr int kClickFrames = 4;
constexpr float kClickLevel = 0.9f;

// Speeds from 1/4 to 2.8 and pitch scales from 1/4 to 2.8 cover keylock
// (to 1.9x) and key shifts at every sample rate pairing but the most
// distant; beyond, the scaler takes the edge. It reads a row along the
// ratio of speed to pitch scale, from the rows a sixth of an octave either
// side: the speeds reach a sixth further on both ends.
constexpr int kRubberBandSpeeds = 24; // log2 from -2 - 1/6 to +1.5 + 1/6
constexpr double kRubberBandPitchFirst = -2.0;
constexpr int kRubberBandPitches = 22; // to +1.5
constexpr int kRubberBandClicks = 256;
constexpr double kRubberBandStep = 1.0 / 6;
constexpr int kRubberBandSpeedsBefore = 1; // columns before the first pitch scale's
constexpr double kRubberBandSpeedFirst = kRubberBandPitchFirst - kRubberBandSpeedsBefore * kRubberBandStep;

// Reckoned as the pitch scales are, so that a speed equal to a pitch scale
// is exactly equal (its lag jumps there from a pitch scale of 2 on).
double log2SpeedAt(int column) {
    return kRubberBandPitchFirst + (column - kRubberBandSpeedsBefore) * kRubberBandStep;
}

// Its lag is not continuous in the pitch scale: at exactly 1 it does not
// resample, and from 2 on it resamples otherwise than just below. So
// besides the rows on the grid it is measured a cent inside each side of
// those edges (log2 values), and the scaler interpolates within a side.
constexpr int kRubberBandEdges = 3;
constexpr double kRubberBandEdgePitches[kRubberBandEdges] = {
        -1.0 / 1200, 1.0 / 1200, 1.0 - 1.0 / 1200};
constexpr double kSoundTouchTempoFirst = -5.0;
constexpr int kSoundTouchTempos = 97; // to +3
constexpr double kSoundTouchStep = 1.0 / 12;
constexpr unsigned kSoundTouchPrimed = 519;
constexpr int kSoundTouchClicks = 12000;

// Source frames of the clicks: each 0.2 s and a pseudo-random
// part of 0.1 s after the one before (a fixed sequence).
std::vector<long> irregularClicks(int count) {
    std::vector<long> clicks;
    clicks.reserve(static_cast<size_t>(count));
    unsigned long long state = 0x2545f4914f6cdd1dULL;
    long click = kSampleRate / 2;
    for (int i = 0; i < count; ++i) {
        clicks.push_back(click);
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        click += kSampleRate / 5 + static_cast<long>((state >> 33) % (kSampleRate / 10));
    }
    return clicks;
}

// Rubber Band's clicks: at such irregular places they fall at every
// phase of its hops at any speed (an even spacing falls into step with
// the hops at some, and its median then lies at one end of the spread).
const std::vector<long> kRubberBandClickFrames = irregularClicks(kRubberBandClicks);
const long kRubberBandFrames = kRubberBandClickFrames.back() + kSampleRate / 2;

std::vector<float> clickTrack() {
    std::vector<float> samples(2 * kRubberBandFrames, 0.0f);
    for (const long click : kRubberBandClickFrames) {
        std::fill(&samples[2 * click], &samples[2 * (click + kClickFrames)], kClickLevel);
    }
    return samples;
}

const std::vector<float> kTrack = clickTrack();



// The median lag of the clicks in the output behind the line of the
// speed, in source frames; NAN when fewer than half are found. The first
// sound out is the first click; each later one is looked for within half
// the least spacing of where the lag of the one before puts it (the lag
// drifts far less than that from click to click, and a click a
// stretcher drops does not shift the others).
double medianLatency(const std::vector<float>& output, double speed, int clicks) {
    std::vector<double> lags;
    constexpr double kReach = kSampleRate / 10.0;
    double lag = NAN;
    for (size_t f = 0; f < output.size() / 2; ++f) {
        if (std::fabs(double(output[2 * f])) > 0.05) {
            lag = clickOnset(output, static_cast<double>(f), f + kReach / speed) * speed -
                    static_cast<double>(kRubberBandClickFrames[0]);
            break;
        }
    }
    if (std::isnan(lag)) {
        return NAN;
    }
    for (int i = 0; i < clicks; ++i) {
        const double click = static_cast<double>(kRubberBandClickFrames[i]) + lag;
        const double found = clickOnset(output, (click - kReach) / speed, (click + kReach) / speed);
        if (found >= 0.0) {
            lag = found * speed - static_cast<double>(kRubberBandClickFrames[i]);
            lags.push_back(lag);
        }
    }
    if (lags.size() < static_cast<size_t>(clicks / 2)) {
        return NAN;
    }
    std::sort(lags.begin(), lags.end());
    const size_t n = lags.size();
    return n % 2 ? lags[n / 2] : (lags[n / 2 - 1] + lags[n / 2]) / 2.0;
}

// Behind the line and behind the state.
std::pair<double, double> rubberBandLatency(double speed, double pitchScale) {
    RubberBand::RubberBandStretcher stretcher(kSampleRate,
            2,
            RubberBand::RubberBandStretcher::OptionProcessRealTime);
    // Prepared as the scaler prepares it: the resamplers' filters (which
    // it keeps across a reset) shift what comes out.
    prepareRubberBandStretcher(&stretcher, 2, 256);
    std::vector<float> left(16384);
    std::vector<float> right(16384);
    float* channels[2] = {left.data(), right.data()};
    stretcher.setPitchScale(rubberBandPitchScale(pitchScale));
    stretcher.setTimeRatio(1.0 / speed);
    std::vector<float> output;
    output.reserve(static_cast<size_t>(2.2 * kRubberBandFrames / speed) + 16384);
    // Called as the scaler calls it, for callbacks of 1024 frames: it
    // lets out what it holds, and while that falls short hands over at
    // once as many frames as it asks for. At the end of each callback from
    // the first click to the last, where the state puts the next frame,
    // taken + required - speed x available, less the line there (speed x
    // frames let out), as the scaler reads it; it skips a callback that
    // leaves the stretcher empty and asking for a whole block.
    constexpr long kCallbackFrames = 1024;
    std::vector<double> states;
    std::vector<double> emptyStates;
    const long firstClick = kRubberBandClickFrames.front();
    const long lastClick = kRubberBandClickFrames.back();
    long position = 0;
    auto retrieve = [&](long frames) {
        long taken = 0;
        while (taken < frames && stretcher.available() > 0) {
            const size_t got = stretcher.retrieve(channels,
                    std::min<size_t>({static_cast<size_t>(stretcher.available()),
                            static_cast<size_t>(frames - taken), left.size()}));
            for (size_t f = 0; f < got; ++f) {
                output.push_back(left[f]);
                output.push_back(right[f]);
            }
            taken += static_cast<long>(got);
        }
        return taken;
    };
    while (position < kRubberBandFrames) {
        long wanted = kCallbackFrames;
        while (position < kRubberBandFrames) {
            wanted -= retrieve(wanted);
            if (wanted <= 0) {
                break;
            }
            long required = static_cast<long>(stretcher.getSamplesRequired());
            if (required == 0 && stretcher.available() == 0) {
                required = 256;
            }
            const long count = std::min({required, kRubberBandFrames - position,
                    static_cast<long>(left.size())});
            for (long f = 0; f < count; ++f) {
                left[f] = kTrack[2 * (position + f)];
                right[f] = kTrack[2 * (position + f) + 1];
            }
            position += count;
            stretcher.process(channels, static_cast<size_t>(count), position >= kRubberBandFrames);
        }
        if (position >= firstClick && position < lastClick) {
            const bool empty = stretcher.available() <= 0 && stretcher.getSamplesRequired() >= 512;
            (empty ? emptyStates : states)
                    .push_back(static_cast<double>(
                                       position + static_cast<long>(stretcher.getSamplesRequired())) -
                            speed * (std::max(0, stretcher.available()) + static_cast<double>(output.size() / 2)));
        }
    }
    // At the track's speed and pitch it ends every callback so: what it
    // asks for then is just what it lets out next.
    if (states.empty()) {
        states = emptyStates;
    }
    // What it holds after the last frame.
    retrieve(std::numeric_limits<long>::max());
    const double lag = medianLatency(output, speed, kRubberBandClicks);
    if (states.empty()) {
        return {lag, NAN};
    }
    std::sort(states.begin(), states.end());
    const size_t n = states.size();
    const double state = n % 2 ? states[n / 2] : (states[n / 2 - 1] + states[n / 2]) / 2.0;
    return {lag, state + lag};
}

// The onsets of clicks at known source frames in an output that arrives
// piece by piece, each looked for between the midpoints to its
// neighbours; keeps only the output from the current click's range on.
class OnsetFinder {
  public:
    // Source frame x / speed + shift is the output frame on the line.
    OnsetFinder(const std::vector<long>& clicks, double speed, double shift)
            : m_clicks(clicks),
              m_speed(speed),
              m_shift(shift) {
    }

    void add(const float* pStereo, long frames) {
        for (long f = 0; f < frames; ++f) {
            m_left.push_back(pStereo[2 * f]);
        }
        m_end += frames;
        while (m_next < m_clicks.size() && to(m_next) <= m_end) {
            m_lags.push_back(lagOf(m_next));
            if (++m_next == m_clicks.size()) {
                break;
            }
            const long drop = std::min(m_end, static_cast<long>(std::floor(from(m_next)))) - m_first;
            if (drop > 0) {
                m_left.erase(m_left.begin(), m_left.begin() + drop);
                m_first += drop;
            }
        }
    }

    // In source frames; NAN for a click not found.
    const std::vector<double>& lags() const {
        return m_lags;
    }

  private:
    double line(double source) const {
        return source / m_speed + m_shift;
    }
    double from(size_t i) const {
        const double click = static_cast<double>(m_clicks[i]);
        return line(i > 0 ? (m_clicks[i - 1] + click) / 2.0 : click - kSpacing / 2.0);
    }
    double to(size_t i) const {
        const double click = static_cast<double>(m_clicks[i]);
        return line(i + 1 < m_clicks.size() ? (click + m_clicks[i + 1]) / 2.0 : click + kSpacing / 2.0);
    }
    double lagOf(size_t i) const {
        const long first = std::max(m_first, static_cast<long>(std::ceil(from(i))));
        const long last = std::min(m_end, static_cast<long>(std::floor(to(i))));
        double peak = 0.0;
        for (long f = first; f < last; ++f) {
            peak = std::max(peak, std::fabs(double(m_left[f - m_first])));
        }
        if (peak < 0.05) {
            return NAN;
        }
        for (long f = first; f < last; ++f) {
            if (std::fabs(double(m_left[f - m_first])) >= 0.3 * peak) {
                return (f - line(static_cast<double>(m_clicks[i]))) * m_speed;
            }
        }
        return NAN;
    }

    const std::vector<long>& m_clicks;
    const double m_speed;
    const double m_shift;
    std::vector<float> m_left; // from output frame m_first to m_end
    long m_first = 0;
    long m_end = 0;
    size_t m_next = 0;
    std::vector<double> m_lags;
};

double medianOf(std::vector<double> values) {
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return std::isnan(v); }),
            values.end());
    if (values.empty()) {
        return NAN;
    }
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// SoundTouch's offset as the scaler counts it: it places what comes out
// next at what it put in, less what SoundTouch holds unprocessed and
// what it has made but not yet let out (taken back along its tempo), and
// adds this. That is the mean of tempo x made - (put - unprocessed) while
// it plays on, less the median lag: a figure of the tempo alone, which
// holds across a change of the tempo, after which the buffers' share
// follows by itself. NAN when fewer than half the clicks are found (a
// stretcher speeding up drops clicks).
double soundTouchOffset(double tempo) {
    const int count = static_cast<int>(
            kSoundTouchClicks * std::min(1.0, std::max(1.0 / 60, 16.0 * tempo * tempo)));
    const std::vector<long> clicks = irregularClicks(count);
    const long frames = clicks.back() + kSampleRate / 2;
    soundtouch::SoundTouch st;
    st.setChannels(2);
    st.setSampleRate(kSampleRate);
    st.setRate(1.0);
    st.setPitch(1.0);
    st.setSetting(SETTING_USE_QUICKSEEK, 1);
    st.setTempo(tempo);
    // The scaler primes it with this much silence after each clear and
    // counts it as before the first frame.
    OnsetFinder finder(clicks, tempo, kSoundTouchPrimed / tempo);
    std::vector<float> input(2 * kSoundTouchPrimed, 0.0f);
    std::vector<float> output(2 * 1024);
    long made = 0;
    auto receive = [&] {
        while (const unsigned got = st.receiveSamples(output.data(), 1024)) {
            finder.add(output.data(), got);
            made += got;
        }
    };
    st.putSamples(input.data(), kSoundTouchPrimed);
    double put = kSoundTouchPrimed;
    double aheadSum = 0.0;
    long aheadCount = 0;
    size_t click = 0;
    for (long f = 0; f < frames; f += kSoundTouchPrimed) {
        const long n = std::min<long>(kSoundTouchPrimed, frames - f);
        std::fill(input.begin(), input.end(), 0.0f);
        for (size_t c = click; c < clicks.size() && clicks[c] < f + n; ++c) {
            for (long k = std::max(clicks[c], f); k < std::min(clicks[c] + kClickFrames, f + n); ++k) {
                input[2 * (k - f)] = kClickLevel;
                input[2 * (k - f) + 1] = kClickLevel;
            }
        }
        while (click < clicks.size() && clicks[click] + kClickFrames <= f + n) {
            ++click;
        }
        st.putSamples(input.data(), static_cast<unsigned>(n));
        put += n;
        receive();
        if (f > kSampleRate) {
            aheadSum += tempo * made - (put - st.numUnprocessedSamples());
            ++aheadCount;
        }
    }
    st.flush();
    receive();
    const std::vector<double>& lags = finder.lags();
    const long found = std::count_if(lags.begin(), lags.end(), [](double lag) { return !std::isnan(lag); });
    if (found < count / 2) {
        return NAN;
    }
    return aheadSum / aheadCount - medianOf(lags);
}

// Runs measure(i) for i < count on six threads.
std::vector<double> measureAll(int count, double (*measure)(int)) {
    std::vector<double> results(count);
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    const unsigned threadCount = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned t = 0; t < threadCount; ++t) {
        threads.emplace_back([&] {
            for (int i = next++; i < count; i = next++) {
                results[i] = measure(i);
                std::fprintf(stderr, "\r%d/%d", i + 1, count);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    return results;
}

// A missing figure (the clicks were lost) takes its nearest neighbour's
// along the row.
void fillGaps(double* pRow, int count) {
    for (int pass = 0; pass < count; ++pass) {
        for (int i = 0; i < count; ++i) {
            if (std::isnan(pRow[i])) {
                if (i > 0 && !std::isnan(pRow[i - 1])) {
                    pRow[i] = pRow[i - 1];
                } else if (i + 1 < count && !std::isnan(pRow[i + 1])) {
                    pRow[i] = pRow[i + 1];
                }
            }
        }
    }
}

// Rows first to first + count of the figures.
void printRubberBandTable(const char* name,
        const char* rows,
        const std::vector<double>& figures,
        int first,
        int count) {
    std::printf("constexpr float %s[%s][kRubberBandSpeeds] = {\n", name, rows);
    for (int p = first; p < first + count; ++p) {
        std::printf("        {");
        for (int s = 0; s < kRubberBandSpeeds; ++s) {
            std::printf("%s%.1ff", s ? ", " : "", figures[p * kRubberBandSpeeds + s]);
        }
        std::printf("},\n");
    }
    std::printf("};\n\n");
}

} // namespace

int main() {
    // Both figures of each cell: the grid's rows, then the edges'.
    constexpr int kRows = kRubberBandPitches + kRubberBandEdges;
    static std::vector<std::pair<double, double>> cells(kRubberBandSpeeds * kRows);
    measureAll(kRubberBandSpeeds * kRows, [](int cell) {
        const int row = cell / kRubberBandSpeeds;
        const double speed = std::exp2(log2SpeedAt(cell % kRubberBandSpeeds));
        const double pitch = std::exp2(row < kRubberBandPitches
                        ? kRubberBandPitchFirst + row * kRubberBandStep
                        : kRubberBandEdgePitches[row - kRubberBandPitches]);
        // No deck plays at a ratio of speed to pitch scale beyond these
        // (where the first sound out need not be the first click): the
        // cell takes its neighbour's figure.
        const double log2Ratio = std::log2(speed / pitch);
        cells[cell] = log2Ratio < -3.0 || log2Ratio > 2.0 ? std::pair<double, double>{NAN, NAN}
                                                                        : rubberBandLatency(speed, pitch);
        return cells[cell].first;
    });
    std::vector<double> rubberBand;
    std::vector<double> rubberBandState;
    for (const auto& cell : cells) {
        rubberBand.push_back(cell.first);
        rubberBandState.push_back(cell.second);
    }
    std::vector<double> soundTouch = measureAll(kSoundTouchTempos, [](int i) {
        return soundTouchOffset(std::exp2(kSoundTouchTempoFirst + i * kSoundTouchStep)) * 1000.0 /
                kSampleRate;
    });
    for (int p = 0; p < kRows; ++p) {
        fillGaps(rubberBand.data() + p * kRubberBandSpeeds, kRubberBandSpeeds);
        fillGaps(rubberBandState.data() + p * kRubberBandSpeeds, kRubberBandSpeeds);
    }
    fillGaps(soundTouch.data(), kSoundTouchTempos);
    // Slowed down far, it lets each click out twice, about 46 ms apart,
    // the second louder: where the first falls below 0.3 of the second's
    // peak its onset is the second's, and the lag jumps up by that much.
    // Each row's ratio of speed to pitch scale there, found within its
    // cell to 1/1024 of it.
    static std::vector<double> lags = rubberBand;
    static std::vector<int> switchCells(kRows, -1);
    for (int p = 0; p < kRows; ++p) {
        const double log2Pitch = p < kRubberBandPitches ? kRubberBandPitchFirst + p * kRubberBandStep
                                                        : kRubberBandEdgePitches[p - kRubberBandPitches];
        for (int s = 0; s + 1 < kRubberBandSpeeds; ++s) {
            const double log2Ratio = log2SpeedAt(s + 1) - log2Pitch;
            const double* pRow = lags.data() + p * kRubberBandSpeeds;
            if (log2Ratio < -1.0 && pRow[s + 1] < pRow[s] - kSpacing / 40.0) {
                switchCells[p] = s;
                break;
            }
        }
    }
    std::vector<double> switches = measureAll(kRows, [](int p) -> double {
        const int s = switchCells[p];
        if (s < 0) {
            return NAN;
        }
        const double log2Pitch = p < kRubberBandPitches ? kRubberBandPitchFirst + p * kRubberBandStep
                                                        : kRubberBandEdgePitches[p - kRubberBandPitches];
        const double* pRow = lags.data() + p * kRubberBandSpeeds;
        double low = log2SpeedAt(s);
        double high = low + kRubberBandStep;
        for (int step = 0; step < 10; ++step) {
            const double middle = (low + high) / 2.0;
            const double lag = rubberBandLatency(std::exp2(middle), std::exp2(log2Pitch)).first;
            if (std::fabs(lag - pRow[s]) < std::fabs(lag - pRow[s + 1])) {
                low = middle;
            } else {
                high = middle;
            }
        }
        return (low + high) / 2.0 - log2Pitch;
    });

    std::printf("#pragma once\n\n");
    std::printf("// Made by tools/gen-scaler-latency-tables (tools/scaler-latency.cpp says\n");
    std::printf("// how): the source frames a time-stretcher lets a click out later than\n");
    std::printf("// its speed's line through the input, as the median over clicks at\n");
    std::printf("// every phase of its windows.\n\n");
    std::printf("namespace scalerlatency {\n\n");
    std::printf("// Rubber Band at a 2048-frame window (44.1 kHz), rows of log2 pitch\n");
    std::printf("// scale, columns of log2 speed, both from the first in steps.\n");
    std::printf("constexpr double kRubberBandSpeedFirst = %.17g;\n", kRubberBandSpeedFirst);
    std::printf("constexpr int kRubberBandSpeeds = %d;\n", kRubberBandSpeeds);
    std::printf("constexpr double kRubberBandPitchFirst = %g;\n", kRubberBandPitchFirst);
    std::printf("constexpr int kRubberBandPitches = %d;\n", kRubberBandPitches);
    std::printf("constexpr double kRubberBandStep = 1.0 / 6;\n");
    printRubberBandTable("kRubberBandFrames", "kRubberBandPitches", rubberBand, 0, kRubberBandPitches);
    std::printf("// The same against its state: how far the end of the window it analyses\n");
    std::printf("// next, less what it holds made (x speed), lies past what is heard, as\n");
    std::printf("// the median over its play.\n");
    printRubberBandTable("kRubberBandStateFrames", "kRubberBandPitches", rubberBandState, 0, kRubberBandPitches);
    std::printf("// Its lag jumps at a pitch scale of exactly 1 (no resampling) and at 2:\n");
    std::printf("// both tables again a cent inside each side of those edges, at these\n");
    std::printf("// log2 pitch scales; the scaler interpolates within a side only.\n");
    std::printf("constexpr int kRubberBandEdges = %d;\n", kRubberBandEdges);
    std::printf("constexpr double kRubberBandEdgePitches[kRubberBandEdges] = {");
    for (int e = 0; e < kRubberBandEdges; ++e) {
        std::printf("%s%.17g", e ? ", " : "", kRubberBandEdgePitches[e]);
    }
    std::printf("};\n");
    printRubberBandTable("kRubberBandEdgeFrames", "kRubberBandEdges", rubberBand, kRubberBandPitches, kRubberBandEdges);
    printRubberBandTable("kRubberBandEdgeStateFrames", "kRubberBandEdges", rubberBandState, kRubberBandPitches, kRubberBandEdges);
    std::printf("// Slowed down far it lets each click out twice, about 46 ms apart, the\n");
    std::printf("// second louder; below these log2 ratios of speed to pitch scale (the\n");
    std::printf("// grid's rows, then the edges'; none: -100) the first is under 0.3 of\n");
    std::printf("// the second's peak, and what is heard first is the second.\n");
    std::printf("constexpr double kRubberBandSecondCopyBelow[kRubberBandPitches + kRubberBandEdges] = {");
    for (int p = 0; p < kRows; ++p) {
        std::printf("%s%s%.5f", p ? "," : "", p % 6 == 0 ? "\n        " : " ", std::isnan(switches[p]) ? -100.0 : switches[p]);
    }
    std::printf("};\n\n");
    std::printf("// SoundTouch in milliseconds over log2 tempo, beyond what its buffers\n");
    std::printf("// hold.\n");
    std::printf("constexpr double kSoundTouchTempoFirst = %g;\n", kSoundTouchTempoFirst);
    std::printf("constexpr int kSoundTouchTempos = %d;\n", kSoundTouchTempos);
    std::printf("constexpr double kSoundTouchStep = 1.0 / 12;\n");
    std::printf("constexpr float kSoundTouchMs[kSoundTouchTempos] = {");
    for (int t = 0; t < kSoundTouchTempos; ++t) {
        std::printf("%s%s%.3ff", t ? "," : "", t % 8 == 0 ? "\n        " : " ", soundTouch[t]);
    }
    std::printf("};\n\n} // namespace scalerlatency\n");
    return 0;
}
