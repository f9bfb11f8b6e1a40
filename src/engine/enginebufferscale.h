#pragma once

#include <QObject>

#include "util/audiosignal.h"
#include "util/types.h"

// Turns a deck's source audio into output audio at a rate. Scalers pull
// source samples from the deck's read-ahead manager. Engine thread only.
class EngineBufferScale : public QObject {
    Q_OBJECT
  public:
    EngineBufferScale();
    ~EngineBufferScale() override = default;

    // Base rate = track sample rate / mixer sample rate. The tempo ratio is
    // the signed deck speed (negative plays backwards), the pitch ratio the
    // wanted pitch factor. A scaler may write back the values it uses.
    virtual void setScaleParameters(double baseRate, double* pTempoRatio, double* pPitchRatio);
    // Not on the engine thread: the time-stretchers rebuild their buffers.
    virtual void setSampleRate(SINT sampleRate);
    virtual void clear() = 0;
    // Fills iOutputBufferSize interleaved stereo samples; returns the source
    // frames taken from the read-ahead manager.
    virtual double getScaled(CSAMPLE* pOutput, SINT iOutputBufferSize) = 0;
    // Source frames the scaler has counted as taken but not yet let out:
    // the heard position is the play position less these.
    virtual double getLatencyFrames() const {
        return 0.0;
    }

  protected:
    tarvo::AudioSignal m_outputSignal;
    double m_dBaseRate;
    double m_dTempoRatio;
    double m_dPitchRatio;
};
