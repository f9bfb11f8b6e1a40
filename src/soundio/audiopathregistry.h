#pragma once

#include "soundio/audiopath.h"

class AudioDestination;
class AudioSource;

// Where the engine's parts announce the paths they fill or consume (the
// sound manager). Main thread.
class AudioPathRegistry {
  public:
    virtual void registerOutput(const AudioOutput& output, AudioSource* pSource) = 0;
    virtual void registerInput(const AudioInput& input, AudioDestination* pDestination) = 0;

  protected:
    ~AudioPathRegistry() = default;
};
