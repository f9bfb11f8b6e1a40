#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

#include "track/beats.h"

class Track;

// The one place that decides which kind of beats to build: from analysis
// results, from stored bytes and their version text, or from a BPM and a
// first beat.
class BeatFactory final {
  public:
    BeatFactory() = delete;

    // "BeatGrid-2.0" with fixed tempo, else "BeatMap-1.0".
    static QString getPreferredVersion(bool bEnableFixedTempoCorrection);

    // The analysis settings as key=value fragments, sorted and joined by
    // "|". Pairs whose key or value contains "=" or "|" are left out.
    static QString getPreferredSubVersion(
            bool bEnableFixedTempoCorrection,
            bool bEnableOffsetCorrection,
            int iMinBpm,
            int iMaxBpm,
            const QHash<QString, QString>& extraVersionInfo);

    // Null for an unknown version text, and (with a warning) for bytes that
    // do not parse as that version, so that a track is left without beats
    // rather than with broken ones.
    static BeatsPointer loadBeatsFromByteArray(const Track& track,
            const QString& beatsVersion,
            const QString& beatsSubVersion,
            const QByteArray& beatsSerialized);

    // A grid at the track's sample rate; its sub-version stays empty.
    static BeatsPointer makeBeatGrid(const Track& track,
            double dBpm,
            double dFirstBeatSample);

    // beats: the detected beat positions in frames, ascending. Null (with a
    // warning) when a fixed tempo is asked for and the beats give none.
    static BeatsPointer makePreferredBeats(const Track& track,
            const QVector<double>& beats,
            const QHash<QString, QString>& extraVersionInfo,
            bool bEnableFixedTempoCorrection,
            bool bEnableOffsetCorrection,
            int iSampleRate,
            int iTotalSamples,
            int iMinBpm,
            int iMaxBpm);
};
