#pragma once

#include <QString>
#include <atomic>

#include "control/atomicvaluering.h"
#include "engine/enginecontrol.h"
#include "engine/sync/syncable.h"

class BpmControl;
class ControlObject;
class ControlProxy;
class ControlPushButton;
class EngineChannel;
class RateControl;

// The deck's side of tempo and phase sync: owns the deck's sync_mode,
// sync_master, sync_enabled and beat_distance controls, passes users'
// requests on to the sync engine through the deck's engine buffer, applies
// the master's tempo through the rate slider and its phase through the BPM
// control, and reports the deck's own tempo, phase and play state.
//
// A deck may follow at half or double the master's tempo: the multiplier
// (1, 0.5 or 2) converts tempos and beat distances between the master's
// scale and the deck's.
//
// Threads: the engine thread calls reportPlayerSpeed, setLocalBpm,
// updateTargetBeatDistance and reportTrackPosition, and the sync engine's
// callback traffic arrives there; the slots run in the thread that changed
// the watched control. The values that both sides touch are atomic.
class SyncControl : public EngineControl, public Syncable {
    Q_OBJECT
  public:
    static constexpr double kBpmUnity = 1.0;
    static constexpr double kBpmHalve = 0.5;
    static constexpr double kBpmDouble = 2.0;

    // play, quantize and the channel's passthrough must exist already.
    SyncControl(const QString& group,
            UserSettingsPointer pConfig,
            EngineChannel* pChannel,
            SyncableListener* pEngineSync);
    ~SyncControl() override;

    // Once, after the deck's rate and BPM controls exist and before the
    // deck is registered with the sync engine.
    void setEngineControls(RateControl* pRateControl, BpmControl* pBpmControl);

    // The multiplier that brings the target tempo nearest to the own one:
    // kBpmUnity, kBpmHalve or kBpmDouble.
    static double determineBpmMultiplier(double myBpm, double targetBpm);

    // Engine thread.
    void reportPlayerSpeed(double speed, bool scratching);
    // Engine thread, and any thread that changes file_bpm.
    void setLocalBpm(double localBpm);
    void updateTargetBeatDistance(double beatDistance);
    // fraction: the play position as a part of the track.
    void reportTrackPosition(double fraction);

    // Syncable
    const QString& getGroup() const override {
        return m_group;
    }
    EngineChannel* getChannel() const override {
        return m_pChannel;
    }
    void notifySyncModeChanged(SyncMode mode) override;
    void notifyOnlyPlayingSyncable() override;
    void requestSyncPhase() override;
    SyncMode getSyncMode() const override;
    bool isPlaying() const override;
    double getBpm() const override;
    // The deck's beat distance in the master's scale.
    double getBeatDistance() const override;
    double getBaseBpm() const override;
    void setMasterBeatDistance(double beatDistance) override;
    void setMasterBaseBpm(double bpm) override;
    void setMasterBpm(double bpm) override;
    void setMasterParams(double beatDistance, double baseBpm, double bpm) override;
    void setInstantaneousBpm(double bpm) override;

    // EngineControl; null when the deck was emptied.
    void trackLoaded(TrackPointer pNewTrack) override;

    // The multiplier m: the deck runs at m times the master's tempo. Set by
    // the sync engine's calls, read by the engine thread; the engine tests
    // read it too.
    std::atomic<double> m_masterBpmAdjustFactor;

  private slots:
    void slotControlPlay(double value);
    void slotVinylControlChanged(double value);
    void slotPassthroughChanged(double value);
    void slotRateChanged();
    void slotFileBpmChanged();
    void slotSyncModeChangeRequest(double state);
    void slotSyncEnabledChangeRequest(double enabled);
    void slotSyncMasterEnabledChangeRequest(double state);

  private:
    // 1 + rateRange * rate_dir * rate.
    double rateRatio() const;
    // The stored master beat distance in the deck's scale.
    double targetBeatDistance() const;
    void pushTargetBeatDistance();
    void requestMode(SyncMode mode);
    void requestEnable(bool enabled);

    const QString m_group;
    EngineChannel* const m_pChannel;       // borrowed
    SyncableListener* const m_pEngineSync; // borrowed
    BpmControl* m_pBpmControl;             // borrowed, set by setEngineControls
    RateControl* m_pRateControl;           // borrowed, set by setEngineControls

    bool m_bOldScratching; // engine thread only
    // Written by the sync engine's calls (any thread), read by the engine.
    std::atomic<double> m_masterBeatDistance; // in the master's scale
    std::atomic<double> m_ownBeatDistance;    // from updateTargetBeatDistance
    AtomicValueRing m_prevLocalBpm;

    ControlPushButton* m_pSyncMode;
    ControlPushButton* m_pSyncMasterEnabled;
    ControlPushButton* m_pSyncEnabled;
    ControlObject* m_pBeatDistance;

    ControlProxy* m_pPlayButton;
    ControlProxy* m_pPassthroughEnabled;
    ControlProxy* m_pQuantize;
    ControlProxy* m_pBpm = nullptr;
    ControlProxy* m_pLocalBpm = nullptr;
    ControlProxy* m_pFileBpm = nullptr;
    ControlProxy* m_pRateSlider = nullptr;
    ControlProxy* m_pRateDirection = nullptr;
    ControlProxy* m_pRateRange = nullptr;
    ControlProxy* m_pVCEnabled = nullptr;
};
