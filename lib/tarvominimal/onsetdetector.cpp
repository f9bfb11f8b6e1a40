#include "onsetdetector.h"

#include <algorithm>
#include <cmath>

namespace tarvominimal {

namespace {

// Compression of the magnitudes before the flux: log(1 + k |X|).
constexpr float kCompression = 1000.0f;
// Only the band below this frequency counts, where bass and snare drums
// carry the beat; cymbals above it mark the subdivisions as loudly.
constexpr double kHighestFrequency = 2750.0;

int windowSizeFor(double sampleRate) {
    int size = 256;
    while (size < sampleRate * 0.02) {
        size *= 2;
    }
    return size;
}

} // namespace

OnsetDetector::OnsetDetector(float sampleRate)
        : m_sampleRate(sampleRate),
          m_windowSize(windowSizeFor(sampleRate)),
          m_hopSize(m_windowSize / 4),
          m_frames(m_windowSize, m_hopSize),
          m_fft(m_windowSize),
          m_window(static_cast<size_t>(m_windowSize)),
          m_windowed(static_cast<size_t>(m_windowSize)),
          m_previous(static_cast<size_t>(std::min<double>(
                  m_windowSize / 2 + 1, kHighestFrequency * m_windowSize / sampleRate))) {
    // Hann window, scaled so that a full-scale sine peaks near 1.
    const double pi = std::acos(-1.0);
    for (int i = 0; i < m_windowSize; ++i) {
        m_window[static_cast<size_t>(i)] = static_cast<float>(
                (0.5 - 0.5 * std::cos(2.0 * pi * i / m_windowSize)) * 4.0 / m_windowSize);
    }
}

double OnsetDetector::frameTime(double i) const {
    // Frame i ends one hop after sample i * hop; its centre is half a window
    // before that end.
    return (i * m_hopSize + m_hopSize - m_windowSize / 2.0) / m_sampleRate;
}

void OnsetDetector::reset() {
    m_frames.reset();
    std::fill(m_previous.begin(), m_previous.end(), 0.0f);
    m_values.clear();
}

void OnsetDetector::process(const float* samples, size_t count) {
    m_frames.push(samples, count, [this](const float* frame) { processFrame(frame); });
}

void OnsetDetector::processFrame(const float* frame) {
    for (size_t i = 0; i < m_window.size(); ++i) {
        m_windowed[i] = frame[i] * m_window[i];
    }
    m_fft.forward(m_windowed.data());
    const std::complex<float>* bins = m_fft.spectrum();
    float flux = 0.0f;
    for (size_t k = 0; k < m_previous.size(); ++k) {
        const float level = std::log1p(kCompression * std::abs(bins[k]));
        const float rise = level - m_previous[k];
        if (rise > 0.0f) {
            flux += rise;
        }
        m_previous[k] = level;
    }
    m_values.push_back(flux);
}

} // namespace tarvominimal
