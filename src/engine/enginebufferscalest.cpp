#include "engine/enginebufferscalest.h"

#include <SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/readaheadmanager.h"
#include "engine/scalerlatency.h"
#include "util/sampleutil.h"

namespace {

constexpr double kMaxTempo = 100.0;
constexpr double kMinTempo = 0.01;
// SoundTouch allocates its buffers for the slowest tempo in advance.
constexpr double kPreconditionTempo = 0.1;
constexpr double kPreconditionFastTempo = 4.0;
// Back buffers put through at each: several sequences even at 192 kHz.
constexpr int kPreconditionPuts = 40;

constexpr double kMaxPitchScale = 16.0;
constexpr double kMinPitchScale = 1.0 / kMaxPitchScale;

// The resampler's kernel: a Kaiser-windowed sinc of kHalfTaps zero
// crossings to either side, its cutoff kCutoff of the lower Nyquist
// frequency. Above a pitch scale of kMaxStretch the kernel stops widening
// (the cost stays bounded; some aliasing is let through).
constexpr int kHalfTaps = 16;
constexpr double kCutoff = 0.95;
constexpr double kMaxStretch = 8.0;
constexpr double kKaiserBeta = 8.0;
constexpr int kKernelSteps = 512; // table points per zero crossing
// The farthest the kernel reaches from the output position, in frames.
constexpr SINT kMaxReach = static_cast<SINT>(kHalfTaps * kMaxStretch / kCutoff) + 2;
// Frames of SoundTouch output held for the resampler.
constexpr SINT kStretchedCapacity = 8192;
// The most taken from SoundTouch at once.
constexpr SINT kReceiveFrames = 1024;

double besselI0(double x) {
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-12) {
            break;
        }
    }
    return sum;
}

// The kernel at distances 0, 1 / kKernelSteps, ... kHalfTaps zero crossings
// (one spare point for the interpolation at the end).
const std::vector<float>& kernelTable() {
    static const std::vector<float> table = [] {
        std::vector<float> t(kHalfTaps * kKernelSteps + 2, 0.0f);
        const double norm = besselI0(kKaiserBeta);
        for (int j = 0; j <= kHalfTaps * kKernelSteps; ++j) {
            const double u = static_cast<double>(j) / kKernelSteps;
            const double sinc = j == 0 ? 1.0 : std::sin(M_PI * u) / (M_PI * u);
            const double r = u / kHalfTaps;
            const double window = besselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / norm;
            t[j] = static_cast<float>(sinc * window);
        }
        return t;
    }();
    return table;
}

inline double kernelAt(const float* pTable, double u) {
    const double index = u * kKernelSteps;
    const int i = static_cast<int>(index);
    const double fraction = index - i;
    return pTable[i] + fraction * (pTable[i + 1] - pTable[i]);
}

} // namespace

EngineBufferScaleST::EngineBufferScaleST(ReadAheadManager* pReadAheadManager)
        : m_pReadAheadManager(pReadAheadManager),
          m_pSoundTouch(std::make_unique<soundtouch::SoundTouch>()),
          m_pBuffer(SampleUtil::alloc(2 * kBackBufferFrames)),
          m_bBackwards(false),
          m_dPitchScale(1.0),
          m_dStretchTempo(1.0),
          m_pStretched(SampleUtil::alloc(2 * kStretchedCapacity)),
          m_stretchedFrames(0),
          m_position(0.0),
          m_bFlushed(false),
          m_primedLeft(0.0),
          m_offsetFrames(0.0),
          m_made(),
          m_madeFirst(0),
          m_madeSize(0),
          m_madeFrames(0.0),
          m_consumedSince(0.0) {
    kernelTable();
    m_pSoundTouch->setChannels(m_outputSignal.channelCount());
    m_pSoundTouch->setSampleRate(m_outputSignal.sampleRate());
    m_pSoundTouch->setRate(1.0);
    m_pSoundTouch->setPitch(1.0);
    m_pSoundTouch->setSetting(SETTING_USE_QUICKSEEK, 1);
    precondition();
}

void EngineBufferScaleST::precondition() {
    // Silence through the slowest and a fast tempo, taken out as getScaled
    // takes it: the buffers reach the sizes playing needs.
    SampleUtil::clear(m_pBuffer, 2 * kBackBufferFrames);
    for (const double tempo : {kPreconditionTempo, kPreconditionFastTempo}) {
        m_pSoundTouch->setTempo(tempo);
        for (int i = 0; i < kPreconditionPuts; ++i) {
            m_pSoundTouch->putSamples(m_pBuffer, kBackBufferFrames);
            while (m_pSoundTouch->receiveSamples(m_pStretched, kReceiveFrames) > 0) {
            }
        }
        m_pSoundTouch->clear();
    }
    m_pSoundTouch->setTempo(m_dStretchTempo);
    clear();
}

EngineBufferScaleST::~EngineBufferScaleST() {
    SampleUtil::free(m_pBuffer);
    SampleUtil::free(m_pStretched);
}

void EngineBufferScaleST::setScaleParameters(
        double baseRate, double* pTempoRatio, double* pPitchRatio) {
    m_bBackwards = *pTempoRatio < 0;
    double tempoAbs = std::fabs(*pTempoRatio);
    if (tempoAbs > kMaxTempo) {
        tempoAbs = kMaxTempo;
    } else if (tempoAbs < kMinTempo) {
        tempoAbs = 0.0;
    }
    *pTempoRatio = m_bBackwards ? -tempoAbs : tempoAbs;

    const double pitchScale = std::fabs(*pPitchRatio) * baseRate;
    if (pitchScale > 0.0) {
        m_dPitchScale = std::min(std::max(pitchScale, kMinPitchScale), kMaxPitchScale);
    }
    // The resampler takes m_dPitchScale stretched frames per output frame,
    // so SoundTouch's share of the speed is what remains of it.
    const double stretchTempo = tempoAbs * baseRate / m_dPitchScale;
    if (stretchTempo != m_dStretchTempo && stretchTempo > 0.0) {
        m_pSoundTouch->setTempo(stretchTempo);
        m_dStretchTempo = stretchTempo;
        m_offsetFrames = scalerlatency::soundTouchMs(stretchTempo) * m_outputSignal.sampleRate() / 1000.0;
    }
    m_dBaseRate = baseRate;
    m_dTempoRatio = *pTempoRatio;
    m_dPitchRatio = *pPitchRatio;
}

void EngineBufferScaleST::setSampleRate(SINT sampleRate) {
    EngineBufferScale::setSampleRate(sampleRate);
    m_pSoundTouch->setSampleRate(sampleRate);
    // Its sequences are longer at a higher rate.
    precondition();
    m_offsetFrames = scalerlatency::soundTouchMs(m_dStretchTempo) * sampleRate / 1000.0;
}

void EngineBufferScaleST::clear() {
    m_pSoundTouch->clear();
    // Silence in front, so that the next output starts at once.
    SampleUtil::clear(m_pBuffer, 2 * kBackBufferFrames);
    m_madeFirst = 0;
    m_madeSize = 0;
    m_madeFrames = 0.0;
    m_consumedSince = 0.0;
    putIntoStretcher(m_pBuffer, kBackBufferFrames);
    m_primedLeft = kBackBufferFrames;
    // Silence as the history the kernel reaches back to.
    SampleUtil::clear(m_pStretched, 2 * kMaxReach);
    m_stretchedFrames = kMaxReach;
    m_position = kMaxReach;
    m_bFlushed = false;
}

double EngineBufferScaleST::getLatencyFrames() const {
    if (m_dTempoRatio == 0.0) {
        // Stopped, it holds nothing.
        return 0.0;
    }
    // What comes out next stands for the input just after what was let
    // out (the resampler is symmetric and adds nothing), moved by the
    // measured offset of SoundTouch's pieces at the tempo that made it.
    // The primed silence is input before the source's first frame.
    const double offset = m_madeSize > 0 ? m_made[m_madeFirst].offset : m_offsetFrames;
    return m_primedLeft - offset;
}

void EngineBufferScaleST::putIntoStretcher(const CSAMPLE* pFrames, SINT frames) {
    const double madeBefore = m_pSoundTouch->numSamples();
    const double unprocessedBefore = m_pSoundTouch->numUnprocessedSamples();
    if (pFrames) {
        m_pSoundTouch->putSamples(pFrames, static_cast<unsigned>(frames));
    } else {
        m_pSoundTouch->flush();
    }
    // A flush consumes all that was unprocessed.
    m_consumedSince += static_cast<double>(frames) + unprocessedBefore -
            m_pSoundTouch->numUnprocessedSamples();
    addMade(m_pSoundTouch->numSamples() - madeBefore, m_consumedSince);
}

void EngineBufferScaleST::addMade(double frames, double source) {
    if (frames <= 0.0) {
        return;
    }
    m_consumedSince -= source;
    m_madeFrames += frames;
    if (m_madeSize > 0) {
        Made& last = m_made[(m_madeFirst + m_madeSize - 1) % kMadeCapacity];
        // Within a tempo the stretches run on as one (silence padded after
        // a flush apart); a full ring takes the newest into the one before.
        if ((last.offset == m_offsetFrames && (last.source > 0.0) == (source > 0.0)) ||
                m_madeSize == kMadeCapacity) {
            last.frames += frames;
            last.source += source;
            last.offset = m_offsetFrames;
            return;
        }
    }
    m_made[(m_madeFirst + m_madeSize) % kMadeCapacity] = Made{frames, source, m_offsetFrames};
    ++m_madeSize;
}

double EngineBufferScaleST::takeMade(double frames) {
    double source = 0.0;
    while (frames > 0.0 && m_madeSize > 0) {
        Made& first = m_made[m_madeFirst];
        if (frames < first.frames) {
            const double part = first.source * (frames / first.frames);
            first.frames -= frames;
            first.source -= part;
            m_madeFrames -= frames;
            return source + part;
        }
        source += first.source;
        frames -= first.frames;
        m_madeFrames -= first.frames;
        m_madeFirst = (m_madeFirst + 1) % kMadeCapacity;
        --m_madeSize;
    }
    if (m_madeSize == 0) {
        m_madeFrames = 0.0;
    }
    return source;
}

void EngineBufferScaleST::compactStretched() {
    const SINT keepFrom = static_cast<SINT>(std::floor(m_position)) - kMaxReach;
    if (keepFrom <= 0) {
        return;
    }
    const SINT kept = std::max<SINT>(0, m_stretchedFrames - keepFrom);
    if (kept > 0) {
        std::copy(stretchedFrame(keepFrom), stretchedFrame(keepFrom + kept), m_pStretched);
    }
    m_stretchedFrames = kept;
    m_position -= keepFrom;
}

bool EngineBufferScaleST::fillStretched(SINT lastFrameNeeded) {
    if (m_stretchedFrames + kReceiveFrames > kStretchedCapacity) {
        const SINT before = static_cast<SINT>(std::floor(m_position));
        compactStretched();
        lastFrameNeeded -= before - static_cast<SINT>(std::floor(m_position));
    }
    const SINT channels = m_outputSignal.channelCount();
    int emptyReads = 0;
    while (m_stretchedFrames <= lastFrameNeeded) {
        const SINT space = std::min(kReceiveFrames, kStretchedCapacity - m_stretchedFrames);
        if (space <= 0) {
            return false;
        }
        const SINT received = static_cast<SINT>(m_pSoundTouch->receiveSamples(
                stretchedFrame(m_stretchedFrames), static_cast<unsigned>(space)));
        m_stretchedFrames += received;
        if (received > 0) {
            continue;
        }
        if (m_bFlushed) {
            // What was flushed is out: silence lets the kernel finish it.
            // The next call tries the source again.
            SampleUtil::clear(stretchedFrame(m_stretchedFrames), channels * space);
            m_stretchedFrames += space;
            addMade(space, 0.0);
            m_bFlushed = false;
            return false;
        }
        const double readRate =
                (m_bBackwards ? -1.0 : 1.0) * m_dBaseRate * std::fabs(m_dTempoRatio);
        const SINT samplesRead = m_pReadAheadManager->getNextSamples(
                readRate, m_pBuffer, channels * kBackBufferFrames);
        const SINT framesRead = samplesRead / channels;
        if (framesRead > 0) {
            emptyReads = 0;
            m_bFlushed = false;
            putIntoStretcher(m_pBuffer, framesRead);
        } else if (++emptyReads >= 2) {
            // The source has nothing more: let SoundTouch give what it
            // holds.
            putIntoStretcher(nullptr, 0);
            m_bFlushed = true;
        }
    }
    return true;
}

double EngineBufferScaleST::getScaled(CSAMPLE* pOutput, SINT iOutputBufferSize) {
    if (m_dBaseRate == 0.0 || m_dTempoRatio == 0.0 || m_dPitchRatio == 0.0) {
        SampleUtil::clear(pOutput, iOutputBufferSize);
        return 0.0;
    }
    const SINT channels = m_outputSignal.channelCount();
    const SINT framesWanted = iOutputBufferSize / channels;
    SINT framesProduced = 0;
    // At a pitch scale of exactly 1 SoundTouch's output is copied as it is.
    const bool copy = m_dPitchScale == 1.0;
    if (copy) {
        m_position = std::round(m_position);
    }
    const double stretch = std::min(std::max(1.0, m_dPitchScale), kMaxStretch);
    const double scale = kCutoff / stretch; // frames to kernel zero crossings
    const double reach = kHalfTaps / scale;
    const float* pTable = kernelTable().data();
    bool dry = false;
    while (framesProduced < framesWanted) {
        SINT lastFrameNeeded;
        if (copy) {
            const SINT first = static_cast<SINT>(m_position);
            const SINT count = std::min(framesWanted - framesProduced, m_stretchedFrames - first);
            if (count > 0) {
                SampleUtil::copy(pOutput + framesProduced * channels,
                        stretchedFrame(first),
                        count * channels);
                framesProduced += count;
                m_position += count;
                continue;
            }
            lastFrameNeeded = first;
        } else {
            bool produced = false;
            while (framesProduced < framesWanted &&
                    static_cast<SINT>(std::floor(m_position + reach)) < m_stretchedFrames) {
                const double x = m_position;
                const SINT first = static_cast<SINT>(std::ceil(x - reach));
                const SINT last = static_cast<SINT>(std::floor(x + reach));
                double left = 0.0;
                double right = 0.0;
                double weights = 0.0;
                for (SINT i = first; i <= last; ++i) {
                    const double u = std::fabs(x - i) * scale;
                    if (u >= kHalfTaps) {
                        continue;
                    }
                    const double w = kernelAt(pTable, u);
                    const CSAMPLE* pFrame = stretchedFrame(i);
                    left += w * pFrame[0];
                    right += w * pFrame[1];
                    weights += w;
                }
                CSAMPLE* pOut = pOutput + framesProduced * channels;
                pOut[0] = static_cast<CSAMPLE>(left / weights);
                pOut[1] = static_cast<CSAMPLE>(right / weights);
                ++framesProduced;
                m_position += m_dPitchScale;
                produced = true;
            }
            if (produced) {
                continue;
            }
            lastFrameNeeded = static_cast<SINT>(std::floor(m_position + reach));
        }
        if (dry) {
            break;
        }
        dry = !fillStretched(lastFrameNeeded);
    }
    SampleUtil::clear(pOutput + framesProduced * channels,
            (framesWanted - framesProduced) * channels);
    // What was let out is what SoundTouch made less what it still holds.
    const double held = static_cast<double>(m_pSoundTouch->numSamples()) +
            (static_cast<double>(m_stretchedFrames) - m_position);
    double taken = takeMade(m_madeFrames - held);
    const double primed = std::min(m_primedLeft, taken);
    m_primedLeft -= primed;
    return taken - primed;
}
