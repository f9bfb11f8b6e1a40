#pragma once

#include <QString>

#include "engine/engineobject.h"
#include "util/performancetimer.h"

class ControlAudioTaperPot;
class ControlObject;

// The gain stage of a deck: pregain knob x loudness correction (ReplayGain
// with its boost, or the default boost), faded by the deck's speed towards
// standstill. Publishes knob x correction as total_gain.
class EnginePregain : public EngineObject {
  public:
    // The group's passthrough control must exist already.
    explicit EnginePregain(const QString& group);
    ~EnginePregain() override;

    // Engine thread, once per buffer before process.
    void setSpeedAndScratching(double speed, bool scratching) {
        m_dOldSpeed = m_dSpeed;
        m_dSpeed = speed;
        m_scratching = scratching;
    }

    // Engine thread.
    void process(CSAMPLE* pInOut, const int iBufferSize) override;
    void collectFeatures(GroupFeatureState* pGroupFeatures) const override;

  private:
    double m_dSpeed = 1.0;
    double m_dOldSpeed = 1.0;
    bool m_scratching = false;
    CSAMPLE_GAIN m_fPrevGain = 1.0f;
    ControlAudioTaperPot* m_pPotmeterPregain;
    ControlObject* m_pTotalGain;
    ControlObject* m_pCOReplayGain;
    ControlObject* m_pPassthroughEnabled; // borrowed from the deck, may be null
    bool m_bSmoothFade = false;
    PerformanceTimer m_timer;
};
