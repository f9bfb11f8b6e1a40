#pragma once

#include <QImage>
#include <QString>

#include <taglib/flacpicture.h>
#include <taglib/xiphcomment.h>

#include "track/trackmetadata.h"

namespace tarvo {
namespace taglib {

// Track metadata in Xiph (Vorbis) comments (FLAC, Ogg Vorbis and Opus) and
// cover art in FLAC picture lists.

void importTrackMetadataFromVorbisCommentTag(TrackMetadata* pTrackMetadata,
        const TagLib::Ogg::XiphComment& tag);
// False only without a comment.
bool exportTrackMetadataIntoXiphComment(TagLib::Ogg::XiphComment* pTag,
        const TrackMetadata& trackMetadata);
// Preferred picture types first; a null image when none decodes.
QImage importCoverImageFromVorbisCommentPictureList(const TagLib::List<TagLib::FLAC::Picture*>& pictures);
// The comment's pictures, then "METADATA_BLOCK_PICTURE", then "COVERART".
void importCoverImageFromVorbisCommentTag(QImage* pCoverArt, const TagLib::Ogg::XiphComment& tag);

// True when the comment holds the key with at least one value; the value
// is then the first non-empty one, or null.
bool readXiphCommentField(const TagLib::Ogg::XiphComment& tag,
        const TagLib::String& key,
        QString* pValue);
// An empty text removes every value of the key.
void writeXiphCommentField(TagLib::Ogg::XiphComment* pTag,
        const TagLib::String& key,
        const QString& value);
// The same, but only for a key that is already present with a value.
void writeXiphCommentFieldIfPresent(TagLib::Ogg::XiphComment* pTag,
        const TagLib::String& key,
        const QString& value);

} // namespace taglib
} // namespace tarvo
