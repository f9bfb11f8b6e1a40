/*
 * Converts between a library row and a Track through two fixed sequences, one for reading and one
 * for writing. Reading walks a table of columns and calls the reader stored at each position,
 * where one reader may take several neighbouring columns. Writing passes the track's values to a
 * callback, which binds them either on a QSqlQuery by name or on a raw statement through cached
 * parameter indexes. Both directions depend on order, so a column or value that is added or moved
 * must keep its group together and its place the same for each row.
 */
#include "library/dao/librarytablerow.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <algorithm>

#include "track/beatfactory.h"
#include "track/keyfactory.h"
#include "track/keyutils.h"
#include "track/track.h"
#include "util/db/sqlitestatement.h"

namespace {

// The column readers of getTrackFromDB: each consumes its column and maybe
// the ones after it, and tells whether the row must be written back.
typedef bool (*ColumnReader)(const QSqlRecord& record, int column, Track* pTrack);

bool readArtist(const QSqlRecord& r, int c, Track* t) { t->setArtist(r.value(c).toString()); return false; }
bool readTitle(const QSqlRecord& r, int c, Track* t) { t->setTitle(r.value(c).toString()); return false; }
bool readAlbum(const QSqlRecord& r, int c, Track* t) { t->setAlbum(r.value(c).toString()); return false; }
bool readAlbumArtist(const QSqlRecord& r, int c, Track* t) { t->setAlbumArtist(r.value(c).toString()); return false; }
bool readYear(const QSqlRecord& r, int c, Track* t) { t->setYear(r.value(c).toString()); return false; }
bool readGenre(const QSqlRecord& r, int c, Track* t) { t->setGenre(r.value(c).toString()); return false; }
bool readComposer(const QSqlRecord& r, int c, Track* t) { t->setComposer(r.value(c).toString()); return false; }
bool readGrouping(const QSqlRecord& r, int c, Track* t) { t->setGrouping(r.value(c).toString()); return false; }
bool readTrackNumber(const QSqlRecord& r, int c, Track* t) { t->setTrackNumber(r.value(c).toString()); return false; }
bool readTrackTotal(const QSqlRecord& r, int c, Track* t) { t->setTrackTotal(r.value(c).toString()); return false; }
bool readType(const QSqlRecord& r, int c, Track* t) { t->setType(r.value(c).toString()); return false; }
bool readRating(const QSqlRecord& r, int c, Track* t) { t->setRating(r.value(c).toInt()); return false; }
bool readComment(const QSqlRecord& r, int c, Track* t) { t->setComment(r.value(c).toString()); return false; }
bool readUrl(const QSqlRecord& r, int c, Track* t) { t->setURL(r.value(c).toString()); return false; }
bool readDuration(const QSqlRecord& r, int c, Track* t) { t->setDuration(r.value(c).toDouble()); return false; }
bool readBitrate(const QSqlRecord& r, int c, Track* t) { t->setBitrate(r.value(c).toInt()); return false; }
bool readSampleRate(const QSqlRecord& r, int c, Track* t) { t->setSampleRate(r.value(c).toInt()); return false; }
bool readCuePoint(const QSqlRecord& r, int c, Track* t) { t->setCuePoint(r.value(c).toDouble()); return false; }
bool readChannels(const QSqlRecord& r, int c, Track* t) { t->setChannels(r.value(c).toInt()); return false; }
bool readDateAdded(const QSqlRecord& r, int c, Track* t) { t->setDateAdded(r.value(c).toDateTime()); return false; }
bool readHeaderParsed(const QSqlRecord& r, int c, Track* t) { t->setMetadataSynchronized(r.value(c).toBool()); return false; }

// Ratio and peak live in one ReplayGain object but in two columns. Each reader therefore fetches
// the current object, changes its own half and sets it again; starting from a new object would
// wipe what the other reader has stored.
bool readReplayGainRatio(const QSqlRecord& r, int c, Track* t) {
    tarvo::ReplayGain replayGain = t->getReplayGain();
    replayGain.setRatio(r.value(c).toDouble());
    t->setReplayGain(replayGain);
    return false;
}

bool readReplayGainPeak(const QSqlRecord& r, int c, Track* t) {
    tarvo::ReplayGain replayGain = t->getReplayGain();
    replayGain.setPeak(r.value(c).toFloat());
    t->setReplayGain(replayGain);
    return false;
}

// Reads "timesplayed" and the "played" column after it.
bool readPlayCounter(const QSqlRecord& r, int c, Track* t) {
    // With 5 plays stored and "played" set, the counter starts at 4 and the call below brings it
    // back to 5. Starting at 5 would add one play on each load.
    const int timesPlayed = r.value(c).toInt();
    const bool played = r.value(c + 1).toBool();
    // A counter marked as played counts that play itself.
    PlayCounter playCounter(played ? timesPlayed - 1 : timesPlayed);
    if (played) {
        playCounter.setPlayedAndUpdateTimesPlayed(true);
    }
    t->setPlayCounter(playCounter);
    return false;
}

// Takes five columns: bpm, the two version strings, the beats data and the lock. The plain bpm is
// used only when no beats could be built from the data.
bool readBeats(const QSqlRecord& r, int c, Track* t) {
    const double bpm = r.value(c).toDouble();
    const QString beatsVersion = r.value(c + 1).toString();
    const QString beatsSubVersion = r.value(c + 2).toString();
    const QByteArray beatsBytes = r.value(c + 3).toByteArray();
    const bool bpmLocked = r.value(c + 4).toBool();
    // The factory is handed the track itself, which by now holds the values of the columns before
    // "bpm", such as the sample rate. Moving those columns behind this group would hand it a track
    // without them.
    const BeatsPointer pBeats = BeatFactory::loadBeatsFromByteArray(
            *t, beatsVersion, beatsSubVersion, beatsBytes);
    if (pBeats) {
        t->setBeats(pBeats);
    } else {
        t->setBpm(bpm);
    }
    t->setBpmLocked(bpmLocked);
    return false;
}

// Takes four columns: the key text, two version strings and the keys data. Valid stored keys win
// over the text. The text is the fallback, and only that case returns true; without either, the
// track's keys stay untouched and nothing needs storing.
bool readKeys(const QSqlRecord& r, int c, Track* t) {
    const QString keyText = r.value(c).toString();
    const QString keysVersion = r.value(c + 1).toString();
    const QString keysSubVersion = r.value(c + 2).toString();
    QByteArray keysBytes = r.value(c + 3).toByteArray();
    const Keys keys = KeyFactory::loadKeysFromByteArray(keysVersion, keysSubVersion, &keysBytes);
    if (keys.isValid()) {
        t->setKeys(keys);
        return false;
    }
    if (!keyText.isEmpty()) {
        // Keys rebuilt from the text must get stored.
        t->setKeyText(keyText, tarvo::track::io::key::USER);
        return true;
    }
    return false;
}

// Takes four columns. A source or type that does not convert to a number becomes 0, but a number
// is cast without a check against the enum's values.
bool readCoverInfo(const QSqlRecord& r, int c, Track* t) {
    CoverInfoRelative coverInfo;
    bool ok = false;
    const int source = r.value(c).toInt(&ok);
    coverInfo.source = static_cast<CoverInfoRelative::Source>(ok ? source : 0);
    const int type = r.value(c + 1).toInt(&ok);
    coverInfo.type = static_cast<CoverInfoRelative::Type>(ok ? type : 0);
    coverInfo.coverLocation = r.value(c + 2).toString();
    // Only the low 16 bits are kept: a stored 65537 would come back as 1.
    coverInfo.hash = static_cast<quint16>(r.value(c + 3).toUInt());
    t->setCoverInfo(coverInfo);
    return false;
}

// One entry of the select list, whose array index is also the column's index in the record.
struct ColumnSpec {
    const char* name;
    // Null where no reader starts: at the location, which readValues skips, and at columns that
    // the reader of an earlier entry consumes through c + 1 and so on. For example, "played" is
    // consumed by readPlayCounter at "timesplayed".
    ColumnReader reader;
};

// The columns of getTrackFromDB in their fixed order; a reader may consume
// the columns after it.
const ColumnSpec kTrackColumns[] = {
        {"track_locations.location", nullptr},
        {"artist", readArtist},
        {"title", readTitle},
        {"album", readAlbum},
        {"album_artist", readAlbumArtist},
        {"year", readYear},
        {"genre", readGenre},
        {"composer", readComposer},
        {"grouping", readGrouping},
        {"tracknumber", readTrackNumber},
        {"tracktotal", readTrackTotal},
        {"filetype", readType},
        {"rating", readRating},
        {"comment", readComment},
        {"url", readUrl},
        {"duration", readDuration},
        {"bitrate", readBitrate},
        {"samplerate", readSampleRate},
        {"cuepoint", readCuePoint},
        {"replaygain", readReplayGainRatio},
        {"replaygain_peak", readReplayGainPeak},
        {"channels", readChannels},
        {"timesplayed", readPlayCounter},
        {"played", nullptr},
        {"datetime_added", readDateAdded},
        {"header_parsed", readHeaderParsed},
        {"bpm", readBeats},
        {"beats_version", nullptr},
        {"beats_sub_version", nullptr},
        {"beats", nullptr},
        {"bpm_lock", nullptr},
        {"key", readKeys},
        {"keys_version", nullptr},
        {"keys_sub_version", nullptr},
        {"keys", nullptr},
        {"coverart_source", readCoverInfo},
        {"coverart_type", nullptr},
        {"coverart_location", nullptr},
        {"coverart_hash", nullptr},
};
// Derived from the array, so a new entry changes the select list and the count together.
constexpr int kTrackColumnCount = sizeof(kTrackColumns) / sizeof(kTrackColumns[0]);

const QString& trackColumnList() {
    // Joined once, on the first call, and kept until the program ends, so the returned reference
    // stays valid.
    static const QString s_columns = [] {
        QStringList names;
        for (const ColumnSpec& column : kTrackColumns) {
            names.append(QString::fromLatin1(column.name));
        }
        return names.join(',');
    }();
    return s_columns;
}

} // namespace

namespace LibraryTableRow {

const QString& columnList() {
    return trackColumnList();
}

int columnCount() {
    return kTrackColumnCount;
}

bool readValues(const QSqlRecord& record, Track* pTrack) {
    // A record with fewer columns than the table is read as far as it goes. A group cut off at the
    // end sees invalid variants for its missing columns, which convert to empty or zero values.
    const int columnCount = std::min(record.count(), kTrackColumnCount);
    bool shouldDirty = false;
    // Starts at 1 because column 0 is the location, which is not set on the track here.
    for (int i = 1; i < columnCount; ++i) {
        if (kTrackColumns[i].reader) {
            // The reader runs for each column even after one has returned true; a short-circuiting
            // "shouldDirty || ..." would leave the remaining columns unread.
            shouldDirty |= kTrackColumns[i].reader(record, i, pTrack);
        }
    }
    return shouldDirty;
}

namespace {

// Hands every shared value to bind(name, value), always the same names in
// the same order.
template<typename Bind>
void forEachValue(const Track& track, Bind&& bind) {
    // These names differ from the selected columns: the location and "datetime_added" are not
    // bound here, while "key_id" is written but not read back.
    bind(":artist", track.getArtist());
    bind(":title", track.getTitle());
    bind(":album", track.getAlbum());
    bind(":album_artist", track.getAlbumArtist());
    bind(":year", track.getYear());
    bind(":genre", track.getGenre());
    bind(":composer", track.getComposer());
    bind(":grouping", track.getGrouping());
    bind(":tracknumber", track.getTrackNumber());
    bind(":tracktotal", track.getTrackTotal());
    bind(":filetype", track.getType());
    bind(":comment", track.getComment());
    bind(":url", track.getURL());
    // Unrounded, so that storing and loading a track does not shorten its duration step by step.
    bind(":duration", track.getDuration(Track::DurationRounding::NONE));
    bind(":rating", track.getRating());
    bind(":bitrate", track.getBitrate());
    bind(":samplerate", track.getSampleRate());
    bind(":cuepoint", track.getCuePoint());
    bind(":bpm_lock", track.isBpmLocked() ? 1 : 0);
    const tarvo::ReplayGain replayGain = track.getReplayGain();
    bind(":replaygain", replayGain.getRatio());
    bind(":replaygain_peak", replayGain.getPeak());
    bind(":channels", track.getChannels());
    bind(":header_parsed", track.isMetadataSynchronized() ? 1 : 0);
    const PlayCounter playCounter = track.getPlayCounter();
    bind(":timesplayed", playCounter.getTimesPlayed());
    bind(":played", playCounter.isPlayed() ? 1 : 0);
    const CoverInfoRelative coverInfo = track.getCoverInfo();
    bind(":coverart_source", static_cast<int>(coverInfo.source));
    bind(":coverart_type", static_cast<int>(coverInfo.type));
    bind(":coverart_location", coverInfo.coverLocation);
    bind(":coverart_hash", static_cast<uint>(coverInfo.hash));

    const BeatsPointer pBeats = track.getBeats();
    // Both branches bind the same four names in the same order, with empty values when there are
    // no beats. ValueBinder finds parameters by position, so leaving a name out in one branch
    // would put the later values into the wrong parameters.
    if (pBeats) {
        bind(":bpm", pBeats->getBpm());
        bind(":beats_version", pBeats->getVersion());
        bind(":beats_sub_version", pBeats->getSubVersion());
        bind(":beats", pBeats->toByteArray());
    } else {
        bind(":bpm", track.getBpm());
        bind(":beats_version", QString());
        bind(":beats_sub_version", QString());
        bind(":beats", QByteArray());
    }

    const Keys keys = track.getKeys();
    // As with the beats, both branches must stay in step. Without valid keys the empty values
    // overwrite what the row held before, including the key text.
    if (keys.isValid()) {
        bind(":keys", keys.toByteArray());
        bind(":keys_version", keys.getVersion());
        bind(":keys_sub_version", keys.getSubVersion());
        bind(":key", KeyUtils::getGlobalKeyText(keys, KeyUtils::Custom));
        bind(":key_id", static_cast<int>(keys.getGlobalKey()));
    } else {
        bind(":keys", QByteArray());
        bind(":keys_version", QString());
        bind(":keys_sub_version", QString());
        bind(":key", QString());
        bind(":key_id", 0);
    }
}

} // namespace

// The names are looked up on each call here. The statement must contain the shared placeholders;
// its further ones are left for the caller to bind.
void bindValues(QSqlQuery* pQuery, const Track& track) {
    forEachValue(track, [pQuery](const char* name, const QVariant& value) {
        pQuery->bindValue(QLatin1String(name), value);
    });
}

void ValueBinder::bindValues(SqliteStatement* pStatement, const Track& track) {
    // Starts a new row: the position goes back to the first cached index, while the indexes
    // themselves stay. Calling bind for a row without this call first would continue behind the
    // previous row's last value.
    m_position = 0;
    forEachValue(track, [this, pStatement](const char* name, const QVariant& value) {
        bind(pStatement, name, value);
    });
}

// On the first row the position equals the cache size at each call, so the index is looked up and
// appended. On later rows the name is ignored and the cached index is used. A binder therefore
// belongs to one statement: with another one, or with another order of calls, values would land in
// the wrong parameters.
void ValueBinder::bind(SqliteStatement* pStatement, const char* name, const QVariant& value) {
    if (m_position == m_indexes.size()) {
        m_indexes.push_back(pStatement->parameterIndex(name));
    }
    pStatement->bind(m_indexes[m_position++], value);
}

} // namespace LibraryTableRow
