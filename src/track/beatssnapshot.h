#pragma once

#include <memory>
#include <vector>

#include "proto/beats.pb.h"

class Beats;

// An immutable copy of a beat grid's or beat map's positions that answers
// the position and tempo queries of Beats exactly as the beats it was made
// from did, without a lock: for the engine thread, which must not take the
// beats' mutex. Made on any other thread, whenever the beats change.
//
// No query allocates, except getBpmAroundPosition of a beat map over more
// than 12 beats (n above 5), which needs the full tempo statistics.
class BeatsSnapshot {
  public:
    // Locks the beats while it copies them. Beats of an unknown kind give
    // a snapshot without beats.
    static std::unique_ptr<const BeatsSnapshot> make(const Beats& beats);

    BeatsSnapshot(const BeatsSnapshot&) = delete;
    BeatsSnapshot& operator=(const BeatsSnapshot&) = delete;

    // As the Beats queries of the same names.
    double findNextBeat(double dSamples) const;
    double findPrevBeat(double dSamples) const;
    bool findPrevNextBeats(double dSamples,
            double* dpPrevBeatSamples,
            double* dpNextBeatSamples) const;
    double findClosestBeat(double dSamples) const;
    double findNthBeat(double dSamples, int n) const;
    double getBpm() const;
    double getBpmAroundPosition(double curSample, int n) const;

  private:
    typedef std::vector<tarvo::track::io::Beat> BeatList;
    enum class Kind { None, Grid, Map };

    BeatsSnapshot() = default;

    // The BPM of the enabled beats between two frames, as the map's.
    double mapBpmBetween(qint64 startFrame, qint64 stopFrame) const;

    Kind m_kind = Kind::None;
    bool m_bValid = false;
    int m_iSampleRate = 0;
    double m_dBpm = -1;

    // A grid.
    double m_dFirstBeatSample = 0;
    double m_dBeatLength = 0;

    // A map: every beat, and the frames of the enabled ones for the tempo.
    BeatList m_beats;
    std::vector<double> m_enabledFrames;
};
