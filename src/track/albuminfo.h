#pragma once

#include <QString>
#include <QUuid>
#include <utility>

#include "track/metadataproperty.h"
#include "track/replaygain.h"

namespace tarvo {

// What the tags say about the album (release) of a track.
class AlbumInfo final {
    TARVO_METADATA_PROPERTY(QString, artist, Artist);
    TARVO_METADATA_PROPERTY(QUuid, musicBrainzArtistId, MusicBrainzArtistId);
    TARVO_METADATA_PROPERTY(QUuid, musicBrainzReleaseId, MusicBrainzReleaseId);
    TARVO_METADATA_PROPERTY(QUuid, musicBrainzReleaseGroupId, MusicBrainzReleaseGroupId);
    TARVO_METADATA_PROPERTY(ReplayGain, replayGain, ReplayGain);
    TARVO_METADATA_PROPERTY(QString, title, Title);

  public:
    // Clears the fields that the library does not store, so that an export
    // leaves those tag fields of the file untouched.
    void resetUnsupportedValues();
};

bool operator==(const AlbumInfo& lhs, const AlbumInfo& rhs);
inline bool operator!=(const AlbumInfo& lhs, const AlbumInfo& rhs) {
    return !(lhs == rhs);
}

} // namespace tarvo

QDebug operator<<(QDebug dbg, const tarvo::AlbumInfo& arg);
