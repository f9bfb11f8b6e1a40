/*
 * Measures the loudness of a whole track with libebur128 and turns it into a gain. m_pState is
 * both the measurement and the sign of an active run: initialize() creates it, process() adds
 * blocks to it, and finalize() or cleanup() destroys it, so that the next track starts from
 * nothing.
 */
#include "analyzer/analyzerebur128.h"

#include <ebur128.h>

#include <cmath>

#include "track/track.h"
#include "util/logger.h"
#include "util/scopedtimer.h"

namespace {

constexpr double kReplayGain2ReferenceLUFS = -18.0;
constexpr int kComputeFlags = 0x6F;

} // namespace

AnalyzerEbur128::AnalyzerEbur128(UserSettingsPointer pConfig)
        : m_rgSettings(pConfig) {
}

AnalyzerEbur128::~AnalyzerEbur128() {
    cleanup(TrackPointer());
}

bool AnalyzerEbur128::isDisabledOrLoadStoredSuccess(TrackPointer tio) const {
    return m_rgSettings.isAnalyzerDisabled(2, tio);
}

bool AnalyzerEbur128::initialize(TrackPointer tio, int sampleRate, int totalSamples) {
    if (isDisabledOrLoadStoredSuccess(tio) || totalSamples == 0) {
        return false;
    }
    if (!m_pState) {
        m_pState = ebur128_init(2u, static_cast<unsigned long>(std::max(sampleRate, 0)),
                EBUR128_MODE_I);
    }
    return m_pState != nullptr;
}

void AnalyzerEbur128::process(const float* pIn, const int iLen) {
    if (!m_pState) {
        return;
    }
    ScopedTimer t("AnalyzerEbur128::process()", nullptr, kComputeFlags);
    // The library counts frames, not samples: 8192 interleaved stereo samples are 4096 frames.
    const int e = ebur128_add_frames_float(m_pState, pIn, static_cast<size_t>(iLen / 2));
    if (e != EBUR128_SUCCESS) {
        qWarning() << "AnalyzerEbur128::process() failed with" << e;
    }
}

void AnalyzerEbur128::cleanup(TrackPointer) {
    if (m_pState) {
        ebur128_destroy(&m_pState);
        m_pState = nullptr;
    }
}

void AnalyzerEbur128::finalize(TrackPointer tio) {
    if (!m_pState) {
        return;
    }
    double averageLufs = 0.0;
    const int e = ebur128_loudness_global(m_pState, &averageLufs);
    // The state is released here, before the result is judged, so that no return below can leave
    // it for the next track.
    cleanup(tio);
    if (e != EBUR128_SUCCESS) {
        qWarning() << "AnalyzerEbur128::finalize() failed with" << e;
        return;
    }
    // Silence gives minus infinity, from which no usable gain follows.
    if (averageLufs == -HUGE_VAL || averageLufs == 0.0) {
        qWarning() << "AnalyzerEbur128::finalize() averageLufs invalid:" << averageLufs;
        return;
    }
    const double fReplayGain2 = kReplayGain2ReferenceLUFS - averageLufs;
    tarvo::ReplayGain replayGain(tio->getReplayGain());
    // Decibels become an amplitude ratio: -14 LUFS gives -18 + 14 = -4 dB, and 10^(-4 * 0.05) is
    // about 0.63.
    replayGain.setRatio(std::pow(10.0, fReplayGain2 * 0.05));
    tio->setReplayGain(replayGain);
    qDebug() << "ReplayGain 2.0 (libebur128) result is" << fReplayGain2 << "dB for"
             << tio->getLocation();
}
