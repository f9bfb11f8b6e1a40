/*
 * Turns passing audio into level and clip controls. process adds each buffer's absolute sums to
 * running totals; once these cover about a thirtieth of a second, updateLevel maps them to a scale
 * of 0 to 1, the levels are published and the totals start over. Clip indicators are instead
 * handled on each buffer by updateClip. Controls are written only when they differ from the last
 * published values, except in reset, which sets both.
 */
#include "engine/enginevumeter.h"

#include <cmath>

#include "control/controlpotmeter.h"
#include "control/controlproxy.h"
#include "util/sampleutil.h"

namespace {

// Level controls are written only when they move by more than this.
constexpr float kMinChange = 0.0001f;
// Levels are updated about this many times a second.
constexpr int kUpdateRate = 30;
// A level above the new one falls by this fraction of the distance.
constexpr double kDecaySmoothing = 0.1;
// Peak hold in milliseconds, counted in buffers.
constexpr int kPeakDuration = 500;

ControlPotmeter* createMeter(const QString& group, const char* item) {
    return new ControlPotmeter(ConfigKey(group, item), 0.0, 1.0);
}

// The meter is the only writer of its controls, so it compares with the
// values it published last instead of reading the controls back.
void setIfMoved(ControlPotmeter* pControl, double* pPublished, float value) {
    // Compared with the last published value, not the last level, so slow drifts add up until they
    // pass the limit.
    if (std::fabs(value - *pPublished) > kMinChange) {
        pControl->set(value);
        *pPublished = value;
    }
}

void publish(ControlPotmeter* pControl, bool* pPublished, bool on) {
    if (on != *pPublished) {
        pControl->set(on ? 1.0 : 0.0);
        *pPublished = on;
    }
}

} // namespace

EngineVuMeter::EngineVuMeter(const QString& group)
        : m_pVuMeter(createMeter(group, "VuMeter")),
          m_pVuMeterL(createMeter(group, "VuMeterL")),
          m_pVuMeterR(createMeter(group, "VuMeterR")),
          m_pPeakIndicator(createMeter(group, "PeakIndicator")),
          m_pPeakIndicatorL(createMeter(group, "PeakIndicatorL")),
          m_pPeakIndicatorR(createMeter(group, "PeakIndicatorR")),
          m_pSampleRate(new ControlProxy("[Master]", "samplerate", this)) {
    reset();
}

EngineVuMeter::~EngineVuMeter() {
    delete m_pVuMeter;
    delete m_pVuMeterL;
    delete m_pVuMeterR;
    delete m_pPeakIndicator;
    delete m_pPeakIndicatorL;
    delete m_pPeakIndicatorR;
}

void EngineVuMeter::updateLevel(float* pLevel, float sum) const {
    // The divisor counts frames. The 1 added puts silence at log10(1) = 0; a mean of 0.1 gives
    // log10(4.28), about 0.63, and means above about 0.275 hit the upper limit of 1.
    const float x = std::log10(
            sum * 32767 / static_cast<float>(m_iSamplesCalculated * 1000) + 1);
    // Rises at once but falls slowly: from 0.8 towards 0.3 the level goes to 0.75, then 0.705.
    if (*pLevel > x) {
        *pLevel = static_cast<float>(*pLevel - (*pLevel - x) * kDecaySmoothing);
    } else {
        *pLevel = x;
    }
    *pLevel = std::min(1.0f, std::max(0.0f, *pLevel));
}

void EngineVuMeter::updateClip(
        ControlPotmeter* pIndicator, Peak* pPeak, bool clipped, int hold) {
    if (clipped) {
        publish(pIndicator, &pPeak->on, true);
        pPeak->hold = hold;
    } else if (pPeak->hold > 0) {
        // A hold of 2 survives two unclipped buffers, and the third turns the indicator off.
        --pPeak->hold;
    } else {
        publish(pIndicator, &pPeak->on, false);
    }
}

void EngineVuMeter::process(CSAMPLE* pIn, const int iBufferSize) {
    const int sampleRate = static_cast<int>(m_pSampleRate->get());

    SampleUtil::ClippingFlags clipped = SampleUtil::NoClipping;
    CSAMPLE sumL = 0;
    CSAMPLE sumR = 0;
    SampleUtil::sumAbsPerChannel(&clipped, &sumL, &sumR, pIn, iBufferSize);
    m_iSamplesCalculated += iBufferSize / 2;
    m_fRMSvolumeSumL += sumL;
    m_fRMSvolumeSumR += sumR;

    // At 44100 the limit is 1470 frames, so buffers of 512 frames update on every third one, at
    // 1536. The strict comparison also keeps updateLevel from dividing by 0.
    if (m_iSamplesCalculated > sampleRate / kUpdateRate) {
        updateLevel(&m_fRMSvolumeL, m_fRMSvolumeSumL);
        updateLevel(&m_fRMSvolumeR, m_fRMSvolumeSumR);
        setIfMoved(m_pVuMeterL, &m_publishedL, m_fRMSvolumeL);
        setIfMoved(m_pVuMeterR, &m_publishedR, m_fRMSvolumeR);
        setIfMoved(m_pVuMeter, &m_published, (m_fRMSvolumeL + m_fRMSvolumeR) * 0.5f);
        m_iSamplesCalculated = 0;
        m_fRMSvolumeSumL = 0;
        m_fRMSvolumeSumR = 0;
    }

    // An empty buffer holds its indicators without dividing by zero.
    const int hold = iBufferSize > 0 ? (sampleRate * kPeakDuration / iBufferSize) / 2000 : 0;
    updateClip(m_pPeakIndicatorL, &m_peakL, (clipped & SampleUtil::LeftClipping) != 0, hold);
    updateClip(m_pPeakIndicatorR, &m_peakR, (clipped & SampleUtil::RightClipping) != 0, hold);
    publish(m_pPeakIndicator, &m_peakOn, m_peakL.on || m_peakR.on);
}

void EngineVuMeter::reset() {
    m_pVuMeter->set(0);
    m_pVuMeterL->set(0);
    m_pVuMeterR->set(0);
    m_pPeakIndicator->set(0);
    m_pPeakIndicatorL->set(0);
    m_pPeakIndicatorR->set(0);
    m_iSamplesCalculated = 0;
    m_fRMSvolumeL = 0;
    m_fRMSvolumeSumL = 0;
    m_fRMSvolumeR = 0;
    m_fRMSvolumeSumR = 0;
    // The published copies must be cleared with the controls; a stale copy could make setIfMoved
    // or publish skip a needed write.
    m_published = 0;
    m_publishedL = 0;
    m_publishedR = 0;
    m_peakL = Peak();
    m_peakR = Peak();
    m_peakOn = false;
}
