#pragma once

#include "util/types.h"

namespace tarvo {

// Channel count and sample rate of an audio stream with their validity
// rules. A value of 0 means "not known yet".
class AudioSignal {
  public:
    // The samples of a frame lie next to each other; the only layout here.
    enum class SampleLayout : SINT {
        Interleaved = 1,
    };

    static constexpr SINT kChannelCountMin = 1;
    static constexpr SINT kChannelCountMax = 255;
    static constexpr SINT kSampleRateMin = 8000;
    static constexpr SINT kSampleRateMax = 192000;

    AudioSignal() = default;
    AudioSignal(SINT channelCount, SINT sampleRate);
    virtual ~AudioSignal() = default;

    SINT channelCount() const { return m_channelCount; }
    SampleLayout sampleLayout() const { return m_sampleLayout; }
    SINT sampleRate() const { return m_sampleRate; }

    // Refuse negative values with a warning; 0 is accepted.
    bool setChannelCount(SINT channelCount);
    bool setSampleRate(SINT sampleRate);

    bool hasValidChannelCount() const {
        return m_channelCount >= kChannelCountMin && m_channelCount <= kChannelCountMax;
    }
    bool hasValidSampleRate() const {
        return m_sampleRate >= kSampleRateMin && m_sampleRate <= kSampleRateMax;
    }

    // Both rules hold; logs one warning per broken rule.
    virtual bool verifyReadable() const;

    SINT frames2samples(SINT frames) const { return frames * m_channelCount; }
    SINT samples2frames(SINT samples) const { return samples / m_channelCount; }

  private:
    SINT m_channelCount = 0;
    SampleLayout m_sampleLayout = SampleLayout::Interleaved;
    SINT m_sampleRate = 0;
};

} // namespace tarvo
