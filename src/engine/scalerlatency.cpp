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

double rubberBandLookUp(const float (&table)[kRubberBandPitches][kRubberBandSpeeds],
        double speed,
        double pitchScale) {
    if (!(speed > 0.0) || !(pitchScale > 0.0)) {
        return 0.0;
    }
    const Cell s = cellOf(std::log2(speed), kRubberBandSpeedFirst, kRubberBandStep, kRubberBandSpeeds);
    const Cell p = cellOf(std::log2(pitchScale), kRubberBandPitchFirst, kRubberBandStep, kRubberBandPitches);
    const float* pLow = table[p.index];
    const float* pHigh = table[p.index + 1];
    const double low = pLow[s.index] + s.fraction * (pLow[s.index + 1] - pLow[s.index]);
    const double high = pHigh[s.index] + s.fraction * (pHigh[s.index + 1] - pHigh[s.index]);
    return low + p.fraction * (high - low);
}

} // namespace

double rubberBandFrames(double speed, double pitchScale) {
    return rubberBandLookUp(kRubberBandFrames, speed, pitchScale);
}

double rubberBandStateFrames(double speed, double pitchScale) {
    return rubberBandLookUp(kRubberBandStateFrames, speed, pitchScale);
}

double soundTouchMs(double tempo) {
    if (!(tempo > 0.0)) {
        return 0.0;
    }
    const Cell t = cellOf(std::log2(tempo), kSoundTouchTempoFirst, kSoundTouchStep, kSoundTouchTempos);
    return kSoundTouchMs[t.index] + t.fraction * (kSoundTouchMs[t.index + 1] - kSoundTouchMs[t.index]);
}

} // namespace scalerlatency
