/*
 * Resets, compares and prints the tag values of one track. The accessors come from the property
 * macros in the class, so the compiler does not notice a field missing from one of the lists here.
 * A new property must be added by hand to the comparison and the debug text, and to the reset if
 * the library does not store it. TrackMetadata builds its own comparison and debug text on these
 * two operators.
 */
#include "track/trackinfo.h"

#include <QDebug>

namespace tarvo {

// Null is also the state of these fields in a new TrackInfo, so afterwards a reset field looks the
// same as one that no tag ever filled.
void TrackInfo::resetUnsupportedValues() {
    setConductor(QString());
    setIsrc(QString());
    setLanguage(QString());
    setLyricist(QString());
    setMood(QString());
    setMusicBrainzArtistId(QUuid());
    setMusicBrainzReleaseTrackId(QUuid());
    setRecordLabel(QString());
    setRemixer(QString());
    setSubtitle(QString());
}

// Texts must match exactly: track numbers "01" and "1" differ, and so do two spellings in
// different case. A null and an empty QString compare equal, however.
bool operator==(const TrackInfo& lhs, const TrackInfo& rhs) {
    return lhs.getArtist() == rhs.getArtist() &&
            lhs.getBpm() == rhs.getBpm() &&
            lhs.getComment() == rhs.getComment() &&
            lhs.getComposer() == rhs.getComposer() &&
            lhs.getConductor() == rhs.getConductor() &&
            lhs.getGenre() == rhs.getGenre() &&
            lhs.getGrouping() == rhs.getGrouping() &&
            lhs.getKey() == rhs.getKey() &&
            lhs.getIsrc() == rhs.getIsrc() &&
            lhs.getLanguage() == rhs.getLanguage() &&
            lhs.getLyricist() == rhs.getLyricist() &&
            lhs.getMood() == rhs.getMood() &&
            lhs.getMusicBrainzArtistId() == rhs.getMusicBrainzArtistId() &&
            lhs.getMusicBrainzReleaseTrackId() == rhs.getMusicBrainzReleaseTrackId() &&
            lhs.getRecordLabel() == rhs.getRecordLabel() &&
            lhs.getRemixer() == rhs.getRemixer() &&
            lhs.getReplayGain() == rhs.getReplayGain() &&
            lhs.getSubtitle() == rhs.getSubtitle() &&
            lhs.getTitle() == rhs.getTitle() &&
            lhs.getTrackNumber() == rhs.getTrackNumber() &&
            lhs.getTrackTotal() == rhs.getTrackTotal() &&
            lhs.getYear() == rhs.getYear();
}

} // namespace tarvo

// Returns the stream it wrote to, so that TrackMetadata can print this text in the middle of its
// own.
QDebug operator<<(QDebug dbg, const tarvo::TrackInfo& arg) {
    return dbg << "TrackInfo{"
               << "artist:" << arg.getArtist()
               << "bpm:" << arg.getBpm()
               << "comment:" << arg.getComment()
               << "composer:" << arg.getComposer()
               << "conductor:" << arg.getConductor()
               << "genre:" << arg.getGenre()
               << "grouping:" << arg.getGrouping()
               << "key:" << arg.getKey()
               << "isrc:" << arg.getIsrc()
               << "language:" << arg.getLanguage()
               << "lyricist:" << arg.getLyricist()
               << "mood:" << arg.getMood()
               << "musicBrainzArtistId:" << arg.getMusicBrainzArtistId()
               << "musicBrainzReleaseTrackId:" << arg.getMusicBrainzReleaseTrackId()
               << "recordLabel:" << arg.getRecordLabel()
               << "remixer:" << arg.getRemixer()
               << "replayGain:" << arg.getReplayGain()
               << "subtitle:" << arg.getSubtitle()
               << "title:" << arg.getTitle()
               << "trackNumber:" << arg.getTrackNumber()
               << "trackTotal:" << arg.getTrackTotal()
               << "year:" << arg.getYear() << "}";
}
