#pragma once

#include "engine/enginebufferscale.h"

class ReadAheadManager;

// The internal buffer's length in samples: the most the linear scaler
// pulls from the read-ahead manager at once.
constexpr SINT kiLinearScaleReadAheadLength = 10240;

// Linear interpolation between source frames; pitch follows speed. Used for
// normal play, scratching, extreme speeds and reversing. A rate change
// within one buffer ramps linearly; a change of direction slows to 0 in the
// first half and speeds up the other way in the second.
class EngineBufferScaleLinear : public EngineBufferScale {
    Q_OBJECT
  public:
    explicit EngineBufferScaleLinear(ReadAheadManager* pReadAheadManager);
    ~EngineBufferScaleLinear() override;

    // The pitch ratio is ignored; neither value is changed.
    void setScaleParameters(double baseRate, double* pTempoRatio, double* pPitchRatio) override;
    void clear() override;
    double getScaled(CSAMPLE* pOutput, SINT iOutputBufferSize) override;

  private:
    double doScale(CSAMPLE* pOutput, SINT outputSize);
    double doCopy(CSAMPLE* pOutput, SINT outputSize);
    // Replaces the internal buffer by the next samples; returns how many.
    SINT refill(double rate, SINT samples);

    ReadAheadManager* m_pReadAheadManager;
    CSAMPLE* m_pBufferInt;
    SINT m_bufferIntSize; // samples held in m_pBufferInt
    double m_dRate;
    double m_dOldRate;
    double m_dCurrentFrame; // within m_pBufferInt, may be fractional or -1 < x < 0
    double m_dNextFrame;
    CSAMPLE m_floorSampleOld[2]; // the frame before the internal buffer
    bool m_bClear;
};
