/*
 * Runs the TagLib metadata source against real files in a temporary folder. Test data is copied
 * there, or WAV and AIFF bytes are built or altered by hand; then a MetadataSourceTagLib made for
 * the path imports or exports, and the test compares things such as result code, returned time,
 * file bytes, folder listing and logged messages. SafelyWritableFile works on a copy beside the
 * file and swaps it in on commit, so the folder listing shows whether a copy or backup was left
 * over. Two further tests check how SoundSource derives a file type from a URL.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <thread>

#include <taglib/apetag.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mpegfile.h>
#include <taglib/wavfile.h>

#include "sources/metadatasourcetaglib.h"
#include "sources/safelywritablefile.h"
#include "sources/soundsource.h"
#include "test/unit/messagecapture.h"
#include "test/unit/tagtesthelpers.h"
#include "track/trackmetadata.h"
#include "track/trackmetadatataglib.h"

// The file-level flow of the TagLib metadata source: which tags it reads,
// and an export that either succeeds or leaves the original file byte for
// byte as it was, with nothing left behind in its folder.

namespace {

using tarvo::MetadataSource;
using tarvo::MetadataSourceTagLib;
using tarvo::SafelyWritableFile;
using tarvo::TrackMetadata;

TrackMetadata titled(const QString& title) {
    TrackMetadata metadata;
    metadata.refTrackInfo().setTitle(title);
    return metadata;
}

// Each test gets its own folder, which QTemporaryDir deletes with its contents when the fixture
// goes; the shared test data is read or copied and not written to.
class MetadataSourceTagLibTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_tempDir.isValid());
    }

    // Keeps the file name unless another is given. QFile::copy does not overwrite, so a name can
    // be used once per test; the path is returned even when the copy failed and the test is
    // already marked as failed.
    QString copyOf(const QString& fileName, const QString& copyName = QString()) {
        const QString path = m_tempDir.filePath(copyName.isEmpty() ? fileName : copyName);
        EXPECT_TRUE(QFile::copy(testDataPath(fileName), path));
        return path;
    }

    // Hidden files are listed as well, so a leftover copy with a leading dot would be seen.
    // Sorting by name makes two listings comparable.
    QStringList files() const {
        return QDir(m_tempDir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir m_tempDir;
};

// Every way an export can fail before the final rename: the file keeps its
// bytes and only what was there before stays in the folder.
TEST_F(MetadataSourceTagLibTest, FailedExportLeavesOriginalUntouched) {
    struct Case {
        const char* what;
        const char* source;      // a test data file, or null for text bytes
        const char* fileName;
        tarvo::taglib::FileType fileType;
        const char* staleFile;   // already beside the file, not ours
        MetadataSource::ExportResult result;
        const char* message;
    };
    // The two stale files carry names that the export needs for itself: the working copy ends in
    // _temp and the backup in _orig. Finding a name taken makes the export fail, at different
    // steps, as the two messages show. The other cases combine bytes and types for which no tags
    // get written.
    const Case cases[] = {
            {"stale temporary copy", "cover-test-png.mp3", "a.mp3", tarvo::taglib::FileType::MP3,
                    "a.mp3_temp", MetadataSource::ExportResult::Failed,
                    "Unable to export track metadata into file"},
            {"stale backup", "cover-test-png.mp3", "b.mp3", tarvo::taglib::FileType::MP3,
                    "b.mp3_orig", MetadataSource::ExportResult::Failed,
                    "Failed to save tags of file"},
            {"not a FLAC file", nullptr, "c.flac", tarvo::taglib::FileType::FLAC, nullptr,
                    MetadataSource::ExportResult::Failed, "Failed to modify tags of file"},
            {"Ogg Vorbis", "cover-test.ogg", "d.ogg", tarvo::taglib::FileType::OGG, nullptr,
                    MetadataSource::ExportResult::Failed, "Failed to modify tags of file"},
            {"unknown type", "cover-test.wav", "e.xyz", tarvo::taglib::FileType::Unknown, nullptr,
                    MetadataSource::ExportResult::Unavailable, "with unknown or unsupported type"},
            {"FLAC bytes as MP4", "cover-test.flac", "f.m4a", tarvo::taglib::FileType::MP4, nullptr,
                    MetadataSource::ExportResult::Failed, "Failed to modify tags of file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = m_tempDir.filePath(c.fileName);
        if (c.source) {
            ASSERT_TRUE(QFile::copy(testDataPath(c.source), path));
        } else {
            ASSERT_TRUE(writeBytes(path, QByteArray("no audio in here\n").repeated(64)));
        }
        const QByteArray staleBytes("left over by an earlier crash");
        if (c.staleFile) {
            ASSERT_TRUE(writeBytes(m_tempDir.filePath(c.staleFile), staleBytes));
        }
        // Taken after the stale file was written, so that file belongs to the expected listing.
        const QStringList filesBefore = files();
        const QByteArray original = readBytes(path);

        // Lives for one export and is gone before the next iteration makes its own; two at once
        // would not work, since the capture keeps a single process-wide instance.
        MessageCapture capture;
        const auto exported = MetadataSourceTagLib(path, c.fileType).exportTrackMetadata(
                titled(QStringLiteral("changed")));
        EXPECT_EQ(c.result, exported.first);
        EXPECT_FALSE(exported.second.isNull());
        EXPECT_EQ(original, readBytes(path));
        EXPECT_EQ(filesBefore, files());
        if (c.staleFile) {
            EXPECT_EQ(staleBytes, readBytes(m_tempDir.filePath(c.staleFile)));
        }
        EXPECT_TRUE(containsMessage(capture.messages(), c.message)) << c.message;
    }
}

TEST_F(MetadataSourceTagLibTest, MissingFileFailsWithoutCreatingAnything) {
    // The file is not created here; the empty listing proves that the failed export left neither
    // the file nor a working copy.
    const QString path = m_tempDir.filePath("missing.mp3");
    const auto exported = MetadataSourceTagLib(path).exportTrackMetadata(titled("x"));
    EXPECT_EQ(MetadataSource::ExportResult::Failed, exported.first);
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(MetadataSourceTagLibTest, SuccessfulExportReportsTheNewModificationTime) {
    const QString path = copyOf("cover-test.flac");
    const auto exported = MetadataSourceTagLib(path).exportTrackMetadata(titled("new title"));
    ASSERT_EQ(MetadataSource::ExportResult::Succeeded, exported.first);
    EXPECT_EQ(QFileInfo(path).lastModified().toUTC(), exported.second);
    EXPECT_EQ(QStringList{"cover-test.flac"}, files());
}

// Three runs on the same path: a commit that fails, one that succeeds, and a writer dropped
// without commit. The inner scopes matter, since the destructor has to run before the folder is
// looked at.
TEST_F(MetadataSourceTagLibTest, SafelyWritableFileRestoresOriginalWhenRenameFails) {
    const QString path = m_tempDir.filePath("track.mp3");
    ASSERT_TRUE(writeBytes(path, "original"));
    {
        SafelyWritableFile file(path, SafelyWritableFile::SafetyMode::Temporary);
        ASSERT_TRUE(file.isReady());
        EXPECT_EQ(path + "_temp", file.fileName());
        ASSERT_TRUE(writeBytes(file.fileName(), "changed"));
        // The temporary copy vanishes before the swap.
        ASSERT_TRUE(QFile::remove(file.fileName()));
        // With the copy gone there is nothing to move into place, so commit reports false and the
        // original must be found under its own name afterwards.
        EXPECT_FALSE(file.commit());
    }
    EXPECT_EQ(QByteArray("original"), readBytes(path));
    EXPECT_EQ(QStringList{"track.mp3"}, files());
    {
        SafelyWritableFile file(path, SafelyWritableFile::SafetyMode::Temporary);
        ASSERT_TRUE(writeBytes(file.fileName(), "changed"));
        EXPECT_TRUE(file.commit());
    }
    EXPECT_EQ(QByteArray("changed"), readBytes(path));
    EXPECT_EQ(QStringList{"track.mp3"}, files());
    {
        SafelyWritableFile file(path, SafelyWritableFile::SafetyMode::Temporary);
        // Without commit the copy is thrown away by the destructor, so the file keeps the bytes
        // from the run before.
        ASSERT_TRUE(writeBytes(file.fileName(), "never committed"));
    }
    EXPECT_EQ(QByteArray("changed"), readBytes(path));
    EXPECT_EQ(QStringList{"track.mp3"}, files());
}

// Exports of one file from several threads are serialised: every result
// is a success, the file stays readable and nothing is left behind.
TEST_F(MetadataSourceTagLibTest, ConcurrentExportsOfOneFile) {
    const QString path = copyOf("cover-test-png.mp3");
    constexpr int kThreads = 4;
    constexpr int kExportsPerThread = 5;
    std::atomic<int> succeeded{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while threads run; the rest is
        // captured by reference and stays alive until the joins below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kExportsPerThread; ++i) {
                // A new source object is made for each export, so the exports have to be kept
                // apart by something wider than one object.
                const auto exported = MetadataSourceTagLib(path).exportTrackMetadata(
                        titled(QStringLiteral("thread %1 export %2").arg(t).arg(i)));
                if (exported.first == MetadataSource::ExportResult::Succeeded) {
                    ++succeeded;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // 4 threads with 5 exports make 20; one that gave up because another was busy with the file
    // would lower the count.
    EXPECT_EQ(kThreads * kExportsPerThread, succeeded.load());
    EXPECT_EQ(QStringList{"cover-test-png.mp3"}, files());
    TrackMetadata metadata;
    ASSERT_EQ(MetadataSource::ImportResult::Succeeded,
            MetadataSourceTagLib(path).importTrackMetadataAndCoverImage(&metadata, nullptr).first);
    // Which thread comes last is not fixed, so just the common start of the titles is checked.
    EXPECT_TRUE(metadata.getTrackInfo().getTitle().startsWith("thread "));
}

// The path does not exist, so an attempt to read it would end in Failed. Unavailable and a null
// time show that the call returned without trying.
TEST_F(MetadataSourceTagLibTest, ImportWithoutTargetsReadsNothing) {
    const auto imported = MetadataSourceTagLib(m_tempDir.filePath("missing.mp3"))
                                  .importTrackMetadataAndCoverImage(nullptr, nullptr);
    EXPECT_EQ(MetadataSource::ImportResult::Unavailable, imported.first);
    EXPECT_TRUE(imported.second.isNull());
}

// 16-bit mono PCM WAV with a few frames and no tag chunks.
QByteArray untaggedWav() {
    // Writes the lowest byte first: 44100 is 0xAC44 and becomes 44 AC 00 00.
    auto le = [](quint32 value, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i) {
            out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
        }
        return out;
    };
    // 4410 frames of one 16-bit sample, a tenth of a second at 44100 Hz.
    const QByteArray data(2 * 4410, '\0');
    // PCM format 1, one channel, sample rate, byte rate (44100 times 2 bytes), 2 bytes per frame,
    // 16 bits per sample: 16 bytes in total.
    const QByteArray fmt = le(1, 2) + le(1, 2) + le(44100, 4) + le(88200, 4) + le(2, 2) + le(16, 2);
    const QByteArray body = QByteArray("WAVE") + "fmt " + le(fmt.size(), 4) + fmt + "data" +
            le(data.size(), 4) + data;
    // The RIFF size leaves out its own eight header bytes and starts counting at "WAVE".
    return QByteArray("RIFF") + le(body.size(), 4) + body;
}

// Only a file that could be read agrees with the metadata: a failed
// import carries no synchronisation time, so the track is read again.
TEST_F(MetadataSourceTagLibTest, FailedImportHasNoSynchronizationTime) {
    struct Case {
        const char* what;
        const char* fileName;
        QByteArray bytes;  // written unless null
        tarvo::taglib::FileType fileType;
        MetadataSource::ImportResult result;
        bool synchronized;
    };
    const QByteArray garbage = QByteArray("no audio in here ").repeated(200);
    // Unavailable with a valid time is the case to note: the file was read and simply holds no
    // tags, so it needs no second reading. The failed cases have no valid time.
    const Case cases[] = {
            {"garbage named .mp3", "garbage.mp3", garbage, tarvo::taglib::FileType::MP3,
                    MetadataSource::ImportResult::Failed, false},
            {"garbage named .flac", "garbage.flac", garbage, tarvo::taglib::FileType::FLAC,
                    MetadataSource::ImportResult::Failed, false},
            {"missing file", "missing.wav", QByteArray(), tarvo::taglib::FileType::WAV,
                    MetadataSource::ImportResult::Failed, false},
            {"unknown type", "notes.txt", garbage, tarvo::taglib::FileType::Unknown,
                    MetadataSource::ImportResult::Failed, false},
            {"readable file without tags", "untagged.wav", untaggedWav(),
                    tarvo::taglib::FileType::WAV, MetadataSource::ImportResult::Unavailable, true},
            {"tagged file", "cover-test-png.mp3", readBytes(testDataPath("cover-test-png.mp3")),
                    tarvo::taglib::FileType::MP3, MetadataSource::ImportResult::Succeeded, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = m_tempDir.filePath(QString::fromLatin1(c.fileName));
        // isNull and not isEmpty: the null array stands for the case in which no file is written.
        if (!c.bytes.isNull()) {
            ASSERT_TRUE(writeBytes(path, c.bytes));
        }
        // With metadata, with the cover alone, and with both.
        TrackMetadata metadata;
        QImage cover;
        // Result and time must not depend on what the caller asks for, so the same file is
        // imported three times.
        const std::pair<TrackMetadata*, QImage*> targets[] = {
                {&metadata, nullptr}, {nullptr, &cover}, {&metadata, &cover}};
        for (const auto& target : targets) {
            const auto imported = MetadataSourceTagLib(path, c.fileType)
                                          .importTrackMetadataAndCoverImage(
                                                  target.first, target.second);
            EXPECT_EQ(c.result, imported.first);
            EXPECT_EQ(c.synchronized, imported.second.isValid());
        }
    }
}

// An MP3 file with an APE tag: the export updates the APE tag (and an
// ID3v2 tag only where one exists); the import prefers ID3v2.
TEST_F(MetadataSourceTagLibTest, Mp3WithApeTag) {
    const QString path = copyOf("empty.mp3", "ape.mp3");
    {
        // The inner scope closes TagLib's file before the export opens and changes it.
        TagLib::MPEG::File file(QFile::encodeName(path).constData());
        file.APETag(true)->setTitle("ape title");
        ASSERT_TRUE(file.save(TagLib::MPEG::File::APE));
    }
    // The key goes into the APE tag, which does not read it back: the
    // export verifies every other field.
    TrackMetadata exported = titled("exported");
    exported.refTrackInfo().setKey(QStringLiteral("Am"));
    exported.refTrackInfo().setYear(QStringLiteral("2021-03-04"));
    exported.refTrackInfo().setTrackNumber(QStringLiteral("7"));
    exported.refTrackInfo().setTrackTotal(QStringLiteral("9"));
    exported.refTrackInfo().setMood(QStringLiteral("Happy"));
    ASSERT_EQ(MetadataSource::ExportResult::Succeeded,
            MetadataSourceTagLib(path).exportTrackMetadata(exported).first);
    {
        TagLib::MPEG::File file(QFile::encodeName(path).constData());
        EXPECT_TRUE(file.hasAPETag());
        EXPECT_EQ(TagLib::String("Am"), file.APETag()->itemListMap()["INITIALKEY"].toString());
        // Track number and total share one APE item, joined by a slash.
        EXPECT_EQ(TagLib::String("7/9"), file.APETag()->itemListMap()["TRACK"].toString());
        EXPECT_FALSE(file.hasID3v2Tag());
        EXPECT_FALSE(file.hasID3v1Tag());
        EXPECT_EQ(TagLib::String("exported"), file.APETag()->title());
        // Now both tags: the import reads the ID3v2 one.
        file.ID3v2Tag(true)->setTitle("id3 title");
        ASSERT_TRUE(file.save(TagLib::MPEG::File::APE | TagLib::MPEG::File::ID3v2));
    }
    TrackMetadata metadata;
    ASSERT_EQ(MetadataSource::ImportResult::Succeeded,
            MetadataSourceTagLib(path).importTrackMetadataAndCoverImage(&metadata, nullptr).first);
    EXPECT_EQ("id3 title", metadata.getTrackInfo().getTitle());
}

// An ID3v2.3 tag is saved as ID3v2.4. Without a date frame it gets the
// year into TYER and TDAT and no mood frame; the export verifies the date
// that those frames hold.
TEST_F(MetadataSourceTagLibTest, Id3v23TagWithoutDateFrameGetsYearAndDateFrames) {
    const QString path = copyOf("empty.mp3", "v23.mp3");
    {
        TagLib::MPEG::File file(QFile::encodeName(path).constData());
        TagLib::ID3v2::Tag* pTag = file.ID3v2Tag(true);
        pTag->setTitle("old title");
        // A year of 0 makes TagLib remove the date frame, which puts the export on the path for
        // tags without one.
        pTag->setYear(0);
        // Written as ID3v2.3, with other kinds of tag stripped, so that the version check after
        // the export sees a change from 3 to 4.
        ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers,
                TagLib::ID3v2::v3));
    }
    TrackMetadata exported = titled("exported");
    // The time of day is given here but does not survive: TYER holds the year 2021 and TDAT the
    // day and month, so the import below gives 2021-03-04.
    exported.refTrackInfo().setYear(QStringLiteral("2021-03-04T10:20:30"));
    exported.refTrackInfo().setTrackNumber(QStringLiteral("7"));
    exported.refTrackInfo().setTrackTotal(QStringLiteral("9"));
    exported.refTrackInfo().setMood(QStringLiteral("Happy"));
    ASSERT_EQ(MetadataSource::ExportResult::Succeeded,
            MetadataSourceTagLib(path).exportTrackMetadata(exported).first);
    {
        TagLib::MPEG::File file(QFile::encodeName(path).constData());
        ASSERT_TRUE(file.hasID3v2Tag());
        EXPECT_EQ(4u, file.ID3v2Tag()->header()->majorVersion());
        EXPECT_FALSE(file.ID3v2Tag()->frameListMap()["TYER"].isEmpty());
        EXPECT_TRUE(file.ID3v2Tag()->frameListMap()["TMOO"].isEmpty());
    }
    TrackMetadata imported;
    ASSERT_EQ(MetadataSource::ImportResult::Succeeded,
            MetadataSourceTagLib(path).importTrackMetadataAndCoverImage(&imported, nullptr).first);
    EXPECT_EQ("exported", imported.getTrackInfo().getTitle());
    EXPECT_EQ("2021-03-04", imported.getTrackInfo().getYear());
    EXPECT_EQ("7", imported.getTrackInfo().getTrackNumber());
    EXPECT_EQ("9", imported.getTrackInfo().getTrackTotal());
    // The mood was not written, so it comes back null although the export succeeded.
    EXPECT_TRUE(imported.getTrackInfo().getMood().isNull());
}

// A tag that ends before its header says it does, or a picture whose
// bytes are cut off, imports what can be read; nothing crashes.
TEST_F(MetadataSourceTagLibTest, TruncatedTagImportsWhatItCan) {
    const QByteArray full = readBytes(testDataPath("cover-test-png.mp3"));
    ASSERT_GT(full.size(), 4096);
    const int apicOffset = full.indexOf("APIC");
    ASSERT_GT(apicOffset, 0);
    // ID3v2 header: "ID3", version, flags, then a synchsafe size.
    int tagEnd = 10;
    for (int i = 6; i < 10; ++i) {
        tagEnd += (static_cast<unsigned char>(full[i]) & 0x7F) << (7 * (9 - i));
    }
    ASSERT_LT(tagEnd, full.size());
    // The cuts fall just after the start of the picture frame, 4000 bytes behind its id, and one
    // byte before the end of the tag. The size in the tag header then points past the end of the
    // file.
    for (const int cut : {apicOffset + 40, apicOffset + 4000, tagEnd - 1}) {
        SCOPED_TRACE(cut);
        const QString path = m_tempDir.filePath(QStringLiteral("cut%1.mp3").arg(cut));
        ASSERT_TRUE(writeBytes(path, full.left(cut)));
        TrackMetadata metadata;
        QImage cover;
        MessageCapture capture;
        MetadataSourceTagLib(path).importTrackMetadataAndCoverImage(&metadata, &cover);
        // The text frames come before the picture.
        EXPECT_EQ("Cover Test", metadata.getTrackInfo().getTitle());
        EXPECT_EQ("Cover Artist", metadata.getTrackInfo().getArtist());
        EXPECT_TRUE(containsMessage(capture.messages(), "Truncated ID3v2 tag"));
    }
    // Garbage in place of the picture's bytes: the text frames still count.
    QByteArray corrupt = full;
    const int pngOffset = corrupt.indexOf("\x89PNG");
    ASSERT_GT(pngOffset, 0);
    // Signature, chunk length and chunk id take 16 bytes, so the PNG header data is what gets
    // overwritten first. 64 bytes replace 64, which keeps the frame and tag sizes right.
    corrupt.replace(pngOffset + 16, 64, QByteArray(64, '\x55'));
    const QString path = m_tempDir.filePath("corrupt.mp3");
    ASSERT_TRUE(writeBytes(path, corrupt));
    TrackMetadata metadata;
    QImage cover;
    MessageCapture capture;
    EXPECT_EQ(MetadataSource::ImportResult::Succeeded,
            MetadataSourceTagLib(path).importTrackMetadataAndCoverImage(&metadata, &cover).first);
    EXPECT_EQ("Cover Artist", metadata.getTrackInfo().getArtist());
    EXPECT_TRUE(cover.isNull());
    EXPECT_TRUE(containsMessage(capture.messages(), "Failed to load image from ID3v2 APIC frame of type"));
}

// Without an ID3v2 chunk, AIFF text chunks and RIFF INFO tags are read.
TEST_F(MetadataSourceTagLibTest, FallbackTagsOfPcmFiles) {
    // FORM/AIFF with COMM, NAME, AUTH, ANNO (twice: the later wins), SSND.
    auto chunk = [](const char* id, const QByteArray& data) {
        // The size is big-endian and counts the data alone. Chunks start at even offsets, so odd
        // data gets a zero byte that the size leaves out: "Chunk Title" has size 11 and takes 12
        // bytes.
        QByteArray bytes(id, 4);
        const quint32 size = static_cast<quint32>(data.size());
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.append(static_cast<char>((size >> shift) & 0xFF));
        }
        bytes.append(data);
        if (data.size() % 2) {
            bytes.append('\0');
        }
        return bytes;
    };
    // Two channels, 0x400 = 1024 frames, 16 bits, then the rate as an 80-bit float: exponent
    // 0x400E less the bias 0x3FFF is 15, and 0xAC44 with its top bit worth 2^15 is 44100.
    const QByteArray comm = QByteArray::fromHex("0002" "00000400" "0010" "400EAC44000000000000");
    const QByteArray body = QByteArray("AIFF") + chunk("COMM", comm) +
            chunk("NAME", QByteArray("Chunk Title")) + chunk("AUTH", QByteArray("Chunk Artist")) +
            chunk("ANNO", QByteArray("first")) + chunk("ANNO", QByteArray("caf\xe9")) +
            chunk("SSND", QByteArray(8 + 4 * 1024, '\0'));
    const QString aiff = m_tempDir.filePath("chunks.aiff");
    ASSERT_TRUE(writeBytes(aiff, chunk("FORM", body)));
    TrackMetadata metadata;
    ASSERT_EQ(MetadataSource::ImportResult::Succeeded,
            MetadataSourceTagLib(aiff).importTrackMetadataAndCoverImage(&metadata, nullptr).first);
    EXPECT_EQ("Chunk Title", metadata.getTrackInfo().getTitle());
    EXPECT_EQ("Chunk Artist", metadata.getTrackInfo().getArtist());
    // The byte 0xE9 is Latin-1 for é; read as UTF-8 it would not give this text.
    EXPECT_EQ(QString::fromUtf8("café"), metadata.getTrackInfo().getComment());
    EXPECT_EQ(44100, metadata.getSampleRate());

    const QString wav = copyOf("cover-test.wav");
    {
        TagLib::RIFF::WAV::File file(QFile::encodeName(wav).constData());
        // The ID3v2 chunk has to go first, since the INFO tags are read as a fallback.
        file.strip(TagLib::RIFF::WAV::File::ID3v2);
        file.InfoTag()->setTitle("Info Title");
        file.InfoTag()->setComment("Info Comment");
        ASSERT_TRUE(file.save(TagLib::RIFF::WAV::File::Info));
    }
    // Cleared so that values from the AIFF file can't satisfy the checks.
    metadata = TrackMetadata();
    ASSERT_EQ(MetadataSource::ImportResult::Succeeded,
            MetadataSourceTagLib(wav).importTrackMetadataAndCoverImage(&metadata, nullptr).first);
    EXPECT_EQ("Info Title", metadata.getTrackInfo().getTitle());
    EXPECT_EQ("Info Comment", metadata.getTrackInfo().getComment());
}

// A WAV file with fields of its "fmt " chunk overwritten (little-endian):
// the channel count at byte 2, the sample rate at 4, the byte rate at 8;
// with dataSize > 0 its "data" chunk is replaced by that many zero bytes.
QByteArray wavWithFormatFields(QByteArray bytes, quint16 channels, quint32 sampleRate,
        quint32 byteRate, int dataSize) {
    // The chunk can't begin before byte 12, as "RIFF", the size and "WAVE" come first.
    const int fmt = bytes.indexOf("fmt ");
    EXPECT_GE(fmt, 12);
    // Skips the chunk's id and size. The pointer is not used after the replace below, which may
    // move the buffer.
    char* pFields = bytes.data() + fmt + 8;
    qToLittleEndian(channels, pFields + 2);
    qToLittleEndian(sampleRate, pFields + 4);
    qToLittleEndian(byteRate, pFields + 8);
    if (dataSize > 0) {
        const int data = bytes.indexOf("data");
        EXPECT_GT(data, fmt);
        const int oldSize = static_cast<int>(qFromLittleEndian<quint32>(bytes.constData() + data + 4));
        QByteArray size(4, '\0');
        qToLittleEndian(static_cast<quint32>(dataSize), size.data());
        // Replaces the size field and the old samples and keeps the chunks that follow, so tags
        // stored behind the samples survive.
        bytes.replace(data + 4, 4 + oldSize, size + QByteArray(dataSize, '\0'));
        // The total length changed, so the RIFF size is written again, eight less than the file;
        // data() is called anew because replace may have moved the bytes.
        qToLittleEndian(static_cast<quint32>(bytes.size() - 8), bytes.data() + 4);
    }
    return bytes;
}

// TagLib reads these unsigned fields into int: a sample rate of 2^31 and
// more or a channel count of 2^15 and more turns negative, and a length
// computed from a byte rate of 1 overflows to INT_MIN. None of them
// becomes a property of the track; the tags are still read.
TEST_F(MetadataSourceTagLibTest, AudioPropertiesOutOfRangeAreIgnored) {
    const QByteArray full = readBytes(testDataPath("cover-test.wav"));
    struct Case {
        quint16 channels;
        quint32 sampleRate;
        quint32 byteRate;
        int dataSize;
        const char* ignored;
    };
    // Read as int, 0x80000000 is -2147483648 and 0xFFFFFFF0 is -16. 400000 stays positive but lies
    // above the 192000 accepted below. In the last case 3000000 bytes at 1 byte per second last
    // 3000000000 ms, more than an int's 2147483647.
    for (const Case c : {Case{2, 0x80000000u, 176400, 0, "sample rate"},
                 Case{2, 0xFFFFFFF0u, 176400, 0, "sample rate"},
                 Case{2, 400000, 1600000, 0, "sample rate"},
                 Case{0x8002, 44100, 176400, 0, "channel count"},
                 Case{2, 0x80000000u, 1, 3000000, "length in milliseconds"}}) {
        SCOPED_TRACE(c.ignored);
        const QString path = m_tempDir.filePath("fields.wav");
        ASSERT_TRUE(writeBytes(path,
                wavWithFormatFields(full, c.channels, c.sampleRate, c.byteRate, c.dataSize)));
        MessageCapture capture;
        TrackMetadata metadata;
        EXPECT_EQ(MetadataSource::ImportResult::Succeeded,
                MetadataSourceTagLib(path).importTrackMetadataAndCoverImage(&metadata, nullptr).first);
        EXPECT_FALSE(metadata.getTrackInfo().getTitle().isEmpty());
        // These bounds hold for dropped and kept values alike: channels within 0 to 255, sample
        // rate within 0 to 192000, bitrate and duration not negative.
        EXPECT_LE(0, metadata.getChannels());
        EXPECT_GE(255, metadata.getChannels());
        EXPECT_LE(0, metadata.getSampleRate());
        EXPECT_GE(192000, metadata.getSampleRate());
        EXPECT_LE(0, metadata.getBitrate());
        EXPECT_LE(0, metadata.getDuration());
        EXPECT_TRUE(capture.contains(QStringLiteral("ignoring the ") + c.ignored));
    }
    // The unchanged file keeps every property.
    TrackMetadata metadata;
    MetadataSourceTagLib(testDataPath("cover-test.wav")).importTrackMetadataAndCoverImage(&metadata, nullptr);
    EXPECT_EQ(2, metadata.getChannels());
    EXPECT_EQ(44100, metadata.getSampleRate());
    EXPECT_EQ(2000000000, metadata.getDuration());
}

TEST(SoundSourceTypeTest, TypeFromUrl) {
    EXPECT_EQ("flac", tarvo::SoundSource::getTypeFromUrl(QUrl("file:///music/a.b/Track.FLAC ")));
    EXPECT_EQ("mp3", tarvo::SoundSource::getTypeFromUrl(QUrl::fromLocalFile("/music/track.Mp3")));
    // No suffix: nothing after a last "." of the last path segment.
    EXPECT_EQ(QString(), tarvo::SoundSource::getTypeFromUrl(QUrl("file:///music/track")));
    EXPECT_EQ(QString(), tarvo::SoundSource::getTypeFromUrl(QUrl("file:///music/a.b/track")));
    EXPECT_EQ(QString(), tarvo::SoundSource::getTypeFromUrl(QUrl()));
}

// A local file's type read from its path is the one read from the whole
// URL text, whatever the file name holds.
TEST(SoundSourceTypeTest, LocalFileTypeAsFromTheUrlText) {
    // The reference rule, applied to the whole text. A slash behind the last dot means that the
    // dot belongs to a folder or host: in /m/x.y/track it is the one in x.y, so there is no type.
    const auto fromText = [](const QUrl& url) {
        const QString text = url.toString();
        const int dot = text.lastIndexOf(QLatin1Char('.'));
        if (dot < 0 || text.indexOf(QLatin1Char('/'), dot) >= 0) {
            return QString();
        }
        // With the dot at the very end, as in "track.", mid gives an empty string, which QString
        // compares equal to a null one.
        return text.mid(dot + 1).toLower().trimmed();
    };
    // In fromLocalFile a # or ? is part of the file name; in the last two URLs they start a query
    // and a fragment. The rule takes what follows the dot as it stands, so a.mp3?q has the type
    // mp3?q.
    const QList<QUrl> urls{QUrl::fromLocalFile("/m/a b.MP3"), QUrl::fromLocalFile("/m/a#b.flac"),
            QUrl::fromLocalFile("/m/a.mp3#b"), QUrl::fromLocalFile("/m/a?b.ogg"),
            QUrl::fromLocalFile("/m/a.ogg?x=1"), QUrl::fromLocalFile("/m/100%.wav"),
            QUrl::fromLocalFile("/m/a.w%41v"), QUrl::fromLocalFile("/m/café.Opus"),
            QUrl::fromLocalFile("/m/x.y/track"), QUrl::fromLocalFile("/m/track."),
            QUrl::fromLocalFile("/m/.hidden"), QUrl::fromLocalFile("//host.name/share/track"),
            QUrl::fromLocalFile("//host.name/share/t.aiff"), QUrl("file:///m/a%2Eflac"),
            QUrl("file:///m/a.mp3?q"), QUrl("file:///m/a.mp3#f")};
    for (const QUrl& url : urls) {
        EXPECT_EQ(fromText(url), tarvo::SoundSource::getTypeFromUrl(url))
                << url.toString().toStdString();
    }
}

// Every test file cut short or with its tag area overwritten: import and
// export never crash, a failed export changes nothing, and no copy or
// backup stays behind. (Run under the sanitizer build as well.)
TEST_F(MetadataSourceTagLibTest, DamagedFilesNeverCrash) {
    const char* const fileNames[] = {"cover-test-png.mp3", "cover-test-jpg.mp3", "cover-test.wav",
            "cover-test.aiff", "cover-test.flac", "cover-test.ogg", "cover-test.opus",
            "cover-test.m4a", "cover-test.wv"};
    // Paired with fileNames by position; an entry added to one array needs its partner in the
    // other.
    const QString suffixes[] = {"mp3", "mp3", "wav", "aiff", "flac", "ogg", "opus", "m4a", "wv"};
    int index = 0;
    for (const char* fileName : fileNames) {
        const QString suffix = suffixes[index++];
        const QByteArray full = readBytes(testDataPath(fileName));
        ASSERT_FALSE(full.isEmpty()) << fileName;
        QList<QByteArray> damaged;
        // Six cut sizes, from the first 4 bytes to seven bytes short of the end, and four
        // overwritten places give ten damaged versions per file.
        for (const int size : {4, 12, 64, 700, full.size() / 3, full.size() - 7}) {
            damaged.append(full.left(size));
        }
        for (const int offset : {8, 40, 200, 3000}) {
            QByteArray bytes = full;
            bytes.replace(offset, 16, QByteArray(16, '\xFF'));
            damaged.append(bytes);
        }
        for (int i = 0; i < damaged.size(); ++i) {
            SCOPED_TRACE(QStringLiteral("%1, damage %2").arg(fileName).arg(i).toStdString());
            const QString path = m_tempDir.filePath(QStringLiteral("damaged.") + suffix);
            ASSERT_TRUE(writeBytes(path, damaged[i]));
            TrackMetadata metadata;
            QImage cover;
            MetadataSourceTagLib(path).importTrackMetadataAndCoverImage(&metadata, &cover);
            const auto exported = MetadataSourceTagLib(path).exportTrackMetadata(titled("damaged"));
            // An export may still succeed on a damaged file, and then the bytes may differ;
            // another result has to leave them as they were.
            if (exported.first != MetadataSource::ExportResult::Succeeded) {
                EXPECT_EQ(damaged[i], readBytes(path));
            }
            EXPECT_EQ(QStringList{QStringLiteral("damaged.") + suffix}, files());
            // The next file type uses another name, and the listing above expects exactly one
            // file.
            QFile::remove(path);
        }
    }
}

// The synchronization time is the file's modification time in UTC, to the
// millisecond, read through a symbolic link from its target, and the
// current time for a missing file.
TEST_F(MetadataSourceTagLibTest, SynchronizationTimeIsTheModificationTimeInUtc) {
    const QString path = m_tempDir.filePath("a.wav");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
    }
    const QString linkPath = m_tempDir.filePath("link.wav");
    ASSERT_TRUE(QFile::link(path, linkPath));
    // The milliseconds show whether the time is cut to seconds. The last stamp lies just after
    // 03:14:07, the end of a signed 32-bit count of seconds since 1970.
    const QDateTime stamps[] = {
            QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6, 789), Qt::UTC),
            QDateTime(QDate(1970, 1, 1), QTime(0, 0, 0, 250), Qt::UTC),
            QDateTime(QDate(2038, 1, 19), QTime(3, 14, 8, 1), Qt::UTC),
    };
    for (const QDateTime& stamp : stamps) {
        SCOPED_TRACE(qPrintable(stamp.toString(Qt::ISODateWithMs)));
        {
            QFile file(path);
            // setFileTime needs an open file; ReadWrite keeps the content, which WriteOnly would
            // cut to nothing. The scope closes the file before its time is read.
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
        }
        for (const QString& name : {path, linkPath}) {
            const QDateTime synchronizedAt =
                    MetadataSourceTagLib::getFileSynchronizedAt(QFileInfo(name));
            // Checked on its own because QDateTime's == compares the moment and ignores the zone
            // it is given in.
            EXPECT_EQ(Qt::UTC, synchronizedAt.timeSpec());
            EXPECT_EQ(stamp, synchronizedAt);
            EXPECT_EQ(QFileInfo(name).lastModified().toUTC(), synchronizedAt);
        }
    }

    // The clock can't be predicted, so the result is held between a reading before and one after
    // the call.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const QDateTime missing =
            MetadataSourceTagLib::getFileSynchronizedAt(QFileInfo(m_tempDir.filePath("none.wav")));
    EXPECT_TRUE(missing.isValid());
    EXPECT_GE(missing, before);
    EXPECT_LE(missing, QDateTime::currentDateTimeUtc());
}

} // namespace
