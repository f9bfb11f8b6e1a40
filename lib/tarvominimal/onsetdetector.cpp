#include "onsetdetector.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tarvominimal {

namespace {

// Compression of the magnitudes before the flux: log(1 + k |X|).
constexpr float kCompression = 1000.0f;
// Only the bands below 2.75 kHz count, where bass and snare drums carry the
// beat; cymbals above them mark the subdivisions as loudly.
constexpr double kBandEdges[] = {0.0, 200.0, 500.0, 1200.0, 2750.0};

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
          m_spectra(windowSizeFor(sampleRate), windowSizeFor(sampleRate) / 4),
          m_previous(static_cast<size_t>(std::min<double>(windowSize() / 2 + 1,
                  kBandEdges[std::size(kBandEdges) - 1] * windowSize() / sampleRate))),
          m_current(m_previous.size()) {
    // Bin 0 (the mean) is left out; a band without bins adds nothing.
    for (double edge : kBandEdges) {
        m_bandEdges.push_back(std::clamp<size_t>(
                static_cast<size_t>(edge * windowSize() / sampleRate), 1, m_current.size()));
    }
}

double OnsetDetector::frameRateFor(double sampleRate) {
    return sampleRate / (windowSizeFor(sampleRate) / 4);
}

double OnsetDetector::frameTime(double i) const {
    // Frame i ends one hop after sample i * hop; its centre is half a window
    // before that end.
    return (i * hopSize() + hopSize() - windowSize() / 2.0) / m_sampleRate;
}

void OnsetDetector::reset() {
    m_spectra.reset();
    std::fill(m_previous.begin(), m_previous.end(), 0.0f);
    m_values.clear();
}

void OnsetDetector::process(const float* samples, size_t count) {
    m_spectra.push(samples, count,
            [this](const std::complex<float>* bins) { processSpectrum(bins); });
}

void OnsetDetector::processSpectrum(const std::complex<float>* bins) {
    for (size_t k = 0; k < m_current.size(); ++k) {
        m_current[k] = std::log1p(kCompression * std::abs(bins[k]));
    }
    // Each band adds its mean rise per bin, so that the few bins of a bass
    // drum count as much as the many of a snare. A bin rises against the
    // loudest of its neighbours in the frame before, which keeps partials
    // that drift or beat against each other from counting as onsets.
    const size_t count = m_current.size();
    float flux = 0.0f;
    for (size_t band = 0; band + 1 < m_bandEdges.size(); ++band) {
        if (m_bandEdges[band + 1] <= m_bandEdges[band]) {
            continue;
        }
        float rises = 0.0f;
        for (size_t k = m_bandEdges[band]; k < m_bandEdges[band + 1]; ++k) {
            float before = m_previous[k];
            if (k > 0) {
                before = std::max(before, m_previous[k - 1]);
            }
            if (k + 1 < count) {
                before = std::max(before, m_previous[k + 1]);
            }
            rises += std::max(0.0f, m_current[k] - before);
        }
        flux += rises / static_cast<float>(m_bandEdges[band + 1] - m_bandEdges[band]);
    }
    std::swap(m_current, m_previous);
    m_values.push_back(flux);
}

} // namespace tarvominimal
