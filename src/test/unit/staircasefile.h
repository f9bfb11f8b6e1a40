#pragma once

#include <QString>

#include "util/types.h"

// Test files whose samples tell their frame: frame f holds f modulo 32768
// (scaled to full range) on the left and its negation on the right, exact
// in 16-bit and float files.
namespace staircasefile {

CSAMPLE staircase(SINT frame);

// A stereo file of the frames at 44100 Hz in the libsndfile format given;
// false when it cannot be written.
bool writeStaircase(const QString& path, SINT frames, int format);

} // namespace staircasefile
