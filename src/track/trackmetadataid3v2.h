#pragma once

#include <QImage>

#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/textidentificationframe.h>

#include "track/trackmetadata.h"
#include "track/trackmetadatataglib.h"

namespace tarvo {
namespace taglib {

// Track metadata and cover art in ID3v2 tags (MP3, FLAC, WAV and AIFF).
// Frames created in an ID3v2.4 tag are UTF-8; in an ID3v2.3 tag Latin-1
// for numeric content and UTF-16 for all other texts.

void importTrackMetadataFromID3v2Tag(TrackMetadata* pTrackMetadata,
        const TagLib::ID3v2::Tag& tag);
// Refuses (false) a null tag, a tag without header and ID3v2.2 or older.
bool exportTrackMetadataIntoID3v2Tag(TagLib::ID3v2::Tag* pTag,
        const TrackMetadata& trackMetadata);
void importCoverImageFromID3v2Tag(QImage* pCoverArt, const TagLib::ID3v2::Tag& tag);

// What an export into the tag, as it is now, chooses to write.
ExportedTag exportedTagOfID3v2Tag(const TagLib::ID3v2::Tag& tag);
// The year that an export into TYER and TDAT reads back as; null for one
// that it does not write.
QString yearReadBackFromYearAndDateFrames(const QString& year);

// The text of the first frame that is not empty; null otherwise.
QString firstNonEmptyFrameToQString(const TagLib::ID3v2::FrameList& frameList);

// Descriptions are compared ignoring case; a null one matches an empty one.
TagLib::ID3v2::CommentsFrame* findFirstCommentsFrame(const TagLib::ID3v2::Tag& tag,
        const QString& description = QString(),
        bool preferNotEmpty = true);
inline TagLib::ID3v2::CommentsFrame* findFirstCommentsFrameWithoutDescription(
        const TagLib::ID3v2::Tag& tag) {
    return findFirstCommentsFrame(tag, QString(), true);
}
TagLib::ID3v2::UserTextIdentificationFrame* findFirstUserTextIdentificationFrame(
        const TagLib::ID3v2::Tag& tag,
        const QString& description,
        bool preferNotEmpty = true);
// The value after the description; null without a value.
QString readFirstUserTextIdentificationFrame(const TagLib::ID3v2::Tag& tag,
        const QString& description);
int removeUserTextIdentificationFrames(TagLib::ID3v2::Tag* pTag, const QString& description);

void writeID3v2TextIdentificationFrame(TagLib::ID3v2::Tag* pTag,
        const TagLib::ByteVector& id,
        const QString& text,
        bool isNumericOrURL = false);
void writeID3v2CommentsFrame(TagLib::ID3v2::Tag* pTag,
        const QString& text,
        const QString& description,
        bool isNumericOrURL = false);
inline void writeID3v2CommentsFrameWithoutDescription(TagLib::ID3v2::Tag* pTag,
        const QString& text,
        bool isNumericOrURL = false) {
    writeID3v2CommentsFrame(pTag, text, QString(), isNumericOrURL);
}
void writeID3v2UserTextIdentificationFrame(TagLib::ID3v2::Tag* pTag,
        const QString& description,
        const QString& text,
        bool isNumericOrURL = false);

TagLib::ID3v2::AttachedPictureFrame* toAttachedPictureFrame(TagLib::ID3v2::Frame* pFrame);

} // namespace taglib
} // namespace tarvo
