#pragma once

#include <memory>

#include "engine/enginebufferscale.h"

class ReadAheadManager;

namespace RubberBand {
class RubberBandStretcher;
} // namespace RubberBand

// Time-stretching through Rubber Band's real-time stretcher: tempo and
// pitch independent.
class EngineBufferScaleRubberBand : public EngineBufferScale {
    Q_OBJECT
  public:
    explicit EngineBufferScaleRubberBand(ReadAheadManager* pReadAheadManager);
    ~EngineBufferScaleRubberBand() override;

    // A speed below 1/128 becomes 0 (written back).
    void setScaleParameters(double baseRate, double* pTempoRatio, double* pPitchRatio) override;
    // Allocates a new stretcher; only when the mixer's sample rate changes.
    void setSampleRate(SINT sampleRate) override;
    void clear() override;
    double getScaled(CSAMPLE* pOutput, SINT iOutputBufferSize) override;
    double getLatencyFrames() const override;

  private:
    void initializeRubberBand();
    SINT retrieveAndDeinterleave(CSAMPLE* pOutput, SINT frames);
    void deinterleaveAndProcess(const CSAMPLE* pInput, SINT frames, bool flush);

    ReadAheadManager* m_pReadAheadManager;
    std::unique_ptr<RubberBand::RubberBandStretcher> m_pRubberBand;
    CSAMPLE* m_retrieveBuffer[2]; // per channel
    CSAMPLE* m_pBuffer;           // interleaved reads
    bool m_bBackwards;
    double m_windowScale; // the stretcher's window over 2048 frames
    double m_dPitchScale;
    double m_latencyFrames;
};
