#pragma once

#include <cstdint>

// The ReplayGain 1.0 loudness analysis of one title at a time: equal-loudness
// filtering, 50 ms RMS windows, a histogram of window loudness in 0.01 dB
// steps and the 95th percentile against the 64.82 dB pink-noise reference.
// Input is at 16-bit sample scale. No allocation after construction; no
// locks: one thread at a time.
class ReplayGain {
  public:
    // Returned by titleGain() when no complete window was measured.
    static constexpr float kGainNotEnoughSamples = -24601.0f;

    ReplayGain();
    virtual ~ReplayGain() = default;

    // False for a channel count other than 1 or 2 or an unsupported rate.
    bool initialise(int sampleRate, int channels);
    // False for a rate outside 48000, 44100, 32000, 24000, 22050, 16000,
    // 12000, 11025 and 8000 Hz.
    bool resetSampleRate(int sampleRate);
    // With one channel the right input is ignored. False when the object is
    // not initialised.
    bool process(const float* left, const float* right, int frames);
    // The gain in dB of everything processed since the last call, then a
    // clean state for the next title at the same rate.
    float titleGain();

  private:
    static constexpr int kOrder = 10;
    static constexpr int kMaxWindow = 2401; // 48000 x 0.05 + 1
    static constexpr int kHistogramSize = 12000;

    void clearHistory();
    void filterChannel(const float* input, int inputPos, int count,
            const float* preBuffer, float* stepBuffer, float* outBuffer, double* pSum);

    int m_channels = 0;
    float m_leftPre[2 * kOrder];
    float m_rightPre[2 * kOrder];
    float m_leftStep[kMaxWindow + kOrder];
    float m_rightStep[kMaxWindow + kOrder];
    float m_leftOut[kMaxWindow + kOrder];
    float m_rightOut[kMaxWindow + kOrder];
    int m_windowLength = 0;
    int m_windowCount = 0;
    double m_leftSum = 0.0;
    double m_rightSum = 0.0;
    int m_rateIndex = -1;
    uint32_t m_histogram[kHistogramSize];
};
