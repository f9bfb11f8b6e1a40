#pragma once

#include <QByteArray>
#include <QObject>
#include <mutex>
#include <QString>

#include "proto/beats.pb.h"
#include "track/beats.h"

class Track;

// Constant-tempo beats: one BPM and the position of one beat; every other
// beat lies a whole number of beat lengths before or after it. Stored as
// "BeatGrid-2.0"; legacy "BeatGrid-1.0" bytes are read too.
//
// Any thread may query and change it; its recursive mutex guards every
// field except the sub-version.
class BeatGrid final : public QObject, public virtual Beats {
    Q_OBJECT
    Q_INTERFACES(Beats)
  public:
    // A sample rate of 0 or less takes the track's. The grid is empty (and
    // invalid) and moves to the track's thread.
    BeatGrid(const Track& track, int sampleRate);
    // The same, then reads the stored bytes; bytes that do not parse, or
    // hold a BPM that setBpm would not keep, leave the grid empty.
    BeatGrid(const Track& track, int sampleRate, const QByteArray& byteArray);
    ~BeatGrid() override = default;

    // Sets the tempo and first beat; emits nothing. A negative or
    // non-finite BPM becomes 0, which leaves the grid invalid.
    void setGrid(double dBpm, double dFirstBeatSample);

    // Not guarded by the mutex: set once by the factory after creation.
    virtual void setSubVersion(const QString& subVersion);
    // A grid has no single beats to move: does nothing.
    virtual void moveBeat(double dBeatSample, double dNewBeatSample);

    Capabilities getCapabilities() const override {
        return CanTranslate | CanScale | CanSetBpm;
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

    // The BPM when valid, else 0.
    double getBpm() const override;
    double getBpmRange(double startSample, double stopSample) const override;
    double getBpmAroundPosition(double curSample, int n) const override;

    void addBeat(double dBeatSample) override;
    void removeBeat(double dBeatSample) override;
    void translate(double dNumSamples) override;
    void scale(enum BpmScale scale) override;
    // Limited to getMaxBpm(); 0 or less is stored and invalidates the grid.
    void setBpm(double dBpm) override;

  signals:
    void updated();

  private:
    friend class BeatFactory;
    friend class BeatsSnapshot;

    BeatGrid(const BeatGrid& other);

    // False for bytes that are neither a grid message nor the legacy form;
    // the grid then stays empty.
    bool readByteArray(const QByteArray& byteArray);
    // False, with a warning, for a stored BPM that is not a number, above
    // getMaxBpm() or too slow to give a second beat; 0 and less give an
    // invalid grid and are taken.
    bool isStorableBpm(double dBpm) const;
    // The searches of a valid grid, from its first beat and beat length;
    // they take no lock.
    static void prevNextBeats(double dFirstBeatSample,
            double dBeatLength,
            double dSamples,
            double* dpPrevBeatSamples,
            double* dpNextBeatSamples);
    static double nthBeat(double dFirstBeatSample, double dBeatLength, double dSamples, int n);

    // These need the mutex held.
    double firstBeatSample() const;
    double bpm() const;
    bool isValid() const;
    void setBpmAndBeatLength(double dBpm);
    void updateBeatLength();

    mutable std::recursive_mutex m_mutex;
    QString m_subVersion;
    int m_iSampleRate;
    tarvo::track::io::BeatGrid m_grid;
    // Samples: sample rate * 60 / BPM * 2, kept in step with the BPM.
    double m_dBeatLength;
};
