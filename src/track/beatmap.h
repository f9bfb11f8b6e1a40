#pragma once

#include <QByteArray>
#include <QObject>
#include <mutex>
#include <QString>
#include <QVector>

#include <vector>

#include "proto/beats.pb.h"
#include "track/beats.h"

class Track;

// Beats of music without a constant tempo: every beat is its own entry
// with a frame position and an enabled flag, in ascending order. Stored as
// "BeatMap-1.0". The global BPM is computed from the beats after every
// change and cached.
//
// Any thread may query and change it; its recursive mutex guards every
// field except the sub-version.
class BeatMap : public QObject, public virtual Beats {
    Q_OBJECT
    Q_INTERFACES(Beats)
  public:
    // A sample rate of 0 or less takes the track's. The map moves to the
    // track's thread.
    BeatMap(const Track& track, int sampleRate);
    // With the analyzer's beats in frames; out-of-order, repeated and
    // negative positions are dropped with a debug line.
    BeatMap(const Track& track, int sampleRate, const QVector<double>& beats);
    // With stored bytes; bytes that do not parse give an empty map. Stored
    // beats out of order are sorted (with a warning), one beat per frame.
    BeatMap(const Track& track, int sampleRate, const QByteArray& byteArray);
    ~BeatMap() override = default;

    // Not guarded by the mutex: set once by the factory after creation.
    virtual void setSubVersion(const QString& subVersion);
    // Moves the beat(s) at the frame of dBeatSample to dNewBeatSample.
    virtual void moveBeat(double dBeatSample, double dNewBeatSample);

    Capabilities getCapabilities() const override {
        return CanAddRemove | CanTranslate | CanScale | CanMoveBeat;
    }
    QByteArray toByteArray() const override;
    BeatsPointer clone() const override;
    QString getVersion() const override;
    QString getSubVersion() const override;

    double findNextBeat(double dSamples) const override;
    double findPrevBeat(double dSamples) const override;
    bool findPrevNextBeats(double dSamples,
            double* dpPrevBeatSamples,
            double* dpNextBeatSamples) const override;
    double findClosestBeat(double dSamples) const override;
    double findNthBeat(double dSamples, int n) const override;
    std::unique_ptr<BeatIterator> findBeats(
            double startSample, double stopSample) const override;
    bool hasBeatInRange(double startSample, double stopSample) const override;

    // The cached BPM when valid, else -1.
    double getBpm() const override;
    double getBpmRange(double startSample, double stopSample) const override;
    double getBpmAroundPosition(double curSample, int n) const override;

    void addBeat(double dBeatSample) override;
    void removeBeat(double dBeatSample) override;
    void translate(double dNumSamples) override;
    void scale(enum BpmScale scale) override;
    // The tempo of a map follows its beats: does nothing.
    void setBpm(double dBpm) override;

  signals:
    void updated();

  private:
    typedef tarvo::track::io::Beat Beat;
    typedef std::vector<Beat> BeatList;

    friend class BeatFactory;
    friend class BeatsSnapshot;

    BeatMap(const BeatMap& other);

    void createFromBeatVector(const QVector<double>& beats);
    // False for bytes that do not parse; the list then stays as it was.
    bool readByteArray(const QByteArray& byteArray);

    // The following need the mutex held.
    bool isValid() const;
    void refreshCachedBpm();
    double calculateBpmBetween(qint64 startFrame, qint64 stopFrame) const;
    BeatList::const_iterator lowerBound(qint64 frame) const;
    BeatList::const_iterator upperBound(qint64 frame) const;

    // The searches of a valid map (a sample rate above 0 and beats) on a
    // list of its beats; they take no lock.
    static BeatList::const_iterator lowerBound(const BeatList& beats, qint64 frame);
    static BeatList::const_iterator upperBound(const BeatList& beats, qint64 frame);
    // Finds the beat that a position is on (within a tenth of a second),
    // else the beats before and after it; end() for each that is missing.
    static void findSurroundingBeats(const BeatList& beats,
            int sampleRate,
            qint64 frame,
            BeatList::const_iterator* pOnBeat,
            BeatList::const_iterator* pPrevBeat,
            BeatList::const_iterator* pNextBeat);
    static double nthBeat(const BeatList& beats, int sampleRate, double dSamples, int n);
    static bool prevNextBeats(const BeatList& beats,
            int sampleRate,
            double dSamples,
            double* dpPrevBeatSamples,
            double* dpNextBeatSamples);
    // The frames between which getBpmAroundPosition takes the tempo.
    static void bpmWindow(const BeatList& beats,
            int sampleRate,
            double curSample,
            int n,
            qint64* pStartFrame,
            qint64* pStopFrame);
    // The tempo of enabled beat frames, ascending; not empty.
    static double bpmOfFrames(const double* pFirst, const double* pLast, int sampleRate);

    void doubleBeats();
    void tripleBeats();
    void quadrupleBeats();
    void keepEverySecondBeat();
    void keepEveryThirdBeat();
    void keepEveryFourthBeat();
    // Inserts numParts - 1 evenly spaced beats between every two neighbours.
    void subdivideBeats(int numParts);
    // Keeps the beats at list positions 0, step, 2 * step, ...
    void keepEveryNthBeat(int step);

    mutable std::recursive_mutex m_mutex;
    QString m_subVersion;
    int m_iSampleRate;
    double m_dCachedBpm;
    BeatList m_beats;
};
