#include "chromagram.h"

#include <cmath>

namespace tarvominimal {

namespace {

constexpr double kMaxBinSpacing = 2.7; // Hz
constexpr double kLowest = 65.406;     // C2
constexpr double kHighest = 2093.0;    // C7
constexpr double kC4 = 261.6256;

int windowSizeFor(double sampleRate) {
    int size = 1024;
    while (sampleRate / size > kMaxBinSpacing) {
        size *= 2;
    }
    return size;
}

} // namespace

Chromagram::Chromagram(float sampleRate)
        : m_windowSize(windowSizeFor(sampleRate)),
          m_hopSize(m_windowSize / 2),
          m_frames(m_windowSize, m_hopSize),
          m_fft(m_windowSize),
          m_window(static_cast<size_t>(m_windowSize)),
          m_windowed(static_cast<size_t>(m_windowSize)) {
    const double pi = std::acos(-1.0);
    for (int i = 0; i < m_windowSize; ++i) {
        m_window[static_cast<size_t>(i)] = static_cast<float>(
                (0.5 - 0.5 * std::cos(2.0 * pi * i / m_windowSize)) * 4.0 / m_windowSize);
    }
    const double spacing = static_cast<double>(sampleRate) / m_windowSize;
    for (int bin = 1; bin <= m_windowSize / 2; ++bin) {
        const double frequency = bin * spacing;
        if (frequency < kLowest || frequency > kHighest) {
            continue;
        }
        const double semitones = 12.0 * std::log2(frequency / kC4);
        const double nearest = std::round(semitones);
        const double offset = semitones - nearest;
        const double weight = std::cos(pi * offset);
        const int pitchClass = ((static_cast<int>(nearest) % 12) + 12) % 12;
        m_shares.push_back({bin, pitchClass, static_cast<float>(weight * weight)});
    }
}

void Chromagram::reset() {
    m_frames.reset();
    m_chromas.clear();
}

void Chromagram::process(const float* samples, size_t count) {
    m_frames.push(samples, count, [this](const float* frame) { processFrame(frame); });
}

void Chromagram::processFrame(const float* frame) {
    for (size_t i = 0; i < m_window.size(); ++i) {
        m_windowed[i] = frame[i] * m_window[i];
    }
    m_fft.forward(m_windowed.data());
    const std::complex<float>* bins = m_fft.spectrum();
    Chroma chroma{};
    for (const BinShare& share : m_shares) {
        chroma[share.pitchClass] += share.weight * std::abs(bins[share.bin]);
    }
    m_chromas.push_back(chroma);
}

} // namespace tarvominimal
