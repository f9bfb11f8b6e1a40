#pragma once

#include <mutex>

#include <QList>
#include <QMutex>
#include <QSharedPointer>
#include <QString>
#include <atomic>

#include "control/atomicvaluering.h"
#include "control/atomicring.h"
#include "control/controlobject.h"
#include "engine/enginecontrol.h"
#include "engine/engineobject.h"
#include "engine/hint.h"
#include "preferences/usersettings.h"
#include "track/trackpointer.h"
#include "util/retiredlist.h"
#include "util/tsanvisiblemutex.h"
#include "util/types.h"

class BpmControl;
class CachingReader;
class ClockControl;
class ControlLinPotmeter;
class ControlObject;
class ControlProxy;
class ControlPushButton;
class CueControl;
class EngineBufferScale;
class EngineBufferScaleLinear;
class EngineBufferScaleRubberBand;
class EngineBufferScaleST;
class EngineChannel;
class EngineControl;
class EngineMaster;
class EngineSync;
class EngineWorkerScheduler;
class KeyControl;
class LoopingControl;
class QuantizeControl;
class RateControl;
class ReadAheadManager;
class SyncControl;
class VinylControlControl;
class VisualPlayPosition;

// One deck's playback engine. It owns the deck's caching reader, read-ahead
// manager, the three scalers and the deck controls, loads and ejects
// tracks, and once per callback turns the track into the deck's audio.
// Positions are in samples of interleaved stereo (two per frame).
//
// Seeks and sync requests are only queued by other threads; the callback
// applies them at its start. The callback takes no lock except trying the
// pause lock, allocates nothing and never waits.
class EngineBuffer : public EngineObject {
    Q_OBJECT
  public:
    enum SeekRequest {
        SEEK_NONE = 0,
        SEEK_PHASE = 1,               // the same position, into phase with the sync target
        SEEK_EXACT = 2,               // exactly the given position
        SEEK_EXACT_PHASE = 3,         // exact, then phase-adjusted
        SEEK_STANDARD = 4,            // phase-adjusted when quantize is on
        SEEK_STANDARD_PHASE = 5,
    };

    enum SyncRequest {
        SYNC_REQUEST_NONE = 0,
        SYNC_REQUEST_ENABLE = 1,
        SYNC_REQUEST_DISABLE = 2,
        SYNC_REQUEST_ENABLEDISABLE = 3,
    };

    // Size of the crossfade buffer, the largest callback buffer.
    static constexpr int kCrossfadeBufferSize = 160000;

    EngineBuffer(const QString& group,
            UserSettingsPointer pConfig,
            EngineChannel* pChannel,
            EngineMaster* pMixingEngine);
    ~EngineBuffer() override;

    // The thread that loads: a null track ejects.
    void loadTrack(TrackPointer pTrack, bool play);
    // Test hook: as if the reader had loaded the track, with a length of
    // its whole seconds times its sample rate.
    void loadFakeTrack(TrackPointer pTrack, bool play);

    TrackPointer getLoadedTrack() const;
    bool isTrackLoaded() const;
    // From the start of a load until its engine controls know the track:
    // the callback plays silence and asks its reader for nothing meanwhile.
    bool isTrackLoading() const {
        return m_iTrackLoading.load() != 0;
    }

    // Values of the previous callback.
    double getSpeed() const {
        return m_speed_old;
    }
    // Any thread.
    bool getScratching() const {
        return m_scratching_old.load(std::memory_order_relaxed);
    }
    // The deck's tempo, as its BPM control keeps it in "bpm"; 0 without.
    // Inline: the sync engine reads it without linking the deck.
    double getBpm() const {
        return m_pBpm ? m_pBpm->get() : 0.0;
    }
    double getLocalBpm() const;
    double getVisualPlayPos() const;
    // The deck's BPM control, owned by this buffer; other decks read its
    // beats through it.
    const BpmControl* getBpmControl() const {
        return m_pBpmControl;
    }

    // The deck's position record, which every control of the deck reads:
    // written once per callback by the engine thread, before the
    // controls' process steps; read by any thread.
    const AtomicRing<SampleOfTrack>& sampleOfTrackRecord() const {
        return m_sampleOfTrack;
    }

    const QString& getGroup() const {
        return m_group;
    }

    // Any thread: the move happens at the start of the next callback. A
    // phase-only seek with a position becomes a standard one.
    void queueNewPlaypos(double position, SeekRequest seekType);
    void requestSyncPhase();
    void requestEnableSync(bool enabled);
    void requestSyncMode(int mode);

    // Set-up: the master's scheduler wakes the reader's worker.
    void bindWorkers(EngineWorkerScheduler* pWorkerScheduler);

    // Test hook: installs fixed scalers, which keylock_engine no longer
    // replaces; the engine buffer takes ownership of neither.
    void setScalerForTest(EngineBufferScale* pScaleVinyl, EngineBufferScale* pScaleKeylock);
    // Test hook: the deck's reader, whose worker a test waits for.
    CachingReader* getReaderForTest() const {
        return m_pReader;
    }
    // Test hook, on the engine thread between callbacks: where the next
    // callback goes on reading (ahead of the play position by what the
    // scaler holds), in samples.
    double getReadPositionForTest() const;
    // Test hook, while no callback runs: whether the Rubber Band scaler
    // has a stretcher prepared for its next seek.
    bool rubberBandPreparedForTest() const;

    void collectFeatures(GroupFeatureState* pGroupFeatures) const override;
    // Engine thread.
    void process(CSAMPLE* pOut, const int iBufferSize) override;
    void postProcess(const int iBufferSize);

  signals:
    void trackLoaded(TrackPointer pNewTrack, TrackPointer pOldTrack);
    void trackLoadFailed(TrackPointer pTrack, QString reason);

  public slots:
    void slotControlPlayRequest(double v);
    void slotControlPlayFromStart(double v);
    void slotControlJumpToStartAndStop(double v);
    void slotControlStop(double v);
    void slotControlStart(double v);
    void slotControlEnd(double v);
    void slotControlSeek(double fractionalPos);
    void slotControlSeekAbs(double playPosition);
    void slotControlSeekExact(double playPosition);
    void slotControlSlip(double v);
    void slotKeylockEngineChanged(double value);
    // The setter's thread: prepares the keylock scalers for the new rate.
    void slotSampleRateChanged(double value);
    void slotEjectTrack(double v);

  private slots:
    void slotPassthroughChanged(double v);
    void slotTrackLoading();
    void slotTrackLoaded(TrackPointer pTrack, int iTrackSampleRate, int iTrackNumSamples);
    void slotTrackLoadFailed(TrackPointer pTrack, QString reason);

  private:
    // The suite reads the current scaler and the last speed.
    friend class EngineBufferTest;
    friend class LoopingControlTest;
    friend class LoopingControlDeckTest;
    friend class DeckPositionTest;

    // The keylock scalers made for one mixer sample rate.
    struct KeylockScalers;

    void addControl(EngineControl* pControl);
    // Any thread but the engine's: builds keylock scalers for the rate and
    // publishes them for the engine's next callback.
    void prepareKeylockScalers(int sampleRate);
    // Engine thread, at the start of the locked part of a callback: takes
    // prepared keylock scalers, moving a playing keylock deck over with a
    // crossfade; the old ones go to the retired list.
    void adoptPreparedKeylockScalers(int iBufferSize);
    void updateKeylockScaler();
    void ejectTrack();
    // Queues a seek on the deck's own behalf, telling the vinyl control first.
    void doSeekPlayPos(double position, SeekRequest seekType);
    // The cue control's decision on a play request at the position.
    bool updateIndicatorsAndModifyPlay(bool newPlay, double playPosition);
    // Engine thread, after a seek.
    void verifyPlay();

    void processTrackLocked(CSAMPLE* pOutput, const int iBufferSize, int sampleRate);
    void processSlip(int iBufferSize);
    void processSyncRequests();
    void processSeek(bool paused, int iBufferSize);
    void setNewPlaypos(double playpos, int iBufferSize);
    void readToCrossfadeBuffer(const int iBufferSize);
    void hintReader(const double dRate);
    // The position of what the output lets out now: the read position
    // less what the current scaler still holds.
    double heardPlayPosition() const;
    void updateIndicators(double speed, int iBufferSize);

    const QString m_group;
    const UserSettingsPointer m_pConfig;
    EngineSync* m_pEngineSync; // not owned

    LoopingControl* m_pLoopingControl;

  public:
    // The engine suites reach the deck's sync and BPM controls.
    SyncControl* m_pSyncControl;

  private:
    VinylControlControl* m_pVinylControlControl;
    RateControl* m_pRateControl;

  public:
    BpmControl* m_pBpmControl;

  private:
    KeyControl* m_pKeyControl;
    ClockControl* m_pClockControl;
    CueControl* m_pCueControl;
    QuantizeControl* m_pQuantizeControl;
    QList<EngineControl*> m_engineControls; // owned, in calling order

    ReadAheadManager* m_pReadAheadManager;
    CachingReader* m_pReader;
    HintVector m_hintList;

    EngineBufferScaleLinear* m_pScaleLinear;
    // The keylock scalers in use and the two within them; engine thread
    // (set up at construction).
    KeylockScalers* m_pKeylockScalers;
    EngineBufferScaleST* m_pScaleST;
    EngineBufferScaleRubberBand* m_pScaleRB;
    // Written by the preparing thread, taken by the engine.
    std::atomic<KeylockScalers*> m_pPreparedScalers;
    // Pushed by the engine, freed by the next preparation or destruction.
    RetiredList<KeylockScalers> m_retiredScalers;
    // Serialises the preparing threads; the engine never takes it.
    QMutex m_prepareMutex;
    int m_preparedSampleRate; // guarded by m_prepareMutex
    EngineWorkerScheduler* m_pWorkerScheduler; // guarded by m_prepareMutex
    EngineBufferScale* m_pScale;
    EngineBufferScale* m_pScaleVinyl;
    // Set by the test hook; otherwise the engine follows m_keylockEngine.
    std::atomic<EngineBufferScale*> m_pScaleKeylock;
    // Written by the keylock_engine slot, read by the engine: 1 Rubber Band.
    std::atomic<int> m_keylockEngine;
    bool m_bScalerChanged;
    // Written by the GUI thread's keylock_engine slot, read by the engine.
    std::atomic<bool> m_bScalerOverride;

    double m_filepos_play;
    AtomicRing<SampleOfTrack> m_sampleOfTrack;
    double m_speed_old;
    double m_tempo_ratio_old;
    double m_pitch_ratio_old;
    double m_baserate_old;
    double m_rate_old;
    std::atomic<bool> m_scratching_old; // written by the engine, read anywhere
    bool m_reverse_old;
    int m_trackSamplesOld;
    double m_trackSampleRateOld;
    int m_iSampleRate;

    // Held by a load or eject while it swaps the track; the engine only
    // tries it and plays silence when it is taken.
    TsanVisibleMutex m_pause;

    int m_iSamplesSinceLastIndicatorUpdate;
    int m_iUiSlowTick;

    std::atomic<int> m_slipEnabled;
    bool m_bSlipEnabledProcessing;
    double m_dSlipPosition;
    // Engine thread: the slip position of the last locked callback, for
    // the indicators (a load resets m_dSlipPosition under m_pause while
    // postProcess runs without it).
    double m_dSlipPositionShown;
    double m_dSlipRate;

    std::atomic<int> m_iSeekQueued;
    std::atomic<int> m_iSeekPhaseQueued;
    std::atomic<int> m_iEnableSyncQueued;
    std::atomic<int> m_iSyncModeQueued;
    AtomicValueRing m_queuedSeekPosition;

    std::atomic<int> m_iTrackLoading;
    bool m_bPlayAfterLoading;
    TrackPointer m_pCurrentTrack;
    // Guards the pointer against the reads of other threads; the engine
    // thread never touches it.
    mutable std::mutex m_currentTrackMutex;

    CSAMPLE* m_pCrossfadeBuffer;
    bool m_bCrossfadeReady;
    int m_iLastBufferSize;

    QSharedPointer<VisualPlayPosition> m_visualPlayPos;

    ControlPushButton* m_playButton;
    ControlPushButton* m_playStartButton;
    ControlPushButton* m_stopStartButton;
    ControlPushButton* m_stopButton;
    ControlPushButton* m_startButton;
    ControlPushButton* m_endButton;
    ControlPushButton* m_pSlipButton;
    ControlObject* m_visualBpm;
    ControlObject* m_visualKey;
    ControlObject* m_timeElapsed;
    ControlObject* m_timeRemaining;
    ControlLinPotmeter* m_playposSlider;
    ControlPushButton* m_pRepeat;
    ControlProxy* m_pSampleRate;
    ControlProxy* m_pKeylockEngine;
    ControlObject* m_pTrackSamples;
    ControlObject* m_pTrackSampleRate;
    ControlPushButton* m_pKeylock;
    ControlPushButton* m_pEject;
    ControlObject* m_pTrackLoaded;
    ControlProxy* m_pPassthroughEnabled;

    ControlObject* m_pQuantize; // looked up
    ControlObject* m_pBpm; // looked up
    ControlObject* m_fwdButton; // looked up
    ControlObject* m_backButton; // looked up
};
