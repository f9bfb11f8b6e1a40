#include "engine/scalerlatency.h"

#include <algorithm>
#include <cmath>

#include "engine/scalerlatencytables.h"

namespace scalerlatency {

namespace {

// The cell of a table axis a log2 value lies in, and where in it.
struct Cell {
    int index;
    double fraction;
};

Cell cellOf(double log2Value, double first, double step, int count) {
    const double position = std::min(std::max((log2Value - first) / step, 0.0),
            static_cast<double>(count - 1));
    const int index = std::min(static_cast<int>(position), count - 2);
    return Cell{index, position - index};
}

// A row of a Rubber Band table: its figures over log2 speed at a log2
// pitch scale.
struct Row {
    double log2Pitch;
    const float* pFigures;
};

// The row's figure at a ratio of speed to pitch scale: the lag follows
// that ratio closely, so a row is read along its diagonal.
double alongRow(const Row& row, double log2Ratio) {
    const Cell s = cellOf(log2Ratio + row.log2Pitch,
            kRubberBandSpeedFirst,
            kRubberBandStep,
            kRubberBandSpeeds);
    return row.pFigures[s.index] + s.fraction * (row.pFigures[s.index + 1] - row.pFigures[s.index]);
}

// The grid rows at pitch scales 1 and 2, where the lag jumps.
constexpr int kRowOfOne = static_cast<int>(-kRubberBandPitchFirst / kRubberBandStep + 0.5);
constexpr int kRowOfTwo = static_cast<int>((1.0 - kRubberBandPitchFirst) / kRubberBandStep + 0.5);
static_assert(kRowOfOne > 0 && kRowOfTwo < kRubberBandPitches && kRowOfOne < kRowOfTwo);

using Table = float[kRubberBandPitches][kRubberBandSpeeds];
using EdgeTable = float[kRubberBandEdges][kRubberBandSpeeds];

double rubberBandLookUp(const Table& table, const EdgeTable& edges, double speed, double pitchScale) {
    if (!(speed > 0.0) || !(pitchScale > 0.0)) {
        return 0.0;
    }
    const double log2Pitch = std::log2(pitchScale);
    const double log2Ratio = std::log2(speed) - log2Pitch;
    auto gridRow = [&table](int i) {
        return Row{kRubberBandPitchFirst + i * kRubberBandStep, table[i]};
    };
    if (pitchScale == 1.0) {
        // It does not resample: a row of its own.
        return alongRow(gridRow(kRowOfOne), log2Ratio);
    }
    // The rows on the pitch scale's side of the edges, low to high; the
    // measured edge rows lie a cent inside.
    Row rows[kRubberBandPitches + 2];
    int count = 0;
    if (log2Pitch < 0.0) {
        for (int i = 0; i < kRowOfOne; ++i) {
            rows[count++] = gridRow(i);
        }
        rows[count++] = Row{kRubberBandEdgePitches[0], edges[0]};
    } else if (log2Pitch < 1.0) {
        rows[count++] = Row{kRubberBandEdgePitches[1], edges[1]};
        for (int i = kRowOfOne + 1; i < kRowOfTwo; ++i) {
            rows[count++] = gridRow(i);
        }
        rows[count++] = Row{kRubberBandEdgePitches[2], edges[2]};
    } else {
        for (int i = kRowOfTwo; i < kRubberBandPitches; ++i) {
            rows[count++] = gridRow(i);
        }
    }
    if (log2Pitch <= rows[0].log2Pitch) {
        return alongRow(rows[0], log2Ratio);
    }
    int upper = 1;
    while (upper < count - 1 && rows[upper].log2Pitch < log2Pitch) {
        ++upper;
    }
    const Row& low = rows[upper - 1];
    const Row& high = rows[upper];
    const double fraction = std::min(1.0,
            (log2Pitch - low.log2Pitch) / (high.log2Pitch - low.log2Pitch));
    const double atLow = alongRow(low, log2Ratio);
    return atLow + fraction * (alongRow(high, log2Ratio) - atLow);
}

} // namespace

double rubberBandFrames(double speed, double pitchScale) {
    return rubberBandLookUp(kRubberBandFrames, kRubberBandEdgeFrames, speed, pitchScale);
}

double rubberBandStateFrames(double speed, double pitchScale) {
    return rubberBandLookUp(kRubberBandStateFrames, kRubberBandEdgeStateFrames, speed, pitchScale);
}

double soundTouchMs(double tempo) {
    if (!(tempo > 0.0)) {
        return 0.0;
    }
    const Cell t = cellOf(std::log2(tempo), kSoundTouchTempoFirst, kSoundTouchStep, kSoundTouchTempos);
    return kSoundTouchMs[t.index] + t.fraction * (kSoundTouchMs[t.index + 1] - kSoundTouchMs[t.index]);
}

} // namespace scalerlatency
