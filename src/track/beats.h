#pragma once

#include <QByteArray>
#include <QSharedPointer>
#include <QString>
#include <QtPlugin>

#include <memory>

#include "track/beatiterator.h"

class Beats;
typedef QSharedPointer<Beats> BeatsPointer;

// A track's beat positions. Every position taken and returned is a double
// sample position of the interleaved stereo signal (2 samples per frame);
// -1 means none for every position and BPM query.
//
// Implementations (BeatGrid, BeatMap) are also QObjects with the signal
// updated(), emitted after every change, never while their own recursive
// mutex is held; it is delivered in the thread of the track they belong to.
class Beats {
  public:
    enum Capability {
        CanAddRemove = 1,
        CanTranslate = 2,
        CanScale = 4,
        CanMoveBeat = 8,
        CanSetBpm = 16,
    };
    // A bit set of Capability values.
    typedef int Capabilities;

    enum BpmScale {
        ScaleDouble = 0,
        ScaleHalve = 1,
        ScaleTwoThirds = 2,
        ScaleThreeFourths = 3,
        ScaleFourThirds = 4,
        ScaleThreeHalves = 5,
    };

    virtual ~Beats() = default;

    // Operations whose bit is clear exist and do nothing.
    virtual Capabilities getCapabilities() const = 0;

    // The stored form and the version text that names its format.
    virtual QByteArray toByteArray() const = 0;
    virtual BeatsPointer clone() const = 0;
    virtual QString getVersion() const = 0;
    // The analysis settings the beats were made with ("key=value|...").
    virtual QString getSubVersion() const = 0;

    // findNthBeat with n = 1 and n = -1.
    virtual double findNextBeat(double dSamples) const = 0;
    virtual double findPrevBeat(double dSamples) const = 0;
    // Both neighbours of a position; each -1 when missing. True when both
    // were found. A position on a beat gives that beat and the next one.
    virtual bool findPrevNextBeats(double dSamples,
            double* dpPrevBeatSamples,
            double* dpNextBeatSamples) const = 0;
    // The nearer of the previous and next beat; a tie goes to the next.
    virtual double findClosestBeat(double dSamples) const = 0;
    // The n-th beat forward (n > 0) or backward (n < 0); a position on a
    // beat counts as that beat in both directions. -1 when none or n = 0.
    virtual double findNthBeat(double dSamples, int n) const = 0;
    // The beats from start to stop; null when there are none.
    virtual std::unique_ptr<BeatIterator> findBeats(
            double startSample, double stopSample) const = 0;
    virtual bool hasBeatInRange(double startSample, double stopSample) const = 0;

    virtual double getBpm() const = 0;
    virtual double getBpmRange(double startSample, double stopSample) const = 0;
    // The BPM over about 2n beats around a position.
    virtual double getBpmAroundPosition(double curSample, int n) const = 0;
    virtual double getMaxBpm() const {
        return kMaxBpm;
    }

    virtual void addBeat(double dBeatSample) = 0;
    virtual void removeBeat(double dBeatSample) = 0;
    virtual void translate(double dNumSamples) = 0;
    virtual void scale(enum BpmScale scale) = 0;
    virtual void setBpm(double dBpm) = 0;

    // The position a fractional number of beats away from fromSample;
    // fromSample itself when the beats around it cannot be found. Takes
    // no lock of its own: each inner query locks separately.
    double findNBeatsFromSample(double fromSample, double beats) const;
    // The beats in [startSample, endSample) when beats lie at both ends;
    // one less than the beats found when they run out first; -1 for an
    // end at or before 0.
    int numBeatsInRange(double startSample, double endSample) const;

  protected:
    friend class BeatsSnapshot;

    static constexpr double kMaxBpm = 500.0;

    // The nearer of two neighbours of a position (either may be -1 for
    // none); a tie goes to the next beat.
    static double closerBeat(double dSamples, double prevBeat, double nextBeat);
};

Q_DECLARE_INTERFACE(Beats, "Beats")
