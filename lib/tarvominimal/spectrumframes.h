#pragma once

#include <complex>
#include <vector>

#include "framebuffer.h"
#include "realfft.h"

namespace tarvominimal {

// The spectra of overlapping Hann-windowed frames of a stream, scaled so
// that a full-scale sine peaks near 1.
class SpectrumFrames {
  public:
    SpectrumFrames(int windowSize, int hopSize);

    int windowSize() const {
        return m_windowSize;
    }
    int hopSize() const {
        return m_hopSize;
    }
    void reset() {
        m_frames.reset();
    }

    // Calls onSpectrum(const std::complex<float>* bins) with the
    // windowSize() / 2 + 1 bins of every frame that is complete.
    template<typename OnSpectrum>
    void push(const float* samples, size_t count, OnSpectrum&& onSpectrum) {
        m_frames.push(samples, count, [&](const float* frame) {
            transform(frame);
            onSpectrum(static_cast<const std::complex<float>*>(m_fft.spectrum()));
        });
    }

  private:
    void transform(const float* frame);

    int m_windowSize;
    int m_hopSize;
    FrameBuffer m_frames;
    RealFft m_fft;
    std::vector<float> m_window;
    std::vector<float> m_windowed;
};

} // namespace tarvominimal
