#pragma once

#include <QAtomicInt>
#include <mutex>

#include <atomic>

#include "control/atomicvaluering.h"
#include "engine/enginebeats.h"
#include "engine/enginecontrol.h"
#include "track/beats.h"
#include "util/tapfilter.h"

class ControlObject;
class ControlLinPotmeter;
class ControlProxy;
class ControlPushButton;

// The deck control that owns the deck's tempo: the file BPM, the local BPM
// around the play position and the engine BPM (local BPM times the rate
// ratio), linked both ways with the rate slider. It edits the track's beats
// on request, computes tap tempo and carries the deck's side of beat sync:
// the published beat distance, the sync target's beat distance and BPM, the
// user's phase offset, the small rate correction that keeps a follower in
// phase and the phase-aligned seek position.
//
// Threads: calcSyncedRate, getNearestPositionInPhase (when called by the
// engine buffer), updateBeatDistance, updateLocalBpm and collectFeatures run
// on the engine thread; the slots run on the thread that sets their control.
class BpmControl : public EngineControl {
    Q_OBJECT
  public:
    BpmControl(const QString& group, UserSettingsPointer pConfig);
    ~BpmControl() override;

    // The engine BPM ("bpm").
    double getBpm() const;
    // The beat fraction of a position between the published "beat_prev" and
    // "beat_next", minus the user offset; not wrapped again.
    double getBeatDistance(double dThisPosition) const;
    // Engine thread, after each callback: publishes "beat_distance".
    double updateBeatDistance();
    // Engine thread, after each callback: refreshes "local_bpm" and "bpm".
    double updateLocalBpm();
    // Engine thread: the rate to play at while following a sync target.
    double calcSyncedRate(double userTweak);
    // The position nearest to dThisPosition whose beat phase matches the
    // sync target or the other deck.
    double getNearestPositionInPhase(double dThisPosition, bool respectLoops, bool playing);
    void collectFeatures(GroupFeatureState* pGroupFeatures) override;

    // Folds the user offset into "beat_distance" and restarts the sync
    // adjustment at the next callback.
    void resetSyncAdjustment();
    // Called by the sync control.
    void setInstantaneousBpm(double instantaneousBpm);
    void setTargetBeatDistance(double beatDistance);
    // Matches this deck's tempo to the deck picked as sync target, at half
    // or double tempo where that is nearer; false when nothing changed.
    bool syncTempo();

    // Out arguments may be null.
    static bool getBeatContext(const BeatsPointer& pBeats,
            double dPosition,
            double* dpPrevBeat,
            double* dpNextBeat,
            double* dpBeatLength,
            double* dpBeatPercentage);
    static bool getBeatContextNoLookup(double dPosition,
            double dPrevBeat,
            double dNextBeat,
            double* dpBeatLength,
            double* dpBeatPercentage);
    // The signed shortest step from one beat fraction to another on the
    // circle from 0 to 1; half a beat apart gives -0.5 either way.
    static double shortestPercentageChange(double currentPercentage, double targetPercentage);

    void trackLoaded(TrackPointer pNewTrack) override;

    // The phase offset, in beat fractions, that the user has put between
    // this deck and the sync target; 0 when none. Public for the engine
    // suites, which read it; written by the engine thread and the slots.
    AtomicValueRing m_dUserOffset;

  public slots:
    void slotFileBpmChanged(double fileBpm);
    void slotAdjustBeatsFaster(double value);
    void slotAdjustBeatsSlower(double value);
    void slotTranslateBeatsEarlier(double value);
    void slotTranslateBeatsLater(double value);
    void slotControlBeatSync(double value);
    void slotControlBeatSyncPhase(double value);
    void slotControlBeatSyncTempo(double value);
    void slotTapFilter(double averageLength, int numSamples);
    void slotBpmTap(double value);
    void slotUpdateRateSlider();
    void slotUpdateEngineBpm();
    void slotUpdatedTrackBeats();
    void slotBeatsTranslate(double value);
    void slotBeatsTranslateMatchAlignment(double value);

  private:
    double calcSyncAdjustment(double myPercentage, bool userTweakingSync);
    double calcRateRatio() const;
    bool isMaster() const;
    // The position of the deck whose phase this one matches, as a beat
    // fraction, or false when there is none.
    bool getOtherFraction(bool playing, double* pOtherFraction);
    // Off the engine thread: a counted copy of the beats and the track.
    BeatsPointer beats() const;
    TrackPointer track() const;
    void setTrackAndBeats(TrackPointer pTrack, BeatsPointer pBeats);

    ControlProxy* m_pPlayButton;
    ControlProxy* m_pReverseButton;
    ControlProxy* m_pRateSlider;
    ControlProxy* m_pRateRange;
    ControlProxy* m_pRateDir;
    ControlProxy* m_pLoopEnabled;
    ControlProxy* m_pLoopStartPosition;
    ControlProxy* m_pLoopEndPosition;
    ControlProxy* m_pThisBeatDistance;
    ControlProxy* m_pSyncMode;
    ControlProxy* m_pTrackSamples;
    ControlProxy* m_pPrevBeat;    // deleted by the destructor
    ControlProxy* m_pNextBeat;    // deleted by the destructor
    ControlProxy* m_pClosestBeat; // deleted by the destructor
    ControlObject* m_pQuantize;   // looked up; may be null

    ControlObject* m_pFileBpm;
    ControlObject* m_pLocalBpm;
    ControlLinPotmeter* m_pEngineBpm;
    ControlPushButton* m_pButtonAdjustFaster;
    ControlPushButton* m_pButtonAdjustSlower;
    ControlPushButton* m_pButtonTranslateEarlier;
    ControlPushButton* m_pButtonTranslateLater;
    ControlPushButton* m_pButtonTap;
    ControlPushButton* m_pButtonSync;
    ControlPushButton* m_pButtonSyncPhase;
    ControlPushButton* m_pButtonSyncTempo;
    ControlPushButton* m_pTranslateBeats;
    ControlPushButton* m_pBeatsTranslateMatchAlignment;

    // Written by the sync control, read by the engine thread.
    AtomicValueRing m_dSyncTargetBeatDistance;
    std::atomic<double> m_dSyncInstantaneousBpm;
    // Engine thread only.
    double m_dSyncAdjustment;
    // Set by resetSyncAdjustment, taken by calcSyncAdjustment.
    QAtomicInt m_resetSyncAdjustment;

    // The track and its beats, written under m_trackMutex (never taken by
    // the engine thread). m_engineBeats mirrors m_pBeats for the engine.
    mutable std::mutex m_trackMutex;
    TrackPointer m_pTrack;
    BeatsPointer m_pBeats;
    EngineBeats m_engineBeats;

    TapFilter m_tapFilter;
};
