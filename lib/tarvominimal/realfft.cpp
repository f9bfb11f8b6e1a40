/*
 * Wraps a forward and an inverse FFTW plan that share one pair of buffers owned by the object.
 * Samples are copied in and out, while the spectrum is read or edited in place between the calls.
 */
#include "realfft.h"

#include <fftw3.h>

#include <algorithm>
#include <mutex>

namespace tarvominimal {

namespace {

// FFTW's planner is not thread-safe; plans are made and destroyed under it.
std::mutex s_plannerMutex;

} // namespace

// Keeps FFTW's types out of the header. Both plans are bound to these two buffers, which must
// therefore outlive them.
struct RealFft::Plans {
    float* time = nullptr;
    fftwf_complex* frequency = nullptr;
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
};

RealFft::RealFft(int size)
        : m_size(size),
          m_pPlans(std::make_unique<Plans>()) {
    std::lock_guard<std::mutex> lock(s_plannerMutex);
    m_pPlans->time = fftwf_alloc_real(static_cast<size_t>(size));
    m_pPlans->frequency = fftwf_alloc_complex(static_cast<size_t>(size / 2 + 1));
    // FFTW_ESTIMATE picks a plan without timing trials, which keeps construction quick.
    m_pPlans->forward = fftwf_plan_dft_r2c_1d(
            size, m_pPlans->time, m_pPlans->frequency, FFTW_ESTIMATE);
    m_pPlans->inverse = fftwf_plan_dft_c2r_1d(
            size, m_pPlans->frequency, m_pPlans->time, FFTW_ESTIMATE);
}

RealFft::~RealFft() {
    std::lock_guard<std::mutex> lock(s_plannerMutex);
    fftwf_destroy_plan(m_pPlans->forward);
    fftwf_destroy_plan(m_pPlans->inverse);
    fftwf_free(m_pPlans->time);
    fftwf_free(m_pPlans->frequency);
}

void RealFft::forward(const float* input) {
    std::copy(input, input + m_size, m_pPlans->time);
    // fftwf_execute is thread-safe, unlike the planner, and the buffers belong to this object, so
    // no lock is taken.
    fftwf_execute(m_pPlans->forward);
}

void RealFft::inverse(float* output) {
    // The c2r transform overwrites its input, which is fine here.
    fftwf_execute(m_pPlans->inverse);
    std::copy(m_pPlans->time, m_pPlans->time + m_size, output);
}

// fftwf_complex is two floats, real then imaginary, the layout of std::complex<float>. The pointer
// holds for the object's life, but each transform overwrites the bins behind it.
std::complex<float>* RealFft::spectrum() {
    return reinterpret_cast<std::complex<float>*>(m_pPlans->frequency);
}

} // namespace tarvominimal
