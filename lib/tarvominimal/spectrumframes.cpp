/*
 * Builds the scaled Hann window once and applies it to each frame before the FFT.
 */
#include "spectrumframes.h"

#include <cmath>

namespace tarvominimal {

SpectrumFrames::SpectrumFrames(int windowSize, int hopSize)
        : m_windowSize(windowSize),
          m_hopSize(hopSize),
          m_frames(windowSize, hopSize),
          m_fft(windowSize),
          m_window(static_cast<size_t>(windowSize)),
          m_windowed(static_cast<size_t>(windowSize)) {
    const double pi = std::acos(-1.0);
    for (int i = 0; i < windowSize; ++i) {
        // A Hann window averages 0.5 and a real sine splits evenly between positive and negative
        // frequency, so a unit sine reaches windowSize / 4; the factor 4 / windowSize brings that
        // to 1.
        m_window[static_cast<size_t>(i)] = static_cast<float>(
                (0.5 - 0.5 * std::cos(2.0 * pi * i / windowSize)) * 4.0 / windowSize);
    }
}

void SpectrumFrames::transform(const float* frame) {
    for (size_t i = 0; i < m_window.size(); ++i) {
        // The product goes to a separate buffer because the frame's later samples are used again
        // in the next frame.
        m_windowed[i] = frame[i] * m_window[i];
    }
    m_fft.forward(m_windowed.data());
}

} // namespace tarvominimal
