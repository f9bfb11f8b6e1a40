#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// The first frame in [from, to) of the left channel of interleaved stereo
// that reaches 0.3 of the range's peak; -1 when the range holds no click.
// Shared by the heard-position test and the tool that measures the
// stretchers' lags, so that both find a click alike.
inline double clickOnset(const std::vector<float>& output, double from, double to) {
    const long frames = static_cast<long>(output.size() / 2);
    const long first = std::max(0L, static_cast<long>(std::ceil(from)));
    const long last = std::min(frames, static_cast<long>(std::floor(to)));
    double peak = 0.0;
    for (long f = first; f < last; ++f) {
        peak = std::max(peak, std::fabs(double(output[2 * f])));
    }
    if (peak < 0.05) {
        return -1.0;
    }
    for (long f = first; f < last; ++f) {
        if (std::fabs(double(output[2 * f])) >= 0.3 * peak) {
            return static_cast<double>(f);
        }
    }
    return -1.0;
}
