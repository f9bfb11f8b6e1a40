/*
 * Fills one interleaved stereo buffer from the sample function and hands it to libsndfile in a
 * single call, so a short write shows in the frame count.
 */
#include "test/unit/staircasefile.h"

#include <sndfile.h>

#include <QFile>
#include <vector>

namespace staircasefile {

CSAMPLE staircase(SINT frame) {
    // Frame 16384 gives 0.5 and frame 32768 starts again at 0.
    return static_cast<CSAMPLE>(frame % 32768) / 32768.0f;
}

bool writeStaircase(const QString& path, SINT frames, int format) {
    SF_INFO info = {};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = format;
    SNDFILE* pFile = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!pFile) {
        return false;
    }
    std::vector<float> samples(2 * static_cast<size_t>(frames));
    for (SINT f = 0; f < frames; ++f) {
        samples[2 * f] = staircase(f);
        samples[2 * f + 1] = -staircase(f);
    }
    const sf_count_t written = sf_writef_float(pFile, samples.data(), frames);
    sf_close(pFile);
    return written == frames;
}

} // namespace staircasefile
