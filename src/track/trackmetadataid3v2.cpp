/*
 * Reads and writes track metadata and cover art in ID3v2 tags through TagLib. Import runs the
 * generic reader first and then goes over single frames, so later steps replace or complete what
 * earlier ones set. Export refuses tags older than ID3v2.3; otherwise it replaces text frames by
 * id and updates comment and TXXX frames found by description. The major version of the tag
 * decides the text encoding, the frames for the year and whether a mood is written. Small
 * predicates make these choices, and the functions that predict an export use the same ones.
 * Frames belong to the tag, so pointers handed out here are borrowed.
 */
#include "track/trackmetadataid3v2.h"

#include <taglib/id3v2header.h>

#include <functional>
#include <utility>

#include "track/trackmetadatataglib.h"
#include "track/tracknumbers.h"
#include "util/logger.h"

namespace tarvo {
namespace taglib {

namespace {

// Tags read from ID3v2.3 files come with TYER/TDAT already merged into
// TDRC by TagLib; version 4 keeps the year text in TDRC as it is.
constexpr unsigned int kVersionTdrc = 4;

// Above this a TBPM value is taken for a BPM written without its decimal
// point ("1256" for 125.6).
constexpr double kBpmScaleThreshold = 300.0;
// Upper bound for the number as read, before any scaling: 300000 is still scaled down, while
// anything above it only gets a warning.
constexpr double kBpmMaxValid = 300000.0;

// The entries are positional: four ReplayGain texts, five MusicBrainz ids, then eight text fields.
// A null key leaves the field out, so this table and the next one divide the fields between TXXX
// frames and text frames without overlap. An entry shifted by one place would store a value under
// the name of another field.
const SharedFieldKeys kUserTextFrameKeys = {
        "REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_PEAK",
        "MusicBrainz Artist Id", "MusicBrainz Release Track Id", "MusicBrainz Album Artist Id",
        "MusicBrainz Album Id", "MusicBrainz Release Group Id",
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
// Import names the same ids again as literals, so a change here needs the same change there.
const SharedFieldKeys kTextFrameKeys = {
        nullptr, nullptr, nullptr, nullptr,
        nullptr, nullptr, nullptr, nullptr, nullptr,
        "TPE3", "TSRC", "TLAN", "TEXT", "TMOO", "TPUB", "TPE4", "TIT3"};

// The major version of ID3v2.3 is 3. A tag without a header counts as older than any version,
// which is why export refuses it.
bool isVersionAtLeast(const TagLib::ID3v2::Tag& tag, unsigned int majorVersion) {
    return tag.header() && tag.header()->majorVersion() >= majorVersion;
}

// ID3v2.3 defines only Latin-1 and UTF-16 for text; UTF-8 came with ID3v2.4. Latin-1 cannot hold
// most scripts, so set the flag only for digits and URLs.
TagLib::String::Type frameEncoding(const TagLib::ID3v2::Tag& tag, bool isNumericOrURL) {
    if (isVersionAtLeast(tag, 4)) {
        return TagLib::String::UTF8;
    }
    return isNumericOrURL ? TagLib::String::Latin1 : TagLib::String::UTF16;
}

// A comment frame read with a text encoding that ID3v2 does not define
// renders its text as nothing; an updated frame gets the encoding of a new
// one.
void repairTextEncoding(const TagLib::ID3v2::Tag& tag,
        TagLib::ID3v2::CommentsFrame* pFrame,
        bool isNumericOrURL) {
    // ID3v2 numbers its encodings from 0 to 3 with UTF-8 as the highest, so one comparison finds
    // the undefined ones. A defined encoding is kept, even where a new frame would get a different
    // one.
    if (pFrame->textEncoding() > TagLib::String::UTF8) {
        pFrame->setTextEncoding(frameEncoding(tag, isNumericOrURL));
    }
}

// Copies the bytes with an explicit length, because a ByteVector need not end in a zero byte.
QByteArray frameIdText(const TagLib::ByteVector& id) {
    return QByteArray(id.data(), static_cast<int>(id.size()));
}

// A text frame whose encoding byte names no encoding that ID3v2 defines:
// TagLib would read its bytes as UTF-16 and give garbage. Such a frame
// holds no text.
bool hasUndefinedTextEncoding(const TagLib::ID3v2::Frame& frame) {
    // This covers TXXX frames as well, since UserTextIdentificationFrame derives from
    // TextIdentificationFrame. Comment frames do not and need the second cast.
    if (const auto* pTextFrame =
                    dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(&frame)) {
        return pTextFrame->textEncoding() > TagLib::String::UTF8;
    }
    if (const auto* pComment = dynamic_cast<const TagLib::ID3v2::CommentsFrame*>(&frame)) {
        return pComment->textEncoding() > TagLib::String::UTF8;
    }
    return false;
}

void warnUndefinedTextEncoding(const TagLib::ID3v2::Frame& frame) {
    logger().warning() << "Ignoring the text of ID3v2 frame" << frameIdText(frame.frameID())
                       << "with an undefined text encoding";
}

// The result is a reference in both cases, so a missing id is answered with one empty list that
// lives as long as the program. Otherwise the reference leads into the tag's own map: do not add
// or remove frames of that id while iterating over it.
const TagLib::ID3v2::FrameList& framesOf(const TagLib::ID3v2::Tag& tag, const char* id) {
    static const TagLib::ID3v2::FrameList kEmpty;
    const TagLib::ID3v2::FrameListMap& frameListMap = tag.frameListMap();
    const auto it = frameListMap.find(id);
    return it == frameListMap.end() ? kEmpty : it->second;
}

// The generic import takes the first frame of each field as TagLib reads
// it; where that frame has no defined encoding, the field is taken from
// the frames that have one, or left empty.
void reimportFieldsOfUndefinedEncoding(TrackMetadata* pTrackMetadata,
        const TagLib::ID3v2::Tag& tag) {
    TrackInfo& trackInfo = pTrackMetadata->refTrackInfo();
    const struct {
        const char* id;
        std::function<void(QString)> setter;
    } fields[] = {
            {"TIT2", [&](QString v) { trackInfo.setTitle(std::move(v)); }},
            {"TPE1", [&](QString v) { trackInfo.setArtist(std::move(v)); }},
            {"TCON", [&](QString v) { trackInfo.setGenre(std::move(v)); }},
            {"TALB", [&](QString v) { pTrackMetadata->refAlbumInfo().setTitle(std::move(v)); }},
    };
    // Has to run after the generic import, whose values it overwrites. With a first TIT2 frame of
    // undefined encoding and a second one that reads "Intro", the title becomes "Intro"; without
    // the second frame it becomes null. A field whose first frame has a defined encoding is not
    // touched.
    for (const auto& field : fields) {
        const TagLib::ID3v2::FrameList& frames = framesOf(tag, field.id);
        if (!frames.isEmpty() && frames.front() && hasUndefinedTextEncoding(*frames.front())) {
            field.setter(firstNonEmptyFrameToQString(frames));
        }
    }
}

// Among the frames with the id whose description equals the given one
// ignoring case: the first that is not empty (when preferred), else the
// first at all.
template<typename FrameType, typename IsEmpty>
FrameType* findFirstFrame(const TagLib::ID3v2::Tag& tag,
        const char* id,
        const QString& description,
        bool preferNotEmpty,
        IsEmpty isEmpty) {
    // Kept as the fallback for the case that each match turns out to be empty.
    FrameType* pFirstMatch = nullptr;
    for (TagLib::ID3v2::Frame* pFrame : framesOf(tag, id)) {
        auto* pTypedFrame = dynamic_cast<FrameType*>(pFrame);
        // The id does not prove the class: TagLib can keep a frame that it could not parse as an
        // object of another type. The cast gives null for those, and they are passed over.
        if (!pTypedFrame ||
                toQString(pTypedFrame->description()).compare(description, Qt::CaseInsensitive) != 0) {
            continue;
        }
        // With an empty match followed by one that reads "abc", the preference yields the second.
        // Without the preference the first is returned at once and isEmpty is not called.
        if (!preferNotEmpty || !isEmpty(*pTypedFrame)) {
            return pTypedFrame;
        }
        if (!pFirstMatch) {
            pFirstMatch = pTypedFrame;
        }
    }
    return pFirstMatch;
}

// Calls the setter only when the tag has a frame with that id.
template<typename Setter>
void importTextFrameIfPresent(const TagLib::ID3v2::Tag& tag, const char* id, Setter setter) {
    // No frame leaves the field as it was. Frames that are all empty still call the setter, with a
    // null text, and so clear the field.
    const TagLib::ID3v2::FrameList& frames = framesOf(tag, id);
    if (!frames.isEmpty()) {
        setter(firstNonEmptyFrameToQString(frames));
    }
}

template<typename Setter>
void importUuidIfPresent(const TagLib::ID3v2::Tag& tag, const char* description, Setter setter) {
    const QString text = readFirstUserTextIdentificationFrame(tag, QString::fromLatin1(description));
    // Null stands for a missing frame or one without a value; the id already in the metadata then
    // stays.
    if (!text.isNull()) {
        setter(parseUuid(text));
    }
}

// parseBpm stores its result in the metadata, and the number is read back from there for the range
// check and the scaling. A scaled result is then stored over it.
void importBpm(TrackMetadata* pTrackMetadata, const QString& text) {
    if (!parseBpm(pTrackMetadata, text)) {
        return;
    }
    const double bpmAsRead = pTrackMetadata->getTrackInfo().getBpm().getValue();
    if (bpmAsRead < 0 || bpmAsRead > kBpmMaxValid) {
        logger().warning() << "Ignoring invalid bpm value" << bpmAsRead;
        return;
    }
    double bpm = bpmAsRead;
    bool adjusted = false;
    // Divides by ten until the value is no more than 300: 12560 becomes 1256 and then about 125.6,
    // while 300 stays as it is. The inner test ends the loop if a step fails to make the value
    // smaller.
    while (bpm > kBpmScaleThreshold) {
        const double scaled = bpm * 0.1;
        if (!(scaled < bpm)) {
            logger().warning() << "Ignoring invalid bpm value" << bpmAsRead;
            bpm = 0;
            break;
        }
        bpm = scaled;
        adjusted = true;
    }
    if (adjusted) {
        logger().info() << "Adjusted bpm value from" << bpmAsRead << "to" << bpm;
    }
    if (bpm != 0) {
        pTrackMetadata->refTrackInfo().setBpm(Bpm(bpm));
    }
}

// The year that the texts of TYER and TDAT read as.
QString yearFromYearAndDateFrames(const QString& yearText, const QString& dateText) {
    const QString year = yearText.trimmed();
    const QString tdat = dateText.trimmed();
    // TDAT holds the day before the month. "2004" and "1503" join to "20041503" and give 15 March
    // 2004, whereas "2004" and "3102" name no real day, so the plain "2004" is returned. The
    // length check keeps texts of other forms from shifting the digits.
    if (year.length() == 4 && tdat.length() == 4) {
        const QDate date = QDate::fromString(year + tdat, QStringLiteral("yyyyddMM"));
        if (date.isValid()) {
            return TrackMetadata::formatDate(date);
        }
    }
    return year;
}

// The texts that a year goes into TYER and TDAT as: both for a date, TYER
// alone for a calendar year, none (null) for anything else.
std::pair<QString, QString> yearAndDateFrameTexts(const QString& year) {
    // The reverse of yearFromYearAndDateFrames: 15 March 2004 becomes "2004" and "1503". The full
    // date is tried first because the calendar year alone would lose day and month.
    const QDate date = TrackMetadata::parseDate(year);
    if (date.isValid()) {
        return {date.toString(QStringLiteral("yyyy")), date.toString(QStringLiteral("ddMM"))};
    }
    bool calendarYearValid = false;
    const QString calendarYear = TrackMetadata::formatCalendarYear(year, &calendarYearValid);
    if (calendarYearValid) {
        return {calendarYear, QString()};
    }
    // Both strings are null here, and callers test for that with isNull.
    return {};
}

void importYear(TrackMetadata* pTrackMetadata, const TagLib::ID3v2::Tag& tag) {
    const QString tdrc = firstNonEmptyFrameToQString(framesOf(tag, "TDRC"));
    // An ID3v2.4 tag takes a non-empty TDRC at once. Other tags ask TYER and TDAT first, since an
    // export can have put them there without the tag being saved and read again. If all three
    // frames are empty, the year already in the metadata stays.
    if (isVersionAtLeast(tag, kVersionTdrc) && !tdrc.isEmpty()) {
        pTrackMetadata->refTrackInfo().setYear(tdrc);
        return;
    }
    const QString year = yearFromYearAndDateFrames(
            firstNonEmptyFrameToQString(framesOf(tag, "TYER")),
            firstNonEmptyFrameToQString(framesOf(tag, "TDAT")));
    if (!year.isEmpty()) {
        pTrackMetadata->refTrackInfo().setYear(year);
    } else if (!tdrc.isEmpty()) {
        // An ID3v2.3 tag read from a file: TagLib has turned TYER into TDRC.
        pTrackMetadata->refTrackInfo().setYear(tdrc);
    }
}

// An ID3v2.3 tag gets a year into TYER and TDAT unless it has a date
// frame: TagLib reads TYER into TDRC (and makes TYER and TDAT from TDRC
// when it saves an ID3v2.3 tag).
bool writesYearAndDateFrames(const TagLib::ID3v2::Tag& tag) {
    // The answer depends on the frames present at this moment. Exporting an empty year into an
    // ID3v2.3 tag with a TDRC frame removes that frame and turns the answer from false to true, so
    // it has to be asked before the export.
    return !isVersionAtLeast(tag, kVersionTdrc) && framesOf(tag, "TDRC").isEmpty();
}

void exportYear(TagLib::ID3v2::Tag* pTag, const QString& year) {
    if (!writesYearAndDateFrames(*pTag)) {
        writeID3v2TextIdentificationFrame(pTag, "TDRC", year);
        // Looks at the version alone, because TDRC has just been replaced or removed and the
        // predicate above could now answer differently.
        if (!isVersionAtLeast(*pTag, kVersionTdrc)) {
            // Saved as ID3v2.4 these would stay behind as stale frames.
            pTag->removeFrames("TYER");
            pTag->removeFrames("TDAT");
        }
        return;
    }
    const std::pair<QString, QString> texts = yearAndDateFrameTexts(year);
    if (!texts.first.isNull()) {
        // The text is made of digits, so Latin-1 is enough.
        writeID3v2TextIdentificationFrame(pTag, "TYER", texts.first, true);
    }
    if (!texts.second.isNull()) {
        writeID3v2TextIdentificationFrame(pTag, "TDAT", texts.second, true);
    }
}

// ID3v2.3 has no mood frame.
bool writesMoodFrame(const TagLib::ID3v2::Tag& tag) {
    // One predicate serves both the export and exportedTagOfID3v2Tag, so the two cannot disagree
    // about TMOO.
    return isVersionAtLeast(tag, 4);
}

// The target is assigned only after the picture has been decoded. A broken picture leaves it as it
// was, and the caller can go on to the next frame.
bool loadCoverFromFrame(QImage* pCoverArt, TagLib::ID3v2::AttachedPictureFrame* pFrame) {
    const QImage image = loadImageFromByteVector(pFrame->picture());
    if (image.isNull()) {
        logger().warning() << "Failed to load image from ID3v2 APIC frame of type"
                           << static_cast<int>(pFrame->type());
        return false;
    }
    *pCoverArt = image;
    return true;
}

} // namespace

QString firstNonEmptyFrameToQString(const TagLib::ID3v2::FrameList& frameList) {
    for (const TagLib::ID3v2::Frame* pFrame : frameList) {
        // The encoding is tested before the text is read, because garbage would count as non-empty
        // and hide a good frame behind it.
        if (pFrame && hasUndefinedTextEncoding(*pFrame)) {
            warnUndefinedTextEncoding(*pFrame);
        } else if (pFrame) {
            const TagLib::String text = pFrame->toString();
            if (!text.isEmpty()) {
                return toQString(text);
            }
        }
    }
    return QString();
}

// The frame stays the property of the tag, and the pointer is no longer valid once the frame is
// removed. Null means that no description matched.
TagLib::ID3v2::CommentsFrame* findFirstCommentsFrame(const TagLib::ID3v2::Tag& tag,
        const QString& description,
        bool preferNotEmpty) {
    return findFirstFrame<TagLib::ID3v2::CommentsFrame>(tag, "COMM", description, preferNotEmpty,
            [](const TagLib::ID3v2::CommentsFrame& frame) { return frame.toString().isEmpty(); });
}

TagLib::ID3v2::UserTextIdentificationFrame* findFirstUserTextIdentificationFrame(
        const TagLib::ID3v2::Tag& tag,
        const QString& description,
        bool preferNotEmpty) {
    return findFirstFrame<TagLib::ID3v2::UserTextIdentificationFrame>(tag, "TXXX", description,
            preferNotEmpty,
            [](const TagLib::ID3v2::UserTextIdentificationFrame& frame) {
                // The first field of a TXXX frame is its description and the value comes after it,
                // so a list with one field has no value.
                const TagLib::StringList fields = frame.fieldList();
                return fields.size() <= 1 || fields[1].isEmpty();
            });
}

QString readFirstUserTextIdentificationFrame(const TagLib::ID3v2::Tag& tag,
        const QString& description) {
    const TagLib::ID3v2::UserTextIdentificationFrame* pFrame =
            findFirstUserTextIdentificationFrame(tag, description, true);
    if (!pFrame) {
        return QString();
    }
    const TagLib::StringList fields = pFrame->fieldList();
    // Still possible after a search that prefers non-empty frames, since that search falls back to
    // an empty match.
    if (fields.size() <= 1) {
        return QString();
    }
    return toQString(fields[1]);
}

int removeUserTextIdentificationFrames(TagLib::ID3v2::Tag* pTag, const QString& description) {
    int count = 0;
    // Each pass searches the tag again instead of iterating, because the removal changes the list.
    // Empty matches have to go too, hence no preference. The tag loses one match per pass, which
    // ends the loop.
    while (TagLib::ID3v2::UserTextIdentificationFrame* pFrame =
                    findFirstUserTextIdentificationFrame(*pTag, description, false)) {
        // Logged first, as removeFrame also deletes the frame.
        logger().debug() << "Removing ID3v2 TXXX frame:" << toQString(pFrame->description());
        pTag->removeFrame(pFrame);
        ++count;
    }
    return count;
}

void writeID3v2TextIdentificationFrame(TagLib::ID3v2::Tag* pTag,
        const TagLib::ByteVector& id,
        const QString& text,
        bool isNumericOrURL) {
    // Removing all frames of the id first also gets rid of duplicates and of frames that TagLib
    // could not parse. For an empty text this is already the whole job.
    pTag->removeFrames(id);
    if (text.isEmpty()) {
        return;
    }
    auto* pFrame = new TagLib::ID3v2::TextIdentificationFrame(
            id, frameEncoding(*pTag, isNumericOrURL));
    pFrame->setText(toTagLibString(text));
    pTag->addFrame(pFrame); // the tag owns the frame
}

void writeID3v2CommentsFrame(TagLib::ID3v2::Tag* pTag,
        const QString& text,
        const QString& description,
        bool isNumericOrURL) {
    // A frame that exists is changed in place and keeps what is not set here, such as its
    // language. The description is written again because the search ignores case, so the spelling
    // may differ from the caller's.
    TagLib::ID3v2::CommentsFrame* pFrame = findFirstCommentsFrame(*pTag, description, true);
    if (pFrame) {
        if (text.isEmpty()) {
            pTag->removeFrame(pFrame);
        } else {
            repairTextEncoding(*pTag, pFrame, isNumericOrURL);
            pFrame->setDescription(toTagLibString(description));
            pFrame->setText(toTagLibString(text));
        }
    } else if (!text.isEmpty()) {
        auto* pNewFrame = new TagLib::ID3v2::CommentsFrame(frameEncoding(*pTag, isNumericOrURL));
        pNewFrame->setDescription(toTagLibString(description));
        pNewFrame->setText(toTagLibString(text));
        pTag->addFrame(pNewFrame);
    }
    // This also runs for an empty text. Import falls back to the TXXX frame "COMMENT" when there
    // is no comment frame, so a deleted comment would otherwise come back from there.
    const int removed = removeUserTextIdentificationFrames(pTag, QStringLiteral("COMMENT"));
    if (removed > 0) {
        logger().warning() << "Removed" << removed << "non-standard ID3v2 TXXX comment frames";
    }
}

void writeID3v2UserTextIdentificationFrame(TagLib::ID3v2::Tag* pTag,
        const QString& description,
        const QString& text,
        bool isNumericOrURL) {
    TagLib::ID3v2::UserTextIdentificationFrame* pFrame =
            findFirstUserTextIdentificationFrame(*pTag, description, true);
    // Changes the frame that a read with the same description would pick, instead of adding a
    // second one that the read might pass over.
    if (pFrame) {
        if (text.isEmpty()) {
            pTag->removeFrame(pFrame);
        } else {
            pFrame->setDescription(toTagLibString(description));
            pFrame->setText(toTagLibString(text));
        }
    } else if (!text.isEmpty()) {
        auto* pNewFrame = new TagLib::ID3v2::UserTextIdentificationFrame(
                frameEncoding(*pTag, isNumericOrURL));
        pNewFrame->setDescription(toTagLibString(description));
        pNewFrame->setText(toTagLibString(text));
        pTag->addFrame(pNewFrame);
    }
}

TagLib::ID3v2::AttachedPictureFrame* toAttachedPictureFrame(TagLib::ID3v2::Frame* pFrame) {
    // The cast gives null for a null pointer and for an APIC frame that TagLib holds as another
    // class, for instance because it could not parse it. Callers have to test the result.
    auto* pPictureFrame = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(pFrame);
    if (!pPictureFrame) {
        logger().warning() << "Unexpected ID3v2"
                           << (pFrame ? frameIdText(pFrame->frameID()) : QByteArray())
                           << "frame type";
    }
    return pPictureFrame;
}

void importTrackMetadataFromID3v2Tag(TrackMetadata* pTrackMetadata,
        const TagLib::ID3v2::Tag& tag) {
    if (!pTrackMetadata) {
        return;
    }
    // Comments are left out because the right COMM frame has to be chosen by its description
    // further down.
    importTrackMetadataFromTag(pTrackMetadata, tag, READ_TAG_OMIT_COMMENT);
    reimportFieldsOfUndefinedEncoding(pTrackMetadata, tag);
    TrackInfo& trackInfo = pTrackMetadata->refTrackInfo();
    AlbumInfo& albumInfo = pTrackMetadata->refAlbumInfo();

    // A comment frame with an undefined encoding is treated as missing, which lets the TXXX frame
    // "COMMENT" step in. A readable but empty one still counts as present: it sets an empty
    // comment and the TXXX frame is not read.
    const TagLib::ID3v2::CommentsFrame* pComment = findFirstCommentsFrameWithoutDescription(tag);
    if (pComment && hasUndefinedTextEncoding(*pComment)) {
        warnUndefinedTextEncoding(*pComment);
        pComment = nullptr;
    }
    if (pComment) {
        trackInfo.setComment(toQString(pComment->toString()));
    } else {
        const QString comment = readFirstUserTextIdentificationFrame(tag, QStringLiteral("COMMENT"));
        if (!comment.isNull()) {
            trackInfo.setComment(comment);
        }
    }

    importYear(pTrackMetadata, tag);

    const TagLib::ID3v2::FrameList& bpmFrames = framesOf(tag, "TBPM");
    if (!bpmFrames.isEmpty()) {
        importBpm(pTrackMetadata, firstNonEmptyFrameToQString(bpmFrames));
    }

    importTextFrameIfPresent(tag, "TPE2", [&](QString v) { albumInfo.setArtist(std::move(v)); });
    // TOAL, the original album title, only fills a gap. The test has to follow the re-import
    // above, which can leave the title empty.
    if (albumInfo.getTitle().isEmpty()) {
        importTextFrameIfPresent(tag, "TOAL", [&](QString v) { albumInfo.setTitle(std::move(v)); });
    }
    importTextFrameIfPresent(tag, "TCOM", [&](QString v) { trackInfo.setComposer(std::move(v)); });
    importTextFrameIfPresent(tag, "TIT1", [&](QString v) { trackInfo.setGrouping(std::move(v)); });
    // TRCK holds number and total in one text such as "3/12". Both setters are called, so an older
    // total does not remain beside a new number.
    importTextFrameIfPresent(tag, "TRCK", [&](const QString& v) {
        QString trackNumber;
        QString trackTotal;
        TrackNumbers::splitString(v, &trackNumber, &trackTotal);
        trackInfo.setTrackNumber(trackNumber);
        trackInfo.setTrackTotal(trackTotal);
    });
    importTextFrameIfPresent(tag, "TKEY", [&](QString v) { trackInfo.setKey(std::move(v)); });

    // A null text means that the tag has no such value, and the ReplayGain data already present is
    // kept.
    const QString trackGain = readFirstUserTextIdentificationFrame(tag, QStringLiteral("REPLAYGAIN_TRACK_GAIN"));
    if (!trackGain.isNull()) {
        parseReplayGainGain(&trackInfo.refReplayGain(), trackGain);
    }
    const QString trackPeak = readFirstUserTextIdentificationFrame(tag, QStringLiteral("REPLAYGAIN_TRACK_PEAK"));
    if (!trackPeak.isNull()) {
        parseReplayGainPeak(&trackInfo.refReplayGain(), trackPeak);
    }
    const QString albumGain = readFirstUserTextIdentificationFrame(tag, QStringLiteral("REPLAYGAIN_ALBUM_GAIN"));
    if (!albumGain.isNull()) {
        parseReplayGainGain(&albumInfo.refReplayGain(), albumGain);
    }
    const QString albumPeak = readFirstUserTextIdentificationFrame(tag, QStringLiteral("REPLAYGAIN_ALBUM_PEAK"));
    if (!albumPeak.isNull()) {
        parseReplayGainPeak(&albumInfo.refReplayGain(), albumPeak);
    }

    importUuidIfPresent(tag, "MusicBrainz Artist Id", [&](QUuid v) { trackInfo.setMusicBrainzArtistId(v); });
    importUuidIfPresent(tag, "MusicBrainz Release Track Id", [&](QUuid v) { trackInfo.setMusicBrainzReleaseTrackId(v); });
    importUuidIfPresent(tag, "MusicBrainz Album Artist Id", [&](QUuid v) { albumInfo.setMusicBrainzArtistId(v); });
    importUuidIfPresent(tag, "MusicBrainz Album Id", [&](QUuid v) { albumInfo.setMusicBrainzReleaseId(v); });
    importUuidIfPresent(tag, "MusicBrainz Release Group Id", [&](QUuid v) { albumInfo.setMusicBrainzReleaseGroupId(v); });

    // These ids match kTextFrameKeys. TMOO is read from a tag of any version, although export
    // writes it only from ID3v2.4 on.
    importTextFrameIfPresent(tag, "TPE3", [&](QString v) { trackInfo.setConductor(std::move(v)); });
    importTextFrameIfPresent(tag, "TSRC", [&](QString v) { trackInfo.setIsrc(std::move(v)); });
    importTextFrameIfPresent(tag, "TLAN", [&](QString v) { trackInfo.setLanguage(std::move(v)); });
    importTextFrameIfPresent(tag, "TEXT", [&](QString v) { trackInfo.setLyricist(std::move(v)); });
    importTextFrameIfPresent(tag, "TMOO", [&](QString v) { trackInfo.setMood(std::move(v)); });
    importTextFrameIfPresent(tag, "TPUB", [&](QString v) { trackInfo.setRecordLabel(std::move(v)); });
    importTextFrameIfPresent(tag, "TPE4", [&](QString v) { trackInfo.setRemixer(std::move(v)); });
    importTextFrameIfPresent(tag, "TIT3", [&](QString v) { trackInfo.setSubtitle(std::move(v)); });
}

ExportedTag exportedTagOfID3v2Tag(const TagLib::ID3v2::Tag& tag) {
    ExportedTag exported{ExportedTag::Type::ID3v2};
    exported.writesMood = writesMoodFrame(tag);
    exported.writesYearAndDateFrames = writesYearAndDateFrames(tag);
    return exported;
}

// Sends the year through both conversions without needing a tag, which shows what the two frames
// can carry: a date keeps day and month, a calendar year comes back alone.
QString yearReadBackFromYearAndDateFrames(const QString& year) {
    const std::pair<QString, QString> texts = yearAndDateFrameTexts(year);
    if (texts.first.isNull()) {
        // Not written.
        return QString();
    }
    return yearFromYearAndDateFrames(texts.first, texts.second);
}

bool exportTrackMetadataIntoID3v2Tag(TagLib::ID3v2::Tag* pTag,
        const TrackMetadata& trackMetadata) {
    // Checked before the first write, so a refused tag stays unchanged. ID3v2.2 has frame ids of
    // three letters, while those used below have four.
    if (!pTag || !isVersionAtLeast(*pTag, 3)) {
        return false;
    }
    const TrackInfo& trackInfo = trackMetadata.getTrackInfo();
    const AlbumInfo& albumInfo = trackMetadata.getAlbumInfo();

    // Not through TagLib's generic setters: they write into the first frame
    // of the id as it is, also into one that TagLib could not parse
    // (compressed or encrypted) or whose text encoding does not exist, and
    // the text is lost. These frames are replaced like all the others.
    writeID3v2TextIdentificationFrame(pTag, "TIT2", trackInfo.getTitle());
    writeID3v2TextIdentificationFrame(pTag, "TPE1", trackInfo.getArtist());
    writeID3v2TextIdentificationFrame(pTag, "TALB", albumInfo.getTitle());
    writeID3v2TextIdentificationFrame(pTag, "TCON", trackInfo.getGenre());
    writeID3v2CommentsFrameWithoutDescription(pTag, trackInfo.getComment());
    writeID3v2TextIdentificationFrame(pTag, "TRCK",
            TrackNumbers::joinStrings(trackInfo.getTrackNumber(), trackInfo.getTrackTotal()));
    exportYear(pTag, trackInfo.getYear());

    writeID3v2TextIdentificationFrame(pTag, "TPE2", albumInfo.getArtist());
    writeID3v2TextIdentificationFrame(pTag, "TCOM", trackInfo.getComposer());
    writeID3v2TextIdentificationFrame(pTag, "TIT1", trackInfo.getGrouping());
    // TBPM is defined as a whole number, so the decimals of a BPM do not survive in this frame.
    writeID3v2TextIdentificationFrame(pTag, "TBPM", formatBpmInteger(trackMetadata), true);
    writeID3v2TextIdentificationFrame(pTag, "TKEY", trackInfo.getKey());

    // ReplayGain and MusicBrainz ids in TXXX frames, the other shared
    // fields in text frames of their own; ID3v2.3 has no mood frame.
    exportSharedFields(trackMetadata, kUserTextFrameKeys,
            [pTag](const char* description, const QString& text, bool isNumeric) {
                writeID3v2UserTextIdentificationFrame(
                        pTag, QString::fromLatin1(description), text, isNumeric);
            });
    // A copy, because the mood key is cleared for a single tag while the constant table serves all
    // exports.
    SharedFieldKeys textFrameKeys = kTextFrameKeys;
    if (!writesMoodFrame(*pTag)) {
        textFrameKeys.mood = nullptr;
    }
    exportSharedFields(trackMetadata, textFrameKeys,
            [pTag](const char* id, const QString& text, bool) {
                // The numeric flag is not passed on, so in an ID3v2.3 tag these texts are written
                // as UTF-16.
                writeID3v2TextIdentificationFrame(pTag, id, text);
            });
    return true;
}

void importCoverImageFromID3v2Tag(QImage* pCoverArt, const TagLib::ID3v2::Tag& tag) {
    if (!pCoverArt) {
        return;
    }
    const TagLib::ID3v2::FrameList& pictureFrames = framesOf(tag, "APIC");
    if (pictureFrames.isEmpty()) {
        logger().debug() << "No cover art: None or empty list of ID3v2 APIC frames";
        return;
    }
    // Types form the outer loop, so the order of preference beats the order of the frames: if type
    // B is preferred to type A, a B picture wins even when it is stored after A. A picture that
    // fails to load does not end the search.
    for (const int pictureType : kPreferredPictureTypes) {
        for (TagLib::ID3v2::Frame* pFrame : pictureFrames) {
            TagLib::ID3v2::AttachedPictureFrame* pPicture = toAttachedPictureFrame(pFrame);
            if (pPicture && static_cast<int>(pPicture->type()) == pictureType &&
                    loadCoverFromFrame(pCoverArt, pPicture)) {
                return;
            }
        }
    }
    // With no preferred type loaded, the first picture that can be decoded is taken, whatever its
    // type. Pictures that failed above are tried and logged again. If none loads, the caller's
    // image is left alone.
    for (TagLib::ID3v2::Frame* pFrame : pictureFrames) {
        TagLib::ID3v2::AttachedPictureFrame* pPicture = toAttachedPictureFrame(pFrame);
        if (pPicture && loadCoverFromFrame(pCoverArt, pPicture)) {
            return;
        }
    }
}

} // namespace taglib
} // namespace tarvo
