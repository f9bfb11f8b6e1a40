/*
 * Converts between TagLib's in-memory objects and TrackMetadata: audio properties and the generic
 * fields come in, and the generic fields go out again. Texts cross the border through toQString
 * and toTagLibString, numbers and ids through parse and format functions that mirror each other.
 * fieldsReadBackOtherwise runs after an export and a fresh import; it passes the exported values
 * through the same conversions, so that rounding or joining by the tag does not count as a
 * difference. Base64 texts and picture blocks both end in loadImageFromByteVector. Apart from the
 * logger, nothing is kept between calls.
 */
#include "track/trackmetadatataglib.h"

#include <QByteArray>
#include <QImageReader>
#include <QBuffer>

#include <taglib/xiphcomment.h>
#include <cmath>
#include <limits>
#include <utility>

#include "track/trackmetadataid3v2.h"
#include "track/tracknumbers.h"
#include "util/audiosignal.h"
#include "util/boundedimage.h"
#include "util/logger.h"

namespace tarvo {
namespace taglib {

namespace {

const Logger kLogger("TagLib");

// TagLib reads unsigned header fields into int and can overflow its length:
// a value outside its field's range is no property of the file.
bool isAudioPropertyInRange(
        const TagLib::File& file, const char* name, qint64 value, qint64 maxValue) {
    // An unsigned field of 0xFFFFFFFF arrives as the int -1 and fails the first test; the second
    // catches values that are positive but above the caller's limit.
    if (value >= 0 && value <= maxValue) {
        return true;
    }
    kLogger.warning() << "readAudioProperties: ignoring the" << name << value
                      << "of file" << file.name();
    return false;
}

} // namespace

const Logger& logger() {
    return kLogger;
}

bool hasID3v1Tag(TagLib::MPEG::File& file) {
    return file.hasID3v1Tag();
}

bool hasID3v2Tag(TagLib::MPEG::File& file) {
    return file.hasID3v2Tag();
}

bool hasAPETag(TagLib::MPEG::File& file) {
    return file.hasAPETag();
}

bool hasAPETagOfWavPackFile(TagLib::WavPack::File& file) {
    return file.hasAPETag();
}

bool hasXiphComment(TagLib::FLAC::File& file) {
    // The order matters: xiphComment() gives a null pointer when the file has no comment, so the
    // presence test has to guard the dereference.
    return file.hasXiphComment() && !file.xiphComment()->isEmpty();
}

bool readAudioProperties(TrackMetadata* pTrackMetadata, const TagLib::File& file) {
    if (!file.isValid()) {
        kLogger.warning() << "Cannot read audio properties from inaccessible/unreadable/invalid file:"
                          << file.name();
        return false;
    }
    // Tested only after the file's validity, so a call with a null pointer still tells whether the
    // file is readable.
    if (!pTrackMetadata) {
        return true;
    }
    const TagLib::AudioProperties* pProperties = file.audioProperties();
    if (!pProperties) {
        kLogger.warning() << "Failed to read audio properties from file" << file.name();
        return false;
    }
    // The properties are ints, so with this limit only negative values are refused; it is meant
    // for fields without a tighter bound, the bitrate and the length.
    constexpr qint64 kIntMax = std::numeric_limits<int>::max();
    // Each property is judged on its own: a refused channel count leaves that field as it was, the
    // others are still imported and the result stays true.
    if (isAudioPropertyInRange(file, "channel count", pProperties->channels(),
                AudioSignal::kChannelCountMax)) {
        pTrackMetadata->setChannels(pProperties->channels());
    }
    if (isAudioPropertyInRange(file, "sample rate", pProperties->sampleRate(),
                AudioSignal::kSampleRateMax)) {
        pTrackMetadata->setSampleRate(pProperties->sampleRate());
    }
    if (isAudioPropertyInRange(file, "bitrate", pProperties->bitrate(), kIntMax)) {
        pTrackMetadata->setBitrate(pProperties->bitrate());
    }
    const int lengthMillis = pProperties->lengthInMilliseconds();
    if (isAudioPropertyInRange(file, "length in milliseconds", lengthMillis, kIntMax)) {
        // The factor turns milliseconds into nanoseconds. The cast must come before the
        // multiplication: a track of 180000 ms gives 180000000000, far beyond a 32-bit int.
        pTrackMetadata->setDuration(static_cast<int64_t>(lengthMillis) * 1000000);
    }
    return true;
}

void importTrackMetadataFromTag(TrackMetadata* pTrackMetadata,
        const TagLib::Tag& tag,
        int readMask) {
    if (!pTrackMetadata) {
        return;
    }
    TrackInfo& trackInfo = pTrackMetadata->refTrackInfo();
    // These texts are set even when the tag lacks them: toQString then gives null, which replaces
    // what pTrackMetadata held. Year and track number below behave differently and keep their old
    // value.
    trackInfo.setTitle(toQString(tag.title()));
    trackInfo.setArtist(toQString(tag.artist()));
    trackInfo.setGenre(toQString(tag.genre()));
    pTrackMetadata->refAlbumInfo().setTitle(toQString(tag.album()));
    if ((readMask & READ_TAG_OMIT_COMMENT) == 0) {
        trackInfo.setComment(toQString(tag.comment()));
    }
    // TagLib reports a missing year or track number as 0, which must not turn into the text "0".
    if (tag.year() > 0) {
        trackInfo.setYear(QString::number(tag.year()));
    }
    if (tag.track() >= 1) {
        trackInfo.setTrackNumber(QString::number(tag.track()));
    }
}

void exportTrackMetadataIntoTag(TagLib::Tag* pTag,
        const TrackMetadata& trackMetadata,
        int writeMask) {
    if (!pTag) {
        return;
    }
    const TrackInfo& trackInfo = trackMetadata.getTrackInfo();
    // A null text becomes an empty one here, so a title that is null in the metadata clears the
    // tag's title. The year and the track number, in contrast, stay as the tag has them when the
    // metadata offers no usable value.
    pTag->setArtist(toTagLibString(trackInfo.getArtist()));
    pTag->setTitle(toTagLibString(trackInfo.getTitle()));
    pTag->setAlbum(toTagLibString(trackMetadata.getAlbumInfo().getTitle()));
    pTag->setGenre(toTagLibString(trackInfo.getGenre()));
    if ((writeMask & WRITE_TAG_OMIT_COMMENT) == 0) {
        pTag->setComment(toTagLibString(trackInfo.getComment()));
    }
    if ((writeMask & WRITE_TAG_OMIT_YEAR) == 0) {
        // Only a full ISO 8601 date sets the year; a bare "2014" does not.
        const QDate date = TrackMetadata::parseDateTime(trackInfo.getYear()).date();
        // The test for a positive year protects the cast: a year of -1 would wrap to a huge
        // unsigned number.
        if (date.isValid() && date.year() > 0) {
            pTag->setYear(static_cast<unsigned int>(date.year()));
        }
    }
    if ((writeMask & WRITE_TAG_OMIT_TRACK_NUMBER) == 0) {
        TrackNumbers trackNumbers;
        // The generic tag has a single number for the track, so only the actual number is passed
        // on and the total is dropped. An empty or invalid text leaves the tag's number alone.
        if (TrackNumbers::parseFromString(trackInfo.getTrackNumber(), &trackNumbers) ==
                TrackNumbers::ParseResult::VALID) {
            pTag->setTrack(static_cast<unsigned int>(trackNumbers.getActual()));
        }
    }
}

QString toQString(const TagLib::String& str) {
    // TagLib no longer tells a null text from an empty one.
    if (str.isEmpty()) {
        return QString();
    }
    // The argument true asks for UTF-8, as fromUtf8 expects; the default is Latin-1, which cannot
    // hold characters outside that set.
    return QString::fromUtf8(str.toCString(true));
}

QString toQString(const TagLib::StringList& strList) {
    // A list of "", "Rock" and "Pop" gives "Rock"; the values after the first usable one are not
    // imported.
    for (const auto& str : strList) {
        if (!str.isEmpty()) {
            return toQString(str);
        }
    }
    return QString();
}

TagLib::String toTagLibString(const QString& str) {
    if (str.isNull()) {
        return TagLib::String();
    }
    const QByteArray utf8 = str.toUtf8();
    // The encoding has to be named, because TagLib takes a plain char pointer for Latin-1 and
    // would turn the two UTF-8 bytes of "é" into two characters.
    return TagLib::String(utf8.constData(), TagLib::String::UTF8);
}

bool parseBpm(TrackMetadata* pTrackMetadata, const QString& sBpm) {
    bool isBpmValid = false;
    const double bpmValue = Bpm::valueFromString(sBpm, &isBpmValid);
    // An invalid text leaves the present BPM untouched, and a null pointer makes the call a mere
    // validity check.
    if (isBpmValid && pTrackMetadata) {
        pTrackMetadata->refTrackInfo().setBpm(Bpm(bpmValue));
    }
    return isBpmValid;
}

bool parseReplayGainGain(ReplayGain* pReplayGain, const QString& dbGain) {
    bool isRatioValid = false;
    double ratio = ReplayGain::ratioFromString(dbGain, &isRatioValid);
    if (!isRatioValid) {
        return false;
    }
    // The ratio is linear: 0 dB is 10^(0/20) = 1.
    if (ratio == 1.0) {
        // Some taggers write 0 dB where they know nothing.
        kLogger.info() << "Ignoring possibly undefined gain:" << dbGain;
        // This still counts as a successful parse: the caller gets true, and a ratio that
        // pReplayGain held before is replaced by the undefined one.
        ratio = ReplayGain::kRatioUndefined;
    }
    if (pReplayGain) {
        pReplayGain->setRatio(ratio);
    }
    return true;
}

bool parseReplayGainPeak(ReplayGain* pReplayGain, const QString& strPeak) {
    bool isPeakValid = false;
    const float peak = ReplayGain::peakFromString(strPeak, &isPeakValid);
    if (isPeakValid && pReplayGain) {
        pReplayGain->setPeak(peak);
    }
    return isPeakValid;
}

QUuid parseUuid(const QString& str) {
    // Trimmed because QUuid expects the id to begin at the first character; a padded id would
    // otherwise come out null.
    return QUuid(str.trimmed());
}

QString formatUuid(const QUuid& uuid) {
    // QUuid would format the null id as braces around zeros, which would look like a real value
    // once written to a tag.
    if (uuid.isNull()) {
        return QString();
    }
    return uuid.toString();
}

QString formatBpm(const TrackMetadata& trackMetadata) {
    return Bpm::valueToString(trackMetadata.getTrackInfo().getBpm().getValue());
}

int roundBpmToInteger(double bpm) {
    // A tag may carry any finite number ("1e300"); converting one outside
    // the int range would be undefined.
    const double rounded = std::round(bpm);
    // Both range tests are negated on purpose: every comparison with NaN is false, so NaN ends
    // here instead of reaching the cast. For ordinary input, 127.5 gives 128, and 1e300 passes
    // this test but is held at INT_MAX by the next.
    if (!(rounded > std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    if (!(rounded < std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(rounded);
}

QString formatBpmInteger(const TrackMetadata& trackMetadata) {
    const double bpm = trackMetadata.getTrackInfo().getBpm().getValue();
    if (!Bpm::isValidValue(bpm)) {
        return QStringLiteral("0");
    }
    return QString::number(roundBpmToInteger(bpm));
}

// The metadata holds the gain as a ratio, and the text form exists only for the tag.
// parseReplayGainGain is the way back, and replayGainAsWritten relies on the two fitting together.
QString formatTrackGain(const TrackMetadata& trackMetadata) {
    return ReplayGain::ratioToString(trackMetadata.getTrackInfo().getReplayGain().getRatio());
}

QString formatTrackPeak(const TrackMetadata& trackMetadata) {
    return ReplayGain::peakToString(trackMetadata.getTrackInfo().getReplayGain().getPeak());
}

QString formatAlbumGain(const TrackMetadata& trackMetadata) {
    return ReplayGain::ratioToString(trackMetadata.getAlbumInfo().getReplayGain().getRatio());
}

QString formatAlbumPeak(const TrackMetadata& trackMetadata) {
    return ReplayGain::peakToString(trackMetadata.getAlbumInfo().getReplayGain().getPeak());
}

namespace {

bool sameWrittenText(const QString& written, const QString& read) {
    // Not symmetric: a null written text matches whatever was read, since nothing was exported. An
    // empty one was meant to clear the field, and toQString reads a cleared field back as null, so
    // empty and null count as equal there.
    return written.isNull() || (written.isEmpty() && read.isEmpty()) || written == read;
}

// The gain and peak that the texts written for replayGain read back as.
ReplayGain replayGainAsWritten(const QString& gainText, const QString& peakText) {
    // The round trip through text applies the same losses that the file does. A ratio of 1.0
    // becomes undefined here, just as on import; compared directly, it would be reported as a
    // difference after each export.
    ReplayGain replayGain;
    parseReplayGainGain(&replayGain, gainText);
    parseReplayGainPeak(&replayGain, peakText);
    return replayGain;
}

// Above this the readers of some tag types take a BPM for one written
// without its decimal point, or for no BPM at all.
constexpr double kBpmComparedMax = 300.0;

bool bpmReadsBackAsWritten(ExportedTag::Type type, double written, double read) {
    if (!Bpm::isValidValue(written) || written > kBpmComparedMax) {
        return true;
    }
    // ID3v2 stores it as an integer; one that rounds to 0 reads back
    // undefined.
    return Bpm::valueToString(written) == Bpm::valueToString(read) ||
            (type == ExportedTag::Type::ID3v2 && read == roundBpmToInteger(written));
}

QString emptyIfNull(const QString& text) {
    // In the results of trackNumbersAsStored null means "do not compare", so a field known to be
    // stored empty needs an empty text that is not null. It then matches a missing value but not a
    // leftover one.
    return text.isNull() ? QStringLiteral("") : text;
}

// The track number and total as the tag reads them back after an export
// wrote these; a null text is one that the tag does not hold or that the
// export left as it was.
std::pair<QString, QString> trackNumbersAsStored(
        ExportedTag::Type type, const QString& number, const QString& total) {
    QString storedNumber;
    QString storedTotal;
    switch (type) {
    case ExportedTag::Type::ID3v2:
    case ExportedTag::Type::APE:
        // One text: "number/total".
        TrackNumbers::splitString(
                TrackNumbers::joinStrings(number, total), &storedNumber, &storedTotal);
        return {emptyIfNull(storedNumber), emptyIfNull(storedTotal)};
    case ExportedTag::Type::VorbisComment:
        if (number.isEmpty()) {
            // The total is read only beside a number.
            return {emptyIfNull(number), QString()};
        }
        TrackNumbers::splitString(number, &storedNumber, &storedTotal);
        // A total of its own wins over one inside the number: "3/12" with the total "10" gives "3"
        // and "10", and with no total it gives "3" and "12".
        return {storedNumber, total.isEmpty() ? emptyIfNull(storedTotal) : total};
    case ExportedTag::Type::MP4: {
        // Two numbers; texts that are none are not written.
        TrackNumbers numbers;
        switch (TrackNumbers::parseFromStrings(number, total, &numbers)) {
        case TrackNumbers::ParseResult::EMPTY:
            return {QStringLiteral(""), QStringLiteral("")};
        case TrackNumbers::ParseResult::VALID:
            // The texts are rebuilt from the parsed numbers, because the tag does not keep their
            // spelling: "3" of "12" is expected back as "03".
            numbers.toStrings(&storedNumber, &storedTotal);
            return {emptyIfNull(storedNumber), emptyIfNull(storedTotal)};
        case TrackNumbers::ParseResult::INVALID:
            break;
        }
        // Two null texts: the export left the tag's own numbers in place, so there is nothing to
        // compare them with.
        return {};
    }
    }
    // Each enumerator returns inside the switch; this only serves a value outside the enumeration.
    return {};
}

} // namespace

QStringList fieldsReadBackOtherwise(
        const ExportedTag& tag, const TrackMetadata& written, const TrackMetadata& read) {
    // Names are collected in a fixed order: texts, BPM, gains and peaks, then ids. An empty list
    // means that every compared field came back as expected.
    QStringList fields;
    const TrackInfo& writtenTrack = written.getTrackInfo();
    const TrackInfo& readTrack = read.getTrackInfo();
    const AlbumInfo& writtenAlbum = written.getAlbumInfo();
    const AlbumInfo& readAlbum = read.getAlbumInfo();
    // Null where the written text is: that was not written.
    const auto asStored = [](const QString& writtenText, const QString& storedText) {
        return writtenText.isNull() ? QString() : storedText;
    };
    // trackNumbersAsStored may turn a null text into an empty one, so asStored below puts the null
    // back. With number "3" and a null total, an ID3v2 tag gives the stored total "", yet the
    // total must stay out of the comparison.
    const std::pair<QString, QString> trackNumbers = trackNumbersAsStored(
            tag.type, writtenTrack.getTrackNumber(), writtenTrack.getTrackTotal());
    QString year = writtenTrack.getYear();
    if (tag.type == ExportedTag::Type::ID3v2 && tag.writesYearAndDateFrames) {
        // TYER holds only the year and TDAT only day and month, so the time of a full timestamp
        // cannot come back. The expected text is therefore reduced to what the two frames can
        // give.
        year = asStored(year, yearReadBackFromYearAndDateFrames(year));
    }
    // A null in the written column switches a row off, because sameWrittenText accepts anything
    // against null. The key of APE tags and a mood that the writer skipped are left out this way;
    // a new field that some tag type does not store needs the same treatment.
    const struct {
        const char* name;
        QString written;
        QString read;
    } texts[] = {
            {"title", writtenTrack.getTitle(), readTrack.getTitle()},
            {"artist", writtenTrack.getArtist(), readTrack.getArtist()},
            {"album", writtenAlbum.getTitle(), readAlbum.getTitle()},
            {"album artist", writtenAlbum.getArtist(), readAlbum.getArtist()},
            {"genre", writtenTrack.getGenre(), readTrack.getGenre()},
            {"comment", writtenTrack.getComment(), readTrack.getComment()},
            {"composer", writtenTrack.getComposer(), readTrack.getComposer()},
            {"grouping", writtenTrack.getGrouping(), readTrack.getGrouping()},
            {"key", tag.type == ExportedTag::Type::APE ? QString() : writtenTrack.getKey(),
                    readTrack.getKey()},
            {"year", year, readTrack.getYear()},
            {"track number", asStored(writtenTrack.getTrackNumber(), trackNumbers.first),
                    readTrack.getTrackNumber()},
            {"track total", asStored(writtenTrack.getTrackTotal(), trackNumbers.second),
                    readTrack.getTrackTotal()},
            {"conductor", writtenTrack.getConductor(), readTrack.getConductor()},
            {"ISRC", writtenTrack.getIsrc(), readTrack.getIsrc()},
            {"language", writtenTrack.getLanguage(), readTrack.getLanguage()},
            {"lyricist", writtenTrack.getLyricist(), readTrack.getLyricist()},
            {"mood", tag.writesMood ? writtenTrack.getMood() : QString(), readTrack.getMood()},
            {"record label", writtenTrack.getRecordLabel(), readTrack.getRecordLabel()},
            {"remixer", writtenTrack.getRemixer(), readTrack.getRemixer()},
            {"subtitle", writtenTrack.getSubtitle(), readTrack.getSubtitle()},
    };
    for (const auto& text : texts) {
        if (!sameWrittenText(text.written, text.read)) {
            fields.append(QString::fromLatin1(text.name));
        }
    }
    if (!bpmReadsBackAsWritten(
                tag.type, writtenTrack.getBpm().getValue(), readTrack.getBpm().getValue())) {
        fields.append(QStringLiteral("bpm"));
    }
    const struct {
        const char* gainName;
        const char* peakName;
        ReplayGain written;
        ReplayGain read;
    } gains[] = {
            {"track gain", "track peak",
                    replayGainAsWritten(formatTrackGain(written), formatTrackPeak(written)),
                    readTrack.getReplayGain()},
            {"album gain", "album peak",
                    replayGainAsWritten(formatAlbumGain(written), formatAlbumPeak(written)),
                    readAlbum.getReplayGain()},
    };
    for (const auto& gain : gains) {
        // Gain and peak are tested separately, so one entry can add both names. They are compared
        // as text, which ignores differences too small to show in the tag.
        if (gain.written.hasRatio() &&
                ReplayGain::ratioToString(gain.written.getRatio()) !=
                        ReplayGain::ratioToString(gain.read.getRatio())) {
            fields.append(QString::fromLatin1(gain.gainName));
        }
        if (gain.written.hasPeak() &&
                ReplayGain::peakToString(gain.written.getPeak()) !=
                        ReplayGain::peakToString(gain.read.getPeak())) {
            fields.append(QString::fromLatin1(gain.peakName));
        }
    }
    const struct {
        const char* name;
        QUuid written;
        QUuid read;
    } ids[] = {
            {"MusicBrainz artist id", writtenTrack.getMusicBrainzArtistId(),
                    readTrack.getMusicBrainzArtistId()},
            {"MusicBrainz release track id", writtenTrack.getMusicBrainzReleaseTrackId(),
                    readTrack.getMusicBrainzReleaseTrackId()},
            {"MusicBrainz album artist id", writtenAlbum.getMusicBrainzArtistId(),
                    readAlbum.getMusicBrainzArtistId()},
            {"MusicBrainz release id", writtenAlbum.getMusicBrainzReleaseId(),
                    readAlbum.getMusicBrainzReleaseId()},
            {"MusicBrainz release group id", writtenAlbum.getMusicBrainzReleaseGroupId(),
                    readAlbum.getMusicBrainzReleaseGroupId()},
    };
    for (const auto& id : ids) {
        // Ids are compared as values, so braces or letter case in the tag's text make no
        // difference.
        if (!id.written.isNull() && id.written != id.read) {
            fields.append(QString::fromLatin1(id.name));
        }
    }
    return fields;
}

QImage loadImageFromByteVector(const TagLib::ByteVector& imageData, const char* format) {
    // fromRawData does not copy: bytes borrows the memory of imageData and must not be kept beyond
    // this call.
    const QByteArray bytes = QByteArray::fromRawData(imageData.data(),
            static_cast<int>(imageData.size()));
    if (format) {
        const QImage image = readBoundedImage(bytes, format);
        if (!image.isNull()) {
            return image;
        }
    }
    // A MIME type or a wrong hint: let the decoder recognise the content.
    return readBoundedImage(bytes);
}

QImage loadImageFromBase64String(const TagLib::String& base64) {
    // Without an argument toCString gives one byte per character, so size() is also the byte
    // count; in UTF-8 the two could differ.
    const QByteArray text(base64.toCString(), static_cast<int>(base64.size()));
    // fromBase64 skips characters outside the alphabet instead of failing, so a damaged text shows
    // up only later, as bytes that do not decode to an image.
    const QByteArray decoded = QByteArray::fromBase64(text);
    return loadImageFromByteVector(TagLib::ByteVector(decoded.constData(),
            static_cast<unsigned int>(decoded.size())));
}

bool parseBase64EncodedVorbisCommentPicture(TagLib::FLAC::Picture* pPicture,
        const TagLib::String& base64) {
    if (!pPicture) {
        return false;
    }
    const QByteArray text(base64.toCString(), static_cast<int>(base64.size()));
    const QByteArray decoded = QByteArray::fromBase64(text);
    // The decoded bytes are a whole FLAC picture block, header included, not a bare image. An
    // empty text decodes to no bytes, and parse then returns false.
    return pPicture->parse(TagLib::ByteVector(decoded.constData(),
            static_cast<unsigned int>(decoded.size())));
}

QImage loadImageFromVorbisCommentPicture(const TagLib::FLAC::Picture& picture) {
    // "image/png" hints the format "png".
    QByteArray format = toQString(picture.mimeType()).toLatin1().trimmed().toLower();
    if (format.startsWith("image/")) {
        format = format.mid(6);
    }
    // Without a usable MIME type, including a bare "image/", the null hint leads straight to
    // recognition by content.
    return loadImageFromByteVector(picture.data(), format.isEmpty() ? nullptr : format.constData());
}

} // namespace taglib
} // namespace tarvo
