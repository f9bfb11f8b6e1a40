/*
 * Moves track metadata and cover art between the program's own types and the atoms of an MP4 tag.
 * Import lets the generic reader fill the basic fields and then overwrites them with each atom
 * that is present, so an absent atom changes nothing. Export goes the same way round, and an empty
 * text removes its atom. Values that a standard atom can hold only in part, such as a BPM with
 * decimals, get a free-form atom as well, and import prefers that one. The keys of the shared
 * fields appear both in a table for export and as literals in the import, and the two have to
 * match.
 */
#include "track/trackmetadatamp4.h"

#include "track/trackmetadatataglib.h"
#include "track/tracknumbers.h"
#include "util/logger.h"

namespace tarvo {
namespace taglib {

namespace {

// Atom names with the byte 0xA9 ("©" in Latin-1) in front.
const TagLib::String kAtomComposer("\251wrt", TagLib::String::Latin1);
const TagLib::String kAtomGrouping("\251grp", TagLib::String::Latin1);
// The octal escape ends after three digits. Written as a hexadecimal escape, it would also take in
// the "d" and "a" that follow, which are hex digits.
const TagLib::String kAtomYear("\251day", TagLib::String::Latin1);

const TagLib::String kAtomAlbumArtist("aART");
const TagLib::String kAtomTrackNumbers("trkn");
const TagLib::String kAtomTempo("tmpo");
const TagLib::String kAtomCover("covr");
// Names that start with "----" are free-form atoms, which hold text. This one can keep decimals
// that the integer atom tmpo cannot.
const TagLib::String kAtomBpm("----:com.apple.iTunes:BPM");
const TagLib::String kAtomInitialKey("----:com.apple.iTunes:initialkey");
const TagLib::String kAtomKey("----:com.apple.iTunes:KEY");

// The order is that of the fields in SharedFieldKeys, so entries must not be swapped. Unlike
// ID3v2, one table covers all the fields.
const SharedFieldKeys kSharedFieldKeys = {
        "----:com.apple.iTunes:replaygain_track_gain", "----:com.apple.iTunes:replaygain_track_peak",
        "----:com.apple.iTunes:replaygain_album_gain", "----:com.apple.iTunes:replaygain_album_peak",
        "----:com.apple.iTunes:MusicBrainz Artist Id", "----:com.apple.iTunes:MusicBrainz Release Track Id",
        "----:com.apple.iTunes:MusicBrainz Album Artist Id", "----:com.apple.iTunes:MusicBrainz Album Id",
        "----:com.apple.iTunes:MusicBrainz Release Group Id",
        "----:com.apple.iTunes:CONDUCTOR", "----:com.apple.iTunes:ISRC", "----:com.apple.iTunes:LANGUAGE",
        "----:com.apple.iTunes:LYRICIST", "----:com.apple.iTunes:MOOD", "----:com.apple.iTunes:LABEL",
        "----:com.apple.iTunes:REMIXER", "----:com.apple.iTunes:SUBTITLE"};

template<typename Setter>
void importMP4Atom(const TagLib::MP4::Tag& tag, const TagLib::String& key, Setter setter) {
    QString value;
    // The setter runs for an atom that is present, even if its text is empty; the field is then
    // overwritten.
    if (readMP4Atom(tag, key, &value)) {
        setter(value);
    }
}

void writeMP4AtomText(TagLib::MP4::Tag* pTag, const TagLib::String& key, const QString& value) {
    writeMP4Atom(pTag, key, toTagLibString(value));
}

} // namespace

bool readMP4Atom(const TagLib::MP4::Tag& tag, const TagLib::String& key, QString* pValue) {
    // The result tells whether the atom exists, not whether it has text. With a null pValue the
    // function is a plain test for the key.
    if (!tag.contains(key)) {
        return false;
    }
    if (pValue) {
        *pValue = toQString(tag.item(key).toStringList());
    }
    return true;
}

void writeMP4Atom(TagLib::MP4::Tag* pTag, const TagLib::String& key, const TagLib::String& value) {
    // An empty text deletes the atom, so a cleared field does not leave its old value in the file.
    if (value.isEmpty()) {
        pTag->removeItem(key);
    } else {
        pTag->setItem(key, TagLib::MP4::Item(TagLib::StringList(value)));
    }
}

void importTrackMetadataFromMP4Tag(TrackMetadata* pTrackMetadata, const TagLib::MP4::Tag& tag) {
    if (!pTrackMetadata) {
        return;
    }
    // Has to come first, because the atoms read below replace its values.
    importTrackMetadataFromTag(pTrackMetadata, tag, READ_TAG_OMIT_NONE);
    TrackInfo& trackInfo = pTrackMetadata->refTrackInfo();
    AlbumInfo& albumInfo = pTrackMetadata->refAlbumInfo();

    importMP4Atom(tag, kAtomAlbumArtist, [&](const QString& v) { albumInfo.setArtist(v); });
    importMP4Atom(tag, kAtomComposer, [&](const QString& v) { trackInfo.setComposer(v); });
    importMP4Atom(tag, kAtomGrouping, [&](const QString& v) { trackInfo.setGrouping(v); });
    // The atom is read as text, so a full date is kept where a numeric year would lose day and
    // month.
    importMP4Atom(tag, kAtomYear, [&](const QString& v) { trackInfo.setYear(v); });

    // The atom trkn stores two integers instead of a text: track 3 of 12 is the pair (3, 12).
    if (tag.contains(kAtomTrackNumbers)) {
        const TagLib::MP4::Item::IntPair pair = tag.item(kAtomTrackNumbers).toIntPair();
        QString trackNumber;
        QString trackTotal;
        TrackNumbers(pair.first, pair.second).toStrings(&trackNumber, &trackTotal);
        trackInfo.setTrackNumber(trackNumber);
        trackInfo.setTrackTotal(trackTotal);
    }

    QString bpm;
    // If the free-form atom exists, tmpo is not consulted, whatever the text parses to. A tempo of
    // 0 or less is skipped and leaves the BPM as it was.
    if (readMP4Atom(tag, kAtomBpm, &bpm)) {
        parseBpm(pTrackMetadata, bpm);
    } else if (tag.contains(kAtomTempo)) {
        const int tempo = tag.item(kAtomTempo).toInt();
        if (tempo > 0) {
            trackInfo.setBpm(Bpm(tempo));
        }
    }

    QString key;
    // KEY is read only when initialkey is absent; an initialkey without text still takes
    // precedence.
    if (readMP4Atom(tag, kAtomInitialKey, &key) || readMP4Atom(tag, kAtomKey, &key)) {
        trackInfo.setKey(key);
    }

    importMP4Atom(tag, "----:com.apple.iTunes:replaygain_track_gain",
            [&](const QString& v) { parseReplayGainGain(&trackInfo.refReplayGain(), v); });
    importMP4Atom(tag, "----:com.apple.iTunes:replaygain_track_peak",
            [&](const QString& v) { parseReplayGainPeak(&trackInfo.refReplayGain(), v); });
    importMP4Atom(tag, "----:com.apple.iTunes:replaygain_album_gain",
            [&](const QString& v) { parseReplayGainGain(&albumInfo.refReplayGain(), v); });
    importMP4Atom(tag, "----:com.apple.iTunes:replaygain_album_peak",
            [&](const QString& v) { parseReplayGainPeak(&albumInfo.refReplayGain(), v); });

    importMP4Atom(tag, "----:com.apple.iTunes:MusicBrainz Artist Id",
            [&](const QString& v) { trackInfo.setMusicBrainzArtistId(parseUuid(v)); });
    importMP4Atom(tag, "----:com.apple.iTunes:MusicBrainz Release Track Id",
            [&](const QString& v) { trackInfo.setMusicBrainzReleaseTrackId(parseUuid(v)); });
    importMP4Atom(tag, "----:com.apple.iTunes:MusicBrainz Album Artist Id",
            [&](const QString& v) { albumInfo.setMusicBrainzArtistId(parseUuid(v)); });
    importMP4Atom(tag, "----:com.apple.iTunes:MusicBrainz Album Id",
            [&](const QString& v) { albumInfo.setMusicBrainzReleaseId(parseUuid(v)); });
    importMP4Atom(tag, "----:com.apple.iTunes:MusicBrainz Release Group Id",
            [&](const QString& v) { albumInfo.setMusicBrainzReleaseGroupId(parseUuid(v)); });

    importMP4Atom(tag, "----:com.apple.iTunes:CONDUCTOR", [&](const QString& v) { trackInfo.setConductor(v); });
    importMP4Atom(tag, "----:com.apple.iTunes:ISRC", [&](const QString& v) { trackInfo.setIsrc(v); });
    importMP4Atom(tag, "----:com.apple.iTunes:LANGUAGE", [&](const QString& v) { trackInfo.setLanguage(v); });
    importMP4Atom(tag, "----:com.apple.iTunes:LYRICIST", [&](const QString& v) { trackInfo.setLyricist(v); });
    importMP4Atom(tag, "----:com.apple.iTunes:MOOD", [&](const QString& v) { trackInfo.setMood(v); });
    importMP4Atom(tag, "----:com.apple.iTunes:LABEL", [&](const QString& v) { trackInfo.setRecordLabel(v); });
    importMP4Atom(tag, "----:com.apple.iTunes:REMIXER", [&](const QString& v) { trackInfo.setRemixer(v); });
    importMP4Atom(tag, "----:com.apple.iTunes:SUBTITLE", [&](const QString& v) { trackInfo.setSubtitle(v); });
}

bool exportTrackMetadataIntoMP4Tag(TagLib::MP4::Tag* pTag, const TrackMetadata& trackMetadata) {
    if (!pTag) {
        return false;
    }
    const TrackInfo& trackInfo = trackMetadata.getTrackInfo();
    const AlbumInfo& albumInfo = trackMetadata.getAlbumInfo();

    // Track number and year are left out because TagLib's generic setters take plain numbers: the
    // track total and the rest of a date would be lost. Both are written below in full.
    exportTrackMetadataIntoTag(pTag, trackMetadata, WRITE_TAG_OMIT_TRACK_NUMBER | WRITE_TAG_OMIT_YEAR);

    TrackNumbers trackNumbers;
    switch (TrackNumbers::parseFromStrings(
            trackInfo.getTrackNumber(), trackInfo.getTrackTotal(), &trackNumbers)) {
    case TrackNumbers::ParseResult::EMPTY:
        pTag->removeItem(kAtomTrackNumbers);
        break;
    case TrackNumbers::ParseResult::VALID:
        pTag->setItem(kAtomTrackNumbers,
                TagLib::MP4::Item(trackNumbers.getActual(), trackNumbers.getTotal()));
        break;
    // Numbers that cannot be parsed are only logged, and the trkn atom already in the tag stays.
    // Empty ones, in contrast, remove it.
    case TrackNumbers::ParseResult::INVALID:
        logger().warning() << "Invalid track numbers:"
                           << TrackNumbers::joinStrings(
                                      trackInfo.getTrackNumber(), trackInfo.getTrackTotal());
        break;
    }

    writeMP4AtomText(pTag, kAtomYear, trackInfo.getYear());
    writeMP4AtomText(pTag, kAtomAlbumArtist, albumInfo.getArtist());
    writeMP4AtomText(pTag, kAtomComposer, trackInfo.getComposer());
    writeMP4AtomText(pTag, kAtomGrouping, trackInfo.getGrouping());

    const double bpm = trackInfo.getBpm().getValue();
    // A BPM of 125.6 goes into tmpo as a rounded integer, while the free-form atom below takes the
    // formatted value. Without a valid BPM, tmpo is removed so that no old tempo remains.
    if (Bpm::isValidValue(bpm)) {
        pTag->setItem(kAtomTempo, TagLib::MP4::Item(roundBpmToInteger(bpm)));
    } else {
        pTag->removeItem(kAtomTempo);
    }
    writeMP4AtomText(pTag, kAtomBpm, formatBpm(trackMetadata));

    writeMP4AtomText(pTag, kAtomInitialKey, trackInfo.getKey());
    // KEY is updated only where the tag already has it, so the two atoms do not contradict each
    // other and no second one is added. An empty key removes both.
    if (pTag->contains(kAtomKey)) {
        writeMP4AtomText(pTag, kAtomKey, trackInfo.getKey());
    }

    // The numeric flag has no use here, as it serves to choose a text encoding in ID3v2 frames.
    exportSharedFields(trackMetadata, kSharedFieldKeys,
            [pTag](const char* key, const QString& text, bool) { writeMP4AtomText(pTag, key, text); });
    return true;
}

void importCoverImageFromMP4Tag(QImage* pCoverArt, const TagLib::MP4::Tag& tag) {
    if (!pCoverArt || !tag.contains(kAtomCover)) {
        return;
    }
    const TagLib::MP4::CoverArtList covers = tag.item(kAtomCover).toCoverArtList();
    // Takes the first cover that can be decoded and logs each failure before it. If none can, the
    // caller's image keeps its content.
    for (const auto& cover : covers) {
        const QImage image = loadImageFromByteVector(cover.data());
        if (!image.isNull()) {
            *pCoverArt = image;
            return;
        }
        logger().warning() << "Failed to load image from MP4 atom covr";
    }
}

} // namespace taglib
} // namespace tarvo
