#pragma once

#include <memory>

#include "engine/enginebufferscale.h"

class ReadAheadManager;

namespace soundtouch {
class SoundTouch;
} // namespace soundtouch

// Time-stretching through SoundTouch: tempo and pitch independent.
class EngineBufferScaleST : public EngineBufferScale {
    Q_OBJECT
  public:
    explicit EngineBufferScaleST(ReadAheadManager* pReadAheadManager);
    ~EngineBufferScaleST() override;

    // |tempo| above 100 becomes 100, below 0.01 becomes 0; the tempo is
    // written back with its sign.
    void setScaleParameters(double baseRate, double* pTempoRatio, double* pPitchRatio) override;
    void setSampleRate(SINT sampleRate) override;
    void clear() override;
    double getScaled(CSAMPLE* pOutput, SINT iOutputBufferSize) override;

  private:
    // The back buffer in frames: what SoundTouch is pre-fed at the slowest
    // tempo, and the most read from the read-ahead manager at once.
    static constexpr SINT kBackBufferFrames = 519;

    ReadAheadManager* m_pReadAheadManager;
    std::unique_ptr<soundtouch::SoundTouch> m_pSoundTouch;
    CSAMPLE* m_pBuffer; // channels * kBackBufferFrames samples
    bool m_bBackwards;
};
