#pragma once

#include <mutex>

#include "engine/enginebeats.h"
#include "engine/enginecontrol.h"

class ControlObject;
class ControlPushButton;

// Owns the deck's "quantize" switch and publishes the beats around the
// play position: "beat_prev", "beat_next" and "beat_closest" (the beat that
// quantized actions snap to, on a frame boundary), -1 when there is none.
class QuantizeControl : public EngineControl {
    Q_OBJECT
  public:
    QuantizeControl(const QString& group, UserSettingsPointer pConfig);
    ~QuantizeControl() override;

    void setCurrentSample(double dCurrentSample,
            double dTotalSamples,
            double dTrackSampleRate) override;
    void trackLoaded(TrackPointer pNewTrack) override;

  private slots:
    void slotBeatsUpdated();

  private:
    // Searches the beats only when the position left the cached pair.
    void lookupBeatPositions(double dCurrentSample);
    void updateClosestBeat(double dCurrentSample);

    ControlPushButton* m_pCOQuantizeEnabled;
    ControlObject* m_pCONextBeat;
    ControlObject* m_pCOPrevBeat;
    ControlObject* m_pCOClosestBeat;
    // The position the beat controls were last updated for; engine thread.
    double m_dCurrentSample = 0.0;

    // The loaded track: written on the loading thread, read on the one
    // that changes its beats.
    std::mutex m_trackMutex;
    TrackPointer m_pTrack;
    EngineBeats m_beats;
};
