#pragma once

#include <cmath>

// Limits value to [min, max]: max when value is at least max, then min
// unless the result lies above min. min is not compared with max (with min
// above max the result is min).
template<typename T>
constexpr T math_clamp(T value, T min, T max) {
    const T upper = value >= max ? max : value;
    return upper > min ? upper : min;
}

// 10^(dB / 20)
inline double db2ratio(double dB) {
    return std::pow(10.0, dB / 20.0);
}

namespace tarvo {

// True for every value that is not finite (NaN included).
inline bool isinf(double value) {
    return !std::isfinite(value);
}

inline bool isnan(double value) {
    return std::isnan(value);
}

} // namespace tarvo
