#pragma once

#include <QList>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "control/controlindicator.h"
#include "engine/enginecontrol.h"
#include "track/cue.h"
#include "track/trackpointer.h"

class ControlObject;
class ControlProxy;
class ControlPushButton;
class HotcueControl;

// The deck control of the main cue point, the cue button in its six cue
// modes, the cue and play lamps and the deck's hot cues. It keeps the cue
// point and the hot cues in step with the loaded track's cues, decides on
// load where playback starts and filters every play request of the deck.
//
// Threads: the slots run on the thread that changes a control and are
// serialised by one recursive mutex; seeks are requested only after it is
// released. trackLoaded runs on the thread that reports the load. The
// engine thread calls hintReader and updateIndicators, and
// updateIndicatorsAndModifyPlay after a seek or at the end of the track;
// these take no lock: the preview state is atomic, hintReader keeps its
// own copy of the hot cue positions and the rest are control values.
class CueControl : public EngineControl {
    Q_OBJECT
  public:
    static constexpr int kNumHotCues = 37;

    // The values of "cue_mode".
    enum class CueMode {
        Tarvo = 0,
        Pioneer = 1,
        Denon = 2,
        Numark = 3,
        TarvoNoBlinking = 4,
        Cup = 5,
    };

    CueControl(const QString& group, UserSettingsPointer pConfig);
    ~CueControl() override;

    // Called for every play request of the deck; returns the play state to
    // keep. The engine thread calls it only with newPlay equal to the
    // current "play" state, which never moves the cue point.
    bool updateIndicatorsAndModifyPlay(bool newPlay, bool playPossible);
    // Engine thread, on each indicator refresh.
    void updateIndicators();
    // Both lamps off.
    void resetIndicators();

    // Engine thread: hints at the cue point and the set hot cues.
    void hintReader(HintVector* pHintList) override;
    void trackLoaded(TrackPointer pNewTrack) override;

  public slots:
    void cueUpdated();
    void trackCuesUpdated();
    void hotcueSet(HotcueControl* pControl, double value);
    void hotcueGoto(HotcueControl* pControl, double value);
    void hotcueGotoAndPlay(HotcueControl* pControl, double value);
    void hotcueGotoAndStop(HotcueControl* pControl, double value);
    void hotcueActivate(HotcueControl* pControl, double value);
    void hotcueActivatePreview(HotcueControl* pControl, double value);
    void hotcueClear(HotcueControl* pControl, double value);
    void hotcuePositionChanged(HotcueControl* pControl, double newPosition);

    void cueSet(double value);
    void cueGoto(double value);
    void cueGotoAndPlay(double value);
    void cueGotoAndStop(double value);
    void cuePreview(double value);
    void cueCDJ(double value);
    void cueDenon(double value);
    void cuePlay(double value);
    void cueDefault(double value);
    void pause(double value);
    void playStutter(double value);

  private:
    enum class TrackAt {
        Cue,
        End,
        ElseWhere,
    };

    // A seek that a slot decided on under the lock and requests after it.
    struct Seek {
        enum class Kind {
            None,
            Abs,
            Exact,
        };
        Kind kind = Kind::None;
        double position = 0.0;
    };
    using Lock = std::unique_lock<std::recursive_mutex>;

    // An indicator written from several threads. The thread that owns the
    // lamp sets it at once; another thread (the engine's) only leaves the
    // value, which the next GUI tick applies, so the engine never posts an
    // event.
    struct Lamp {
        ControlIndicator* pIndicator = nullptr;
        std::atomic<int> pending{-1}; // written by any thread, taken by the GUI tick
    };

    int cueModeValue() const;
    TrackAt getTrackAt() const;
    bool isPlaying() const; // "play" and not scratching
    bool isPlayingByPlayButton() const;
    double quantizedCurrentPosition() const;
    double playValue() const;
    void setPlay(double value);

    void setLamp(Lamp* pLamp, ControlIndicator::BlinkValue value);
    void applyPendingLamps();

    // After a jump: ends every preview and plays, unless the play button
    // already plays.
    void playUnlessPlayingByPlayButton();
    // Under the lock: the whole-sample position of a set hot cue.
    bool hotcueJumpPosition(const HotcueControl* pControl, double* pPosition) const;
    // Seeks to a set hot cue; false when it is empty or no track is loaded.
    bool jumpToHotcue(const HotcueControl* pControl);

    void requestSeek(const Seek& seek);
    Seek seekToCuePoint(Seek::Kind kind = Seek::Kind::Abs) const;
    // Bodies of the slots that others call with the lock held; they return
    // the seek to request once the outermost lock is released.
    Seek cueSetLocked(Lock* pLock);
    Seek hotcueSetLocked(HotcueControl* pControl);
    Seek hotcueActivatePreviewLocked(HotcueControl* pControl, double value);
    void hotcueClearLocked(HotcueControl* pControl);

    void attachCue(const CuePointer& pCue, HotcueControl* pControl);
    void detachCue(HotcueControl* pControl);

    const std::thread::id m_ownerThread;
    mutable std::recursive_mutex m_mutex;

    // Set by the cue slots, read by every thread.
    std::atomic<bool> m_bPreviewing{false};
    std::atomic<int> m_iCurrentlyPreviewingHotcues{0};
    std::atomic<bool> m_bypassCueSetByPlay{false};

    // Looked up; may be missing.
    ControlObject* m_pPlay;
    ControlObject* m_pStopButton;
    ControlObject* m_pTrackSamples;
    ControlObject* m_pQuantizeEnabled;
    ControlObject* m_pClosestBeat;
    ControlProxy* m_pVinylControlEnabled;
    ControlProxy* m_pVinylControlMode;
    ControlProxy* m_pGuiTick50ms;

    ControlObject* m_pCuePoint;
    ControlObject* m_pCueMode;
    ControlPushButton* m_pCueSet;
    ControlPushButton* m_pCueGoto;
    ControlPushButton* m_pCueGotoAndPlay;
    ControlPushButton* m_pCuePlay;
    ControlPushButton* m_pCueGotoAndStop;
    ControlPushButton* m_pCuePreview;
    ControlPushButton* m_pCueCDJ;
    ControlPushButton* m_pCueDefault;
    ControlPushButton* m_pPlayStutter;
    Lamp m_cueIndicator;
    Lamp m_playIndicator;

    // Index = hot cue number.
    QList<HotcueControl*> m_hotcueControls;

    // Bit n: hot cue n's position changed since hintReader last looked.
    // Set by the thread that changes it, taken by the engine thread, which
    // keeps its own copy of the positions for the read hints and reads a
    // position control only after it changed.
    static_assert(kNumHotCues <= 64, "one bit per hot cue");
    static constexpr std::uint64_t kAllHotcues = (std::uint64_t{1} << kNumHotCues) - 1;
    std::atomic<std::uint64_t> m_changedHotcues{kAllHotcues};
    std::array<double, kNumHotCues> m_hotcueHintPositions{}; // engine thread
    std::uint64_t m_setHotcueHints = 0; // engine thread: bit n when hot cue n is set
    TrackPointer m_pLoadedTrack; // guarded by m_mutex
};
