/*
 * Exercises the import and export functions of several tag families on TagLib objects, and the
 * comparison that names the fields a file reads back differently. Typically a test fills a tag,
 * imports it into a TrackMetadata, changes that, exports it into the same tag and then looks at
 * the raw fields or imports again. A MessageCapture has to exist before the call whose message it
 * checks. The verification test at the end needs no tag object: it compares two TrackMetadata
 * values under the rules that an ExportedTag describes.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <functional>
#include <limits>

#include <taglib/apetag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4tag.h>
#include <taglib/textidentificationframe.h>
#include <taglib/xiphcomment.h>

#include "test/unit/messagecapture.h"
#include "test/unit/tagtesthelpers.h"
#include "track/trackmetadataape.h"
#include "track/trackmetadataid3v2.h"
#include "track/trackmetadatamp4.h"
#include "track/trackmetadatataglib.h"
#include "track/trackmetadataxiph.h"

// The field rules of each tag family on tags in memory: alternative keys,
// what an export removes or keeps, and which cover picture wins.

namespace {

using namespace tarvo::taglib;
using tarvo::ReplayGain;
using tarvo::TrackMetadata;

// Encodes a 4 by 4 image of a single colour. PNG is lossless, so the colour survives encoding and
// decoding and can tell which picture an import chose.
QByteArray pngBytes(QRgb color) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TagLib::ByteVector toByteVector(const QByteArray& bytes) {
    return TagLib::ByteVector(bytes.constData(), static_cast<unsigned int>(bytes.size()));
}

// Drops the alpha byte, which is 0xFF for an opaque pixel, so that 0xFFFF0000 compares equal to
// kRed. A null image gives 0, which matches neither kRed nor kBlue, so a cover that was not loaded
// fails the comparison.
QRgb colorOf(const QImage& image) {
    return image.isNull() ? 0 : image.pixel(0, 0) & 0xFFFFFF;
}

// Creates nothing: it sets the version in the header, on which the export rules depend, and
// returns the pointer it was given. The caller keeps ownership.
TagLib::ID3v2::Tag* newID3v2Tag(TagLib::ID3v2::Tag* pTag, unsigned int majorVersion) {
    pTag->header()->setMajorVersion(majorVersion);
    return pTag;
}

// addFrame() makes the tag the owner of the frame, so the new here has no matching delete. The
// frame is appended, also when one with the same id exists.
void addTextFrame(TagLib::ID3v2::Tag* pTag, const char* id, const char* text) {
    auto* pFrame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
    pFrame->setText(text);
    pTag->addFrame(pFrame);
}

// type is the picture type number of ID3v2: 3 is the front cover and 4 the back cover. Pictures
// stay in the order in which they are added, which the preference test relies on.
void addPicture(TagLib::ID3v2::Tag* pTag, int type, const QByteArray& bytes) {
    auto* pFrame = new TagLib::ID3v2::AttachedPictureFrame();
    pFrame->setType(static_cast<TagLib::ID3v2::AttachedPictureFrame::Type>(type));
    pFrame->setPicture(toByteVector(bytes));
    pTag->addFrame(pFrame);
}

constexpr QRgb kRed = 0xFF0000;
constexpr QRgb kBlue = 0x0000FF;

// Walks one tag through three states: a TXXX comment alone, the same beside a COMM frame, and the
// tag after an export. COMM wins although it was added later, and the export removes the TXXX
// frame, so that no second comment with an old text stays behind.
TEST(TagMappingTest, ID3v2CommentPrefersCommAndExportDropsTxxxComment) {
    TagLib::ID3v2::Tag tag;
    newID3v2Tag(&tag, 4);
    auto* pTxxx = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
    pTxxx->setDescription("comment");
    pTxxx->setText("from txxx");
    tag.addFrame(pTxxx);
    TrackMetadata metadata;
    importTrackMetadataFromID3v2Tag(&metadata, tag);
    EXPECT_EQ("from txxx", metadata.getTrackInfo().getComment());

    auto* pComm = new TagLib::ID3v2::CommentsFrame(TagLib::String::UTF8);
    pComm->setText("from comm");
    tag.addFrame(pComm);
    importTrackMetadataFromID3v2Tag(&metadata, tag);
    EXPECT_EQ("from comm", metadata.getTrackInfo().getComment());

    MessageCapture capture;
    metadata.refTrackInfo().setComment("exported");
    ASSERT_TRUE(exportTrackMetadataIntoID3v2Tag(&tag, metadata));
    EXPECT_EQ(nullptr, findFirstUserTextIdentificationFrame(tag, "COMMENT", false));
    EXPECT_TRUE(containsMessage(capture.messages(), "non-standard ID3v2 TXXX comment frames"));
    TrackMetadata reimported;
    importTrackMetadataFromID3v2Tag(&reimported, tag);
    EXPECT_EQ("exported", reimported.getTrackInfo().getComment());
}

// Version 2 is refused before anything is written, so the frame list stays empty. A null tag is
// refused with the same result, false, instead of a crash.
TEST(TagMappingTest, ID3v2ExportRefusesOldVersions) {
    TagLib::ID3v2::Tag tag;
    newID3v2Tag(&tag, 2);
    TrackMetadata metadata;
    metadata.refTrackInfo().setTitle("title");
    EXPECT_FALSE(exportTrackMetadataIntoID3v2Tag(&tag, metadata));
    EXPECT_TRUE(tag.frameList().isEmpty());
    EXPECT_FALSE(exportTrackMetadataIntoID3v2Tag(nullptr, metadata));
}

TEST(TagMappingTest, ID3v2Bpm) {
    struct Case {
        const char* text;
        double bpm;
    };
    // 1256 is read as a number without its decimal point, 1256 / 10 = 125.6, whereas 300001 stays
    // as it is. Text that is no number and negative numbers give 0.
    for (const Case c : {Case{"0", 0.0}, Case{"128", 128.0}, Case{"1256", 125.6},
                 Case{"300001", 300001.0}, Case{"abc", 0.0}, Case{"-5", 0.0}}) {
        SCOPED_TRACE(c.text);
        TagLib::ID3v2::Tag tag;
        newID3v2Tag(&tag, 4);
        addTextFrame(&tag, "TBPM", c.text);
        TrackMetadata metadata;
        importTrackMetadataFromID3v2Tag(&metadata, tag);
        EXPECT_DOUBLE_EQ(c.bpm, metadata.getTrackInfo().getBpm().getValue());
    }
}

// A TBPM above the plausible range is kept as read; exporting it as an
// integer must neither overflow nor turn negative.
TEST(TagMappingTest, HugeBpmExportsAsLargestInteger) {
    // 1e300 lies far beyond int, where a plain cast would be undefined behaviour in C++.
    // formatBpmInteger() and both exports have to stop at the largest int, 2147483647 where int
    // has 32 bits, in TBPM as well as in tmpo.
    TagLib::ID3v2::Tag id3v2Tag;
    newID3v2Tag(&id3v2Tag, 4);
    addTextFrame(&id3v2Tag, "TBPM", "1e300");
    TrackMetadata metadata;
    importTrackMetadataFromID3v2Tag(&metadata, id3v2Tag);
    ASSERT_DOUBLE_EQ(1e300, metadata.getTrackInfo().getBpm().getValue());
    const QString largest = QString::number(std::numeric_limits<int>::max());
    EXPECT_EQ(largest, formatBpmInteger(metadata));
    ASSERT_TRUE(exportTrackMetadataIntoID3v2Tag(&id3v2Tag, metadata));
    EXPECT_EQ(largest, toQString(id3v2Tag.frameListMap()["TBPM"].front()->toString()));

    TagLib::MP4::Tag mp4Tag;
    ASSERT_TRUE(exportTrackMetadataIntoMP4Tag(&mp4Tag, metadata));
    EXPECT_EQ(std::numeric_limits<int>::max(), mp4Tag.item("tmpo").toInt());
}

// TagLib reads the year of an ID3v2.3 file into TDRC; the export keeps it
// there alone, so that a tag saved as ID3v2.4 holds no stale TYER or TDAT.
TEST(TagMappingTest, ID3v2Version3YearReadFromFileStaysInTdrc) {
    for (const char* year : {"2021-03-04", "1999"}) {
        SCOPED_TRACE(year);
        TagLib::ID3v2::Tag tag;
        newID3v2Tag(&tag, 3);
        // The same old date in both notations: TDAT holds day and month, so 2904 together with
        // TYER 2014 is 29 April 2014. Since a TDRC frame exists, the new year goes there as text
        // and the other two frames are removed.
        addTextFrame(&tag, "TDRC", "2014-04-29");
        addTextFrame(&tag, "TYER", "2014");
        addTextFrame(&tag, "TDAT", "2904");
        TrackMetadata metadata;
        metadata.refTrackInfo().setYear(year);
        ASSERT_TRUE(exportTrackMetadataIntoID3v2Tag(&tag, metadata));
        EXPECT_TRUE(tag.frameListMap()["TYER"].isEmpty());
        EXPECT_TRUE(tag.frameListMap()["TDAT"].isEmpty());
        EXPECT_EQ(QString::fromLatin1(year), firstNonEmptyFrameToQString(tag.frameListMap()["TDRC"]));
        TrackMetadata imported;
        importTrackMetadataFromID3v2Tag(&imported, tag);
        EXPECT_EQ(QString::fromLatin1(year), imported.getTrackInfo().getYear());
    }
}

// TOAL steps in for a missing TALB and loses to it once both are present. The second import runs
// into the same metadata, so it also has to replace the title taken from TOAL.
TEST(TagMappingTest, ID3v2AlbumTitleFromToalOnlyWithoutTalb) {
    TagLib::ID3v2::Tag tag;
    newID3v2Tag(&tag, 3);
    addTextFrame(&tag, "TOAL", "original album");
    TrackMetadata metadata;
    importTrackMetadataFromID3v2Tag(&metadata, tag);
    EXPECT_EQ("original album", metadata.getAlbumInfo().getTitle());
    EXPECT_TRUE(metadata.getTrackInfo().getComment().isNull());
    addTextFrame(&tag, "TALB", "album");
    importTrackMetadataFromID3v2Tag(&metadata, tag);
    EXPECT_EQ("album", metadata.getAlbumInfo().getTitle());
}

TEST(TagMappingTest, ID3v2CoverPreference) {
    // Back cover first, front cover second: the front cover wins.
    {
        TagLib::ID3v2::Tag tag;
        // Added before the front cover on purpose: picking the first picture of the tag would give
        // blue here.
        addPicture(&tag, 4, pngBytes(kBlue));
        addPicture(&tag, 3, pngBytes(kRed));
        QImage cover;
        importCoverImageFromID3v2Tag(&cover, tag);
        EXPECT_EQ(kRed, colorOf(cover));
    }
    // An undecodable front cover falls back to the decodable back cover.
    {
        TagLib::ID3v2::Tag tag;
        addPicture(&tag, 3, QByteArray("not an image"));
        addPicture(&tag, 4, pngBytes(kBlue));
        QImage cover;
        MessageCapture capture;
        importCoverImageFromID3v2Tag(&cover, tag);
        EXPECT_EQ(kBlue, colorOf(cover));
        EXPECT_TRUE(containsMessage(capture.messages(), "Failed to load image from ID3v2 APIC frame of type"));
    }
}

// The import half checks which key wins and how gain and tempo are read, the export half which
// items are written or removed. The values of the album artist items name their expected rank: the
// key with a space beats the one without, although it was added later.
TEST(TagMappingTest, ApeAlternativeKeysAndExportRules) {
    TagLib::APE::Tag tag;
    tag.addValue("ALBUMARTIST", "third");
    tag.addValue("ALBUM ARTIST", "second");
    tag.addValue("REPLAYGAIN_ALBUM_GAIN", "-3 dB");
    tag.addValue("REPLAYGAIN_ALBUM_PEAK", "0.5");
    tag.addValue("REPLAYGAIN_TRACK_GAIN", "0 dB");
    tag.addValue("BPM", "126.5");
    TrackMetadata metadata;
    const LogLevelScope infoLevel(2);
    MessageCapture capture;
    importTrackMetadataFromAPETag(&metadata, tag);
    EXPECT_EQ("second", metadata.getAlbumInfo().getArtist());
    EXPECT_DOUBLE_EQ(ReplayGain::ratioFromString("-3 dB"), metadata.getAlbumInfo().getReplayGain().getRatio());
    EXPECT_FLOAT_EQ(0.5f, metadata.getAlbumInfo().getReplayGain().getPeak());
    // 0 dB is taken for "unknown".
    EXPECT_FALSE(metadata.getTrackInfo().getReplayGain().hasRatio());
    EXPECT_TRUE(containsMessage(capture.messages(), "Ignoring possibly undefined gain:"));
    EXPECT_DOUBLE_EQ(126.5, metadata.getTrackInfo().getBpm().getValue());

    metadata.refTrackInfo().setKey("Am");
    // An undefined BPM makes the export remove the BPM item; leaving it would keep the stale 126.5
    // in the tag.
    metadata.refTrackInfo().setBpm(tarvo::Bpm());
    ASSERT_TRUE(exportTrackMetadataIntoAPETag(&tag, metadata));
    EXPECT_TRUE(tag.itemListMap().contains("INITIALKEY"));
    EXPECT_FALSE(tag.itemListMap().contains("BPM"));
    TrackMetadata reimported;
    importTrackMetadataFromAPETag(&reimported, tag);
    // INITIALKEY is written but not read: the key does not survive a round trip through an APE
    // tag, which the verification test below allows for.
    EXPECT_TRUE(reimported.getTrackInfo().getKey().isNull());
    EXPECT_FALSE(exportTrackMetadataIntoAPETag(nullptr, metadata));
}

TEST(TagMappingTest, Mp4TrackNumbersBpmAndKeys) {
    TagLib::MP4::Tag tag;
    tag.setItem("trkn", TagLib::MP4::Item(3, 12));
    tag.setItem("tmpo", TagLib::MP4::Item(99));
    TrackMetadata metadata;
    importTrackMetadataFromMP4Tag(&metadata, tag);
    // The number is padded to the width of the total: 3 of 12 becomes 03.
    EXPECT_EQ("03", metadata.getTrackInfo().getTrackNumber());
    EXPECT_EQ("12", metadata.getTrackInfo().getTrackTotal());
    EXPECT_DOUBLE_EQ(99.0, metadata.getTrackInfo().getBpm().getValue());

    // Not a number, so it cannot go into the integer pair of trkn. The export still succeeds, but
    // reports the numbers and leaves the existing 3 of 12 alone.
    metadata.refTrackInfo().setTrackTotal("twelve");
    metadata.refTrackInfo().setBpm(tarvo::Bpm(127.6));
    metadata.refTrackInfo().setKey("Dm");
    {
        MessageCapture capture;
        ASSERT_TRUE(exportTrackMetadataIntoMP4Tag(&tag, metadata));
        EXPECT_TRUE(containsMessage(capture.messages(), "Invalid track numbers:"));
    }
    EXPECT_EQ(3, tag.item("trkn").toIntPair().first);
    EXPECT_EQ(12, tag.item("trkn").toIntPair().second);
    // tmpo holds an integer, so 127.6 is rounded to 128. The exact value goes into the free-form
    // BPM item next to it, and an undefined BPM later removes both.
    EXPECT_EQ(128, tag.item("tmpo").toInt());
    EXPECT_EQ(TagLib::String("127.6"), tag.item("----:com.apple.iTunes:BPM").toStringList().front());
    EXPECT_TRUE(tag.contains("----:com.apple.iTunes:initialkey"));
    // The KEY item is updated only where it already exists. Here it does not, so the key goes to
    // initialkey; after KEY has been added below, the same export also replaces its C by Dm.
    EXPECT_FALSE(tag.contains("----:com.apple.iTunes:KEY"));

    tag.setItem("----:com.apple.iTunes:KEY", TagLib::MP4::Item(TagLib::StringList("C")));
    metadata.refTrackInfo().setBpm(tarvo::Bpm());
    ASSERT_TRUE(exportTrackMetadataIntoMP4Tag(&tag, metadata));
    EXPECT_EQ(TagLib::String("Dm"), tag.item("----:com.apple.iTunes:KEY").toStringList().front());
    EXPECT_FALSE(tag.contains("tmpo"));
    EXPECT_FALSE(tag.contains("----:com.apple.iTunes:BPM"));
}

TEST(TagMappingTest, XiphAlternativeFields) {
    TagLib::Ogg::XiphComment tag;
    tag.addField("DESCRIPTION", "described");
    // The 5 after the slash is a total too, but the separate TRACKTOTAL of 7 takes precedence over
    // it.
    tag.addField("TRACKNUMBER", "2/5");
    tag.addField("TRACKTOTAL", "7");
    // Present but not a number, so the import has to go on to TEMPO rather than stop at the first
    // field it finds.
    tag.addField("BPM", "fast");
    tag.addField("TEMPO", "140");
    tag.addField("ALBUM ARTIST", "ensemble");
    TrackMetadata metadata;
    importTrackMetadataFromVorbisCommentTag(&metadata, tag);
    EXPECT_EQ("described", metadata.getTrackInfo().getComment());
    EXPECT_EQ("2", metadata.getTrackInfo().getTrackNumber());
    EXPECT_EQ("7", metadata.getTrackInfo().getTrackTotal());
    EXPECT_DOUBLE_EQ(140.0, metadata.getTrackInfo().getBpm().getValue());
    EXPECT_EQ("ensemble", metadata.getAlbumInfo().getArtist());

    // The export respects the field names in use. The comment goes to DESCRIPTION since there is
    // no COMMENT; the artist goes to ALBUMARTIST, which is new, and also to ALBUM ARTIST, which
    // would otherwise keep the old name. ALBUM_ARTIST and ENSEMBLE are not created.
    metadata.refTrackInfo().setComment("new comment");
    metadata.refAlbumInfo().setArtist("new artist");
    ASSERT_TRUE(exportTrackMetadataIntoXiphComment(&tag, metadata));
    const TagLib::Ogg::FieldListMap& fields = tag.fieldListMap();
    EXPECT_FALSE(fields.contains("COMMENT"));
    EXPECT_EQ(TagLib::String("new comment"), fields["DESCRIPTION"].front());
    EXPECT_EQ(TagLib::String("new artist"), fields["ALBUMARTIST"].front());
    EXPECT_EQ(TagLib::String("new artist"), fields["ALBUM ARTIST"].front());
    EXPECT_FALSE(fields.contains("ALBUM_ARTIST"));
    EXPECT_FALSE(fields.contains("ENSEMBLE"));
}

TEST(TagMappingTest, XiphCoverFallbacks) {
    // Picture blocks: an undecodable front cover, a decodable back cover.
    {
        auto* pFront = new TagLib::FLAC::Picture();
        pFront->setType(TagLib::FLAC::Picture::FrontCover);
        pFront->setData(TagLib::ByteVector("garbage"));
        auto* pBack = new TagLib::FLAC::Picture();
        pBack->setType(TagLib::FLAC::Picture::BackCover);
        pBack->setMimeType("image/png");
        pBack->setData(toByteVector(pngBytes(kBlue)));
        TagLib::Ogg::XiphComment tag;
        // addPicture() takes ownership, so neither picture is deleted here. The broken front cover
        // comes first and has the preferred type; only its failed decoding lets the back cover
        // win.
        tag.addPicture(pFront);
        tag.addPicture(pBack);
        QImage cover;
        MessageCapture capture;
        importCoverImageFromVorbisCommentTag(&cover, tag);
        EXPECT_EQ(kBlue, colorOf(cover));
        EXPECT_TRUE(containsMessage(capture.messages(), "Failed to load image from VorbisComment picture of type"));
    }
    // No blocks, a METADATA_BLOCK_PICTURE that does not parse, a COVERART
    // that does. Both legacy fields are filled in after parsing, so that
    // TagLib does not turn them into picture blocks.
    {
        TagLib::Ogg::XiphComment tag;
        tag.addField("METADATA_BLOCK_PICTURE", "bm90IGEgcGljdHVyZQ==");
        // Plain base64 of the image file, without a picture block around it. The temporary byte
        // array lives until the end of the statement, long enough for its text to be copied into a
        // TagLib string.
        tag.addField("COVERART", QByteArray(pngBytes(kRed).toBase64()).constData());
        QImage cover;
        MessageCapture capture;
        importCoverImageFromVorbisCommentTag(&cover, tag);
        EXPECT_EQ(kRed, colorOf(cover));
        EXPECT_TRUE(containsMessage(capture.messages(), "Failed to parse picture from VorbisComment metadata block"));
        EXPECT_TRUE(containsMessage(capture.messages(), "deprecated VorbisComment field COVERART"));
    }
}

TEST(TagMappingTest, GenericTagYearAndTrack) {
    TagLib::ID3v1::Tag tag;
    TrackMetadata metadata;
    metadata.refTrackInfo().setYear("2014");
    metadata.refTrackInfo().setTrackNumber("5/9");
    // TagLib's common tag interface keeps year and track as unsigned integers, with 0 for "not
    // set". From "5/9" only the number before the slash fits. The year needs a full date: "2014"
    // leaves 0, while "2014-04-29" below gives 2014.
    exportTrackMetadataIntoTag(&tag, metadata, WRITE_TAG_OMIT_NONE);
    EXPECT_EQ(0u, tag.year()) << "a bare year is no ISO 8601 date";
    EXPECT_EQ(5u, tag.track());
    metadata.refTrackInfo().setYear("2014-04-29");
    exportTrackMetadataIntoTag(&tag, metadata, WRITE_TAG_OMIT_NONE);
    EXPECT_EQ(2014u, tag.year());

    TagLib::ID3v1::Tag empty;
    TrackMetadata imported;
    // The empty tag reports 0 for both. The import must neither turn that into the text "0" nor
    // clear values that are already there.
    imported.refTrackInfo().setYear("kept");
    imported.refTrackInfo().setTrackNumber("kept");
    importTrackMetadataFromTag(&imported, empty);
    EXPECT_EQ("kept", imported.getTrackInfo().getYear());
    EXPECT_EQ("kept", imported.getTrackInfo().getTrackNumber());
}

TEST(TagMappingTest, FileTypeFromFileName) {
    struct Case {
        const char* fileName;
        FileType type;
    };
    // The type follows from the text behind the last dot, regardless of case: f.tar.flac is FLAC.
    // The space after g.Opus is ignored, a name without a dot has no type, and mp4 is not accepted
    // although m4a is.
    for (const Case c : {Case{"a.MP3", FileType::MP3}, Case{"b.aiff", FileType::AIFF},
                 Case{"c.aifc", FileType::AIFF}, Case{"d.mp4", FileType::Unknown},
                 Case{"e.m4a", FileType::MP4}, Case{"f.tar.flac", FileType::FLAC},
                 Case{"noext", FileType::Unknown}, Case{"g.Opus ", FileType::OPUS}}) {
        SCOPED_TRACE(c.fileName);
        EXPECT_EQ(c.type, getFileTypeFromFileName(c.fileName));
    }
}

// An export is verified by reading the file again: every field it wrote
// that reads back otherwise is named; what a tag type stores in its own
// way, and what was not written, is not.
TEST(TagMappingTest, ExportVerificationNamesEveryFieldReadBackOtherwise) {
    const ExportedTag kID3v2{ExportedTag::Type::ID3v2};
    // ID3v2.3 tags as read from files, saved as ID3v2.4.
    const ExportedTag kID3v2Version3{ExportedTag::Type::ID3v2, false, false};
    // Differs from the tag above in the last flag: true marks a tag without a date frame, whose
    // year has to be split into TYER and TDAT; false leaves it as text in a date frame.
    const ExportedTag kID3v2Version3WithoutDate{ExportedTag::Type::ID3v2, false, true};
    const ExportedTag kAPE{ExportedTag::Type::APE};
    const ExportedTag kVorbis{ExportedTag::Type::VorbisComment};
    const ExportedTag kMP4{ExportedTag::Type::MP4};

    // Common starting point of the rows. Null fields are not compared, so damage to a field left
    // out here would go unnoticed: a new compared field needs a value here and a row below.
    TrackMetadata written;
    tarvo::TrackInfo& writtenTrack = written.refTrackInfo();
    writtenTrack.setTitle(QStringLiteral("Title"));
    writtenTrack.setArtist(QStringLiteral("Artist"));
    writtenTrack.setGenre(QStringLiteral("House"));
    writtenTrack.setComment(QStringLiteral("Comment"));
    writtenTrack.setComposer(QStringLiteral("Composer"));
    writtenTrack.setGrouping(QStringLiteral("Group"));
    writtenTrack.setKey(QStringLiteral("F#m"));
    writtenTrack.setBpm(tarvo::Bpm(127.5));
    writtenTrack.setReplayGain(ReplayGain(0.5, 0.8f));
    writtenTrack.setYear(QStringLiteral("2021-03-04"));
    writtenTrack.setTrackNumber(QStringLiteral("7"));
    writtenTrack.setTrackTotal(QStringLiteral("9"));
    writtenTrack.setConductor(QStringLiteral("Conductor"));
    writtenTrack.setIsrc(QStringLiteral("FI-ABC-21-00001"));
    writtenTrack.setLanguage(QStringLiteral("fin"));
    writtenTrack.setLyricist(QStringLiteral("Lyricist"));
    writtenTrack.setMood(QStringLiteral("Happy"));
    writtenTrack.setRecordLabel(QStringLiteral("Label"));
    writtenTrack.setRemixer(QStringLiteral("Remixer"));
    writtenTrack.setSubtitle(QStringLiteral("Subtitle"));
    writtenTrack.setMusicBrainzArtistId(QUuid("{8f6bd1e4-fbe1-4f50-aa9b-94c450ec0f11}"));
    writtenTrack.setMusicBrainzReleaseTrackId(QUuid("{11111111-2222-4333-8444-555555555555}"));
    written.refAlbumInfo().setTitle(QStringLiteral("Album"));
    written.refAlbumInfo().setArtist(QStringLiteral("Album Artist"));
    written.refAlbumInfo().setReplayGain(ReplayGain(0.25, 0.9f));
    written.refAlbumInfo().setMusicBrainzArtistId(QUuid("{22222222-3333-4444-8555-666666666666}"));
    written.refAlbumInfo().setMusicBrainzReleaseId(QUuid("{33333333-4444-4555-8666-777777777777}"));
    written.refAlbumInfo().setMusicBrainzReleaseGroupId(
            QUuid("{44444444-5555-4666-8777-888888888888}"));
    // What a file that stores all of it faithfully reads back.
    const auto faithful = [](const TrackMetadata& metadata) {
        // Only gains and peaks change on the way, into the form that normalizeRatio() and
        // normalizePeak() give them. They may then differ from the written values, and the row "as
        // written" expects the comparison to accept that.
        TrackMetadata read = metadata;
        const ReplayGain trackGain = metadata.getTrackInfo().getReplayGain();
        read.refTrackInfo().setReplayGain(ReplayGain(ReplayGain::normalizeRatio(trackGain.getRatio()),
                ReplayGain::normalizePeak(trackGain.getPeak())));
        const ReplayGain albumGain = metadata.getAlbumInfo().getReplayGain();
        read.refAlbumInfo().setReplayGain(ReplayGain(ReplayGain::normalizeRatio(albumGain.getRatio()),
                ReplayGain::normalizePeak(albumGain.getPeak())));
        return read;
    };
    using Change = std::function<void(TrackMetadata*)>;
    const auto trackNumbers = [](const char* number, const char* total) {
        // Captures the bare pointers, so the texts have to be literals or otherwise outlive the
        // row. nullptr gives a null string and "" an empty one: trackNumbers("7", nullptr) sets
        // the number and clears the total. The year helper below follows the same convention.
        return [number, total](TrackMetadata* p) {
            p->refTrackInfo().setTrackNumber(number ? QString::fromLatin1(number) : QString());
            p->refTrackInfo().setTrackTotal(total ? QString::fromLatin1(total) : QString());
        };
    };
    const auto year = [](const char* text) {
        return [text](TrackMetadata* p) {
            p->refTrackInfo().setYear(text ? QString::fromLatin1(text) : QString());
        };
    };

    // write changes the common metadata before the imagined export, damage changes what is read
    // back, and fields lists the names that the comparison has to return, in its own order, since
    // QStringList compares by position. An empty list means that the values read back have to be
    // accepted.
    const struct {
        const char* name;
        ExportedTag tag;
        Change damage;
        QStringList fields;
        // What the export wrote in place of the common metadata, which the
        // faithful file reads back before the damage.
        Change write = {};
    } cases[] = {
            {"as written", kVorbis, [](TrackMetadata*) {}, {}},
            {"title", kID3v2,
                    [](TrackMetadata* p) { p->refTrackInfo().setTitle("Titl"); }, {"title"}},
            {"genre", kID3v2,
                    [](TrackMetadata* p) { p->refTrackInfo().setGenre("Hous"); }, {"genre"}},
            {"genre gone", kVorbis,
                    [](TrackMetadata* p) { p->refTrackInfo().setGenre(QString()); }, {"genre"}},
            {"comment", kMP4,
                    [](TrackMetadata* p) { p->refTrackInfo().setComment("x"); }, {"comment"}},
            {"key", kVorbis,
                    [](TrackMetadata* p) { p->refTrackInfo().setKey("Am"); }, {"key"}},
            {"album artist", kID3v2Version3,
                    [](TrackMetadata* p) { p->refAlbumInfo().setArtist("Other"); },
                    {"album artist"}},
            {"bpm", kVorbis,
                    [](TrackMetadata* p) { p->refTrackInfo().setBpm(tarvo::Bpm(12.75)); }, {"bpm"}},
            {"bpm gone", kID3v2,
                    [](TrackMetadata* p) { p->refTrackInfo().setBpm(tarvo::Bpm()); }, {"bpm"}},
            {"track gain", kAPE,
                    [](TrackMetadata* p) {
                        // The ratios 0.51 and 0.5 are about 0.17 dB apart, which has to be
                        // noticed. The peak stays the same, so just the gain is named.
                        p->refTrackInfo().setReplayGain(ReplayGain(0.51, 0.8f));
                    },
                    {"track gain"}},
            {"track peak", kID3v2,
                    [](TrackMetadata* p) {
                        // The gain is given in normalized form, as faithful() leaves it, so that
                        // the peak of 0.7 against 0.8 is the single difference.
                        p->refTrackInfo().setReplayGain(
                                ReplayGain(ReplayGain::normalizeRatio(0.5), 0.7f));
                    },
                    {"track peak"}},
            {"album gain and peak", kMP4,
                    [](TrackMetadata* p) { p->refAlbumInfo().setReplayGain(ReplayGain()); },
                    {"album gain", "album peak"}},
            {"genre, comment and key", kID3v2,
                    [](TrackMetadata* p) {
                        p->refTrackInfo().setGenre("a");
                        p->refTrackInfo().setComment("b");
                        p->refTrackInfo().setKey("c");
                    },
                    {"genre", "comment", "key"}},
            // ID3v2 keeps an integer BPM; the others keep its text.
            {"integer bpm", kID3v2,
                    [](TrackMetadata* p) { p->refTrackInfo().setBpm(tarvo::Bpm(128.0)); }, {}},
            {"integer bpm of a Vorbis comment", kVorbis,
                    [](TrackMetadata* p) { p->refTrackInfo().setBpm(tarvo::Bpm(128.0)); },
                    {"bpm"}},
            {"bpm that rounds to none", kID3v2,
                    [](TrackMetadata* p) { p->refTrackInfo().setBpm(tarvo::Bpm()); }, {},
                    [](TrackMetadata* p) { p->refTrackInfo().setBpm(tarvo::Bpm(0.25)); }},
            // APE tags keep the key only as an export.
            {"key of an APE tag", kAPE,
                    [](TrackMetadata* p) { p->refTrackInfo().setKey(QString()); }, {}},

            {"year", kID3v2, year("2021"), {"year"}},
            {"year gone", kVorbis, year(nullptr), {"year"}},
            {"year of an MP4 tag", kMP4, year("2021-03-05"), {"year"}},
            {"year of an APE tag", kAPE, year("2012-03-04"), {"year"}},
            // A date frame of an ID3v2.3 tag keeps the year's text.
            {"year of an ID3v2.3 tag", kID3v2Version3, year("2021"), {"year"}},
            // Without one it gets TYER and TDAT: a date, or a year alone.
            {"date of TYER and TDAT", kID3v2Version3WithoutDate, year("2021-03-04"), {},
                    year("2021-03-04T10:20:30")},
            {"year of TYER", kID3v2Version3WithoutDate, year("2021"), {}, year("2021-W09")},
            {"damaged year of TYER", kID3v2Version3WithoutDate, year("2020"), {"year"},
                    year("2021-W09")},
            {"damaged date of TYER and TDAT", kID3v2Version3WithoutDate, year("2021-04-03"),
                    {"year"}},
            {"year that TYER cannot hold", kID3v2Version3WithoutDate, year("old"), {},
                    year("some day")},

            {"track number", kID3v2, trackNumbers("8", "9"), {"track number"}},
            {"track total", kAPE, trackNumbers("7", "10"), {"track total"}},
            {"track total gone", kVorbis, trackNumbers("7", nullptr), {"track total"}},
            {"track number gone", kMP4, trackNumbers(nullptr, "9"), {"track number"}},
            // ID3v2 and APE tags join them in one text ("/9" without a
            // number); a Vorbis comment reads a total only beside a number.
            {"track total without a number", kID3v2, trackNumbers("", "9"), {},
                    trackNumbers("", "9")},
            {"track total without a number gone", kID3v2, trackNumbers("", nullptr),
                    {"track total"}, trackNumbers("", "9")},
            {"track total that a Vorbis comment cannot hold", kVorbis,
                    trackNumbers(nullptr, nullptr), {}, trackNumbers("", "9")},
            {"track total in the number of a Vorbis comment", kVorbis, trackNumbers("7", "12"),
                    {}, trackNumbers("7/12", "")},
            // MP4 tags keep two numbers and pad the number to the total.
            {"padded track number", kMP4, trackNumbers("07", "12"), {}, trackNumbers("7", "12")},
            {"unpadded track number", kMP4, trackNumbers("7", "12"), {"track number"},
                    trackNumbers("7", "12")},
            {"track numbers that an MP4 tag cannot hold", kMP4, trackNumbers("1", "2"), {},
                    trackNumbers("A", "B")},

            {"mood", kMP4, [](TrackMetadata* p) { p->refTrackInfo().setMood("Sad"); }, {"mood"}},
            {"mood gone", kID3v2, [](TrackMetadata* p) { p->refTrackInfo().setMood(QString()); },
                    {"mood"}},
            // ID3v2.3 tags have no mood frame.
            {"mood of an ID3v2.3 tag", kID3v2Version3,
                    [](TrackMetadata* p) { p->refTrackInfo().setMood(QString()); }, {}},
            {"conductor", kVorbis,
                    [](TrackMetadata* p) { p->refTrackInfo().setConductor("C"); }, {"conductor"}},
            {"ISRC", kID3v2, [](TrackMetadata* p) { p->refTrackInfo().setIsrc(QString()); },
                    {"ISRC"}},
            {"language", kAPE, [](TrackMetadata* p) { p->refTrackInfo().setLanguage("eng"); },
                    {"language"}},
            {"lyricist", kMP4, [](TrackMetadata* p) { p->refTrackInfo().setLyricist("L"); },
                    {"lyricist"}},
            {"record label", kID3v2Version3,
                    [](TrackMetadata* p) { p->refTrackInfo().setRecordLabel("Lbl"); },
                    {"record label"}},
            {"remixer", kVorbis,
                    [](TrackMetadata* p) { p->refTrackInfo().setRemixer(QString()); },
                    {"remixer"}},
            {"subtitle", kAPE, [](TrackMetadata* p) { p->refTrackInfo().setSubtitle("S"); },
                    {"subtitle"}},
            {"MusicBrainz artist id", kID3v2,
                    [](TrackMetadata* p) { p->refTrackInfo().setMusicBrainzArtistId(QUuid()); },
                    {"MusicBrainz artist id"}},
            {"MusicBrainz release track id", kMP4,
                    [](TrackMetadata* p) {
                        // Differs from the written id in the last digit only: another id has to be
                        // found just like a lost one.
                        p->refTrackInfo().setMusicBrainzReleaseTrackId(
                                QUuid("{11111111-2222-4333-8444-555555555556}"));
                    },
                    {"MusicBrainz release track id"}},
            {"MusicBrainz album artist id", kVorbis,
                    [](TrackMetadata* p) { p->refAlbumInfo().setMusicBrainzArtistId(QUuid()); },
                    {"MusicBrainz album artist id"}},
            {"MusicBrainz release id", kAPE,
                    [](TrackMetadata* p) { p->refAlbumInfo().setMusicBrainzReleaseId(QUuid()); },
                    {"MusicBrainz release id"}},
            {"MusicBrainz release group id", kID3v2Version3,
                    [](TrackMetadata* p) {
                        // A null id on the reading side counts as lost, because one was written.
                        // The opposite case, null on the writing side, is ignored, as the partial
                        // metadata below shows.
                        p->refAlbumInfo().setMusicBrainzReleaseGroupId(QUuid());
                    },
                    {"MusicBrainz release group id"}},
    };
    // Traced for "year of TYER": write sets 2021-W09, faithful() copies it and damage puts 2021 in
    // its place. TYER has room for the four digits only, so 2021 is what the comparison expects
    // and it names nothing. In the next row 2020 is read back, and the year is named.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A copy, because the changes of write must not reach the following rows or the checks
        // after the loop, which use written again.
        TrackMetadata rowWritten = written;
        if (row.write) {
            row.write(&rowWritten);
        }
        // Has to come after write, so that the file reads back what this row wrote, and before
        // damage, which would otherwise be lost in the copy.
        TrackMetadata read = faithful(rowWritten);
        row.damage(&read);
        // In "bpm that rounds to none" 0.25 is written, an ID3v2 tag stores it as the integer 0,
        // and the undefined BPM read back is no difference. A Vorbis comment keeps the text, so
        // 128 in place of 127.5 is named there.
        EXPECT_EQ(row.fields, fieldsReadBackOtherwise(row.tag, rowWritten, read));
    }

    // Null texts and ids and undefined numbers are not written: any value
    // passes.
    TrackMetadata partial;
    partial.refTrackInfo().setTitle(QStringLiteral("Title"));
    // A ratio of 1.0 is 0 dB, which counts as unknown, and the peak is undefined. Neither is
    // compared, although the other side holds values near 0.5 and 0.8.
    partial.refTrackInfo().setReplayGain(ReplayGain(1.0, ReplayGain::kPeakUndefined));
    TrackMetadata other = faithful(written);
    other.refTrackInfo().setTitle(QStringLiteral("Title"));
    for (const ExportedTag& tag : {kID3v2, kID3v2Version3WithoutDate, kAPE, kVorbis, kMP4}) {
        EXPECT_EQ(QStringList(), fieldsReadBackOtherwise(tag, partial, other));
    }
    // A BPM past the compared range reads back by rules of each tag type.
    partial.refTrackInfo().setBpm(tarvo::Bpm(1256.0));
    EXPECT_EQ(QStringList(), fieldsReadBackOtherwise(kID3v2, partial, other));
}

} // namespace
