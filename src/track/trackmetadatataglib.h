#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <taglib/audioproperties.h>
#include <taglib/flacpicture.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <taglib/tfile.h>
#include <taglib/tstring.h>
#include <taglib/tstringlist.h>
#include <taglib/wavpackfile.h>
#include <taglib/flacfile.h>

#include "track/taglibfiletype.h"
#include "track/trackmetadata.h"

namespace tarvo {

class Logger;

// What every tag family shares: presence tests, audio properties, the
// generic tag, text conversions, number formats and image loading. Works on
// tag objects in memory only; opening and saving files is the metadata
// source's job. Not thread-safe per tag; keeps no state.
namespace taglib {

// The logger of the whole tag layer, named "TagLib".
const Logger& logger();

// Picture types of ID3v2 APIC frames (shared by FLAC picture blocks) in
// the order in which a cover is looked for.
constexpr int kPreferredPictureTypes[] = {3, 6, 18, 0};

// Import flags of the generic import.
enum ReadTagMask {
    READ_TAG_OMIT_NONE = 0x00,
    READ_TAG_OMIT_COMMENT = 0x01,
};
// Export mask of the generic export.
enum WriteTagMask {
    WRITE_TAG_OMIT_NONE = 0x00,
    WRITE_TAG_OMIT_TRACK_NUMBER = 0x01,
    WRITE_TAG_OMIT_YEAR = 0x02,
    WRITE_TAG_OMIT_COMMENT = 0x04,
};

bool hasID3v1Tag(TagLib::MPEG::File& file);
bool hasID3v2Tag(TagLib::MPEG::File& file);
bool hasAPETag(TagLib::MPEG::File& file);
bool hasAPETagOfWavPackFile(TagLib::WavPack::File& file);
// Vorbis comment data that is not empty.
bool hasXiphComment(TagLib::FLAC::File& file);

// Fails for a file that TagLib cannot read; succeeds without touching
// anything for a null pointer. A negative property, or a channel count or
// sample rate beyond any audio signal's, is left unset with a warning.
bool readAudioProperties(TrackMetadata* pTrackMetadata, const TagLib::File& file);

void importTrackMetadataFromTag(TrackMetadata* pTrackMetadata,
        const TagLib::Tag& tag,
        int readMask = READ_TAG_OMIT_NONE);
inline void importTrackMetadataFromTagAllFields(TrackMetadata* pTrackMetadata,
        const TagLib::Tag& tag) {
    importTrackMetadataFromTag(pTrackMetadata, tag, READ_TAG_OMIT_NONE);
}
void exportTrackMetadataIntoTag(TagLib::Tag* pTag,
        const TrackMetadata& trackMetadata,
        int writeMask);

// An empty (or null) TagLib text gives a null QString.
QString toQString(const TagLib::String& str);
// The first element that is not empty; null when there is none.
QString toQString(const TagLib::StringList& strList);
// A null QString gives an empty TagLib text.
TagLib::String toTagLibString(const QString& str);

// Sets the track BPM when the text is a valid BPM; returns the validity.
bool parseBpm(TrackMetadata* pTrackMetadata, const QString& sBpm);
// Stores the ratio (leaving the peak) when valid; 0 dB counts as undefined.
bool parseReplayGainGain(ReplayGain* pReplayGain, const QString& dbGain);
// Stores the peak (leaving the ratio) when valid.
bool parseReplayGainPeak(ReplayGain* pReplayGain, const QString& strPeak);
// A MusicBrainz id with or without braces; null when unreadable.
QUuid parseUuid(const QString& str);
// 38 characters with braces; null for the null id.
QString formatUuid(const QUuid& uuid);

QString formatBpm(const TrackMetadata& trackMetadata);
// Rounded half away from zero, held within the int range.
int roundBpmToInteger(double bpm);
// Rounded half away from zero; "0" when undefined.
QString formatBpmInteger(const TrackMetadata& trackMetadata);
QString formatTrackGain(const TrackMetadata& trackMetadata);
QString formatTrackPeak(const TrackMetadata& trackMetadata);
QString formatAlbumGain(const TrackMetadata& trackMetadata);
QString formatAlbumPeak(const TrackMetadata& trackMetadata);

// The tag that a file reads back after an export wrote it, with what its
// writer chose by the tag as it found it.
struct ExportedTag {
    enum class Type { ID3v2, APE, VorbisComment, MP4 };
    Type type;
    // An ID3v2.3 tag (saved as ID3v2.4) gets no mood frame.
    bool writesMood = true;
    // An ID3v2.3 tag without a date frame gets the year into TYER and TDAT.
    bool writesYearAndDateFrames = false;
};

// The names of the fields that an export wrote ("genre", "year", ...) and
// that the file reads back through the given tag otherwise. Each field is
// compared as its tag stores it: ID3v2 keeps an integer BPM and joins the
// track number and total in one frame, an MP4 tag keeps them as numbers
// (the number padded to the total), a Vorbis comment reads a total only
// beside a number; APE tags keep the key only as an export. Null texts and
// ids and undefined numbers are not written and so not compared, nor is a
// BPM above 300.
QStringList fieldsReadBackOtherwise(
        const ExportedTag& tag, const TrackMetadata& written, const TrackMetadata& read);

// The keys under which one tag family keeps the values that every family
// exports by the same rules. A null key is not written.
struct SharedFieldKeys {
    const char* trackGain;
    const char* trackPeak;
    const char* albumGain;
    const char* albumPeak;
    const char* trackArtistId;
    const char* releaseTrackId;
    const char* albumArtistId;
    const char* releaseId;
    const char* releaseGroupId;
    const char* conductor;
    const char* isrc;
    const char* language;
    const char* lyricist;
    const char* mood;
    const char* recordLabel;
    const char* remixer;
    const char* subtitle;
};

// Calls write(key, text, isNumeric) for each shared value the rules let
// through: the track gain always (an undefined one removes the key), peaks
// and the album gain only when defined, MusicBrainz ids only when not null,
// the fields the library does not store only when not null (a track
// resets them before export, so the file keeps its own).
template<typename Write>
void exportSharedFields(const TrackMetadata& trackMetadata, const SharedFieldKeys& keys, Write write) {
    const TrackInfo& trackInfo = trackMetadata.getTrackInfo();
    const AlbumInfo& albumInfo = trackMetadata.getAlbumInfo();
    const auto writeIf = [&write](const char* key, bool condition, const QString& text, bool isNumeric) {
        if (key && condition) {
            write(key, text, isNumeric);
        }
    };
    writeIf(keys.trackGain, true, formatTrackGain(trackMetadata), true);
    writeIf(keys.trackPeak, trackInfo.getReplayGain().hasPeak(), formatTrackPeak(trackMetadata), true);
    writeIf(keys.albumGain, albumInfo.getReplayGain().hasRatio(), formatAlbumGain(trackMetadata), true);
    writeIf(keys.albumPeak, albumInfo.getReplayGain().hasPeak(), formatAlbumPeak(trackMetadata), true);
    const auto writeUuid = [&writeIf](const char* key, const QUuid& uuid) {
        writeIf(key, !uuid.isNull(), formatUuid(uuid), false);
    };
    writeUuid(keys.trackArtistId, trackInfo.getMusicBrainzArtistId());
    writeUuid(keys.releaseTrackId, trackInfo.getMusicBrainzReleaseTrackId());
    writeUuid(keys.albumArtistId, albumInfo.getMusicBrainzArtistId());
    writeUuid(keys.releaseId, albumInfo.getMusicBrainzReleaseId());
    writeUuid(keys.releaseGroupId, albumInfo.getMusicBrainzReleaseGroupId());
    const auto writeText = [&writeIf](const char* key, const QString& text) {
        writeIf(key, !text.isNull(), text, false);
    };
    writeText(keys.conductor, trackInfo.getConductor());
    writeText(keys.isrc, trackInfo.getIsrc());
    writeText(keys.language, trackInfo.getLanguage());
    writeText(keys.lyricist, trackInfo.getLyricist());
    writeText(keys.mood, trackInfo.getMood());
    writeText(keys.recordLabel, trackInfo.getRecordLabel());
    writeText(keys.remixer, trackInfo.getRemixer());
    writeText(keys.subtitle, trackInfo.getSubtitle());
}

// A null image when the bytes do not decode; the format is only a hint.
QImage loadImageFromByteVector(const TagLib::ByteVector& imageData, const char* format = nullptr);
QImage loadImageFromBase64String(const TagLib::String& base64);
bool parseBase64EncodedVorbisCommentPicture(TagLib::FLAC::Picture* pPicture,
        const TagLib::String& base64);
QImage loadImageFromVorbisCommentPicture(const TagLib::FLAC::Picture& picture);

} // namespace taglib
} // namespace tarvo
