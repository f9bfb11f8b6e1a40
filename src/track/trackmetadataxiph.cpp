/*
 * Moves track metadata between TrackMetadata and the fields of a Vorbis comment, and reads cover
 * art from it. Text passes through readXiphCommentField and writeXiphCommentField, which decide
 * what a missing key and an empty text mean. Import and export both run the format-independent tag
 * code first and then handle the fields that need their own keys or their exact text. Some values
 * are known under several keys: import tries these in a fixed order, and export chooses a key by
 * what the tag already holds. Cover art is searched through three places until an image decodes.
 */
#include "track/trackmetadataxiph.h"

#include "track/trackmetadatataglib.h"
#include "track/tracknumbers.h"
#include "util/logger.h"

namespace tarvo {
namespace taglib {

namespace {

// The keys are matched to the members of SharedFieldKeys by position, so their order must not
// change on its own. The import below spells the same keys out again; a key changed in one place
// but not the other would be written and then not read back.
const SharedFieldKeys kSharedFieldKeys = {
        "REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_PEAK",
        "MUSICBRAINZ_ARTISTID", "MUSICBRAINZ_RELEASETRACKID", "MUSICBRAINZ_ALBUMARTISTID",
        "MUSICBRAINZ_ALBUMID", "MUSICBRAINZ_RELEASEGROUPID",
        "CONDUCTOR", "ISRC", "LANGUAGE", "LYRICIST", "MOOD", "LABEL", "REMIXER", "SUBTITLE"};

// Counts values, not text: a key whose only value is an empty string still has a value here.
bool hasFieldValue(const TagLib::Ogg::XiphComment& tag, const TagLib::String& key) {
    const TagLib::Ogg::FieldListMap& fields = tag.fieldListMap();
    // The map lookup is case-sensitive and TagLib stores field names in upper case, so keys have
    // to be passed in upper case.
    const auto it = fields.find(key);
    return it != fields.end() && !it->second.isEmpty();
}

// Calls the setter only when the key has a value. Without a MOOD field, for example, the mood
// already in the metadata stays, while a MOOD field with empty text hands the setter an empty
// string.
template<typename Setter>
void importXiphField(const TagLib::Ogg::XiphComment& tag, const char* key, Setter setter) {
    QString value;
    if (readXiphCommentField(tag, key, &value)) {
        setter(value);
    }
}

// Writes the image only on success, so callers can try one picture after another with the same
// target and keep its former content if all of them fail.
bool loadPicture(QImage* pImage, const TagLib::FLAC::Picture& picture) {
    const QImage image = loadImageFromVorbisCommentPicture(picture);
    if (image.isNull()) {
        logger().warning() << "Failed to load image from VorbisComment picture of type"
                           << static_cast<int>(picture.type());
        return false;
    }
    *pImage = image;
    return true;
}

} // namespace

bool readXiphCommentField(const TagLib::Ogg::XiphComment& tag,
        const TagLib::String& key,
        QString* pValue) {
    const TagLib::Ogg::FieldListMap& fields = tag.fieldListMap();
    const auto it = fields.find(key);
    if (it == fields.end() || it->second.isEmpty()) {
        return false;
    }
    // A null pValue turns the call into a plain test for presence. When the function returns false
    // the target is untouched, which lets callers chain several keys onto one variable.
    if (pValue) {
        *pValue = toQString(it->second);
    }
    return true;
}

void writeXiphCommentField(TagLib::Ogg::XiphComment* pTag,
        const TagLib::String& key,
        const QString& value) {
    if (value.isEmpty()) {
        pTag->removeFields(key);
    } else {
        // The last argument makes TagLib replace the values stored under the key. Without it each
        // export would add another value beside the old one.
        pTag->addField(key, toTagLibString(value), true);
    }
}

// Meant for alternative keys: one already in the tag follows the new value, or is removed with an
// empty one, but none is added to a tag that did not use it.
void writeXiphCommentFieldIfPresent(TagLib::Ogg::XiphComment* pTag,
        const TagLib::String& key,
        const QString& value) {
    if (hasFieldValue(*pTag, key)) {
        writeXiphCommentField(pTag, key, value);
    }
}

void importTrackMetadataFromVorbisCommentTag(TrackMetadata* pTrackMetadata,
        const TagLib::Ogg::XiphComment& tag) {
    if (!pTrackMetadata) {
        return;
    }
    // Has to run first, since the more specific fields below then override what the general import
    // set. The comment is left out because its key is chosen below.
    importTrackMetadataFromTag(pTrackMetadata, tag, READ_TAG_OMIT_COMMENT);
    TrackInfo& trackInfo = pTrackMetadata->refTrackInfo();
    AlbumInfo& albumInfo = pTrackMetadata->refAlbumInfo();

    // Replaced in any case; null when neither key holds a value.
    QString comment;
    // An empty COMMENT also falls through to DESCRIPTION, so a blank field does not hide a text
    // stored under the other key.
    if (!readXiphCommentField(tag, "COMMENT", &comment) || comment.isEmpty()) {
        readXiphCommentField(tag, "DESCRIPTION", &comment);
    }
    trackInfo.setComment(comment);

    QString albumArtist;
    // The chain stops at the first key that has a value, so ALBUMARTIST wins over the other
    // spellings. If none is there, the album artist stays as it was.
    if (readXiphCommentField(tag, "ALBUMARTIST", &albumArtist) ||
            readXiphCommentField(tag, "ALBUM_ARTIST", &albumArtist) ||
            readXiphCommentField(tag, "ALBUM ARTIST", &albumArtist) ||
            readXiphCommentField(tag, "ENSEMBLE", &albumArtist)) {
        albumInfo.setArtist(albumArtist);
    }
    importXiphField(tag, "COMPOSER", [&](const QString& v) { trackInfo.setComposer(v); });
    importXiphField(tag, "GROUPING", [&](const QString& v) { trackInfo.setGrouping(v); });

    QString trackNumberText;
    if (readXiphCommentField(tag, "TRACKNUMBER", &trackNumberText)) {
        QString trackNumber;
        QString trackTotal;
        // One field may carry both parts: "3/12" gives number "3" and total "12", and a plain "3"
        // leaves the total null.
        TrackNumbers::splitString(trackNumberText, &trackNumber, &trackTotal);
        QString total;
        // A separate total field wins over the one in the number text: "3/12" with TRACKTOTAL "10"
        // ends as 3 of 10. TRACKTOTAL is preferred to TOTALTRACKS.
        if (readXiphCommentField(tag, "TRACKTOTAL", &total) ||
                readXiphCommentField(tag, "TOTALTRACKS", &total)) {
            trackTotal = total;
        }
        trackInfo.setTrackNumber(trackNumber);
        trackInfo.setTrackTotal(trackTotal);
    }

    importXiphField(tag, "DATE", [&](const QString& v) { trackInfo.setYear(v); });

    QString bpm;
    // TEMPO is tried when BPM is missing and also when its text does not parse.
    if (!readXiphCommentField(tag, "BPM", &bpm) || !parseBpm(pTrackMetadata, bpm)) {
        if (readXiphCommentField(tag, "TEMPO", &bpm)) {
            parseBpm(pTrackMetadata, bpm);
        }
    }

    QString key;
    if (readXiphCommentField(tag, "INITIALKEY", &key) || readXiphCommentField(tag, "KEY", &key)) {
        trackInfo.setKey(key);
    }

    // Gain and peak are parsed into the same replay gain object one at a time, so either may be
    // missing. Track values belong to the track info, album values to the album info.
    importXiphField(tag, "REPLAYGAIN_TRACK_GAIN",
            [&](const QString& v) { parseReplayGainGain(&trackInfo.refReplayGain(), v); });
    importXiphField(tag, "REPLAYGAIN_TRACK_PEAK",
            [&](const QString& v) { parseReplayGainPeak(&trackInfo.refReplayGain(), v); });
    importXiphField(tag, "REPLAYGAIN_ALBUM_GAIN",
            [&](const QString& v) { parseReplayGainGain(&albumInfo.refReplayGain(), v); });
    importXiphField(tag, "REPLAYGAIN_ALBUM_PEAK",
            [&](const QString& v) { parseReplayGainPeak(&albumInfo.refReplayGain(), v); });

    importXiphField(tag, "MUSICBRAINZ_ARTISTID",
            [&](const QString& v) { trackInfo.setMusicBrainzArtistId(parseUuid(v)); });
    importXiphField(tag, "MUSICBRAINZ_RELEASETRACKID",
            [&](const QString& v) { trackInfo.setMusicBrainzReleaseTrackId(parseUuid(v)); });
    // Both infos have an artist id: ALBUMARTISTID goes to the album's and ARTISTID to the track's.
    // Likewise ALBUMID fills the release id.
    importXiphField(tag, "MUSICBRAINZ_ALBUMARTISTID",
            [&](const QString& v) { albumInfo.setMusicBrainzArtistId(parseUuid(v)); });
    importXiphField(tag, "MUSICBRAINZ_ALBUMID",
            [&](const QString& v) { albumInfo.setMusicBrainzReleaseId(parseUuid(v)); });
    importXiphField(tag, "MUSICBRAINZ_RELEASEGROUPID",
            [&](const QString& v) { albumInfo.setMusicBrainzReleaseGroupId(parseUuid(v)); });

    importXiphField(tag, "CONDUCTOR", [&](const QString& v) { trackInfo.setConductor(v); });
    importXiphField(tag, "ISRC", [&](const QString& v) { trackInfo.setIsrc(v); });
    importXiphField(tag, "LANGUAGE", [&](const QString& v) { trackInfo.setLanguage(v); });
    importXiphField(tag, "LYRICIST", [&](const QString& v) { trackInfo.setLyricist(v); });
    importXiphField(tag, "MOOD", [&](const QString& v) { trackInfo.setMood(v); });
    importXiphField(tag, "LABEL", [&](const QString& v) { trackInfo.setRecordLabel(v); });
    importXiphField(tag, "REMIXER", [&](const QString& v) { trackInfo.setRemixer(v); });
    importXiphField(tag, "SUBTITLE", [&](const QString& v) { trackInfo.setSubtitle(v); });
}

bool exportTrackMetadataIntoXiphComment(TagLib::Ogg::XiphComment* pTag,
        const TrackMetadata& trackMetadata) {
    if (!pTag) {
        return false;
    }
    const TrackInfo& trackInfo = trackMetadata.getTrackInfo();
    const AlbumInfo& albumInfo = trackMetadata.getAlbumInfo();

    // TagLib's general interface holds track number and year as integers, which would lose text
    // such as "03" or a full date. These are left out here and written as text below, as is the
    // comment with its choice of key.
    exportTrackMetadataIntoTag(pTag, trackMetadata,
            WRITE_TAG_OMIT_TRACK_NUMBER | WRITE_TAG_OMIT_YEAR | WRITE_TAG_OMIT_COMMENT);

    // A tag that keeps its text in DESCRIPTION alone goes on using that key. Otherwise COMMENT is
    // written, the key that import tries first.
    if (!hasFieldValue(*pTag, "COMMENT") && pTag->contains("DESCRIPTION")) {
        writeXiphCommentField(pTag, "DESCRIPTION", trackInfo.getComment());
    } else {
        writeXiphCommentField(pTag, "COMMENT", trackInfo.getComment());
    }
    writeXiphCommentField(pTag, "DATE", trackInfo.getYear());
    writeXiphCommentField(pTag, "COMPOSER", trackInfo.getComposer());
    writeXiphCommentField(pTag, "GROUPING", trackInfo.getGrouping());
    writeXiphCommentField(pTag, "TRACKNUMBER", trackInfo.getTrackNumber());
    writeXiphCommentField(pTag, "TRACKTOTAL", trackInfo.getTrackTotal());
    // Keeps an existing TOTALTRACKS equal to TRACKTOTAL, so that programs reading either key see
    // the same total.
    writeXiphCommentFieldIfPresent(pTag, "TOTALTRACKS", trackInfo.getTrackTotal());

    writeXiphCommentField(pTag, "ALBUMARTIST", albumInfo.getArtist());
    writeXiphCommentFieldIfPresent(pTag, "ALBUM_ARTIST", albumInfo.getArtist());
    writeXiphCommentFieldIfPresent(pTag, "ALBUM ARTIST", albumInfo.getArtist());
    writeXiphCommentFieldIfPresent(pTag, "ENSEMBLE", albumInfo.getArtist());

    // The same choice as for the comment: TEMPO is reused only if BPM has no value.
    if (!hasFieldValue(*pTag, "BPM") && pTag->contains("TEMPO")) {
        writeXiphCommentField(pTag, "TEMPO", formatBpm(trackMetadata));
    } else {
        writeXiphCommentField(pTag, "BPM", formatBpm(trackMetadata));
    }

    writeXiphCommentField(pTag, "INITIALKEY", trackInfo.getKey());
    writeXiphCommentFieldIfPresent(pTag, "KEY", trackInfo.getKey());

    // The callback ends in writeXiphCommentField, so a field passed with empty text is removed
    // from the tag.
    exportSharedFields(trackMetadata, kSharedFieldKeys,
            [pTag](const char* key, const QString& text, bool) { writeXiphCommentField(pTag, key, text); });
    return true;
}

QImage importCoverImageFromVorbisCommentPictureList(
        const TagLib::List<TagLib::FLAC::Picture*>& pictures) {
    if (pictures.isEmpty()) {
        logger().debug() << "VorbisComment picture list is empty";
        return QImage();
    }
    QImage image;
    // The type loop is the outer one, so the order of preference beats the order in the list. A
    // picture that fails to decode does not end the search; the next one of that type, then the
    // next type, is tried.
    for (const int pictureType : kPreferredPictureTypes) {
        for (const TagLib::FLAC::Picture* pPicture : pictures) {
            if (pPicture && static_cast<int>(pPicture->type()) == pictureType &&
                    loadPicture(&image, *pPicture)) {
                return image;
            }
        }
    }
    // Takes whatever decodes first, in list order, regardless of type. Pictures that failed above
    // are tried once more.
    for (const TagLib::FLAC::Picture* pPicture : pictures) {
        if (pPicture && loadPicture(&image, *pPicture)) {
            return image;
        }
    }
    logger().warning() << "Failed to load cover art image from VorbisComment pictures";
    return QImage();
}

void importCoverImageFromVorbisCommentTag(QImage* pCoverArt, const TagLib::Ogg::XiphComment& tag) {
    if (!pCoverArt) {
        return;
    }
    // pictureList() is not const in TagLib; reading it changes nothing.
    auto& mutableTag = const_cast<TagLib::Ogg::XiphComment&>(tag);
    // The target is written only with a decoded image; if all three sources fail, the caller's
    // image stays as it was.
    const QImage image = importCoverImageFromVorbisCommentPictureList(mutableTag.pictureList());
    if (!image.isNull()) {
        *pCoverArt = image;
        return;
    }
    const TagLib::Ogg::FieldListMap& fields = tag.fieldListMap();
    const auto blocks = fields.find("METADATA_BLOCK_PICTURE");
    if (blocks != fields.end()) {
        if (!blocks->second.isEmpty()) {
            logger().warning() << "Taking legacy code path for reading cover art from VorbisComment field METADATA_BLOCK_PICTURE";
        }
        // A block that does not parse, or parses but holds no readable image, is skipped, and the
        // first good one ends the search.
        for (const auto& base64 : blocks->second) {
            TagLib::FLAC::Picture picture;
            if (!parseBase64EncodedVorbisCommentPicture(&picture, base64)) {
                logger().warning() << "Failed to parse picture from VorbisComment metadata block";
                continue;
            }
            if (loadPicture(pCoverArt, picture)) {
                return;
            }
        }
    }
    const auto coverArt = fields.find("COVERART");
    if (coverArt != fields.end()) {
        if (!coverArt->second.isEmpty()) {
            logger().warning() << "Fallback: Trying to parse image from deprecated VorbisComment field COVERART";
        }
        // These values are decoded straight into an image, without the picture structure and its
        // type that the blocks above have.
        for (const auto& base64 : coverArt->second) {
            const QImage legacyImage = loadImageFromBase64String(base64);
            if (!legacyImage.isNull()) {
                *pCoverArt = legacyImage;
                return;
            }
            logger().warning() << "Failed to parse image from deprecated VorbisComment field COVERART";
        }
    }
    logger().debug() << "No cover art found in VorbisComment tag";
}

} // namespace taglib
} // namespace tarvo
