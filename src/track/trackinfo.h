#pragma once

#include <QString>
#include <QUuid>
#include <utility>

#include "track/bpm.h"
#include "track/metadataproperty.h"
#include "track/replaygain.h"

namespace tarvo {

// What the tags say about one track. Texts start null, the BPM at 0 and
// the ReplayGain undefined.
class TrackInfo final {
    TARVO_METADATA_PROPERTY(QString, artist, Artist);
    TARVO_METADATA_PROPERTY(Bpm, bpm, Bpm);
    TARVO_METADATA_PROPERTY(QString, comment, Comment);
    TARVO_METADATA_PROPERTY(QString, composer, Composer);
    TARVO_METADATA_PROPERTY(QString, conductor, Conductor);
    TARVO_METADATA_PROPERTY(QString, genre, Genre);
    TARVO_METADATA_PROPERTY(QString, grouping, Grouping);
    TARVO_METADATA_PROPERTY(QString, key, Key);
    TARVO_METADATA_PROPERTY(QString, isrc, Isrc);
    TARVO_METADATA_PROPERTY(QString, language, Language);
    TARVO_METADATA_PROPERTY(QString, lyricist, Lyricist);
    TARVO_METADATA_PROPERTY(QString, mood, Mood);
    TARVO_METADATA_PROPERTY(QUuid, musicBrainzArtistId, MusicBrainzArtistId);
    TARVO_METADATA_PROPERTY(QUuid, musicBrainzReleaseTrackId, MusicBrainzReleaseTrackId);
    TARVO_METADATA_PROPERTY(QString, recordLabel, RecordLabel);
    TARVO_METADATA_PROPERTY(QString, remixer, Remixer);
    TARVO_METADATA_PROPERTY(ReplayGain, replayGain, ReplayGain);
    TARVO_METADATA_PROPERTY(QString, subtitle, Subtitle);
    TARVO_METADATA_PROPERTY(QString, title, Title);
    // As found in the tags; may carry leading zeros.
    TARVO_METADATA_PROPERTY(QString, trackNumber, TrackNumber);
    TARVO_METADATA_PROPERTY(QString, trackTotal, TrackTotal);
    // Release date or year as free text, exactly as found in the tags.
    TARVO_METADATA_PROPERTY(QString, year, Year);

  public:
    // Clears the fields that the library does not store, so that an export
    // leaves those tag fields of the file untouched.
    void resetUnsupportedValues();
};

bool operator==(const TrackInfo& lhs, const TrackInfo& rhs);
inline bool operator!=(const TrackInfo& lhs, const TrackInfo& rhs) {
    return !(lhs == rhs);
}

} // namespace tarvo

QDebug operator<<(QDebug dbg, const tarvo::TrackInfo& arg);
