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
// pitch scale, less those of another table's row where one is given.
struct Row {
    double log2Pitch;
    const float* pFigures;
    const float* pLess;
    double secondCopyBelow; // log2 ratio of speed to pitch scale

    double at(int i) const {
        return pLess ? pFigures[i] - pLess[i] : pFigures[i];
    }
};

// A row read on one side of a ratio of speed to pitch scale only.
// Singular, the cut lies on a column whose figure belongs to neither side.
struct Cut {
    bool active;
    double log2Ratio;
    bool singular = false;
};

// The row's figure at a ratio of speed to pitch scale: the lag follows
// that ratio closely, so a row is read along its diagonal. Cut, the cell
// the cut falls in is left out and the cell beside it on the ratio's side
// extended over it.
double alongRow(const Row& row, double log2Ratio, Cut cut) {
    const double position = (log2Ratio + row.log2Pitch - kRubberBandSpeedFirst) / kRubberBandStep;
    int first = 0;
    int last = kRubberBandSpeeds - 1;
    double low = 0.0;
    double high = last;
    if (cut.active) {
        const int cell = static_cast<int>(std::floor(
                (cut.log2Ratio + row.log2Pitch - kRubberBandSpeedFirst) / kRubberBandStep + 1e-9));
        if (cell >= 0 && cell < last) {
            if (log2Ratio > cut.log2Ratio) {
                first = cell + 1;
                low = cell;
            } else if (cut.singular && cell > 0) {
                last = cell - 1;
                high = cell;
            } else {
                last = cell;
                high = cell + 1.0;
            }
        }
    }
    if (first == last) {
        return row.at(first);
    }
    const double p = std::clamp(position, low, high);
    const int index = std::clamp(static_cast<int>(std::floor(p)), first, last - 1);
    return row.at(index) + (p - index) * (row.at(index + 1) - row.at(index));
}

// The grid rows at pitch scales 1 and 2, where the lag jumps.
constexpr int kRowOfOne = static_cast<int>(-kRubberBandPitchFirst / kRubberBandStep + 0.5);
constexpr int kRowOfTwo = static_cast<int>((1.0 - kRubberBandPitchFirst) / kRubberBandStep + 0.5);
static_assert(kRowOfOne > 0 && kRowOfTwo < kRubberBandPitches && kRowOfOne < kRowOfTwo);

using Table = float[kRubberBandPitches][kRubberBandSpeeds];
using EdgeTable = float[kRubberBandEdges][kRubberBandSpeeds];

struct Tables {
    const Table& figures;
    const EdgeTable& edges;
};

const Tables kLag{kRubberBandFrames, kRubberBandEdgeFrames};
const Tables kState{kRubberBandStateFrames, kRubberBandEdgeStateFrames};

enum class Split {
    // Where the second copy of a click is heard first.
    AtSecondCopy,
    // Above a pitch scale of 1, at a ratio of 1 (where it stops
    // stretching: the figure there is neither side's).
    AboveOneAtOne,
};

// The table's figure, less the other's where one is given, read on the
// ratio's side of the split.
double rubberBandLookUp(const Tables& tables,
        const Tables* pLess,
        double speed,
        double pitchScale,
        Split split) {
    if (!(speed > 0.0) || !(pitchScale > 0.0)) {
        return 0.0;
    }
    const double log2Pitch = std::log2(pitchScale);
    const double log2Ratio = std::log2(speed) - log2Pitch;
    auto gridRow = [&](int i) {
        return Row{kRubberBandPitchFirst + i * kRubberBandStep,
                tables.figures[i],
                pLess ? pLess->figures[i] : nullptr,
                kRubberBandSecondCopyBelow[i]};
    };
    auto edgeRow = [&](int e) {
        return Row{kRubberBandEdgePitches[e],
                tables.edges[e],
                pLess ? pLess->edges[e] : nullptr,
                kRubberBandSecondCopyBelow[kRubberBandPitches + e]};
    };
    // A row without a second copy has none in the table's range.
    auto hasSecondCopy = [](const Row& row) {
        return row.secondCopyBelow > -99.0;
    };
    auto cutOf = [&](const Row& low, const Row& high, double fraction) {
        if (split == Split::AboveOneAtOne) {
            return Cut{log2Pitch > 0.0, 0.0, true};
        }
        if (hasSecondCopy(low) && hasSecondCopy(high)) {
            return Cut{true, low.secondCopyBelow + fraction * (high.secondCopyBelow - low.secondCopyBelow)};
        }
        const Row& row = hasSecondCopy(low) ? low : high;
        return Cut{hasSecondCopy(row), row.secondCopyBelow};
    };
    if (pitchScale == 1.0) {
        // It does not resample: a row of its own.
        const Row row = gridRow(kRowOfOne);
        return alongRow(row, log2Ratio, cutOf(row, row, 0.0));
    }
    // The rows on the pitch scale's side of the edges, low to high; the
    // measured edge rows lie a cent inside.
    Row rows[kRubberBandPitches + 2];
    int count = 0;
    if (log2Pitch < 0.0) {
        for (int i = 0; i < kRowOfOne; ++i) {
            rows[count++] = gridRow(i);
        }
        rows[count++] = edgeRow(0);
    } else if (log2Pitch < 1.0) {
        rows[count++] = edgeRow(1);
        for (int i = kRowOfOne + 1; i < kRowOfTwo; ++i) {
            rows[count++] = gridRow(i);
        }
        rows[count++] = edgeRow(2);
    } else {
        for (int i = kRowOfTwo; i < kRubberBandPitches; ++i) {
            rows[count++] = gridRow(i);
        }
    }
    if (log2Pitch <= rows[0].log2Pitch) {
        return alongRow(rows[0], log2Ratio, cutOf(rows[0], rows[0], 0.0));
    }
    int upper = 1;
    while (upper < count - 1 && rows[upper].log2Pitch < log2Pitch) {
        ++upper;
    }
    const Row& low = rows[upper - 1];
    const Row& high = rows[upper];
    const double fraction = std::min(1.0,
            (log2Pitch - low.log2Pitch) / (high.log2Pitch - low.log2Pitch));
    // Both rows on the same side of the cut between theirs.
    const Cut cut = cutOf(low, high, fraction);
    const double atLow = alongRow(low, log2Ratio, cut);
    return atLow + fraction * (alongRow(high, log2Ratio, cut) - atLow);
}

} // namespace

double rubberBandFrames(double speed, double pitchScale) {
    return rubberBandLookUp(kLag, nullptr, speed, pitchScale, Split::AtSecondCopy);
}

double rubberBandStateFrames(double speed, double pitchScale) {
    // Its state jumps with the lag where the second copy of a click is
    // heard first, and above a pitch scale of 1 where the speed passes the
    // pitch scale (by 15 frames at 1.1, 60 to 130 at 1.5, about a window
    // from 2 on), while its lag only bends there: the lag plus the state's
    // distance from it, which runs nearly straight on each side of those
    // places.
    return rubberBandFrames(speed, pitchScale) +
            rubberBandLookUp(kState, &kLag, speed, pitchScale, Split::AboveOneAtOne);
}

double soundTouchMs(double tempo) {
    if (!(tempo > 0.0)) {
        return 0.0;
    }
    const Cell t = cellOf(std::log2(tempo), kSoundTouchTempoFirst, kSoundTouchStep, kSoundTouchTempos);
    return kSoundTouchMs[t.index] + t.fraction * (kSoundTouchMs[t.index + 1] - kSoundTouchMs[t.index]);
}

} // namespace scalerlatency
