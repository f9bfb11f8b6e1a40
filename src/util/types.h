#pragma once

#include <cstdint>

// One audio sample: 32-bit float, interleaved stereo in the engine.
typedef float CSAMPLE;
// Gain factors applied to samples.
typedef float CSAMPLE_GAIN;
// Sample and frame counts and indices.
typedef int32_t SINT;

constexpr CSAMPLE CSAMPLE_ZERO = 0.0f;
constexpr CSAMPLE CSAMPLE_ONE = 1.0f;
constexpr CSAMPLE CSAMPLE_PEAK = 1.0f;
constexpr CSAMPLE_GAIN CSAMPLE_GAIN_ZERO = 0.0f;
constexpr CSAMPLE_GAIN CSAMPLE_GAIN_ONE = 1.0f;
