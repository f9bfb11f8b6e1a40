/*
 * Resamples the deck's audio by linear interpolation between neighbouring source frames.
 * getScaled() ramps from the previous rate to the one set by setScaleParameters(), using one
 * doScale() pass, or two that meet at rate 0 when the direction turns. doScale() hands a steady
 * rate of exactly 1 or -1 to doCopy(). Both share m_pBufferInt and m_dNextFrame, the next output
 * position within that buffer, so leftovers carry over between calls. The returned count is of
 * source frames fetched, not of frames heard.
 */
#include "engine/enginebufferscalelinear.h"

#include <algorithm>
#include <cmath>

#include "engine/readaheadmanager.h"
#include "util/logger.h"
#include "util/sampleutil.h"

namespace {

const tarvo::Logger kLogger("EngineBufferScaleLinear");

// A second empty read in a row within one call gives up.
constexpr int kMaxReadFailures = 2;

} // namespace

// The scaler owns its sample buffer but not the read-ahead manager, which must stay alive for as
// long as getScaled() is called.
EngineBufferScaleLinear::EngineBufferScaleLinear(ReadAheadManager* pReadAheadManager)
        : m_pReadAheadManager(pReadAheadManager),
          m_pBufferInt(SampleUtil::alloc(kiLinearScaleReadAheadLength)),
          m_bufferIntSize(0),
          m_dRate(1.0),
          m_dOldRate(1.0),
          m_dCurrentFrame(0.0),
          m_dNextFrame(0.0),
          m_floorSampleOld{0.0f, 0.0f},
          m_bClear(false) {
    SampleUtil::clear(m_pBufferInt, kiLinearScaleReadAheadLength);
}

EngineBufferScaleLinear::~EngineBufferScaleLinear() {
    SampleUtil::free(m_pBufferInt);
}

void EngineBufferScaleLinear::setScaleParameters(
        double baseRate, double* pTempoRatio, double* pPitchRatio) {
    // Plain resampling cannot move pitch apart from tempo, so the wanted pitch is ignored.
    Q_UNUSED(pPitchRatio);
    m_dOldRate = m_dRate;
    // Source frames per output frame: tempo 1.0 on a 44100 Hz track in a 48000 Hz mixer gives
    // 0.91875.
    m_dRate = *pTempoRatio * baseRate;
}

void EngineBufferScaleLinear::clear() {
    // Only flagged here, because a setScaleParameters() call before the next getScaled() would set
    // m_dOldRate again and bring the ramp back.
    m_bClear = true;
    m_bufferIntSize = 0;
    m_dNextFrame = 0.0;
    m_floorSampleOld[0] = 0.0f;
    m_floorSampleOld[1] = 0.0f;
}

double EngineBufferScaleLinear::getScaled(CSAMPLE* pOutput, SINT iOutputBufferSize) {
    // Returns before the flag is consumed, so a pending clear still applies to the next buffer
    // that has room.
    if (iOutputBufferSize == 0) {
        return 0.0;
    }
    if (m_bClear) {
        m_dOldRate = m_dRate; // no ramp after a clear
        m_bClear = false;
    }
    const double newRate = m_dRate;
    // A product of 0 counts as no turn, so starting from or stopping at rate 0 takes a single
    // ramp.
    if (m_dOldRate * newRate >= 0.0) {
        return doScale(pOutput, iOutputBufferSize);
    }

    // Direction change: slow down to 0 in the first half, then speed up
    // the other way in the second.
    const SINT firstHalf = (iOutputBufferSize / 2) & ~SINT(1);
    // firstHalf is rounded down to an even count so that no stereo frame is split: 1030 samples
    // divide into 514 and 516.
    m_dRate = 0.0;
    double framesRead = doScale(pOutput, firstHalf);

    const SINT nextSample = static_cast<SINT>(std::ceil(m_dNextFrame)) * 2;
    if (nextSample >= 0 && nextSample + 1 < m_bufferIntSize) {
        m_floorSampleOld[0] = m_pBufferInt[nextSample];
        m_floorSampleOld[1] = m_pBufferInt[nextSample + 1];
    }

    // Read back what the old direction read but did not use, so that the
    // read-ahead position turns with the deck.
    SINT unusedSamples = m_bufferIntSize -
            2 * (static_cast<SINT>(std::ceil(m_dCurrentFrame)) + 1);
    unusedSamples += unusedSamples & 1;
    // With 64 samples buffered and the current frame at 20.5, frames up to 21 count as used, which
    // leaves 64 - 44 = 20 samples to read back. Their content is discarded; only the reader's
    // movement matters.
    if (unusedSamples > 0) {
        const SINT samplesRead = m_pReadAheadManager->getNextSamples(
                newRate, m_pBufferInt, std::min(unusedSamples, kiLinearScaleReadAheadLength));
        framesRead += samplesRead / 2;
    }
    // What is buffered runs in the old direction, so emptying the buffer forces doScale() to fetch
    // anew.
    m_bufferIntSize = 0;
    m_dCurrentFrame = -(m_dCurrentFrame - std::floor(m_dCurrentFrame));
    // Mirrors the fraction for the new direction: 7.25 becomes 0.75.
    m_dNextFrame = 1.0 - (m_dNextFrame - std::floor(m_dNextFrame));

    m_dOldRate = 0.0;
    m_dRate = newRate;
    framesRead += doScale(pOutput + firstHalf, iOutputBufferSize - firstHalf);
    return framesRead;
}

SINT EngineBufferScaleLinear::refill(double rate, SINT samples) {
    // The cap protects the fixed-size buffer; doScale() covers a larger need with further refills.
    const SINT request = std::min(samples, kiLinearScaleReadAheadLength);
    m_bufferIntSize = m_pReadAheadManager->getNextSamples(rate, m_pBufferInt, request);
    return m_bufferIntSize;
}

double EngineBufferScaleLinear::doScale(CSAMPLE* pOutput, SINT outputSize) {
    double rateOld = m_dOldRate;
    const double rateNew = m_dRate;
    // If no new parameters arrive, the next call then holds this rate instead of repeating the
    // ramp.
    m_dOldRate = m_dRate;

    if (rateNew * rateOld < 0.0) {
        kLogger.warning() << "EBSL::do_scale() can't change direction";
        rateOld = 0.0;
    }
    if (rateNew == rateOld && std::fabs(rateNew) == 1.0) {
        return doCopy(pOutput, outputSize);
    }

    const SINT frames = outputSize / 2;
    if (frames <= 0) {
        return 0.0;
    }
    // The steps form a series: 4 frames from rate 0 to 1 advance by 0, 0.25, 0.5 and 0.75,
    // together 1.5 source frames. The new rate itself is the first step of the next buffer.
    const double rateDelta = (rateNew - rateOld) / frames;
    double framesNeeded = std::fabs(
                                  static_cast<double>(frames) * (frames - 1) / 2.0 * rateDelta +
                                  frames * rateOld) +
            (m_dNextFrame - std::floor(m_dNextFrame));
    SINT unscaledFramesNeeded = static_cast<SINT>(framesNeeded);

    // The step per output frame moves from |rateOld| to |rateNew|.
    double rateAdd = std::fabs(rateOld);
    const double rateAddDelta = (rateOld < 0.0 || rateNew < 0.0) ? -rateDelta : rateDelta;
    // While slowing to 0 the new rate has no direction, so reads keep the old one.
    const double readRate = rateNew != 0.0 ? rateNew : rateOld;

    double framesRead = 0.0;
    int readFailures = 0;
    for (SINT i = 0; i < outputSize; i += 2) {
        m_dCurrentFrame = m_dNextFrame;
        SINT floorFrame = static_cast<SINT>(std::floor(m_dCurrentFrame));
        CSAMPLE floorLeft;
        CSAMPLE floorRight;
        CSAMPLE ceilLeft;
        CSAMPLE ceilRight;
        for (;;) {
            // A negative floor frame lies in the buffer already replaced; its saved copy is
            // blended with the first new frame.
            if (floorFrame < 0 && m_bufferIntSize >= 2) {
                floorLeft = m_floorSampleOld[0];
                floorRight = m_floorSampleOld[1];
                ceilLeft = m_pBufferInt[0];
                ceilRight = m_pBufferInt[1];
                break;
            }
            // Both neighbours must be buffered: with 8 samples, floor frame 2 passes (7 < 8) and
            // floor frame 3 does not.
            if (floorFrame >= 0 && 2 * floorFrame + 3 < m_bufferIntSize) {
                floorLeft = m_pBufferInt[2 * floorFrame];
                floorRight = m_pBufferInt[2 * floorFrame + 1];
                ceilLeft = m_pBufferInt[2 * floorFrame + 2];
                ceilRight = m_pBufferInt[2 * floorFrame + 3];
                break;
            }
            // Frame floorFrame + 1 is not buffered: keep the floor frame
            // and replace the buffer by the next samples.
            if (floorFrame >= 0 && 2 * floorFrame + 1 < m_bufferIntSize) {
                m_floorSampleOld[0] = m_pBufferInt[2 * floorFrame];
                m_floorSampleOld[1] = m_pBufferInt[2 * floorFrame + 1];
            }
            const SINT oldFrames = m_bufferIntSize / 2;
            const SINT samplesRead = refill(readRate, 2 * std::max<SINT>(unscaledFramesNeeded, 1));
            // Rebases the position onto the new buffer: with 4 frames replaced, 3.25 becomes
            // -0.75, so the floor is -1 and the fraction is still 0.25. An empty read leaves a
            // size of 0, so a retry does not shift it twice.
            m_dCurrentFrame -= oldFrames;
            floorFrame -= oldFrames;
            if (samplesRead <= 0) {
                if (++readFailures >= kMaxReadFailures) {
                    SampleUtil::clear(pOutput + i, outputSize - i);
                    // Keeps the unplayed position, so the next call resumes there once samples
                    // arrive.
                    m_dNextFrame = m_dCurrentFrame;
                    return framesRead;
                }
                continue;
            }
            readFailures = 0;
            unscaledFramesNeeded -= samplesRead / 2;
            framesRead += samplesRead / 2;
        }

        const CSAMPLE fraction = static_cast<CSAMPLE>(m_dCurrentFrame - std::floor(m_dCurrentFrame));
        pOutput[i] = floorLeft + fraction * (ceilLeft - floorLeft);
        pOutput[i + 1] = floorRight + fraction * (ceilRight - floorRight);
        m_floorSampleOld[0] = floorLeft;
        m_floorSampleOld[1] = floorRight;

        m_dNextFrame = m_dCurrentFrame + rateAdd;
        rateAdd += rateAddDelta;
    }
    return framesRead;
}

double EngineBufferScaleLinear::doCopy(CSAMPLE* pOutput, SINT outputSize) {
    SINT written = 0;
    // What is left in the internal buffer was counted as taken when it was
    // read; only fresh reads count now.
    const SINT firstSample = std::max<SINT>(0, static_cast<SINT>(std::ceil(m_dNextFrame)) * 2);
    if (firstSample < m_bufferIntSize) {
        written = std::min(m_bufferIntSize - firstSample, outputSize);
        SampleUtil::copy(pOutput, m_pBufferInt + firstSample, written);
    }
    SINT samplesRead = 0;
    int readFailures = 0;
    while (written < outputSize) {
        const SINT count = m_pReadAheadManager->getNextSamples(
                m_dRate, pOutput + written, outputSize - written);
        if (count <= 0) {
            if (++readFailures >= kMaxReadFailures) {
                SampleUtil::clear(pOutput + written, outputSize - written);
                break;
            }
            continue;
        }
        readFailures = 0;
        written += count;
        samplesRead += count;
    }
    m_bufferIntSize = 0;
    // With the buffer empty and the position at 0, a following doScale() begins on the first frame
    // it fetches.
    m_dNextFrame = 0.0;
    if (written >= 2) {
        m_floorSampleOld[0] = pOutput[written - 2];
        m_floorSampleOld[1] = pOutput[written - 1];
    }
    return samplesRead / 2;
}
