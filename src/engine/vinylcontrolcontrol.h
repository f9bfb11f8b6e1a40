#pragma once

#include <mutex>

#include <atomic>

#include "engine/enginecontrol.h"

class ControlObject;
class ControlProxy;
class ControlPushButton;

// Owns a deck's vinyl-control controls and turns the timecode decoder's
// position requests into seeks, by vinyl mode and cueing setting. The
// engine buffer asks it whether vinyl control is enabled and tells it
// about every seek the deck queues itself.
class VinylControlControl : public EngineControl {
    Q_OBJECT
  public:
    enum Mode {
        MODE_ABSOLUTE = 0,
        MODE_RELATIVE = 1,
        MODE_CONSTANT = 2,
    };
    enum Cueing {
        CUEING_OFF = 0,
        CUEING_ONE_CUE = 1,
        CUEING_HOT_CUES = 2,
    };

    VinylControlControl(const QString& group, UserSettingsPointer pConfig);
    ~VinylControlControl() override;

    void trackLoaded(TrackPointer pNewTrack) override;
    // Engine thread: a seek by other means breaks the absolute link
    // between record and track.
    void notifySeekQueued();
    bool isEnabled() const;

  private slots:
    void slotControlVinylSeek(double fractionalPos);

  private:
    // The seek is the record's own: the mode stays.
    void seekExactFromVinyl(double position);

    ControlObject* m_pControlVinylRate;
    ControlObject* m_pControlVinylSeek;
    ControlObject* m_pControlVinylSpeedType;
    ControlObject* m_pControlVinylStatus;
    ControlPushButton* m_pControlVinylScratching;
    ControlPushButton* m_pControlVinylMode;
    ControlPushButton* m_pControlVinylEnabled;
    ControlPushButton* m_pControlVinylWantEnabled;
    ControlPushButton* m_pControlVinylCueing;
    ControlPushButton* m_pControlVinylSignalEnabled;
    ControlProxy* m_pPlayEnabled;
    // Written on the loading thread, read on the vinyl processor's.
    std::mutex m_trackMutex;
    TrackPointer m_pTrack;
    // Shared between the decoder's thread and the engine thread as a
    // plain flag would be; atomic so that neither reads a torn value.
    std::atomic<bool> m_bSeekRequested;
};
