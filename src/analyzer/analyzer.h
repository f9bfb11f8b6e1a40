#pragma once

#include "track/trackpointer.h"

// One step of track analysis, run by the AnalyzerQueue on its thread. Every
// operation is called on every analyzer; one whose initialize() returned
// false ignores process(), cleanup() and finalize() for that track.
class Analyzer {
  public:
    // totalSamples counts interleaved stereo samples (frames x 2).
    virtual bool initialize(TrackPointer tio, int sampleRate, int totalSamples) = 0;
    // True when there is nothing to do: switched off, or a current result
    // is stored (and loaded into the track where results are loaded).
    virtual bool isDisabledOrLoadStoredSuccess(TrackPointer tio) const = 0;
    // count interleaved stereo samples.
    virtual void process(const float* pIn, const int iLen) = 0;
    // Drops the state of an interrupted analysis.
    virtual void cleanup(TrackPointer tio) = 0;
    // Completes the analysis and stores the result.
    virtual void finalize(TrackPointer tio) = 0;
    virtual ~Analyzer() = default;
};
