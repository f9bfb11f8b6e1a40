/*
 * Turns blocks of samples into a single gain per title. Each channel passes through two recursive
 * filters in turn, and the squared output is summed until a window is full. That window's mean
 * power becomes one histogram count, from which the gain is read at the end. Filter history, the
 * partly filled window and the histogram persist between process calls, so a title may arrive in
 * blocks of any size. A successful initialise must come first.
 */
#include "replaygain/replaygain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "replaygain/replaygaintables.h"

namespace {

// The position of a rate here is also its row in the coefficient tables, so both must keep the
// same order.
constexpr int kRates[replaygain::kRateCount] = {
        48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000};

constexpr double kPercentile = 0.95;
constexpr float kPinkReference = 64.82f;
// One unit of log10 of power is 10 dB. titleGain multiplies by 0.01 to undo this scale, so the two
// must change together.
constexpr double kStepsPerBel = 1000.0; // 100 steps per dB

// y[n] = sum b[k] x[n-k] - sum a[k] y[n-k], k >= 1 for a. Products in
// single precision, sums in double. in and out may reach back ORDER samples.
template<int ORDER>
void filter(const float* in, float* out, int count, const float* b, const float* a) {
    // Runs strictly forward, because each output feeds the ones after it.
    for (int n = 0; n < count; ++n) {
        double y = static_cast<double>(in[n] * b[0]);
        for (int k = 1; k <= ORDER; ++k) {
            y += static_cast<double>(in[n - k] * b[k]);
            y -= static_cast<double>(out[n - k] * a[k]);
        }
        out[n] = static_cast<float>(y);
    }
}

} // namespace

ReplayGain::ReplayGain() {
    std::memset(m_leftPre, 0, sizeof(m_leftPre));
    std::memset(m_rightPre, 0, sizeof(m_rightPre));
    std::memset(m_leftStep, 0, sizeof(m_leftStep));
    std::memset(m_rightStep, 0, sizeof(m_rightStep));
    std::memset(m_leftOut, 0, sizeof(m_leftOut));
    std::memset(m_rightOut, 0, sizeof(m_rightOut));
    std::memset(m_histogram, 0, sizeof(m_histogram));
}

bool ReplayGain::initialise(int sampleRate, int channels) {
    if (channels != 1 && channels != 2) {
        return false;
    }
    if (!resetSampleRate(sampleRate)) {
        return false;
    }
    // Set only once the rate is accepted, so a new object whose setup failed still has 0 channels
    // and process refuses it.
    m_channels = channels;
    return true;
}

void ReplayGain::clearHistory() {
    // Only the first kOrder entries carry history; the rest is written before it is read.
    std::fill(m_leftPre, m_leftPre + kOrder, 0.0f);
    std::fill(m_rightPre, m_rightPre + kOrder, 0.0f);
    std::fill(m_leftStep, m_leftStep + kOrder, 0.0f);
    std::fill(m_rightStep, m_rightStep + kOrder, 0.0f);
    std::fill(m_leftOut, m_leftOut + kOrder, 0.0f);
    std::fill(m_rightOut, m_rightOut + kOrder, 0.0f);
}

bool ReplayGain::resetSampleRate(int sampleRate) {
    clearHistory();
    const int* pRate = std::find(std::begin(kRates), std::end(kRates), sampleRate);
    if (pRate == std::end(kRates)) {
        return false;
    }
    m_rateIndex = static_cast<int>(pRate - std::begin(kRates));
    // Rounded up to whole samples: 11025 Hz gives 551.25, so 552.
    m_windowLength = static_cast<int>(std::ceil(sampleRate * 0.05));
    m_windowCount = 0;
    m_leftSum = 0.0;
    m_rightSum = 0.0;
    std::memset(m_histogram, 0, sizeof(m_histogram));
    return true;
}

void ReplayGain::filterChannel(const float* input, int inputPos, int count,
        const float* preBuffer, float* stepBuffer, float* outBuffer, double* pSum) {
    // Below position kOrder the inputs and their history come from the
    // pre-buffer, which holds the previous call's last samples.
    const float* pIn = inputPos < kOrder ? preBuffer + kOrder + inputPos : input + inputPos;
    // The kOrder offset leaves room for the filters to look back before the window's first sample.
    float* pStep = stepBuffer + kOrder + m_windowCount;
    float* pOut = outBuffer + kOrder + m_windowCount;
    filter<kOrder>(pIn, pStep, count,
            replaygain::kYuleB[m_rateIndex], replaygain::kYuleA[m_rateIndex]);
    filter<2>(pStep, pOut, count,
            replaygain::kButterB[m_rateIndex], replaygain::kButterA[m_rateIndex]);
    double sum = *pSum;
    for (int i = 0; i < count; ++i) {
        sum += static_cast<double>(pOut[i]) * static_cast<double>(pOut[i]);
    }
    *pSum = sum;
}

bool ReplayGain::process(const float* left, const float* right, int frames) {
    if (m_channels != 1 && m_channels != 2) {
        return false;
    }
    if (frames <= 0) {
        return true;
    }
    if (m_channels == 1) {
        // Both sums then come out equal, and halving their total below gives the mono power.
        right = left;
    }

    // Puts the start of this block right behind the previous block's tail, so the first samples
    // see continuous history.
    const int head = std::min(frames, kOrder);
    std::memcpy(m_leftPre + kOrder, left, head * sizeof(float));
    std::memcpy(m_rightPre + kOrder, right, head * sizeof(float));

    int position = 0;
    int remaining = frames;
    while (remaining > 0) {
        int batch = std::min(remaining, m_windowLength - m_windowCount);
        if (position < kOrder) {
            // Stops a batch where the pre-buffer ends; from there on the input itself holds enough
            // history.
            batch = std::min(batch, kOrder - position);
        }
        filterChannel(left, position, batch, m_leftPre, m_leftStep, m_leftOut, &m_leftSum);
        filterChannel(right, position, batch, m_rightPre, m_rightStep, m_rightOut, &m_rightSum);
        remaining -= batch;
        position += batch;
        m_windowCount += batch;

        if (m_windowCount == m_windowLength) {
            // A mean square of 1000000 gives 6000, which ends as a gain of 64.82 - 60 = 4.82 dB.
            // The tiny addend keeps log10 finite for silence, which lands in step 0.
            const double value = kStepsPerBel *
                    std::log10((m_leftSum + m_rightSum) / m_windowCount * 0.5 + 1e-37);
            const int step = value <= 0.0
                    ? 0
                    : static_cast<int>(std::min(value, double(kHistogramSize - 1)));
            ++m_histogram[step];
            m_leftSum = 0.0;
            m_rightSum = 0.0;
            // The window's last kOrder outputs become the history in front of the next window.
            std::memmove(m_leftStep, m_leftStep + m_windowCount, kOrder * sizeof(float));
            std::memmove(m_rightStep, m_rightStep + m_windowCount, kOrder * sizeof(float));
            std::memmove(m_leftOut, m_leftOut + m_windowCount, kOrder * sizeof(float));
            std::memmove(m_rightOut, m_rightOut + m_windowCount, kOrder * sizeof(float));
            m_windowCount = 0;
        }
        if (m_windowCount > m_windowLength) {
            return false;
        }
    }

    // A short block replaces only part of the tail: with 4 frames, the 6 newest old samples move
    // down and the 4 new ones follow.
    if (frames < kOrder) {
        std::memmove(m_leftPre, m_leftPre + frames, (kOrder - frames) * sizeof(float));
        std::memmove(m_rightPre, m_rightPre + frames, (kOrder - frames) * sizeof(float));
        std::memcpy(m_leftPre + kOrder - frames, left, frames * sizeof(float));
        std::memcpy(m_rightPre + kOrder - frames, right, frames * sizeof(float));
    } else {
        std::memcpy(m_leftPre, left + frames - kOrder, kOrder * sizeof(float));
        std::memcpy(m_rightPre, right + frames - kOrder, kOrder * sizeof(float));
    }
    return true;
}

float ReplayGain::titleGain() {
    uint64_t count = 0;
    for (uint32_t entry : m_histogram) {
        count += entry;
    }
    float gain = kGainNotEnoughSamples;
    if (count > 0) {
        // Counts down from the loudest step through the top 5% of windows: with 30 windows the
        // budget is 2, so the second loudest decides.
        int64_t budget = static_cast<int64_t>(std::ceil(count * (1.0 - kPercentile)));
        int i = kHistogramSize;
        while (i-- > 0) {
            budget -= m_histogram[i];
            if (budget <= 0) {
                break;
            }
        }
        gain = kPinkReference - static_cast<float>(i) * 0.01f;
    }
    std::memset(m_histogram, 0, sizeof(m_histogram));
    clearHistory();
    // Samples of an unfinished window are dropped, not carried into the next title.
    m_windowCount = 0;
    m_leftSum = 0.0;
    m_rightSum = 0.0;
    return gain;
}
