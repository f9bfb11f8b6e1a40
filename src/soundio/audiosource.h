#pragma once

#include "soundio/audiopath.h"
#include "util/types.h"

// An engine part that hands the sound devices their output buffers. The
// sound manager asks for the buffer of each registered output path and
// reads it after every engine callback. Not deleted through this
// interface.
class AudioSource {
  public:
    // The samples of the output path for the current callback
    // (interleaved stereo), valid until the next callback.
    virtual const CSAMPLE* buffer(AudioOutput output) const = 0;
    // The output path got a device.
    virtual void onOutputConnected(AudioOutput output) {
        Q_UNUSED(output);
    }
    // The output path lost its device.
    virtual void onOutputDisconnected(AudioOutput output) {
        Q_UNUSED(output);
    }

  protected:
    ~AudioSource() = default;
};
