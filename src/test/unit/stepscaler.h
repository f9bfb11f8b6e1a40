#pragma once

#include <cmath>

#include "engine/enginebufferscale.h"

// Consumes the frames of the buffer at the tempo; writes nothing.
class StepScaler : public EngineBufferScale {
  public:
    void clear() override {
    }
    double getScaled(CSAMPLE* pOutput, SINT iOutputBufferSize) override {
        Q_UNUSED(pOutput);
        return std::round((iOutputBufferSize / 2) * m_dTempoRatio);
    }
};

// Outlive the deck, which does not own them.
struct StepScalers {
    StepScaler m_vinylScaler;
    StepScaler m_keylockScaler;
};
