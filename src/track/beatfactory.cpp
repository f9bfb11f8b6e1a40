/*
 * Builds a BeatGrid or a BeatMap and returns it through the common BeatsPointer, which is null
 * when no usable beats result. For analysis results the settings give the version text, which then
 * picks the class; for stored bytes the version text passed in picks it. The sub-version is a text
 * form of the settings, attached to the beats after they are built. No state is kept between
 * calls.
 */
#include "track/beatfactory.h"

#include <QStringList>

#include <cmath>
#include <vector>

#include "track/beatgrid.h"
#include "track/beatmap.h"
#include "track/beatutils.h"
#include "track/track.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("BeatFactory");

// BeatGrid::getVersion() returns the same text; if the two differ, beats stored under that version
// are no longer recognised on loading.
const QString kBeatGridVersion = QStringLiteral("BeatGrid-2.0");
// Accepted on loading only; new beats do not get this version. Both grid versions go through
// BeatGrid::readByteArray(), which tells the stored forms apart by their bytes.
const QString kLegacyBeatGridVersion = QStringLiteral("BeatGrid-1.0");
const QString kBeatMapVersion = QStringLiteral("BeatMap-1.0");

// The BPM rounding of the statistics, recorded in the sub-version.
constexpr double kBpmRounding = 0.05;

} // anonymous namespace

QString BeatFactory::getPreferredVersion(bool bEnableFixedTempoCorrection) {
    return bEnableFixedTempoCorrection ? kBeatGridVersion : kBeatMapVersion;
}

// With fixed tempo, offset correction, a range of 70 to 140 and no extra pairs the result is
// "max_bpm=140|min_bpm=70|offset_correction=1|rounding=0.05". Without fixed tempo only
// "rounding=0.05" is left.
QString BeatFactory::getPreferredSubVersion(
        bool bEnableFixedTempoCorrection,
        bool bEnableOffsetCorrection,
        int iMinBpm,
        int iMaxBpm,
        const QHash<QString, QString>& extraVersionInfo) {
    const QString kSubVersionKeyValueSeparator = QStringLiteral("=");
    const QString kSubVersionFragmentSeparator = QStringLiteral("|");
    QStringList fragments;

    // Only the fixed-tempo branch of makePreferredBeats() uses the BPM range, so a changed range
    // must not alter the sub-version of a beat map.
    if (bEnableFixedTempoCorrection) {
        fragments << QStringLiteral("min_bpm%1%2")
                             .arg(kSubVersionKeyValueSeparator, QString::number(iMinBpm));
        fragments << QStringLiteral("max_bpm%1%2")
                             .arg(kSubVersionKeyValueSeparator, QString::number(iMaxBpm));
    }

    for (auto it = extraVersionInfo.constBegin(); it != extraVersionInfo.constEnd(); ++it) {
        const QString& key = it.key();
        const QString& value = it.value();
        // A separator inside a pair would make the joined text ambiguous: the value "a|b=c" would
        // read as two fragments. The pair is dropped and the rest is kept.
        if (key.contains(kSubVersionKeyValueSeparator) ||
                key.contains(kSubVersionFragmentSeparator) ||
                value.contains(kSubVersionKeyValueSeparator) ||
                value.contains(kSubVersionFragmentSeparator)) {
            if (kLogger.debugEnabled()) {
                kLogger.debug() << "ERROR: Your analyzer key/value contains invalid characters:"
                                << key << ":" << value << "Skipping.";
            }
            continue;
        }
        fragments << QStringLiteral("%1%2%3").arg(key, kSubVersionKeyValueSeparator, value);
    }

    // Written only when the correction is on and applies, so a missing fragment means off.
    if (bEnableFixedTempoCorrection && bEnableOffsetCorrection) {
        fragments << QStringLiteral("offset_correction%1%2")
                             .arg(kSubVersionKeyValueSeparator, QString::number(1));
    }

    fragments << QStringLiteral("rounding%1%2")
                         .arg(kSubVersionKeyValueSeparator,
                                 QString::number(kBpmRounding, 'g', 6));

    // QHash iterates in no fixed order, so without sorting the same settings could give different
    // texts.
    fragments.sort(Qt::CaseSensitive);
    return fragments.join(kSubVersionFragmentSeparator);
}

BeatsPointer BeatFactory::loadBeatsFromByteArray(const Track& track,
        const QString& beatsVersion,
        const QString& beatsSubVersion,
        const QByteArray& beatsSerialized) {
    if (beatsVersion == kLegacyBeatGridVersion || beatsVersion == kBeatGridVersion) {
        // A sample rate of 0 makes the grid take the rate of the track. The raw pointer is kept
        // for calls on the concrete class, while pBeats owns the object at once and frees it on
        // the early return.
        auto* pGrid = new BeatGrid(track, 0);
        BeatsPointer pBeats(pGrid);
        // This also fails for bytes that parse but hold an unusable BPM, such as infinity. A
        // stored BPM of 0 is accepted and gives a grid without beats.
        if (!pGrid->readByteArray(beatsSerialized)) {
            kLogger.warning() << "loadBeatsFromByteArray: stored beats of version"
                              << beatsVersion << "do not parse, size" << beatsSerialized.size();
            return BeatsPointer();
        }
        pGrid->setSubVersion(beatsSubVersion);
        if (kLogger.debugEnabled()) {
            kLogger.debug() << "Successfully deserialized BeatGrid";
        }
        return pBeats;
    } else if (beatsVersion == kBeatMapVersion) {
        auto* pMap = new BeatMap(track, 0);
        BeatsPointer pBeats(pMap);
        if (!pMap->readByteArray(beatsSerialized)) {
            kLogger.warning() << "loadBeatsFromByteArray: stored beats of version"
                              << beatsVersion << "do not parse, size" << beatsSerialized.size();
            return BeatsPointer();
        }
        pMap->setSubVersion(beatsSubVersion);
        if (kLogger.debugEnabled()) {
            kLogger.debug() << "Successfully deserialized BeatMap";
        }
        return pBeats;
    }
    if (kLogger.debugEnabled()) {
        kLogger.debug() << "BeatFactory::loadBeatsFromByteArray could not parse serialized beats.";
    }
    // Reached for an unknown version text only; bytes that do not parse have already returned
    // above with a warning.
    return BeatsPointer();
}

// A negative or non-finite BPM is stored as 0, so the result is then a grid without beats, not a
// null pointer. The first beat is given in samples and kept as a whole frame: 1001 becomes frame
// 500, which is sample 1000.
BeatsPointer BeatFactory::makeBeatGrid(const Track& track,
        double dBpm,
        double dFirstBeatSample) {
    auto* pGrid = new BeatGrid(track, track.getSampleRate());
    pGrid->setGrid(dBpm, dFirstBeatSample);
    return BeatsPointer(pGrid);
}

BeatsPointer BeatFactory::makePreferredBeats(const Track& track,
        const QVector<double>& beats,
        const QHash<QString, QString>& extraVersionInfo,
        bool bEnableFixedTempoCorrection,
        bool bEnableOffsetCorrection,
        int iSampleRate,
        int iTotalSamples,
        int iMinBpm,
        int iMaxBpm) {
    const QString version = getPreferredVersion(bEnableFixedTempoCorrection);
    const QString subVersion = getPreferredSubVersion(bEnableFixedTempoCorrection,
            bEnableOffsetCorrection,
            iMinBpm,
            iMaxBpm,
            extraVersionInfo);

    const std::vector<double> beatFrames(beats.cbegin(), beats.cend());
    BeatUtils::printBeatStatistics(beatFrames, iSampleRate);

    if (version == kBeatGridVersion) {
        const double globalBpm = BeatUtils::calculateBpm(
                beatFrames, iSampleRate, iMinBpm, iMaxBpm);
        // The negated comparison also catches NaN, which a test for globalBpm <= 0 would let
        // through.
        if (!(globalBpm > 0) || !std::isfinite(globalBpm)) {
            // Too few or coinciding beats: a grid would have no beat length.
            kLogger.warning() << "makePreferredBeats: the detected beats give no tempo"
                              << globalBpm << "from" << beatFrames.size() << "beats";
            return BeatsPointer();
        }
        const double firstBeatFrame = BeatUtils::calculateFixedTempoFirstBeat(
                bEnableOffsetCorrection, beatFrames, iSampleRate, iTotalSamples, globalBpm);
        auto* pGrid = new BeatGrid(track, iSampleRate);
        // The first beat is stored in frames, the grid takes samples.
        pGrid->setGrid(globalBpm, firstBeatFrame * 2);
        pGrid->setSubVersion(subVersion);
        return BeatsPointer(pGrid);
    } else if (version == kBeatMapVersion) {
        // The map takes the detected positions themselves, so no overall tempo is calculated and
        // none is required here.
        auto* pMap = new BeatMap(track, iSampleRate, beats);
        pMap->setSubVersion(subVersion);
        return BeatsPointer(pMap);
    }
    // getPreferredVersion() returns one of the two texts handled above, so this is reached only if
    // it gains another one without a branch here.
    kLogger.warning() << "makePreferredBeats: could not determine what type of beatgrid to create";
    return BeatsPointer();
}
