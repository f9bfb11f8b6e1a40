/*
 * Feeds a track to the ReplayGain 1.0 calculator and stores the resulting gain as a ratio.
 * m_initalized says whether a run is active; process() clears it when a block fails, after which
 * further blocks are ignored and finalize() stores nothing.
 */
#include "analyzer/analyzergain.h"

#include <cmath>

#include "replaygain/replaygain.h"
#include "track/track.h"
#include "util/logger.h"
#include "util/sampleutil.h"
#include "util/scopedtimer.h"

namespace {

constexpr int kComputeFlags = 0x6F;
constexpr float kSixteenBitScale = 32767.0f;

} // namespace

AnalyzerGain::AnalyzerGain(UserSettingsPointer pConfig)
        : m_rgSettings(pConfig),
          m_pReplayGain(std::make_unique<ReplayGain>()) {
}

AnalyzerGain::~AnalyzerGain() = default;

bool AnalyzerGain::isDisabledOrLoadStoredSuccess(TrackPointer tio) const {
    return m_rgSettings.isAnalyzerDisabled(1, tio);
}

bool AnalyzerGain::initialize(TrackPointer tio, int sampleRate, int totalSamples) {
    if (isDisabledOrLoadStoredSuccess(tio) || totalSamples == 0) {
        return false;
    }
    // An unsupported rate takes part but measures nothing.
    m_initalized = m_pReplayGain->initialise(sampleRate, 2);
    return true;
}

void AnalyzerGain::process(const float* pIn, const int iLen) {
    if (!m_initalized) {
        return;
    }
    ScopedTimer t("AnalyzerGain::process()", nullptr, kComputeFlags);
    const int frames = iLen / 2;
    // The buffers only grow and are resized together, so testing the left one is enough; a shorter
    // last block reuses them.
    if (m_pLeftTempBuffer.size() < static_cast<size_t>(frames)) {
        m_pLeftTempBuffer.resize(frames);
        m_pRightTempBuffer.resize(frames);
    }
    SampleUtil::deinterleaveBuffer(
            m_pLeftTempBuffer.data(), m_pRightTempBuffer.data(), pIn, frames);
    // The calculator is given samples at 16-bit scale, so 0.5 becomes 16383.5.
    SampleUtil::applyGain(m_pLeftTempBuffer.data(), kSixteenBitScale, frames);
    SampleUtil::applyGain(m_pRightTempBuffer.data(), kSixteenBitScale, frames);
    m_initalized = m_pReplayGain->process(
            m_pLeftTempBuffer.data(), m_pRightTempBuffer.data(), frames);
}

void AnalyzerGain::cleanup(TrackPointer) {
    m_initalized = false;
}

void AnalyzerGain::finalize(TrackPointer tio) {
    if (!m_initalized) {
        return;
    }
    const float fReplayGainOutput = m_pReplayGain->titleGain();
    // This value marks a track with too few samples and must not be taken as a gain; the stored
    // ReplayGain then stays as it was.
    if (fReplayGainOutput == ReplayGain::kGainNotEnoughSamples) {
        qDebug() << "ReplayGain 1.0 analysis failed";
    } else {
        // Starts from the present ReplayGain, so that only its ratio is set anew.
        tarvo::ReplayGain replayGain(tio->getReplayGain());
        // A gain of -6 dB gives the exponent -0.3 and a ratio of about 0.5.
        const float exponent = fReplayGainOutput * 0.05f;
        replayGain.setRatio(static_cast<float>(std::pow(10.0, static_cast<double>(exponent))));
        tio->setReplayGain(replayGain);
        qDebug() << "ReplayGain 1.0 result is" << fReplayGainOutput << "dB for"
                 << tio->getLocation();
    }
    m_initalized = false;
}
