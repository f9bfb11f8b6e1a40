/*
 * Estimates a tempo from beat frames and places the first beat of a fixed-tempo grid. For longer
 * lists, calculateBpm measures overlapping windows, takes their median, averages the repeated
 * tempos near it, and refines that average over growing spans from a reference beat before
 * snapping and folding the result. Short lists use the plain average over their whole span. The
 * grid placement takes a finished global BPM, looks for the first window that matches it and moves
 * that beat by whole beat lengths towards the start of the track. No state is kept between calls.
 */
#include "track/beatutils.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {

// Diagnostic output of this module; no operation turns it on.
constexpr bool kEnableDebugOutput = false;

// A window spans 12 beat intervals, so it takes 13 positions to fill one. The tolerances below are
// in BPM.
constexpr int kWindowSize = 12;
constexpr double kMedianTolerance = 1.0;
constexpr double kAverageTolerance = 0.05;
constexpr double kSnapTolerance = 0.05;
constexpr double kFirstBeatTolerance = 0.05;

// The same window always gives the same double: histogram lookups by
// equality depend on this exact order of operations.
double roundedLocalBpm(int windowSize, double start, double end, int sampleRate) {
    const double duration = (end - start) * (1.0 / sampleRate);
    // 12 intervals over 264600 frames at 44100 Hz last 6 seconds: 720 / 6 = 120 BPM. The result is
    // then rounded to two decimals, so that nearly equal windows share a histogram key.
    const double local = (windowSize * 60) / duration;
    return std::floor(local * 100 + 0.5) / 100;
}

} // anonymous namespace

// static
QList<double> BeatUtils::computeWindowBpms(const std::vector<double>& beats,
        int windowSize, int windowStep, int sampleRate,
        QMap<double, int>* pHistogram) {
    QList<double> windowBpms;
    const int numBeats = static_cast<int>(beats.size());
    // A step below 1 would keep the loop from advancing.
    if (windowSize < 1 || windowStep < 1) {
        return windowBpms;
    }
    for (int i = windowSize; i < numBeats; i += windowStep) {
        const double start = beats[i - windowSize];
        const double end = beats[i];
        const double duration = (end - start) * (1.0 / sampleRate);
        // Beats on the same frame would divide by zero and put an infinite tempo into the
        // statistics.
        if (duration == 0) {
            continue;
        }
        const double local = roundedLocalBpm(windowSize, start, end, sampleRate);
        windowBpms.append(local);
        if (pHistogram) {
            (*pHistogram)[local] += 1;
        }
    }
    return windowBpms;
}

// static
double BeatUtils::computeMedian(const QList<double>& sortedItems) {
    const int count = sortedItems.size();
    if (count == 0) {
        return 0;
    }
    // Five items give index 2; four items give the mean of indexes 1 and 2, which need not be a
    // tempo that occurs in the histogram.
    if (count % 2 == 1) {
        return sortedItems.at((count + 1) / 2 - 1);
    }
    return (sortedItems.at(count / 2 - 1) + sortedItems.at(count / 2)) / 2;
}

// static
double BeatUtils::computeFilteredWeightedAverage(
        const QMap<double, int>& histogram,
        double centre,
        double tolerance,
        QMap<double, int>* pFilteredHistogram) {
    int sum = 0;
    double weightedSum = 0;
    // With centre 120 and tolerance 1, the entries 119.5 twice, 120 six times, 120.4 once and 123
    // four times give (239 + 720) / 8 = 119.875.
    for (auto it = histogram.constBegin(); it != histogram.constEnd(); ++it) {
        const double bpm = it.key();
        const int count = it.value();
        // A tempo seen in only one window never counts.
        if (std::fabs(bpm - centre) <= tolerance && count > 1) {
            sum += count;
            weightedSum += bpm * count;
            if (pFilteredHistogram) {
                (*pFilteredHistogram)[bpm] = count;
            }
        }
    }
    return sum != 0 ? weightedSum / sum : centre;
}

// static
double BeatUtils::foldBpmIntoRange(double bpm, int minBpm, int maxBpm, bool aboveRange) {
    if (bpm <= 0 || minBpm < 0 || maxBpm < 0 || minBpm >= maxBpm ||
            (minBpm <= bpm && bpm <= maxBpm)) {
        return bpm;
    }
    // Halving an infinite value would never bring it under maxBpm. NaN also ends up here, since it
    // fails each comparison above.
    if (!std::isfinite(bpm)) {
        return 0;
    }
    if (!aboveRange) {
        while (bpm > maxBpm) {
            bpm /= 2;
        }
    }
    // With a range of 70 to 140, 200 is halved to 100 and 50 is doubled to 100.
    while (bpm < minBpm) {
        bpm *= 2;
    }
    return bpm;
}

// static
double BeatUtils::calculateBpm(const std::vector<double>& beats,
        int sampleRate, int minBpm, int maxBpm) {
    return calculateBpm(beats.data(), beats.data() + beats.size(), sampleRate, minBpm, maxBpm);
}

// static
double BeatUtils::calculateBpm(const double* pFirst, const double* pLast,
        int sampleRate, int minBpm, int maxBpm) {
    const int numBeats = static_cast<int>(pLast - pFirst);
    if (numBeats < 2 || sampleRate <= 0) {
        return 0;
    }
    // Too few beats for a window: n beats enclose n - 1 intervals, so 5 beats over 88200 frames at
    // 44100 Hz give 4 * 60 / 2 = 120. This value is returned as it is, neither snapped nor folded.
    // The branch must stay ahead of the vector copy below to remain free of allocation.
    if (numBeats <= kWindowSize) {
        const double first = *pFirst;
        const double last = *(pLast - 1);
        // Beats without a time span have no tempo.
        if (!(last > first)) {
            return 0;
        }
        return (numBeats - 1) * 60.0 * sampleRate / (last - first);
    }
    const std::vector<double> beats(pFirst, pLast);

    QMap<double, int> histogram;
    QList<double> windowBpms = computeWindowBpms(beats, kWindowSize, 1, sampleRate, &histogram);
    // computeMedian expects ascending values, but the windows come in track order.
    std::sort(windowBpms.begin(), windowBpms.end());
    const double median = computeMedian(windowBpms);

    QMap<double, int> filtered;
    // With exactly 13 beats there is one window, so no tempo repeats: the filtered histogram stays
    // empty, the average is the median, and the refinement below finds no reference.
    const double average = computeFilteredWeightedAverage(
            histogram, median, kMedianTolerance, &filtered);

    // Refine against the first window that agrees with the average: the
    // tempo from that reference beat to every later window end.
    double perfectSum = 0;
    int perfectCount = 0;
    bool foundReference = false;
    int counter = 0;
    double reference = beats.front();
    for (int i = 0; i + kWindowSize < numBeats; ++i) {
        const double start = beats[i];
        const double end = beats[i + kWindowSize];
        const double duration = (end - start) * (1.0 / sampleRate);
        if (duration == 0) {
            continue;
        }
        const double local = roundedLocalBpm(kWindowSize, start, end, sampleRate);
        if (!foundReference) {
            // The lookup compares doubles for equality, which works because local comes from the
            // same function and the same inputs as the histogram key.
            if (filtered.contains(local) && std::fabs(local - average) < kAverageTolerance) {
                foundReference = true;
                reference = start;
            } else {
                continue;
            }
        }
        // Counts the intervals from the reference to this window's end: 12 for the reference
        // window itself, 13 for the next one. The longer the span, the less a single misplaced
        // beat shifts the tempo.
        counter = counter == 0 ? kWindowSize : counter + 1;
        const double corrected = counter * 60 / ((end - reference) * (1.0 / sampleRate));
        if (std::fabs(corrected - average) <= kAverageTolerance) {
            perfectSum += corrected;
            perfectCount += 1;
        }
    }
    const double perfect = perfectCount >= 1 ? perfectSum / perfectCount : average;

    // 127.96 is 0.04 from 128 and becomes 128; 127.9 is too far off and stays.
    const double rounded = std::floor(perfect + 0.5);
    const double bpm = std::fabs(rounded - perfect) <= kSnapTolerance ? rounded : perfect;
    return foldBpmIntoRange(bpm, minBpm, maxBpm, false);
}

// static
double BeatUtils::findFirstOnTempoBeat(const std::vector<double>& beats,
        int sampleRate, double globalBpm) {
    const int numBeats = static_cast<int>(beats.size());
    for (int i = kWindowSize; i < numBeats; ++i) {
        const double start = beats[i - kWindowSize];
        const double end = beats[i];
        // Unlike the histogram tempos this one is not rounded. A window without a time span gives
        // infinity, which never matches a finite globalBpm.
        const double local = (kWindowSize * 60) / ((end - start) * (1.0 / sampleRate));
        if (std::fabs(globalBpm - local) <= kFirstBeatTolerance) {
            return start;
        }
    }
    return beats.empty() ? 0 : beats.front();
}

// static
double BeatUtils::calculateFixedTempoFirstBeat(bool enableOffsetCorrection,
        const std::vector<double>& beats, int sampleRate,
        int totalSamples, double globalBpm) {
    if (beats.empty()) {
        return 0;
    }
    if (!enableOffsetCorrection) {
        return beats.front();
    }
    // Frames per beat: 44100 * 60 / 120 = 22050. A BPM of 0 gives infinity, which the check below
    // catches.
    const double beatLength = sampleRate * 60 / globalBpm;
    const double first = findFirstOnTempoBeat(beats, sampleRate, globalBpm);
    // Without a usable beat length there is no grid to move the beat along.
    if (!(beatLength > 0) || !std::isfinite(beatLength)) {
        return first;
    }
    // Exactly one grid position first, first + beatLength, ... lies within
    // the track.
    const bool singleGridPosition =
            first <= totalSamples && first + beatLength > totalSamples;
    if (beats.size() == 1 || singleGridPosition) {
        return first;
    }
    // The earliest beat of the grid through first that is not before the
    // start of the track; a position of exactly one beat length stays.
    double offset = first;
    // Stepping one beat at a time from so far away would take over a million rounds. fmod keeps
    // the sign and leaves less than one beat length, so the loops below finish at once.
    if (std::fabs(offset) / beatLength > 1e6) {
        offset = std::fmod(offset, beatLength);
    }
    while (offset < 0) {
        offset += beatLength;
    }
    // With a beat length of 22050, a first beat at 50000 moves to 27950 and then to 5900.
    while (offset > beatLength) {
        offset -= beatLength;
    }
    return std::floor(offset + 0.5);
}

// static
void BeatUtils::printBeatStatistics(const std::vector<double>& beats, int sampleRate) {
    // Returns before the windows are computed, so a call costs next to nothing while the switch is
    // off.
    if (!kEnableDebugOutput) {
        return;
    }
    QMap<double, int> histogram;
    const QList<double> windowBpms =
            computeWindowBpms(beats, kWindowSize, 1, sampleRate, &histogram);
    qDebug() << "Beat statistics:" << beats.size() << "beats," << windowBpms.size()
             << "windows";
    for (auto it = histogram.constBegin(); it != histogram.constEnd(); ++it) {
        qDebug() << "BPM" << it.key() << "seen in" << it.value() << "windows";
    }
}
