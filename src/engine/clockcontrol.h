#pragma once

#include <mutex>

#include "engine/enginebeats.h"
#include "engine/enginecontrol.h"

class ControlObject;
class ControlProxy;

// Lights the deck's beat indicator: "beat_active" is 1 while the play
// position lies within 50 ms (scaled by the rate) of a beat.
class ClockControl : public EngineControl {
    Q_OBJECT
  public:
    ClockControl(const QString& group, UserSettingsPointer pConfig);
    ~ClockControl() override;

    void process(double dRate, double currentSample, int iBufferSize) override;

  public slots:
    void trackLoaded(TrackPointer pNewTrack) override;
    void slotBeatsUpdated();

  private:
    ControlObject* m_pCOBeatActive;
    ControlProxy* m_pCOSampleRate;
    // The loaded track: written on the loading thread, read on the one
    // that changes its beats.
    std::mutex m_trackMutex;
    TrackPointer m_pTrack;
    EngineBeats m_beats;
};
