#pragma once

#include <array>
#include <vector>

#include "spectrumframes.h"

namespace tarvominimal {

// Pitch-class energy of a mono signal: Hann-windowed frames with a bin
// spacing under 2.7 Hz, half a window apart; each spectrum bin between C2
// and C7 adds its magnitude to the pitch class nearest to its frequency
// (A4 = 440 Hz), weighted down towards the middle between two semitones.
class Chromagram {
  public:
    using Chroma = std::array<float, 12>; // C, C#, D, ..., B

    explicit Chromagram(float sampleRate);

    int windowSize() const {
        return m_spectra.windowSize();
    }
    int hopSize() const {
        return m_spectra.hopSize();
    }
    // Frame i is centred on sample i * hopSize().
    void process(const float* samples, size_t count);
    const std::vector<Chroma>& frames() const {
        return m_chromas;
    }
    void reset();

  private:
    struct BinShare {
        int bin;
        int pitchClass;
        float weight;
    };

    void processSpectrum(const std::complex<float>* bins);

    SpectrumFrames m_spectra;
    std::vector<BinShare> m_shares;
    std::vector<Chroma> m_chromas;
};

} // namespace tarvominimal
