#pragma once

#include "util/audiosignal.h"

namespace tarvo {

// The format of the buffers an engine callback passes: sample rate,
// channel count and frames per buffer.
class EngineParameters : public AudioSignal {
  public:
    EngineParameters(SINT sampleRate, SINT framesPerBuffer)
            : AudioSignal(kEngineChannelCount, sampleRate),
              m_framesPerBuffer(framesPerBuffer) {
    }

    SINT framesPerBuffer() const {
        return m_framesPerBuffer;
    }
    SINT samplesPerBuffer() const {
        return m_framesPerBuffer * channelCount();
    }

  private:
    static constexpr SINT kEngineChannelCount = 2;

    SINT m_framesPerBuffer;
};

} // namespace tarvo
