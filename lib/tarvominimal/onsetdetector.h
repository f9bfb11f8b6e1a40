#pragma once

#include <vector>

#include "spectrumframes.h"

namespace tarvominimal {

// Onset strength of a mono signal: the spectral flux (the rises of the
// log-compressed magnitude spectrum from one frame to the next, averaged in
// four bands below 2.75 kHz and summed) of Hann-windowed frames of 20 to
// 40 ms, every quarter window.
class OnsetDetector {
  public:
    explicit OnsetDetector(float sampleRate);

    // Values per second at the sample rate.
    static double frameRateFor(double sampleRate);

    int windowSize() const {
        return m_spectra.windowSize();
    }
    int hopSize() const {
        return m_spectra.hopSize();
    }
    // Values per second.
    double frameRate() const {
        return m_sampleRate / hopSize();
    }
    // The time in seconds from the stream's first sample that value i
    // stands for.
    double frameTime(double i) const;

    void process(const float* samples, size_t count);
    const std::vector<float>& values() const {
        return m_values;
    }
    void reset();

  private:
    void processSpectrum(const std::complex<float>* bins);

    double m_sampleRate;
    SpectrumFrames m_spectra;
    std::vector<float> m_previous;
    std::vector<float> m_current;
    std::vector<size_t> m_bandEdges; // first bin of each band, then the end
    std::vector<float> m_values;
};

} // namespace tarvominimal
