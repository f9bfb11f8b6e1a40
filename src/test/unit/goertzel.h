#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "util/types.h"

// Goertzel power at a frequency of the left channel of interleaved stereo
// samples, over their first frames.
inline double leftChannelPower(const std::vector<CSAMPLE>& samples,
        std::size_t frames,
        double frequency,
        int sampleRate) {
    const double coefficient = 2 * std::cos(2 * M_PI * frequency / sampleRate);
    double s1 = 0.0;
    double s2 = 0.0;
    for (std::size_t f = 0; f < frames; ++f) {
        const double s0 = samples[2 * f] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}
