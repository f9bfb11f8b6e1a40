#pragma once

#include "soundio/audiopath.h"
#include "util/types.h"

// A receiver of sound-card input. Not deleted through this interface.
class AudioDestination {
  public:
    // Sound callback thread, before the engine runs: the path's input
    // samples of this callback, interleaved stereo.
    virtual void receiveBuffer(AudioInput input,
            const CSAMPLE* pBuffer,
            unsigned int iNumFrames) = 0;
    // The input path got a device.
    virtual void onInputConfigured(AudioInput input) {
        Q_UNUSED(input);
    }
    // The input path lost its device.
    virtual void onInputUnconfigured(AudioInput input) {
        Q_UNUSED(input);
    }

  protected:
    ~AudioDestination() = default;
};
