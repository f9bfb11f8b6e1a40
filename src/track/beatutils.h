#pragma once

#include <QList>
#include <QMap>

#include <vector>

// Tempo statistics of detected beat positions (frames, ascending). Pure
// functions; safe from any thread.
class BeatUtils final {
  public:
    BeatUtils() = delete;

    // The BPM from the median of the 12-beat window tempos, refined against
    // a reference beat, snapped to a whole BPM within 0.05 and folded into
    // [minBpm, maxBpm]. 0 for fewer than two beats or no time span.
    static double calculateBpm(const std::vector<double>& beats,
            int sampleRate, int minBpm, int maxBpm);
    // The same over [pFirst, pLast); allocates nothing for 12 beats or
    // fewer.
    static double calculateBpm(const double* pFirst, const double* pLast,
            int sampleRate, int minBpm, int maxBpm);

    // The frame of the first beat of a fixed-tempo grid.
    static double calculateFixedTempoFirstBeat(bool enableOffsetCorrection,
            const std::vector<double>& beats, int sampleRate,
            int totalSamples, double globalBpm);

    // The count-weighted average of the histogram entries within tolerance
    // of the centre that occur more than once (copied into filtered); the
    // centre when there are none.
    static double computeFilteredWeightedAverage(
            const QMap<double, int>& histogram,
            double centre,
            double tolerance,
            QMap<double, int>* pFilteredHistogram);

    // Diagnostic output; the module's debug switch is off, so it writes
    // nothing.
    static void printBeatStatistics(const std::vector<double>& beats, int sampleRate);

    // The rounded local BPMs of every window of windowSize beats, in order,
    // and their histogram.
    static QList<double> computeWindowBpms(const std::vector<double>& beats,
            int windowSize, int windowStep, int sampleRate,
            QMap<double, int>* pHistogram);

    // The median of an ascending list; 0 when empty.
    static double computeMedian(const QList<double>& sortedItems);

    // Halves (unless aboveRange) and doubles the BPM into [minBpm, maxBpm].
    static double foldBpmIntoRange(double bpm, int minBpm, int maxBpm, bool aboveRange);

    // The start of the first 12-beat window whose tempo is within 0.05 of
    // globalBpm; else the first beat (0 without beats).
    static double findFirstOnTempoBeat(const std::vector<double>& beats,
            int sampleRate, double globalBpm);
};
