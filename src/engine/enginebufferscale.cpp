/*
 * Stores the state the scalers share: ratios start at 1.0, and setScaleParameters() keeps the
 * requested values without writing anything back through the caller's pointers.
 */
#include "engine/enginebufferscale.h"

EngineBufferScale::EngineBufferScale()
        : m_outputSignal(2, 44100),
          m_dBaseRate(1.0),
          m_dTempoRatio(1.0),
          m_dPitchRatio(1.0) {
}

void EngineBufferScale::setScaleParameters(
        double baseRate, double* pTempoRatio, double* pPitchRatio) {
    m_dBaseRate = baseRate;
    m_dTempoRatio = *pTempoRatio;
    m_dPitchRatio = *pPitchRatio;
}

void EngineBufferScale::setSampleRate(SINT sampleRate) {
    m_outputSignal.setSampleRate(sampleRate);
}
