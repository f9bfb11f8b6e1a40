#include "beattracker.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "realfft.h"

namespace tarvominimal {

namespace {

// Below this peak value the onset signal counts as silence.
constexpr float kSilence = 1e-3f;
// Autocorrelation multiples scored for one period.
constexpr int kMultiples = 4;
// Tempo prior: log-normal around 120 BPM, one octave wide.
constexpr double kPriorCentre = 120.0;
constexpr double kPriorOctaves = 1.0;
// The double tempo wins when its score is at least this share of the best.
constexpr double kDoubleTempoShare = 0.82;
// Share of the accent on the beats that decides the metrical level.
constexpr double kAccentShare = 0.35;
// Weight of the squared log ratio of a beat step to the period.
constexpr double kTightness = 100.0;
// Beats at the ends whose onset is below this share of the median are dropped.
constexpr double kWeakBeat = 0.1;
// Largest deviation of a step at the ends of the path from the period.
constexpr double kEndStepTolerance = 0.1;
// Half width (frames) of the search for a beat's onset peak.
constexpr int kPeakReach = 2;

// The onset signal minus its local mean (half a second), rectified.
std::vector<float> rectified(const std::vector<float>& onset, double frameRate) {
    const int n = static_cast<int>(onset.size());
    const int reach = std::max(1, static_cast<int>(std::lround(frameRate * 0.25)));
    std::vector<double> sums(onset.size() + 1, 0.0);
    for (int i = 0; i < n; ++i) {
        sums[i + 1] = sums[i] + onset[i];
    }
    std::vector<float> result(onset.size());
    for (int i = 0; i < n; ++i) {
        const int from = std::max(0, i - reach);
        const int to = std::min(n, i + reach + 1);
        const double mean = (sums[to] - sums[from]) / (to - from);
        result[i] = static_cast<float>(std::max(0.0, onset[i] - mean));
    }
    return result;
}

// Unbiased autocorrelation of the lightly smoothed signal, lags 0 to n - 1.
std::vector<double> autocorrelation(const std::vector<float>& signal) {
    const int n = static_cast<int>(signal.size());
    int size = 2;
    while (size < 2 * n) {
        size *= 2;
    }
    std::vector<float> padded(static_cast<size_t>(size), 0.0f);
    static const float kSmoothing[5] = {1.0f / 9, 2.0f / 9, 3.0f / 9, 2.0f / 9, 1.0f / 9};
    for (int i = 0; i < n; ++i) {
        float value = 0.0f;
        for (int j = -2; j <= 2; ++j) {
            if (i + j >= 0 && i + j < n) {
                value += kSmoothing[j + 2] * signal[i + j];
            }
        }
        padded[i] = value;
    }
    RealFft fft(size);
    fft.forward(padded.data());
    std::complex<float>* bins = fft.spectrum();
    for (int k = 0; k <= size / 2; ++k) {
        bins[k] = std::norm(bins[k]);
    }
    fft.inverse(padded.data());
    std::vector<double> result(signal.size());
    for (int lag = 0; lag < n; ++lag) {
        result[lag] = static_cast<double>(padded[lag]) / size / (n - lag);
    }
    return result;
}

double interpolated(const std::vector<double>& values, double x) {
    const size_t i = static_cast<size_t>(x);
    if (i + 1 >= values.size()) {
        return values.back();
    }
    const double f = x - i;
    return values[i] * (1.0 - f) + values[i + 1] * f;
}

// Mean autocorrelation at the first multiples of the period that lie in the
// better half of the lags; minus infinity when there is none.
double periodScore(const std::vector<double>& acf, double period) {
    const double limit = acf.size() / 2.0;
    double sum = 0.0;
    int count = 0;
    for (int k = 1; k <= kMultiples && k * period <= limit; ++k) {
        sum += interpolated(acf, k * period);
        ++count;
    }
    return count > 0 ? sum / count : -std::numeric_limits<double>::infinity();
}

double bpmOf(double period, double frameRate) {
    return 60.0 * frameRate / period;
}

double prior(double bpm) {
    const double octaves = std::log2(bpm / kPriorCentre) / kPriorOctaves;
    return std::exp(-0.5 * octaves * octaves);
}

// The best-scoring period in [from, to] frames, 0 when none scores.
double bestPeriod(const std::vector<double>& acf, double from, double to,
        double frameRate, bool withPrior, double* pScore) {
    constexpr double kStep = 0.02;
    double best = 0.0;
    double bestValue = -std::numeric_limits<double>::infinity();
    for (double period = from; period <= to; period += kStep) {
        const double score = periodScore(acf, period);
        const double value = withPrior ? score * prior(bpmOf(period, frameRate)) : score;
        if (value > bestValue) {
            bestValue = value;
            best = period;
        }
    }
    if (best > 0.0) {
        // Parabolic refinement between the grid neighbours.
        const double left = periodScore(acf, best - kStep);
        const double centre = periodScore(acf, best);
        const double right = periodScore(acf, best + kStep);
        const double curve = left - 2.0 * centre + right;
        if (curve < 0.0) {
            best += kStep * std::clamp(0.5 * (left - right) / curve, -0.5, 0.5);
        }
        *pScore = periodScore(acf, best);
    }
    return std::isfinite(bestValue) ? best : 0.0;
}

double estimatePeriod(const std::vector<float>& signal, double frameRate) {
    const double shortest = 60.0 * frameRate / BeatTracker::kMaxBpm;
    const double longest = 60.0 * frameRate / BeatTracker::kMinBpm;
    if (signal.size() < 2 * shortest + 2) {
        return 0.0;
    }
    const std::vector<double> acf = autocorrelation(signal);
    double score = 0.0;
    double period = bestPeriod(acf, shortest, longest, frameRate, true, &score);
    if (period <= 0.0 || score <= 0.0) {
        return 0.0;
    }
    // A pulse twice as fast that explains nearly as much is the beat: the
    // slower period then only repeats it.
    const double half = period / 2.0;
    if (half >= shortest * 0.99) {
        double halfScore = 0.0;
        const double candidate = bestPeriod(acf, std::max(shortest, half * 0.98),
                half * 1.02, frameRate, false, &halfScore);
        if (candidate > 0.0 && halfScore >= kDoubleTempoShare * score) {
            period = candidate;
        }
    }
    return period;
}

// The best path through the onset signal with steps near the period.
std::vector<int> bestBeatPath(const std::vector<float>& signal, double period) {
    const int n = static_cast<int>(signal.size());
    double mean = 0.0;
    for (float value : signal) {
        mean += value;
    }
    mean /= n;
    double variance = 0.0;
    for (float value : signal) {
        variance += (value - mean) * (value - mean);
    }
    const double deviation = std::sqrt(variance / n);
    if (deviation <= 0.0) {
        return {};
    }
    const int shortestStep = std::max(1, static_cast<int>(std::lround(period / 2.0)));
    const int longestStep = static_cast<int>(std::lround(period * 2.0));
    std::vector<double> penalty(static_cast<size_t>(longestStep + 1), 0.0);
    for (int step = shortestStep; step <= longestStep; ++step) {
        const double ratio = std::log(step / period);
        penalty[step] = kTightness * ratio * ratio;
    }
    std::vector<double> score(signal.size());
    std::vector<int> previous(signal.size(), -1);
    for (int t = 0; t < n; ++t) {
        double best = 0.0;
        for (int step = shortestStep; step <= longestStep && step <= t; ++step) {
            const double value = score[t - step] - penalty[step];
            if (value > best) {
                best = value;
                previous[t] = t - step;
            }
        }
        score[t] = signal[t] / deviation + best;
    }
    int end = n - 1;
    for (int t = std::max(0, n - static_cast<int>(std::lround(period))); t < n; ++t) {
        if (score[t] > score[end]) {
            end = t;
        }
    }
    std::vector<int> path;
    for (int t = end; t >= 0; t = previous[t]) {
        path.push_back(t);
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// The frame of the largest onset within reach of the position.
int peakNear(const std::vector<float>& signal, int position) {
    const int n = static_cast<int>(signal.size());
    int peak = position;
    for (int i = std::max(0, position - kPeakReach);
            i <= std::min(n - 1, position + kPeakReach);
            ++i) {
        if (signal[i] > signal[peak]) {
            peak = i;
        }
    }
    return peak;
}

float median(std::vector<float> values) {
    if (values.empty()) {
        return 0.0f;
    }
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The accents along a beat path decide between the period and its double
// or half: onsets between the beats nearly as strong as those on them mean
// the beat is twice as fast; every other beat much weaker than the rest
// means it is half as fast.
double checkedMetricalLevel(const std::vector<float>& signal, const std::vector<int>& path,
        double period, double frameRate) {
    std::vector<float> on, between, even, odd;
    for (size_t i = 0; i < path.size(); ++i) {
        on.push_back(signal[peakNear(signal, path[i])]);
        (i % 2 == 0 ? even : odd).push_back(on.back());
        if (i + 1 < path.size()) {
            between.push_back(signal[peakNear(signal, (path[i] + path[i + 1]) / 2)]);
        }
    }
    const double shortest = 60.0 * frameRate / BeatTracker::kMaxBpm;
    const double longest = 60.0 * frameRate / BeatTracker::kMinBpm;
    const float evenAccent = median(even);
    const float oddAccent = median(odd);
    if (period / 2.0 >= shortest * 0.99 && median(between) >= kAccentShare * median(on)) {
        return period / 2.0;
    }
    if (period * 2.0 <= longest * 1.01 &&
            std::min(evenAccent, oddAccent) < kAccentShare * std::max(evenAccent, oddAccent)) {
        return period * 2.0;
    }
    return period;
}

} // namespace

BeatTracker::Result BeatTracker::track(const std::vector<float>& onset, double frameRate) {
    Result result;
    if (onset.empty() || *std::max_element(onset.begin(), onset.end()) < kSilence) {
        return result;
    }
    const std::vector<float> signal = rectified(onset, frameRate);
    result.period = estimatePeriod(signal, frameRate);
    if (result.period <= 0.0) {
        return result;
    }
    std::vector<int> path = bestBeatPath(signal, result.period);
    if (path.empty()) {
        return result;
    }
    const double level = checkedMetricalLevel(signal, path, result.period, frameRate);
    if (level != result.period) {
        result.period = level;
        path = bestBeatPath(signal, level);
    }

    std::vector<float> strengths;
    for (int beat : path) {
        strengths.push_back(signal[peakNear(signal, beat)]);
    }
    const float weak = static_cast<float>(kWeakBeat * median(strengths));
    size_t first = 0;
    size_t last = path.size();
    while (first < last && strengths[first] <= weak) {
        ++first;
    }
    while (last > first && strengths[last - 1] <= weak) {
        --last;
    }

    // A path may start or end on a strong onset off the beat (the first
    // chord after silence): end beats off the period go, and beats one
    // period beyond the ends are added while a strong onset is there.
    const int n = static_cast<int>(signal.size());
    const auto offPeriod = [&](int from, int to) {
        return std::abs(to - from - result.period) > kEndStepTolerance * result.period;
    };
    while (last - first >= 2 && offPeriod(path[first], path[first + 1])) {
        ++first;
    }
    while (last - first >= 2 && offPeriod(path[last - 2], path[last - 1])) {
        --last;
    }
    std::vector<int> beats(path.begin() + first, path.begin() + last);
    if (!beats.empty()) {
        for (;;) {
            const int before = static_cast<int>(std::lround(beats.front() - result.period));
            if (before < 0 || signal[peakNear(signal, before)] <= weak) {
                break;
            }
            beats.insert(beats.begin(), before);
        }
        for (;;) {
            const int after = static_cast<int>(std::lround(beats.back() + result.period));
            if (after >= n || signal[peakNear(signal, after)] <= weak) {
                break;
            }
            beats.push_back(after);
        }
    }

    for (int beat : beats) {
        const int peak = peakNear(signal, beat);
        double position = peak;
        if (peak > 0 && peak < n - 1) {
            const double left = signal[peak - 1];
            const double centre = signal[peak];
            const double right = signal[peak + 1];
            const double curve = left - 2.0 * centre + right;
            if (curve < 0.0) {
                position += std::clamp(0.5 * (left - right) / curve, -0.5, 0.5);
            }
        }
        result.beats.push_back(position);
    }
    return result;
}

double BeatTracker::fitTempo(const std::vector<double>& beatTimes, double periodSeconds) {
    if (beatTimes.size() < 2 || periodSeconds <= 0.0) {
        return 0.0;
    }
    // Beat numbers from the period, so that a skipped beat keeps its place.
    double sumX = 0.0, sumY = 0.0, sumXX = 0.0, sumXY = 0.0;
    double x = 0.0;
    for (size_t i = 0; i < beatTimes.size(); ++i) {
        const double time = beatTimes[i];
        if (i > 0) {
            x += std::max(1.0, std::round((time - beatTimes[i - 1]) / periodSeconds));
        }
        sumX += x;
        sumY += time;
        sumXX += x * x;
        sumXY += x * time;
    }
    const double count = static_cast<double>(beatTimes.size());
    const double denominator = count * sumXX - sumX * sumX;
    if (denominator <= 0.0) {
        return 0.0;
    }
    const double slope = (count * sumXY - sumX * sumY) / denominator;
    return slope > 0.0 ? 60.0 / slope : 0.0;
}

} // namespace tarvominimal
