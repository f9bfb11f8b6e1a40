/*
 * Folds the spectrum of a stream into twelve pitch-class sums per frame. The constructor fixes
 * which bins count, for which pitch class and how much; each finished spectrum then takes one pass
 * over that table and appends one chroma, kept until reset.
 */
#include "chromagram.h"

#include <cmath>

namespace tarvominimal {

namespace {

constexpr double kMaxBinSpacing = 2.7; // Hz
constexpr double kLowest = 65.406;     // C2
constexpr double kHighest = 2093.0;    // C7
constexpr double kC4 = 261.6256;

// Doubles from 1024 until the bins are close enough: 44100 Hz gives 16384 (2.69 Hz), while 48000
// Hz needs 32768, as 16384 would leave 2.93 Hz.
int windowSizeFor(double sampleRate) {
    int size = 1024;
    while (sampleRate / size > kMaxBinSpacing) {
        size *= 2;
    }
    return size;
}

} // namespace

Chromagram::Chromagram(float sampleRate)
        : m_spectra(windowSizeFor(sampleRate), windowSizeFor(sampleRate) / 2) {
    const double pi = std::acos(-1.0);
    const double spacing = static_cast<double>(sampleRate) / windowSize();
    for (int bin = 1; bin <= windowSize() / 2; ++bin) {
        const double frequency = bin * spacing;
        if (frequency < kLowest || frequency > kHighest) {
            continue;
        }
        const double semitones = 12.0 * std::log2(frequency / kC4);
        const double nearest = std::round(semitones);
        const double offset = semitones - nearest;
        // Squared below, this gives 1 on a semitone, 0.5 a quarter semitone off and 0 midway.
        const double weight = std::cos(pi * offset);
        // Remainders keep the sign in C++: B2 is -13 steps from C4, -13 % 12 is -1, and adding 12
        // gives 11.
        const int pitchClass = ((static_cast<int>(nearest) % 12) + 12) % 12;
        m_shares.push_back({bin, pitchClass, static_cast<float>(weight * weight)});
    }
}

void Chromagram::reset() {
    // m_shares stays, since it depends on the sample rate alone.
    m_spectra.reset();
    m_chromas.clear();
}

void Chromagram::process(const float* samples, size_t count) {
    m_spectra.push(samples, count,
            [this](const std::complex<float>* bins) { processSpectrum(bins); });
}

void Chromagram::processSpectrum(const std::complex<float>* bins) {
    Chroma chroma{};
    for (const BinShare& share : m_shares) {
        chroma[share.pitchClass] += share.weight * std::abs(bins[share.bin]);
    }
    m_chromas.push_back(chroma);
}

} // namespace tarvominimal
