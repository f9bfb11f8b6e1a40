/*
 * Decides from a key signal how far another signal is to be turned down. Per buffer the engine
 * calls clearKeys, then processKey, then calculateCompressedGain, which moves the ratio by one
 * step in the direction the flag asks for. setParameters stores its values in atomics and derives
 * the per-frame rates from them, so the engine only has to multiply.
 */
#include "engine/enginesidechaincompressor.h"

#include <QDebug>
#include <algorithm>

namespace {

// Each value stands alone and guards no other data, so relaxed order is enough; for a buffer the
// engine may pair a new strength with old rates.
constexpr auto kRelaxed = std::memory_order_relaxed;

// Built for AVX2 and for the x86-64 baseline, as the mixing kernels are:
// the key of a silent bus is scanned whole every callback.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__) && \
        !defined(__SANITIZE_THREAD__)
#define TARVO_KEY_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define TARVO_KEY_KERNEL
#endif

// Blocks of frames without an exit inside vectorise; the first block with
// a frame above the threshold ends the search.
TARVO_KEY_KERNEL bool anyFrameAbove(const CSAMPLE* pIn, int numFrames, CSAMPLE threshold) {
    constexpr int kBlockFrames = 64;
    for (int block = 0; block < numFrames; block += kBlockFrames) {
        const int end = std::min(numFrames, block + kBlockFrames);
        int above = 0;
        for (int frame = block; frame < end; ++frame) {
            // The mean is signed: 0.5 left with -0.5 right gives 0 and does not count.
            above |= static_cast<int>((pIn[2 * frame] + pIn[2 * frame + 1]) * 0.5f > threshold);
        }
        if (above != 0) {
            return true;
        }
    }
    return false;
}

} // namespace

EngineSideChainCompressor::EngineSideChainCompressor() = default;

EngineSideChainCompressor::~EngineSideChainCompressor() = default;

void EngineSideChainCompressor::setParameters(CSAMPLE threshold,
        CSAMPLE strength,
        unsigned int attack_time,
        unsigned int decay_time) {
    m_threshold.store(threshold, kRelaxed);
    m_strength.store(strength, kRelaxed);
    m_attackTime.store(attack_time, kRelaxed);
    m_decayTime.store(decay_time, kRelaxed);
    calculateRates();
}

// Times are in frames: strength 0.9 over 2205 frames gives about 0.000408 per frame, and a time of
// 0 allows the whole strength in one frame.
void EngineSideChainCompressor::calculateRates() {
    const CSAMPLE strength = m_strength.load(kRelaxed);
    const unsigned int attackTime = m_attackTime.load(kRelaxed);
    const unsigned int decayTime = m_decayTime.load(kRelaxed);
    CSAMPLE attackPerFrame = attackTime == 0 ? strength : strength / attackTime;
    CSAMPLE decayPerFrame = decayTime == 0 ? strength : strength / decayTime;
    // Written as a negation so that NaN is caught along with zero and negative rates. With a
    // strength of 0 the decay rate would otherwise be 0 too, and a ratio left from before would
    // never fall.
    if (!(attackPerFrame > 0)) {
        attackPerFrame = 0.005f;
    }
    if (!(decayPerFrame > 0)) {
        decayPerFrame = 0.005f;
    }
    m_attackPerFrame.store(attackPerFrame, kRelaxed);
    m_decayPerFrame.store(decayPerFrame, kRelaxed);
    qDebug() << "Compressor attack per frame: " << attackPerFrame
             << "decay per frame: " << decayPerFrame;
}

void EngineSideChainCompressor::processKey(const CSAMPLE* pIn, const int iBufferSize) {
    if (anyFrameAbove(pIn, iBufferSize / 2, m_threshold.load(kRelaxed))) {
        m_bAboveThreshold = true;
    }
}

double EngineSideChainCompressor::calculateCompressedGain(int frames) {
    const CSAMPLE strength = m_strength.load(kRelaxed);
    const CSAMPLE attackPerFrame = m_attackPerFrame.load(kRelaxed);
    const CSAMPLE decayPerFrame = m_decayPerFrame.load(kRelaxed);
    const CSAMPLE fFrames = static_cast<CSAMPLE>(frames);
    if (m_bAboveThreshold) {
        if (m_compressRatio < strength) {
            m_compressRatio += attackPerFrame * fFrames;
            // At 0.000408 per frame, 512 frames make a step of about 0.209, so the fifth buffer
            // would reach 1.045 and is held at a strength of 0.9.
            if (m_compressRatio > strength) {
                m_compressRatio = strength;
            }
        } else if (m_compressRatio > strength) {
            // Undershoot is corrected by the next attack step.
            m_compressRatio -= decayPerFrame * fFrames;
        }
    } else {
        if (m_compressRatio > 0) {
            m_compressRatio -= decayPerFrame * fFrames;
            if (m_compressRatio < 0) {
                m_compressRatio = 0;
            }
        } else if (m_compressRatio < 0) {
            qWarning() << "Programming error, below-zero compression detected.";
            m_compressRatio += attackPerFrame * fFrames;
        }
    }
    return 1. - m_compressRatio;
}
