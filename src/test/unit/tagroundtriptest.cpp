/*
 * Puts a row of audio files through the same checks: what a plain import finds, what comes back
 * after an export, and what an export of undefined values takes out. SetUp copies the file of the
 * current row into a temporary folder, and each import and export on that copy goes through a new
 * MetadataSourceTagLib, so values pass from one step to the next only through the file or the
 * TrackMetadata handed over. What differs between the formats sits in the table rows, and the test
 * bodies branch on those fields, not on file names.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "sources/metadatasourcetaglib.h"
#include "test/unit/tagtesthelpers.h"
#include "track/trackmetadata.h"

// Import and export through TagLib, one table over the committed test
// files: every tag family reads what the generator wrote (tools/
// gen-testdata) and reads back what it exported. Exports work on copies
// in a temporary folder, which goes away also when a check fails.

namespace {

using tarvo::MetadataSource;
using tarvo::MetadataSourceTagLib;
using tarvo::ReplayGain;
using tarvo::TrackMetadata;

// FailsUnchanged asks for two things at once: the export reports Failed, and the copy keeps its
// bytes.
enum class Export { Succeeds, FailsUnchanged };

// Rows fill this by position, so a new field belongs at the end with a default, as writesMood has;
// put elsewhere, it shifts the values of the existing rows.
struct FileCase {
    const char* fileName;
    int sampleRate;
    // As the format stores the track number: MP4 pads it to the total.
    const char* trackNumber;
    // APE tags keep the key only as an export.
    bool readsKey;
    // ID3v2 stores integer BPMs.
    double bpmAfterExport;
    // Name of a picture in the test data folder; the embedded cover must equal it as a decoded
    // image, before and after an export.
    const char* coverFile;
    // A FailsUnchanged row still runs the whole import test, but leaves the export test early and
    // the undefined-values test at once.
    Export exportResult;
    // ID3v2.3 tags have no mood frame.
    bool writesMood = true;
};

// Each row runs once through every TEST_P below. The BPM column shows the rounding: the exported
// 127.5 comes back as 128.0 from the MP3, WAV and AIFF rows and as 127.5 where fractions are kept.
const FileCase kFileCases[] = {
        {"cover-test-png.mp3", 44100, "3", true, 128.0, "reference_cover.png", Export::Succeeds},
        {"cover-test-jpg.mp3", 44100, "3", true, 128.0, "cover_test.jpg", Export::Succeeds, false},
        {"cover-test.wav", 44100, "3", true, 128.0, "reference_cover.png", Export::Succeeds},
        {"cover-test.aiff", 44100, "3", true, 128.0, "reference_cover.png", Export::Succeeds, false},
        {"cover-test.flac", 44100, "3", true, 127.5, "reference_cover.png", Export::Succeeds},
        {"cover-test.opus", 48000, "3", true, 127.5, "reference_cover.png", Export::Succeeds},
        {"cover-test.m4a", 44100, "03", true, 127.5, "reference_cover.png", Export::Succeeds},
        {"cover-test.wv", 44100, "3", false, 127.5, "reference_cover.png", Export::Succeeds},
        // Writing Ogg Vorbis is switched off (TagLib fault); reading works.
        {"cover-test.ogg", 44100, "3", true, 127.5, "reference_cover.png", Export::FailsUnchanged},
        // The item list claims a byte more than it holds: what TagLib writes
        // into it reads back as no tags, so the file stays as it was.
        {"damaged-atoms.m4a", 44100, "03", true, 127.5, "reference_cover.png",
                Export::FailsUnchanged},
};

// What every export writes; the texts leave Latin-1 on purpose.
TrackMetadata exportedMetadata() {
    // Where the import test checks a field too, the value here differs from the generated one, so
    // a text the export skipped would read back as the old one and be noticed.
    TrackMetadata metadata;
    tarvo::TrackInfo& trackInfo = metadata.refTrackInfo();
    trackInfo.setTitle(QString::fromUtf8("Ünïcødé Title ♪"));
    trackInfo.setArtist(QString::fromUtf8("Ärtist Ω"));
    trackInfo.setGenre(QStringLiteral("House"));
    trackInfo.setComment(QStringLiteral("Exported comment"));
    trackInfo.setYear(QStringLiteral("2021-03-04"));
    // One digit for both number and total lets all formats agree: MP4 pads 3 of 12 to "03", but 7
    // of 9 stays "7", so the read-back can be compared with this very text.
    trackInfo.setTrackNumber(QStringLiteral("7"));
    trackInfo.setTrackTotal(QStringLiteral("9"));
    trackInfo.setBpm(tarvo::Bpm(127.5));
    trackInfo.setKey(QStringLiteral("F#m"));
    trackInfo.setComposer(QStringLiteral("Exported Composer"));
    trackInfo.setGrouping(QStringLiteral("Exported Group"));
    trackInfo.setReplayGain(ReplayGain(0.5, 0.8f));
    // The five ids in this function all differ, so one stored in the place of another would not
    // read back as equal.
    trackInfo.setMusicBrainzArtistId(QUuid("{8f6bd1e4-fbe1-4f50-aa9b-94c450ec0f11}"));
    trackInfo.setMusicBrainzReleaseTrackId(QUuid("{11111111-2222-4333-8444-555555555555}"));
    trackInfo.setConductor(QStringLiteral("Conductor"));
    trackInfo.setIsrc(QStringLiteral("FI-ABC-21-00001"));
    trackInfo.setLanguage(QStringLiteral("fin"));
    trackInfo.setLyricist(QStringLiteral("Lyricist"));
    trackInfo.setMood(QStringLiteral("Happy"));
    trackInfo.setRecordLabel(QStringLiteral("Label"));
    trackInfo.setRemixer(QStringLiteral("Remixer"));
    trackInfo.setSubtitle(QStringLiteral("Subtitle"));
    tarvo::AlbumInfo& albumInfo = metadata.refAlbumInfo();
    albumInfo.setTitle(QString::fromUtf8("Albüm"));
    albumInfo.setArtist(QStringLiteral("Album Artist 2"));
    albumInfo.setReplayGain(ReplayGain(0.25, 0.9f));
    albumInfo.setMusicBrainzArtistId(QUuid("{22222222-3333-4444-8555-666666666666}"));
    albumInfo.setMusicBrainzReleaseId(QUuid("{33333333-4444-4555-8666-777777777777}"));
    albumInfo.setMusicBrainzReleaseGroupId(QUuid("{44444444-5555-4666-8777-888888888888}"));
    return metadata;
}

// GoogleTest makes a new fixture for each test and row, so no test sees a copy that another one
// has exported to.
class TagRoundTripTest : public testing::TestWithParam<FileCase> {
  protected:
    // ASSERT macros return from the function, which a constructor does not allow; a fatal failure
    // in SetUp also keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(m_tempDir.isValid());
        m_copy = m_tempDir.filePath(QString::fromLatin1(GetParam().fileName));
        // QFile::copy does not overwrite, but the folder is new; a failure here mostly means that
        // the test data was not found from the working directory.
        ASSERT_TRUE(QFile::copy(testDataPath(GetParam().fileName), m_copy));
    }

    // Returns a value, so it can only use EXPECT: after a failed import the caller goes on with
    // whatever the metadata holds, and its own checks fail as well. A null pCover is for callers
    // that do not look at the cover.
    static TrackMetadata importMetadata(const QString& path, QImage* pCover) {
        TrackMetadata metadata;
        const auto imported = MetadataSourceTagLib(path).importTrackMetadataAndCoverImage(
                &metadata, pCover);
        EXPECT_EQ(MetadataSource::ImportResult::Succeeded, imported.first);
        EXPECT_FALSE(imported.second.isNull());
        return metadata;
    }

    // Hidden files are listed too, so a leftover whose name starts with a dot does not go
    // unnoticed.
    QStringList filesBesideCopy() const {
        return QDir(m_tempDir.path()).entryList(QDir::Files | QDir::Hidden);
    }

    QTemporaryDir m_tempDir;
    QString m_copy;
};

TEST_P(TagRoundTripTest, ImportsGeneratedTagsAndCover) {
    const FileCase& c = GetParam();
    QImage cover;
    const TrackMetadata metadata = importMetadata(m_copy, &cover);
    const tarvo::TrackInfo& trackInfo = metadata.getTrackInfo();
    const tarvo::AlbumInfo& albumInfo = metadata.getAlbumInfo();

    EXPECT_EQ(2, metadata.getChannels());
    EXPECT_EQ(c.sampleRate, metadata.getSampleRate());
    // Leaves 2.5 percent either way, 1.95e9 to 2.05e9, so the formats need not agree on the exact
    // length.
    EXPECT_NEAR(2.0e9, static_cast<double>(metadata.getDuration()), 0.05e9);

    EXPECT_EQ("Cover Test", trackInfo.getTitle());
    EXPECT_EQ("Cover Artist", trackInfo.getArtist());
    EXPECT_EQ("Electronic", trackInfo.getGenre());
    EXPECT_EQ("Cover comment", trackInfo.getComment());
    EXPECT_EQ("2014-04-29", trackInfo.getYear());
    // Compares text, not pointers: QString has an operator== for const char*.
    EXPECT_EQ(c.trackNumber, trackInfo.getTrackNumber());
    EXPECT_EQ("12", trackInfo.getTrackTotal());
    EXPECT_EQ(128.0, trackInfo.getBpm().getValue());
    // Qt treats a null and an empty QString as equal, so a row that does not read the key passes
    // with either.
    EXPECT_EQ(c.readsKey ? QStringLiteral("Am") : QString(), trackInfo.getKey());
    EXPECT_EQ("Tarvo Composer", trackInfo.getComposer());
    EXPECT_EQ("Test Group", trackInfo.getGrouping());
    // Giving the gain as tag text leaves the conversion from decibels to a ratio to ReplayGain,
    // not to a formula repeated here.
    EXPECT_DOUBLE_EQ(ReplayGain::ratioFromString("-6.5 dB"), trackInfo.getReplayGain().getRatio());
    EXPECT_FLOAT_EQ(0.95f, trackInfo.getReplayGain().getPeak());
    EXPECT_EQ("Cover Album", albumInfo.getTitle());
    EXPECT_EQ("Cover Album Artist", albumInfo.getArtist());
    EXPECT_DOUBLE_EQ(ReplayGain::ratioFromString("-7.25 dB"), albumInfo.getReplayGain().getRatio());
    EXPECT_FLOAT_EQ(0.99f, albumInfo.getReplayGain().getPeak());

    const QImage expectedCover(testDataPath(c.coverFile));
    // Two null images compare equal, so without this stop a missing reference picture would let a
    // file without a cover pass.
    ASSERT_FALSE(expectedCover.isNull());
    EXPECT_EQ(expectedCover, cover);
}

TEST_P(TagRoundTripTest, ExportReadsBack) {
    const FileCase& c = GetParam();
    // Taken before the export, as the export writes to this same path; both outcomes below are
    // measured against it.
    const QByteArray original = readBytes(m_copy);
    const TrackMetadata exported = exportedMetadata();
    const auto result = MetadataSourceTagLib(m_copy).exportTrackMetadata(exported);
    // This and the folder check stand before the branch because they hold for failed exports as
    // well.
    EXPECT_FALSE(result.second.isNull());
    EXPECT_EQ(QStringList{QString::fromLatin1(c.fileName)}, filesBesideCopy())
            << "no _temp or _orig file stays behind";

    if (c.exportResult == Export::FailsUnchanged) {
        EXPECT_EQ(MetadataSource::ExportResult::Failed, result.first);
        // Compares the whole file, so damage outside the tags would show too.
        EXPECT_EQ(original, readBytes(m_copy));
        return;
    }
    ASSERT_EQ(MetadataSource::ExportResult::Succeeded, result.first);
    // Catches an export that reports success without having written anything.
    EXPECT_NE(original, readBytes(m_copy));

    QImage cover;
    const TrackMetadata imported = importMetadata(m_copy, &cover);
    const tarvo::TrackInfo& trackInfo = imported.getTrackInfo();
    const tarvo::AlbumInfo& albumInfo = imported.getAlbumInfo();
    const tarvo::TrackInfo& expected = exported.getTrackInfo();

    // The audio is untouched and the cover, which is never exported, stays.
    EXPECT_EQ(2, imported.getChannels());
    EXPECT_EQ(c.sampleRate, imported.getSampleRate());
    EXPECT_EQ(QImage(testDataPath(c.coverFile)), cover);

    EXPECT_EQ(expected.getTitle(), trackInfo.getTitle());
    EXPECT_EQ(expected.getArtist(), trackInfo.getArtist());
    EXPECT_EQ(expected.getGenre(), trackInfo.getGenre());
    EXPECT_EQ(expected.getComment(), trackInfo.getComment());
    EXPECT_EQ(expected.getYear(), trackInfo.getYear());
    EXPECT_EQ(expected.getTrackNumber(), trackInfo.getTrackNumber());
    EXPECT_EQ(expected.getTrackTotal(), trackInfo.getTrackTotal());
    EXPECT_EQ(c.bpmAfterExport, trackInfo.getBpm().getValue());
    EXPECT_EQ(c.readsKey ? expected.getKey() : QString(), trackInfo.getKey());
    EXPECT_EQ(expected.getComposer(), trackInfo.getComposer());
    EXPECT_EQ(expected.getGrouping(), trackInfo.getGrouping());
    // What must come back is not 0.5 but what normalizeRatio makes of it, and that exactly, as
    // EXPECT_EQ on doubles has no tolerance.
    EXPECT_EQ(ReplayGain::normalizeRatio(0.5), trackInfo.getReplayGain().getRatio());
    EXPECT_EQ(0.8f, trackInfo.getReplayGain().getPeak());
    EXPECT_EQ(exported.getAlbumInfo().getTitle(), albumInfo.getTitle());
    EXPECT_EQ(exported.getAlbumInfo().getArtist(), albumInfo.getArtist());
    EXPECT_EQ(ReplayGain::normalizeRatio(0.25), albumInfo.getReplayGain().getRatio());
    EXPECT_EQ(0.9f, albumInfo.getReplayGain().getPeak());

    // From here on the fields are ones the import test does not look at, so this round trip alone
    // covers them.
    EXPECT_EQ(expected.getMusicBrainzArtistId(), trackInfo.getMusicBrainzArtistId());
    EXPECT_EQ(expected.getMusicBrainzReleaseTrackId(), trackInfo.getMusicBrainzReleaseTrackId());
    EXPECT_EQ(exported.getAlbumInfo().getMusicBrainzArtistId(), albumInfo.getMusicBrainzArtistId());
    EXPECT_EQ(exported.getAlbumInfo().getMusicBrainzReleaseId(), albumInfo.getMusicBrainzReleaseId());
    EXPECT_EQ(exported.getAlbumInfo().getMusicBrainzReleaseGroupId(),
            albumInfo.getMusicBrainzReleaseGroupId());
    EXPECT_EQ(expected.getConductor(), trackInfo.getConductor());
    EXPECT_EQ(expected.getIsrc(), trackInfo.getIsrc());
    EXPECT_EQ(expected.getLanguage(), trackInfo.getLanguage());
    EXPECT_EQ(expected.getLyricist(), trackInfo.getLyricist());
    EXPECT_EQ(c.writesMood ? expected.getMood() : QString(), trackInfo.getMood());
    EXPECT_EQ(expected.getRecordLabel(), trackInfo.getRecordLabel());
    EXPECT_EQ(expected.getRemixer(), trackInfo.getRemixer());
    EXPECT_EQ(expected.getSubtitle(), trackInfo.getSubtitle());
}

// An undefined track gain removes the stored one; the stored peak stays,
// and fields the library does not keep (null texts) are left as they were.
TEST_P(TagRoundTripTest, UndefinedValuesRemoveOnlyWhatTheRulesSay) {
    const FileCase& c = GetParam();
    // Such a row has no export to read back; the test returns and counts as passed, not as
    // skipped.
    if (c.exportResult != Export::Succeeds) {
        return;
    }
    // Starts from the file's own values, so the fields not touched below are exported as they were
    // read.
    TrackMetadata metadata = importMetadata(m_copy, nullptr);
    metadata.refTrackInfo().setReplayGain(ReplayGain());
    metadata.refTrackInfo().setBpm(tarvo::Bpm());
    // For the comment a null text means removal, unlike the null texts of fields the library does
    // not keep.
    metadata.refTrackInfo().setComment(QString());
    metadata.refAlbumInfo().setReplayGain(ReplayGain());
    metadata.refTrackInfo().resetUnsupportedValues();
    metadata.refAlbumInfo().resetUnsupportedValues();
    ASSERT_EQ(MetadataSource::ExportResult::Succeeded,
            MetadataSourceTagLib(m_copy).exportTrackMetadata(metadata).first);

    const TrackMetadata imported = importMetadata(m_copy, nullptr);
    EXPECT_FALSE(imported.getTrackInfo().getReplayGain().hasRatio());
    EXPECT_FLOAT_EQ(0.95f, imported.getTrackInfo().getReplayGain().getPeak());
    // Album gain and peak are written only when defined: the old ones stay.
    EXPECT_DOUBLE_EQ(ReplayGain::ratioFromString("-7.25 dB"),
            imported.getAlbumInfo().getReplayGain().getRatio());
    EXPECT_TRUE(imported.getTrackInfo().getComment().isEmpty());
    // A field that was left alone shows that the export did not simply clear the tags.
    EXPECT_EQ("Cover Test", imported.getTrackInfo().getTitle());
}

// The last argument names each test after its file, since GoogleTest accepts only letters, digits
// and underscores there: cover-test.m4a becomes cover_test_m4a. The names must stay unique, so two
// files may not differ in punctuation alone.
INSTANTIATE_TEST_SUITE_P(TestFiles,
        TagRoundTripTest,
        testing::ValuesIn(kFileCases),
        [](const testing::TestParamInfo<FileCase>& info) {
            std::string name = info.param.fileName;
            for (char& ch : name) {
                // The cast matters where char is signed: isalnum is undefined for negative values
                // other than EOF.
                if (!isalnum(static_cast<unsigned char>(ch))) {
                    ch = '_';
                }
            }
            return name;
        });

} // namespace
