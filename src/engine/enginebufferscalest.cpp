#include "engine/enginebufferscalest.h"

#include <SoundTouch.h>

#include <cmath>

#include "engine/readaheadmanager.h"
#include "util/sampleutil.h"

namespace {

constexpr double kMaxTempo = 100.0;
constexpr double kMinTempo = 0.01;
// SoundTouch allocates its buffers for the slowest tempo in advance.
constexpr double kPreconditionTempo = 0.1;

} // namespace

EngineBufferScaleST::EngineBufferScaleST(ReadAheadManager* pReadAheadManager)
        : m_pReadAheadManager(pReadAheadManager),
          m_pSoundTouch(std::make_unique<soundtouch::SoundTouch>()),
          m_pBuffer(SampleUtil::alloc(2 * kBackBufferFrames)),
          m_bBackwards(false) {
    m_pSoundTouch->setChannels(m_outputSignal.channelCount());
    m_pSoundTouch->setSampleRate(m_outputSignal.sampleRate());
    m_pSoundTouch->setRate(m_dBaseRate);
    m_pSoundTouch->setPitch(1.0);
    m_pSoundTouch->setSetting(SETTING_USE_QUICKSEEK, 1);
    m_pSoundTouch->setTempo(kPreconditionTempo);
    SampleUtil::clear(m_pBuffer, 2 * kBackBufferFrames);
    m_pSoundTouch->putSamples(m_pBuffer, kBackBufferFrames);
    m_pSoundTouch->clear();
    m_pSoundTouch->setTempo(m_dTempoRatio);
}

EngineBufferScaleST::~EngineBufferScaleST() {
    SampleUtil::free(m_pBuffer);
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

    if (tempoAbs != std::fabs(m_dTempoRatio) && tempoAbs > 0.0) {
        m_pSoundTouch->setTempo(tempoAbs);
    }
    if (baseRate != m_dBaseRate && baseRate > 0.0) {
        m_pSoundTouch->setRate(baseRate);
    }
    if (*pPitchRatio != m_dPitchRatio && std::fabs(*pPitchRatio) > 0.0) {
        m_pSoundTouch->setPitch(std::fabs(*pPitchRatio));
    }
    m_dBaseRate = baseRate;
    m_dTempoRatio = *pTempoRatio;
    m_dPitchRatio = *pPitchRatio;
}

void EngineBufferScaleST::setSampleRate(SINT sampleRate) {
    EngineBufferScale::setSampleRate(sampleRate);
    m_pSoundTouch->setSampleRate(sampleRate);
}

void EngineBufferScaleST::clear() {
    m_pSoundTouch->clear();
    // Silence in front, so that the next output starts at once.
    SampleUtil::clear(m_pBuffer, 2 * kBackBufferFrames);
    m_pSoundTouch->putSamples(m_pBuffer, kBackBufferFrames);
}

double EngineBufferScaleST::getScaled(CSAMPLE* pOutput, SINT iOutputBufferSize) {
    if (m_dBaseRate == 0.0 || m_dTempoRatio == 0.0 || m_dPitchRatio == 0.0) {
        SampleUtil::clear(pOutput, iOutputBufferSize);
        return 0.0;
    }
    const SINT channels = m_outputSignal.channelCount();
    SINT framesWanted = iOutputBufferSize / channels;
    SINT framesProduced = 0;
    int emptyReads = 0;
    for (;;) {
        const SINT received = static_cast<SINT>(m_pSoundTouch->receiveSamples(
                pOutput + framesProduced * channels, static_cast<unsigned>(framesWanted)));
        framesWanted -= received;
        framesProduced += received;
        if (framesWanted <= 0) {
            break;
        }
        const double readRate =
                (m_bBackwards ? -1.0 : 1.0) * m_dBaseRate * std::fabs(m_dTempoRatio);
        const SINT samplesRead = m_pReadAheadManager->getNextSamples(
                readRate, m_pBuffer, channels * kBackBufferFrames);
        const SINT framesRead = samplesRead / channels;
        if (framesRead > 0) {
            emptyReads = 0;
            m_pSoundTouch->putSamples(m_pBuffer, static_cast<unsigned>(framesRead));
        } else if (++emptyReads >= 2) {
            // The source has nothing more: let SoundTouch give what it
            // holds and stop.
            m_pSoundTouch->flush();
            const SINT flushed = static_cast<SINT>(m_pSoundTouch->receiveSamples(
                    pOutput + framesProduced * channels, static_cast<unsigned>(framesWanted)));
            framesWanted -= flushed;
            framesProduced += flushed;
            SampleUtil::clear(pOutput + framesProduced * channels, framesWanted * channels);
            break;
        }
    }
    return m_dBaseRate * std::fabs(m_dTempoRatio) * framesProduced;
}
