/*
 * Moves a track's metadata between TrackMetadata and the items of an APE tag, and reads the front
 * cover. Both directions first run the helper for generic TagLib tags and then handle the APE
 * items, which therefore have the last word. After the generic step, import touches only fields
 * whose item is present. Export removes an item when its text is empty. It works on the tag object
 * in memory; saving the file is left to the caller.
 */
#include "track/trackmetadataape.h"

#include "track/trackmetadatataglib.h"
#include "track/tracknumbers.h"
#include "util/logger.h"

namespace tarvo {
namespace taglib {

namespace {

// The keys are matched to their fields by position alone. Swapping two still compiles, but writes
// values under the wrong item names.
const SharedFieldKeys kSharedFieldKeys = {
        "REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_PEAK",
        "MUSICBRAINZ_ARTISTID", "MUSICBRAINZ_RELEASETRACKID", "MUSICBRAINZ_ALBUMARTISTID",
        "MUSICBRAINZ_ALBUMID", "MUSICBRAINZ_RELEASEGROUPID",
        "Conductor", "ISRC", "Language", "Lyricist", "Mood", "Label", "MixArtist", "Subtitle"};

// The first of the alternative keys that is present.
bool readAPEItemOf(const TagLib::APE::Tag& tag,
        std::initializer_list<const char*> keys,
        QString* pValue) {
    // The order of the keys is their priority: the first hit wins and later items are not merged
    // in. An item without text values counts as missing, so the search goes on.
    for (const char* key : keys) {
        if (readAPEItem(tag, key, pValue)) {
            return true;
        }
    }
    return false;
}

template<typename Setter>
void importAPEItem(const TagLib::APE::Tag& tag,
        std::initializer_list<const char*> keys,
        Setter setter) {
    QString value;
    // Without a hit the setter is not called, so a value from the generic import survives.
    if (readAPEItemOf(tag, keys, &value)) {
        setter(value);
    }
}

} // namespace

// Returns false and leaves *pValue alone when there is no text; with a null pValue it only tests
// for presence.
bool readAPEItem(const TagLib::APE::Tag& tag, const TagLib::String& key, QString* pValue) {
    const TagLib::APE::ItemListMap& items = tag.itemListMap();
    // TagLib stores the map's keys in upper case, so "Album Artist" is found only as "ALBUM
    // ARTIST".
    const auto it = items.find(key.upper());
    if (it == items.end() || it->second.values().isEmpty()) {
        return false;
    }
    if (pValue) {
        *pValue = toQString(it->second.values());
    }
    return true;
}

void writeAPEItem(TagLib::APE::Tag* pTag, const TagLib::String& key, const QString& value) {
    if (value.isEmpty()) {
        pTag->removeItem(key);
    } else {
        // The last argument makes TagLib drop the old values first. Otherwise an item holding
        // "1999" would gain "2001" as a second value.
        pTag->addValue(key, toTagLibString(value), true);
    }
}

void importTrackMetadataFromAPETag(TrackMetadata* pTrackMetadata, const TagLib::APE::Tag& tag) {
    if (!pTrackMetadata) {
        return;
    }
    importTrackMetadataFromTag(pTrackMetadata, tag, READ_TAG_OMIT_NONE);
    // These references point into the caller's object, so the setters below change it directly.
    TrackInfo& trackInfo = pTrackMetadata->refTrackInfo();
    AlbumInfo& albumInfo = pTrackMetadata->refAlbumInfo();

    // The name that the export writes comes first, so it wins over an "ALBUMARTIST" item in the
    // same tag. The second spelling gives the same look-up as the first.
    importAPEItem(tag, {"Album Artist", "ALBUM ARTIST", "ALBUMARTIST"},
            [&](const QString& v) { albumInfo.setArtist(v); });
    importAPEItem(tag, {"Composer", "COMPOSER"}, [&](const QString& v) { trackInfo.setComposer(v); });
    importAPEItem(tag, {"Grouping", "GROUPING"}, [&](const QString& v) { trackInfo.setGrouping(v); });
    // TagLib's generic interface has the year only as a number; the item's text keeps a full date
    // such as "2015-02-03".
    importAPEItem(tag, {"Year", "YEAR"}, [&](const QString& v) { trackInfo.setYear(v); });
    importAPEItem(tag, {"Track", "TRACK"}, [&](const QString& v) {
        QString trackNumber;
        QString trackTotal;
        // Both parts are stored even if one comes out empty, so an older total cannot remain
        // beside a new number.
        TrackNumbers::splitString(v, &trackNumber, &trackTotal);
        trackInfo.setTrackNumber(trackNumber);
        trackInfo.setTrackTotal(trackTotal);
    });
    importAPEItem(tag, {"BPM"}, [&](const QString& v) { parseBpm(pTrackMetadata, v); });
    // Gain and peak are separate items that edit the same ReplayGain in place, so either may be
    // missing without losing the other.
    importAPEItem(tag, {"REPLAYGAIN_TRACK_GAIN"},
            [&](const QString& v) { parseReplayGainGain(&trackInfo.refReplayGain(), v); });
    importAPEItem(tag, {"REPLAYGAIN_TRACK_PEAK"},
            [&](const QString& v) { parseReplayGainPeak(&trackInfo.refReplayGain(), v); });
    importAPEItem(tag, {"REPLAYGAIN_ALBUM_GAIN"},
            [&](const QString& v) { parseReplayGainGain(&albumInfo.refReplayGain(), v); });
    importAPEItem(tag, {"REPLAYGAIN_ALBUM_PEAK"},
            [&](const QString& v) { parseReplayGainPeak(&albumInfo.refReplayGain(), v); });
    importAPEItem(tag, {"MUSICBRAINZ_ARTISTID"},
            [&](const QString& v) { trackInfo.setMusicBrainzArtistId(parseUuid(v)); });
    importAPEItem(tag, {"MUSICBRAINZ_RELEASETRACKID"},
            [&](const QString& v) { trackInfo.setMusicBrainzReleaseTrackId(parseUuid(v)); });
    importAPEItem(tag, {"MUSICBRAINZ_ALBUMARTISTID"},
            [&](const QString& v) { albumInfo.setMusicBrainzArtistId(parseUuid(v)); });
    importAPEItem(tag, {"MUSICBRAINZ_ALBUMID"},
            [&](const QString& v) { albumInfo.setMusicBrainzReleaseId(parseUuid(v)); });
    importAPEItem(tag, {"MUSICBRAINZ_RELEASEGROUPID"},
            [&](const QString& v) { albumInfo.setMusicBrainzReleaseGroupId(parseUuid(v)); });
    importAPEItem(tag, {"Conductor", "CONDUCTOR"}, [&](const QString& v) { trackInfo.setConductor(v); });
    importAPEItem(tag, {"ISRC"}, [&](const QString& v) { trackInfo.setIsrc(v); });
    importAPEItem(tag, {"Language", "LANGUAGE"}, [&](const QString& v) { trackInfo.setLanguage(v); });
    importAPEItem(tag, {"Lyricist", "LYRICIST"}, [&](const QString& v) { trackInfo.setLyricist(v); });
    importAPEItem(tag, {"Mood", "MOOD"}, [&](const QString& v) { trackInfo.setMood(v); });
    importAPEItem(tag, {"MixArtist", "MIXARTIST", "REMIXER"}, [&](const QString& v) { trackInfo.setRemixer(v); });
    importAPEItem(tag, {"Label", "LABEL"}, [&](const QString& v) { trackInfo.setRecordLabel(v); });
    importAPEItem(tag, {"Subtitle", "SUBTITLE"}, [&](const QString& v) { trackInfo.setSubtitle(v); });
}

bool exportTrackMetadataIntoAPETag(TagLib::APE::Tag* pTag, const TrackMetadata& trackMetadata) {
    if (!pTag) {
        return false;
    }
    const TrackInfo& trackInfo = trackMetadata.getTrackInfo();
    const AlbumInfo& albumInfo = trackMetadata.getAlbumInfo();

    // Track number and year are left out here because the generic interface takes them only as
    // numbers. They are written as text below, which keeps the track total and a full date.
    exportTrackMetadataIntoTag(pTag, trackMetadata, WRITE_TAG_OMIT_TRACK_NUMBER | WRITE_TAG_OMIT_YEAR);
    writeAPEItem(pTag, "Album Artist", albumInfo.getArtist());
    writeAPEItem(pTag, "Composer", trackInfo.getComposer());
    writeAPEItem(pTag, "Grouping", trackInfo.getGrouping());
    writeAPEItem(pTag, "Year", trackInfo.getYear());
    writeAPEItem(pTag, "Track",
            TrackNumbers::joinStrings(trackInfo.getTrackNumber(), trackInfo.getTrackTotal()));
    writeAPEItem(pTag, "BPM", formatBpm(trackMetadata));
    writeAPEItem(pTag, "INITIALKEY", trackInfo.getKey());

    // The shared helper supplies keys and texts; the lambda adds the APE way of storing them, so
    // an empty text removes the item here too.
    exportSharedFields(trackMetadata, kSharedFieldKeys,
            [pTag](const char* key, const QString& text, bool) { writeAPEItem(pTag, key, text); });
    return true;
}

// The caller's image is replaced only after a successful load; on each early return it keeps its
// old content.
void importCoverImageFromAPETag(QImage* pCoverArt, const TagLib::APE::Tag& tag) {
    if (!pCoverArt) {
        return;
    }
    const TagLib::APE::ItemListMap& items = tag.itemListMap();
    // This look-up bypasses readAPEItem, so the key must already be in upper case.
    const auto it = items.find("COVER ART (FRONT)");
    if (it == items.end()) {
        return;
    }
    const TagLib::ByteVector data = it->second.binaryData();
    // The item holds a text, a null byte and then the image data. The pattern is built from a size
    // and a value because a "\0" literal would give an empty vector.
    const int nullIndex = data.find(TagLib::ByteVector(1, '\0'));
    if (nullIndex < 0) {
        return;
    }
    // For "a.jpg" the null byte is at index 5 and the image starts at 6.
    const unsigned int imageStart = static_cast<unsigned int>(nullIndex) + 1;
    const QImage image = loadImageFromByteVector(data.mid(imageStart));
    if (image.isNull()) {
        logger().warning() << "Failed to load image from APE tag";
        return;
    }
    *pCoverArt = image;
}

} // namespace taglib
} // namespace tarvo
