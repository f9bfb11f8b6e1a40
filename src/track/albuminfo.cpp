/*
 * Clears the three MusicBrainz ids of an album record, compares two records and prints one for
 * debugging, all through the accessors that the property macro declares.
 */
#include "track/albuminfo.h"

#include <QDebug>

namespace tarvo {

void AlbumInfo::resetUnsupportedValues() {
    // A default QUuid is the null id, which stands for no id.
    setMusicBrainzArtistId(QUuid());
    setMusicBrainzReleaseId(QUuid());
    setMusicBrainzReleaseGroupId(QUuid());
}

// Records that differ only in an id are unequal, so clearing the ids can change the result. A new
// property has to be added here and to the debug output by hand.
bool operator==(const AlbumInfo& lhs, const AlbumInfo& rhs) {
    return lhs.getArtist() == rhs.getArtist() &&
            lhs.getMusicBrainzArtistId() == rhs.getMusicBrainzArtistId() &&
            lhs.getMusicBrainzReleaseId() == rhs.getMusicBrainzReleaseId() &&
            lhs.getMusicBrainzReleaseGroupId() == rhs.getMusicBrainzReleaseGroupId() &&
            lhs.getReplayGain() == rhs.getReplayGain() &&
            lhs.getTitle() == rhs.getTitle();
}

} // namespace tarvo

QDebug operator<<(QDebug dbg, const tarvo::AlbumInfo& arg) {
    return dbg << "AlbumInfo{"
               << "artist:" << arg.getArtist()
               << "musicBrainzArtistId:" << arg.getMusicBrainzArtistId()
               << "musicBrainzReleaseId:" << arg.getMusicBrainzReleaseId()
               << "musicBrainzReleaseGroupId:" << arg.getMusicBrainzReleaseGroupId()
               << "replayGain:" << arg.getReplayGain()
               << "title:" << arg.getTitle() << "}";
}
