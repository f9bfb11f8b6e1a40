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
    // A clip indicator: whether it is on and for how many more buffers.
    struct Peak {
        bool on = false;
        int hold = 0;
    };

    void updateLevel(float* pLevel, float sum) const;
    static void updateClip(ControlPotmeter* pIndicator, Peak* pPeak, bool clipped, int hold);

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
    Peak m_peakL;
    Peak m_peakR;
    // What the controls were last set to (this object is their only writer).
    double m_published = 0;
    double m_publishedL = 0;
    double m_publishedR = 0;
    bool m_peakOn = false;
    ControlProxy* m_pSampleRate; // child of this object
};
