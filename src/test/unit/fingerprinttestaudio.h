#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// Test signals for fingerprints: a melody of chords with overtones and a
// little noise, different for each seed, as 16-bit samples.
namespace fingerprinttestaudio {

constexpr int kSampleRate = 44100;

// Interleaved samples of the frames; with two channels the right one is a
// quieter, delayed copy, so that the channels differ.
std::vector<int16_t> melody(int frames, int channels, unsigned seed);

// The samples as a 16-bit file of the libsndfile format; false when it
// cannot be written.
bool writeFile(const QString& path, const std::vector<int16_t>& samples, int channels,
        int format);

// Chromaprint's fingerprint of the samples, computed here directly.
QString rawFingerprint(const int16_t* pSamples, int sampleCount, int channels,
        int sampleRate = kSampleRate);

// The floor of the fingerprinter's work: the whole file decoded through
// the sound-source proxy in one read, converted to 16 bits and handed to
// Chromaprint directly. Empty when the file does not open.
QString decodeAndFingerprint(const QString& path);

} // namespace fingerprinttestaudio
