#pragma once

#include <QObject>
#include <QString>

#include "engine/enginechannel.h"
#include "mixer/baseplayer.h"
#include "preferences/usersettings.h"
#include "track/replaygain.h"
#include "track/trackpointer.h"

class ControlObject;
class ControlProxy;
class ControlPushButton;
class EffectsManager;
class EngineDeck;
class EngineMaster;

// A player that holds a track: a deck, a sampler or a preview deck.
class BaseTrackPlayer : public BasePlayer {
    Q_OBJECT
  public:
    BaseTrackPlayer(QObject* pParent, const QString& group);
    ~BaseTrackPlayer() override = default;

    virtual TrackPointer getLoadedTrack() const = 0;

    // Tells the user that a track could not be loaded, and why: one box
    // per reason while it is open, which does not block. Nothing while the
    // error dialogs are switched off (the test programs).
    static void showLoadFailedBox(const QString& reason);

  public slots:
    virtual void slotLoadTrack(TrackPointer pTrack, bool bPlay) = 0;
    void slotLoadTrack(TrackPointer pTrack) {
        slotLoadTrack(pTrack, false);
    }

  signals:
    void newTrackLoaded(TrackPointer pLoadedTrack);
    void loadingTrack(TrackPointer pNewTrack, TrackPointer pOldTrack);
    void playerEmpty();
    void noVinylControlInputConfigured();
};

// What decks, samplers and preview decks share: the player's engine
// channel with its engine buffer, the player-level controls of its group,
// and the path of a track from a load request through the engine's
// asynchronous load to newTrackLoaded. GUI thread; the engine's load
// reports arrive through queued connections.
class BaseTrackPlayerImpl : public BaseTrackPlayer {
    Q_OBJECT
  public:
    BaseTrackPlayerImpl(QObject* pParent,
            UserSettingsPointer pConfig,
            EngineMaster* pMixingEngine,
            EffectsManager* pEffectsManager,
            EngineChannel::Orientation defaultOrientation,
            const QString& group,
            bool defaultMaster,
            bool defaultHeadphones);
    ~BaseTrackPlayerImpl() override;

    TrackPointer getLoadedTrack() const final;

    // Creates the proxies of the EQ, filter, rate and pitch-adjust controls
    // that the load resets touch; for decks with an equalizer rack.
    void setupEqControls();

    // The channel belongs to the engine master once added.
    EngineDeck* getEngineDeck() const {
        return m_pChannel;
    }

    // Test hook: a 10 s, 44100 Hz track outside the track cache (with the
    // BPM when above 0) handed to the engine buffer as a completed load.
    TrackPointer loadFakeTrack(bool bPlay, double filebpm);

    using BaseTrackPlayer::slotLoadTrack;

  public slots:
    void slotLoadTrack(TrackPointer pNewTrack, bool bPlay) final;
    void slotTrackLoaded(TrackPointer pNewTrack, TrackPointer pOldTrack);
    void slotLoadFailed(TrackPointer pTrack, QString reason);
    void slotSetReplayGain(tarvo::ReplayGain replayGain);
    void slotPlayToggled(double value);

  private slots:
    void slotVinylControlEnabled(double value);
    void slotLoopChanged(double value);
    void slotWaveformZoomValueChangeRequest(double value);
    void slotWaveformZoomUp(double value);
    void slotWaveformZoomDown(double value);
    void slotWaveformZoomSetDefault(double value);

  private:
    // Makes the track the loaded one, takes its stored loop and follows
    // its BPM, key and replay gain.
    void connectLoadedTrack(TrackPointer pTrack);
    // Stops following the track's changes.
    void disconnectTrack(const TrackPointer& pTrack);
    // Writes the deck's loop into the loaded track's loop cue, when it is a
    // loop and not the one the cue holds.
    void storeLoopInTrack();
    // Stores the current loop in the loaded track, stops following it, sets
    // play to 0 and empties the player; returns the old track.
    TrackPointer unloadTrack();
    void resetAfterLoad();

    const UserSettingsPointer m_pConfig;
    EngineMaster* const m_pEngineMaster;
    TrackPointer m_pLoadedTrack;
    bool m_replayGainPending;

    ControlObject* m_pWaveformZoom;
    ControlPushButton* m_pWaveformZoomUp;
    ControlPushButton* m_pWaveformZoomDown;
    ControlPushButton* m_pWaveformZoomSetDefault;

    ControlProxy* m_pLoopInPoint;
    ControlProxy* m_pLoopOutPoint;
    ControlObject* m_pDuration;
    ControlObject* m_pEndOfTrack;

    ControlProxy* m_pFileBPM;
    ControlProxy* m_pKey;
    ControlProxy* m_pReplayGain;
    ControlProxy* m_pPlay;
    // Created by setupEqControls only.
    ControlProxy* m_pLowFilter = nullptr;
    ControlProxy* m_pMidFilter = nullptr;
    ControlProxy* m_pHighFilter = nullptr;
    ControlProxy* m_pLowFilterKill = nullptr;
    ControlProxy* m_pMidFilterKill = nullptr;
    ControlProxy* m_pHighFilterKill = nullptr;
    ControlProxy* m_pPreGain;
    ControlProxy* m_pRateSlider = nullptr;
    ControlProxy* m_pPitchAdjust = nullptr;
    ControlProxy* m_pInputConfigured;
    ControlProxy* m_pVinylControlEnabled;
    ControlProxy* m_pVinylControlStatus;

    EngineDeck* m_pChannel; // owned by the engine master once added
};
