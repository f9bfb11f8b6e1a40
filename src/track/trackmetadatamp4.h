#pragma once

#include <QImage>
#include <QString>

#include <taglib/mp4tag.h>

#include "track/trackmetadata.h"

namespace tarvo {
namespace taglib {

// Track metadata and cover art in the item map of MP4 tags.

void importTrackMetadataFromMP4Tag(TrackMetadata* pTrackMetadata, const TagLib::MP4::Tag& tag);
// False only without a tag.
bool exportTrackMetadataIntoMP4Tag(TagLib::MP4::Tag* pTag, const TrackMetadata& trackMetadata);
void importCoverImageFromMP4Tag(QImage* pCoverArt, const TagLib::MP4::Tag& tag);

// True when the item map holds the key; the value is then the first
// non-empty text of the item, or null.
bool readMP4Atom(const TagLib::MP4::Tag& tag, const TagLib::String& key, QString* pValue);
// An empty text removes the item.
void writeMP4Atom(TagLib::MP4::Tag* pTag, const TagLib::String& key, const TagLib::String& value);

} // namespace taglib
} // namespace tarvo
