#pragma once

#include <QString>
#include <vector>

#include "util/types.h"

// Decodes a whole file straight through its library, without our sound
// sources: the reference for the decoder tests and the baseline of the
// decoding benchmarks. Samples are interleaved floats, converted the way
// the sound sources convert them. Each decoder writes into one chunk of
// kChunkFrames frames at a time and appends it to pSamples when
// that is given. The result is the number of frames, -1 on failure.
namespace rawaudiodecoder {

constexpr SINT kChunkFrames = 8192;

enum class Format {
    Flac,
    Mp3,
    OggVorbis,
    Opus,
    SndFile,
};

struct Result {
    SINT channelCount = 0;
    SINT frameCount = -1;
    // MP3 only: the PCM length of each synthesized MP3 frame, in order.
    std::vector<SINT> mp3FrameLengths;
};

Result decode(Format format, const QString& filePath, std::vector<CSAMPLE>* pSamples);

} // namespace rawaudiodecoder
