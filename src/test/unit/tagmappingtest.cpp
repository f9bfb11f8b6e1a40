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

QRgb colorOf(const QImage& image) {
    return image.isNull() ? 0 : image.pixel(0, 0) & 0xFFFFFF;
}

TagLib::ID3v2::Tag* newID3v2Tag(TagLib::ID3v2::Tag* pTag, unsigned int majorVersion) {
    pTag->header()->setMajorVersion(majorVersion);
    return pTag;
}

void addTextFrame(TagLib::ID3v2::Tag* pTag, const char* id, const char* text) {
    auto* pFrame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
    pFrame->setText(text);
    pTag->addFrame(pFrame);
}

void addPicture(TagLib::ID3v2::Tag* pTag, int type, const QByteArray& bytes) {
    auto* pFrame = new TagLib::ID3v2::AttachedPictureFrame();
    pFrame->setType(static_cast<TagLib::ID3v2::AttachedPictureFrame::Type>(type));
    pFrame->setPicture(toByteVector(bytes));
    pTag->addFrame(pFrame);
}

constexpr QRgb kRed = 0xFF0000;
constexpr QRgb kBlue = 0x0000FF;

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
    metadata.refTrackInfo().setBpm(tarvo::Bpm());
    ASSERT_TRUE(exportTrackMetadataIntoAPETag(&tag, metadata));
    EXPECT_TRUE(tag.itemListMap().contains("INITIALKEY"));
    EXPECT_FALSE(tag.itemListMap().contains("BPM"));
    TrackMetadata reimported;
    importTrackMetadataFromAPETag(&reimported, tag);
    EXPECT_TRUE(reimported.getTrackInfo().getKey().isNull());
    EXPECT_FALSE(exportTrackMetadataIntoAPETag(nullptr, metadata));
}

TEST(TagMappingTest, Mp4TrackNumbersBpmAndKeys) {
    TagLib::MP4::Tag tag;
    tag.setItem("trkn", TagLib::MP4::Item(3, 12));
    tag.setItem("tmpo", TagLib::MP4::Item(99));
    TrackMetadata metadata;
    importTrackMetadataFromMP4Tag(&metadata, tag);
    EXPECT_EQ("03", metadata.getTrackInfo().getTrackNumber());
    EXPECT_EQ("12", metadata.getTrackInfo().getTrackTotal());
    EXPECT_DOUBLE_EQ(99.0, metadata.getTrackInfo().getBpm().getValue());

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
    EXPECT_EQ(128, tag.item("tmpo").toInt());
    EXPECT_EQ(TagLib::String("127.6"), tag.item("----:com.apple.iTunes:BPM").toStringList().front());
    EXPECT_TRUE(tag.contains("----:com.apple.iTunes:initialkey"));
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
    tag.addField("TRACKNUMBER", "2/5");
    tag.addField("TRACKTOTAL", "7");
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
    exportTrackMetadataIntoTag(&tag, metadata, WRITE_TAG_OMIT_NONE);
    EXPECT_EQ(0u, tag.year()) << "a bare year is no ISO 8601 date";
    EXPECT_EQ(5u, tag.track());
    metadata.refTrackInfo().setYear("2014-04-29");
    exportTrackMetadataIntoTag(&tag, metadata, WRITE_TAG_OMIT_NONE);
    EXPECT_EQ(2014u, tag.year());

    TagLib::ID3v1::Tag empty;
    TrackMetadata imported;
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
    written.refAlbumInfo().setTitle(QStringLiteral("Album"));
    written.refAlbumInfo().setArtist(QStringLiteral("Album Artist"));
    written.refAlbumInfo().setReplayGain(ReplayGain(0.25, 0.9f));
    // What a file that stores all of it faithfully reads back.
    const auto faithful = [&written] {
        TrackMetadata read = written;
        read.refTrackInfo().setReplayGain(
                ReplayGain(ReplayGain::normalizeRatio(0.5), ReplayGain::normalizePeak(0.8f)));
        read.refAlbumInfo().setReplayGain(
                ReplayGain(ReplayGain::normalizeRatio(0.25), ReplayGain::normalizePeak(0.9f)));
        return read;
    };

    const struct {
        const char* name;
        FileType fileType;
        std::function<void(TrackMetadata*)> damage;
        QStringList fields;
    } cases[] = {
            {"as written", FileType::FLAC, [](TrackMetadata*) {}, {}},
            {"title", FileType::MP3,
                    [](TrackMetadata* p) { p->refTrackInfo().setTitle("Titl"); }, {"title"}},
            {"genre", FileType::MP3,
                    [](TrackMetadata* p) { p->refTrackInfo().setGenre("Hous"); }, {"genre"}},
            {"genre gone", FileType::FLAC,
                    [](TrackMetadata* p) { p->refTrackInfo().setGenre(QString()); }, {"genre"}},
            {"comment", FileType::MP4,
                    [](TrackMetadata* p) { p->refTrackInfo().setComment("x"); }, {"comment"}},
            {"key", FileType::OPUS,
                    [](TrackMetadata* p) { p->refTrackInfo().setKey("Am"); }, {"key"}},
            {"album artist", FileType::AIFF,
                    [](TrackMetadata* p) { p->refAlbumInfo().setArtist("Other"); },
                    {"album artist"}},
            {"bpm", FileType::FLAC,
                    [](TrackMetadata* p) { p->refTrackInfo().setBpm(tarvo::Bpm(12.75)); }, {"bpm"}},
            {"bpm gone", FileType::MP3,
                    [](TrackMetadata* p) { p->refTrackInfo().setBpm(tarvo::Bpm()); }, {"bpm"}},
            {"track gain", FileType::WV,
                    [](TrackMetadata* p) {
                        p->refTrackInfo().setReplayGain(ReplayGain(0.51, 0.8f));
                    },
                    {"track gain"}},
            {"track peak", FileType::WAV,
                    [](TrackMetadata* p) {
                        p->refTrackInfo().setReplayGain(
                                ReplayGain(ReplayGain::normalizeRatio(0.5), 0.7f));
                    },
                    {"track peak"}},
            {"album gain and peak", FileType::MP4,
                    [](TrackMetadata* p) { p->refAlbumInfo().setReplayGain(ReplayGain()); },
                    {"album gain", "album peak"}},
            {"genre, comment and key", FileType::MP3,
                    [](TrackMetadata* p) {
                        p->refTrackInfo().setGenre("a");
                        p->refTrackInfo().setComment("b");
                        p->refTrackInfo().setKey("c");
                    },
                    {"genre", "comment", "key"}},
            // ID3v2 keeps an integer BPM.
            {"integer bpm", FileType::MP3,
                    [](TrackMetadata* p) { p->refTrackInfo().setBpm(tarvo::Bpm(128.0)); }, {}},
            // APE tags keep the key only as an export.
            {"key of an APE tag", FileType::WV,
                    [](TrackMetadata* p) { p->refTrackInfo().setKey(QString()); }, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        TrackMetadata read = faithful();
        row.damage(&read);
        EXPECT_EQ(row.fields, fieldsReadBackOtherwise(row.fileType, written, read));
    }

    // Null texts and undefined numbers are not written: any value passes.
    TrackMetadata partial;
    partial.refTrackInfo().setTitle(QStringLiteral("Title"));
    partial.refTrackInfo().setReplayGain(ReplayGain(1.0, ReplayGain::kPeakUndefined));
    TrackMetadata other = faithful();
    other.refTrackInfo().setTitle(QStringLiteral("Title"));
    EXPECT_EQ(QStringList(), fieldsReadBackOtherwise(FileType::MP3, partial, other));
    // A BPM past the compared range reads back by rules of each tag type.
    partial.refTrackInfo().setBpm(tarvo::Bpm(1256.0));
    EXPECT_EQ(QStringList(), fieldsReadBackOtherwise(FileType::MP3, partial, other));
}

} // namespace
