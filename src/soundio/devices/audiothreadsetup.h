#pragma once

#include "util/types.h"

class ControlProxy;
namespace tarvo {
class Logger;
}

// The floating-point set-up of the sound callback thread: denormals are
// treated as zero and results flushed to zero, so that filters decaying to
// silence do not slow down. Logs what it changes and whether it works,
// each check line prefixed by checkPrefix.
void enableDenormalsToZero(const tarvo::Logger& logger, const char* checkPrefix);
// Callback thread: the same without logging.
void setDenormalsToZero();

// "[Master]" "audio_latency_usage": the share of the buffer time spent in
// the clock-reference callbacks, updated every 1/30 s of audio.
class AudioLatencyUsage {
  public:
    AudioLatencyUsage();
    ~AudioLatencyUsage();
    AudioLatencyUsage(const AudioLatencyUsage&) = delete;
    AudioLatencyUsage& operator=(const AudioLatencyUsage&) = delete;

    // Callback thread, at the end of each callback: its frames and the
    // nanoseconds spent in it so far.
    void update(SINT frames, double sampleRate, qint64 callbackNs);

  private:
    ControlProxy* m_pControl; // owned
    qint64 m_timeInAudioCallbackNs;
    SINT m_framesSinceUpdate;
};
