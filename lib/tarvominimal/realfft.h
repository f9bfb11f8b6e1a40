#pragma once

#include <complex>
#include <memory>

namespace tarvominimal {

// A real-input FFT of one fixed size (FFTW, single precision). The plans are
// made once at construction; one object serves one thread at a time.
class RealFft {
  public:
    explicit RealFft(int size);
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    int size() const {
        return m_size;
    }
    // size() samples in; size() / 2 + 1 bins in spectrum().
    void forward(const float* input);
    // spectrum() back to size() samples, scaled by size() (not normalised).
    void inverse(float* output);
    std::complex<float>* spectrum();

  private:
    struct Plans;
    int m_size;
    std::unique_ptr<Plans> m_pPlans;
};

} // namespace tarvominimal
