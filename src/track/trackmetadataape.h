#pragma once

#include <QImage>
#include <QString>

#include <taglib/apetag.h>

#include "track/trackmetadata.h"

namespace tarvo {
namespace taglib {

// Track metadata and the front cover in APE tags (MP3 and WavPack).

void importTrackMetadataFromAPETag(TrackMetadata* pTrackMetadata, const TagLib::APE::Tag& tag);
// False only without a tag.
bool exportTrackMetadataIntoAPETag(TagLib::APE::Tag* pTag, const TrackMetadata& trackMetadata);
// From "COVER ART (FRONT)": an embedded file name, a zero byte, the image.
void importCoverImageFromAPETag(QImage* pCoverArt, const TagLib::APE::Tag& tag);

// True when the tag holds the key with at least one value; the value is
// then the first non-empty one, or null.
bool readAPEItem(const TagLib::APE::Tag& tag, const TagLib::String& key, QString* pValue);
// An empty value removes the item.
void writeAPEItem(TagLib::APE::Tag* pTag, const TagLib::String& key, const QString& value);

} // namespace taglib
} // namespace tarvo
