#pragma once

#include <atomic>

#include "util/types.h"

// Moves a compression ratio towards a strength while a key signal is above a
// threshold (attack) and back towards 0 when it is not (decay); the gain is
// 1 - ratio. The parameters may be rewritten from any thread while the
// engine uses them; the ratio and the key flag belong to the engine thread.
class EngineSideChainCompressor {
  public:
    EngineSideChainCompressor();
    virtual ~EngineSideChainCompressor();

    void setParameters(CSAMPLE threshold,
            CSAMPLE strength,
            unsigned int attack_time,
            unsigned int decay_time);

    // Engine thread, once per buffer before the key is examined.
    void clearKeys() {
        m_bAboveThreshold = false;
    }

    // Engine thread. Sets the key flag when the signed mean of some frame
    // exceeds the threshold; never clears it.
    void processKey(const CSAMPLE* pIn, const int iBufferSize);

    // Engine thread. Advances the ratio by one buffer and returns 1 - ratio.
    double calculateCompressedGain(int frames);

  private:
    void calculateRates();

    CSAMPLE m_compressRatio = 0;
    bool m_bAboveThreshold = false;
    std::atomic<CSAMPLE> m_threshold{1.0f};
    std::atomic<CSAMPLE> m_strength{0};
    std::atomic<unsigned int> m_attackTime{0};
    std::atomic<unsigned int> m_decayTime{0};
    std::atomic<CSAMPLE> m_attackPerFrame{0};
    std::atomic<CSAMPLE> m_decayPerFrame{0};
};
