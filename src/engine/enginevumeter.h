#pragma once

#include <QString>

#include "engine/engineobject.h"

class ControlPotmeter;
class ControlProxy;

// Measures the level of the buffers that pass it and publishes VuMeter,
// VuMeterL, VuMeterR and the three PeakIndicator controls of its group,
// about thirty times a second. The buffer is never changed.
class EngineVuMeter : public EngineObject {
    Q_OBJECT
  public:
    explicit EngineVuMeter(const QString& group);
    ~EngineVuMeter() override;

    // Engine thread.
    void process(CSAMPLE* pInOut, const int iBufferSize) override;

    // Engine thread. Drops every meter and indicator to 0 and restarts the
    // accumulation.
    void reset();

  private:
    void updateLevel(float* pLevel, float sum) const;
    static void updateClip(ControlPotmeter* pIndicator, int* pHold, bool clipped, int hold);

    ControlPotmeter* m_pVuMeter;
    ControlPotmeter* m_pVuMeterL;
    ControlPotmeter* m_pVuMeterR;
    float m_fRMSvolumeL = 0.0f;
    float m_fRMSvolumeSumL = 0.0f;
    float m_fRMSvolumeR = 0.0f;
    float m_fRMSvolumeSumR = 0.0f;
    int m_iSamplesCalculated = 0;
    ControlPotmeter* m_pPeakIndicator;
    ControlPotmeter* m_pPeakIndicatorL;
    ControlPotmeter* m_pPeakIndicatorR;
    int m_peakDurationL = 0;
    int m_peakDurationR = 0;
    ControlProxy* m_pSampleRate; // child of this object
};
