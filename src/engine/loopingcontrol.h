#pragma once

#include <mutex>

#include <QList>
#include <QObject>
#include <atomic>

#include "control/atomicring.h"
#include "control/atomicvaluering.h"
#include "engine/enginecontrol.h"
#include "track/beats.h"
#include "track/trackpointer.h"

class BeatJumpControl;
class BeatLoopingControl;
class ControlObject;
class ControlPushButton;
class LoopMoveControl;

// The deck control for loops: the loop's in and out points (quantized to
// beats when the deck's quantize is on, and following the play position
// while their button is held), exit and reloop, scaling, halving and
// doubling, beat loops of 15 sizes, loop rolls, beat jumps and loop moves.
// It tells the read-ahead manager where the next loop jump happens.
//
// Slots run on the thread that sets the control; process, nextTrigger,
// hintReader and notifySeek run on the engine thread. The loop record and
// the current sample pass between them through lock-free rings.
class LoopingControl : public EngineControl {
    Q_OBJECT
  public:
    // Loops shorter than this are not made by the buttons or by scaling.
    static constexpr double kMinimumLoopSamples = 300.0;

    // The 15 beat sizes, smallest first.
    static QList<double> getBeatSizes();

    LoopingControl(const QString& group, UserSettingsPointer pConfig);
    ~LoopingControl() override;

    // Engine thread, once per callback.
    void process(double rate, double currentSample, int bufferSize) override;

    // Engine thread: the position at which reading from currentSample in
    // the given direction reaches the next loop jump, with the position
    // the jump goes to in *pTarget; -1 for both when no loop applies. A
    // trigger equal to currentSample means jump now.
    virtual double nextTrigger(bool reverse, double currentSample, double* pTarget);

    // Engine thread: a phase-synced seek position brought into the loop
    // when the requested position lies inside it.
    double getSyncPositionInsideLoop(double requestedPosition, double syncedPosition);

    // The position inside [newLoopIn, newLoopOut] that continues the play
    // position by whole loop lengths; -1 when no move is needed.
    double seekInsideAdjustedLoop(
            double currentSample, double oldLoopIn, double newLoopIn, double newLoopOut);

    // Sets "loop_enabled" and switches the active beat loop with it.
    void setLoopingEnabled(bool enabled);
    bool isLoopingEnabled() const {
        return m_bLoopingEnabled.load();
    }

    void hintReader(HintVector* pHintList) override;
    void notifySeek(double newPosition) override;

  public slots:
    void slotLoopIn(double pressed);
    void slotLoopInGoto(double pressed);
    void slotLoopOut(double pressed);
    void slotLoopOutGoto(double pressed);
    void slotLoopExit(double pressed);
    void slotReloopToggle(double pressed);
    void slotReloopAndStop(double pressed);
    void slotLoopStartPos(double position);
    void slotLoopEndPos(double position);
    void trackLoaded(TrackPointer pNewTrack) override;
    void slotUpdatedTrackBeats();

    // A loop of beatLoopSize beats, starting at the current loop's in
    // point (keepStartPoint) or at the play position.
    void slotBeatLoop(double beatLoopSize, bool keepStartPoint, bool enable);
    void slotBeatLoop(double beatLoopSize, bool keepStartPoint) {
        slotBeatLoop(beatLoopSize, keepStartPoint, true);
    }
    void slotBeatLoop(double beatLoopSize) {
        slotBeatLoop(beatLoopSize, false, true);
    }
    void slotBeatLoopSizeChangeRequest(double beats);
    void slotBeatLoopToggle(double pressed);
    void slotBeatLoopRollActivate(double pressed);
    void slotBeatLoopActivate(BeatLoopingControl* pBeatLoopControl);
    void slotBeatLoopActivateRoll(BeatLoopingControl* pBeatLoopControl);
    void slotBeatLoopDeactivate(BeatLoopingControl* pBeatLoopControl);
    void slotBeatLoopDeactivateRoll(BeatLoopingControl* pBeatLoopControl);
    void slotBeatJump(double beats);
    void slotBeatJumpForward(double pressed);
    void slotBeatJumpBackward(double pressed);
    void slotLoopMove(double beats);

    void slotLoopScale(double scaleFactor);
    void slotLoopDouble(double pressed);
    void slotLoopHalve(double pressed);

  private:
    struct LoopSamples {
        double start; // -1 = unset
        double end;   // -1 = unset
        // The loop changed while enabled: move the play position into it.
        bool seek;
    };

    static bool sameLoop(const LoopSamples& a, const LoopSamples& b) {
        return a.start == b.start && a.end == b.end;
    }

    // Where the quantize rule puts a loop point: beat_closest, or while
    // adjusting beat_closest when it is exactly the play position and
    // otherwise the beat in the adjusting direction. -1 when not quantized.
    double quantizedLoopPoint(double currentSample, bool adjusting, ControlObject* pBeatAhead) const;

    // The engine thread takes no lock of the beats: there the point
    // follows the quantize controls only, and the beat-counting steps wait
    // for the button's release.
    enum class BeatSearch { Allowed, NotOnEngineThread };
    void setLoopInToCurrentPosition(BeatSearch beatSearch);
    void setLoopOutToCurrentPosition(BeatSearch beatSearch);

    bool isTrackLoaded() const;
    double trackSamples() const;
    // True for -1 and for positions within the loaded track.
    bool isValidLoopPoint(double position) const;
    // A beat loop of size beats starting at the loop's in point.
    bool isBeatLoopOfSize(const LoopSamples& loop, const BeatsPointer& pBeats, double beats) const;
    BeatsPointer beats() const;

    // Makes the control of "beatloop_size" the active beat loop.
    void updateBeatLoopingControls();
    void clearActiveBeatLoop();

    // Owned controls.
    ControlPushButton* m_pLoopInButton;
    ControlPushButton* m_pLoopInGotoButton;
    ControlPushButton* m_pLoopOutButton;
    ControlPushButton* m_pLoopOutGotoButton;
    ControlPushButton* m_pLoopExitButton;
    ControlPushButton* m_pReloopToggleButton;
    ControlPushButton* m_pReloopAndStopButton;
    ControlObject* m_pCOLoopEnabled;
    ControlObject* m_pCOLoopStartPosition;
    ControlObject* m_pCOLoopEndPosition;
    ControlObject* m_pCOLoopScale;
    ControlPushButton* m_pLoopHalveButton;
    ControlPushButton* m_pLoopDoubleButton;
    ControlObject* m_pCOBeatLoop;
    ControlObject* m_pCOBeatLoopSize;
    ControlPushButton* m_pCOBeatLoopActivate;
    ControlPushButton* m_pCOBeatLoopRollActivate;
    ControlObject* m_pCOBeatJump;
    ControlObject* m_pCOBeatJumpSize;
    ControlPushButton* m_pCOBeatJumpForward;
    ControlPushButton* m_pCOBeatJumpBackward;
    ControlObject* m_pCOLoopMove;

    // Controls of the deck that others create; null when missing.
    ControlObject* m_pQuantizeEnabled;
    ControlObject* m_pNextBeat;
    ControlObject* m_pPreviousBeat;
    ControlObject* m_pClosestBeat;
    ControlObject* m_pTrackSamples;
    ControlObject* m_pSlipEnabled;
    ControlObject* m_pPlayButton;

    QList<BeatLoopingControl*> m_beatLoops; // in size order, owned
    QList<BeatJumpControl*> m_beatJumps;    // owned
    QList<LoopMoveControl*> m_loopMoves;    // owned

    std::atomic<bool> m_bLoopingEnabled;
    std::atomic<bool> m_bLoopRollActive;
    std::atomic<bool> m_bAdjustingLoopIn;
    std::atomic<bool> m_bAdjustingLoopOut;
    // The values nextTrigger saw last; engine thread only.
    bool m_bAdjustingLoopInOld;
    bool m_bAdjustingLoopOutOld;
    std::atomic<bool> m_bLoopOutPressedWhileLoopDisabled;

    // Written by the slots (and by process while a point is adjusted),
    // read by the engine thread.
    AtomicRing<LoopSamples> m_loopSamples;
    // The loop as the engine thread last saw it; engine thread only.
    LoopSamples m_oldLoopSamples;
    // Written by process, read by the slots.
    AtomicValueRing m_currentSample;

    std::atomic<BeatLoopingControl*> m_pActiveBeatLoop;

    // The loading thread writes these, the slots copy them; the engine
    // thread never touches them.
    mutable std::mutex m_trackMutex;
    TrackPointer m_pTrack;
    BeatsPointer m_pBeats;
};
