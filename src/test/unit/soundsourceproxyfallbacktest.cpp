/*
 * Tests how SoundSourceProxy picks a decoder for a file, falls back to others and carries tags and
 * cover into a track. The file type tests need little more than names, while the fallback tests
 * open damaged, mislabelled or empty files and look at the provider or log messages that result.
 * The update tests run imports on one track repeatedly while its file is replaced or removed.
 * Files are written or copied into temporary folders, and the sample files are found relative to
 * the working directory. The last test changes the process-wide command line arguments and parses
 * a plain command line again before it ends.
 */
#include <FLAC/stream_encoder.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <vector>

#include "sources/soundsourceproxy.h"
#include "test/registeredsuffixes.h"
#include "test/unit/messagecapture.h"
#include "track/track.h"
#include "track/coverartutils.h"
#include "track/trackmetadata.h"
#include "util/cmdlineargs.h"
#include "util/samplebuffer.h"

namespace {

// Resolved against the current directory, so the tests have to be started from the folder that
// contains src/test.
QString testFilePath(const QString& fileName) {
    return QDir::current().absoluteFilePath(QStringLiteral("src/test/id3-test-data/") + fileName);
}

QString allMessages(const MessageCapture& capture) {
    return capture.messages().join('\n');
}

// A short write counts as failure too. The file is closed when the local QFile is destroyed, so
// the data is on its way to disk before the caller opens the path again.
bool writeFile(const QString& filePath, const QByteArray& data) {
    QFile file(filePath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
            file.write(data) == data.size();
}

// A short stereo sine as 16-bit WAV, without tags.
bool writeWav(const QString& filePath) {
    // Zeroed first, because libsndfile reads the fields when opening for writing; only the three
    // set below carry values.
    SF_INFO info{};
    info.channels = 2;
    info.samplerate = 44100;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* pFile = sf_open(QFile::encodeName(filePath).constData(), SFM_WRITE, &info);
    if (!pFile) {
        return false;
    }
    // Interleaved samples: each value is pushed twice, once per channel, so 44100 frames become
    // 88200 floats, one second of sound.
    std::vector<float> samples;
    for (int i = 0; i < 44100; ++i) {
        const float value = static_cast<float>(0.5 * std::sin(2 * M_PI * 440.0 * i / 44100.0));
        samples.push_back(value);
        samples.push_back(value);
    }
    // The writef variant takes and returns frames, not single samples, hence 44100 and not 88200.
    const bool ok = sf_writef_float(pFile, samples.data(), 44100) == 44100;
    // Closing completes the file, so it has to happen before the path is handed to a decoder, and
    // on a failed write as well.
    sf_close(pFile);
    return ok;
}

TEST(SoundSourceProxyFileTypeTest, FileNamesMatchRegisteredExtensionsIgnoringCase) {
    struct Case {
        const char* fileName;
        bool supported;
    };
    // Only what follows the last dot counts: "a.b.wav" is a WAV file and "track.mp3.txt" is not an
    // MP3. A name may consist of the suffix alone (".opus"), but without a dot "mp3" is just a
    // name, and a trailing space makes the suffix a different one.
    for (const Case c : {Case{"track.mp3", true}, Case{"track.MP3", true},
                 Case{"Track.FlAc", true}, Case{".opus", true}, Case{"a.b.wav", true},
                 Case{"track.mp3.txt", false}, Case{"track.xyz", false},
                 Case{"mp3", false}, Case{"track", false}, Case{"track.mp3 ", false}}) {
        SCOPED_TRACE(c.fileName);
        EXPECT_EQ(c.supported, SoundSourceProxy::isFileNameSupported(QString::fromLatin1(c.fileName)));
    }
    const QStringList extensions = SoundSourceProxy::getSupportedFileExtensions();
    for (const char* extension : {"aif", "aiff", "caf", "flac", "mp3", "ogg", "opus", "wav"}) {
        EXPECT_TRUE(extensions.contains(QString::fromLatin1(extension))) << extension;
    }
    // Comparing with a sorted copy pins the order of the list without naming every extension,
    // which may vary with the registered decoders.
    QStringList sorted = extensions;
    sorted.sort();
    EXPECT_EQ(sorted, extensions);
    // One pattern belongs to each extension, so both lists have to be equally long.
    EXPECT_EQ(extensions.size(), SoundSourceProxy::getSupportedFileNamePatterns().size());
    EXPECT_TRUE(SoundSourceProxy::getSupportedFileNamePatterns().contains(QStringLiteral("*.mp3")));
}

TEST(SoundSourceProxyFileTypeTest, ProvidersInPriorityOrder) {
    // Joins the provider names in the order they are returned, so one string comparison checks the
    // set and the priority order together. The files under /music are never created: the lookup
    // needs only the URL.
    const auto names = [](const QString& fileName) {
        QStringList providerNames;
        for (const auto& registration : SoundSourceProxy::findProviderRegistrationsForUrl(
                     QUrl::fromLocalFile(QStringLiteral("/music/") + fileName))) {
            providerNames.append(registration.getProvider()->getName());
        }
        return providerNames.join(QStringLiteral(", ")).toStdString();
    };
    EXPECT_EQ("Xiph.org libFLAC, libsndfile", names(QStringLiteral("a.flac")));
    EXPECT_EQ("Xiph.org OggVorbis, libsndfile", names(QStringLiteral("a.ogg")));
    EXPECT_EQ("Xiph.org libopusfile", names(QStringLiteral("a.opus")));
    EXPECT_EQ("MAD: MPEG Audio Decoder", names(QStringLiteral("a.mp3")));
    EXPECT_EQ("libsndfile", names(QStringLiteral("a.wav")));
    // The file type is the suffix in lower case.
    EXPECT_EQ("MAD: MPEG Audio Decoder", names(QStringLiteral("a.MP3")));
}

// The loops over the test files of every registered decoder: without any
// decoder for them they fail instead of checking nothing.
TEST(SoundSourceProxyFileTypeTest, LoopsOverRegisteredSuffixesFailWithoutDecoders) {
    // The suffixes that have a decoder come back in the order given, here without ".xyz". A suffix
    // may include the end of the base name, as in "-png.mp3".
    EXPECT_EQ(QStringList({".flac", "-png.mp3"}),
            registeredFileNameSuffixes({".flac", ".xyz", "-png.mp3"}));
    // The macro passes only if the statement reports exactly one non-fatal failure containing this
    // text, so the expected failure does not fail this test.
    EXPECT_NONFATAL_FAILURE(registeredFileNameSuffixes({".xyz", "-a.abc"}),
            "No decoder is registered for any of .xyz, -a.abc");
    EXPECT_NONFATAL_FAILURE(registeredFileNameSuffixes({}), "No decoder is registered");
}

TEST(SoundSourceProxyFileTypeTest, UnsupportedFileTypesOpenNothing) {
    QTemporaryDir tempDir;
    ASSERT_TRUE(tempDir.isValid());
    const QString filePath = tempDir.filePath(QStringLiteral("track.xyz"));
    ASSERT_TRUE(writeFile(filePath, QByteArray("no audio")));

    // Declared before the first proxy so that it also catches what the constructor logs; it stays
    // active through the track calls below.
    MessageCapture capture;
    SoundSourceProxy proxy(QUrl::fromLocalFile(filePath));
    EXPECT_FALSE(proxy.getSoundSourceProvider());
    EXPECT_FALSE(proxy.openAudioSource());
    EXPECT_EQ(tarvo::MetadataSource::ImportResult::Unavailable,
            proxy.importTrackMetadata(nullptr));
    EXPECT_TRUE(proxy.importCoverImage().isNull());

    // The same file again, now through a track: the update must leave the title empty, and the
    // export must report that it was skipped.
    const TrackPointer pTrack = Track::createUncached(QFileInfo(filePath));
    SoundSourceProxy(pTrack).updateTrackFromSource();
    EXPECT_TRUE(pTrack->getTitle().isEmpty());
    EXPECT_EQ(Track::ExportTrackMetadataResult::Skipped,
            SoundSourceProxy::exportTrackMetadata(pTrack.get()));
    // The messages are searched as one joined text, so neither their order nor the step that
    // logged them matters here.
    for (const char* warning : {"Unsupported file type:", "Unable to decode file",
                 "Unable to update track from unsupported file type",
                 "Unable to export track metadata into file"}) {
        EXPECT_TRUE(allMessages(capture).contains(QString::fromLatin1(warning)))
                << warning << "\n"
                << allMessages(capture).toStdString();
    }
}

TEST(SoundSourceProxyFileTypeTest, UrlWithoutSuffixHasNoFileType) {
    // Three ways to have no suffix: no dot at all, a dot only in the folder name, and a final dot
    // with nothing after it.
    for (const char* path : {"/music/track", "/music.d/track", "/music/track."}) {
        SCOPED_TRACE(path);
        MessageCapture capture;
        SoundSourceProxy proxy(QUrl::fromLocalFile(QString::fromLatin1(path)));
        EXPECT_FALSE(proxy.getSoundSourceProvider());
        EXPECT_FALSE(proxy.openAudioSource());
        // Counted over construction and opening together: the warning comes once and is not
        // repeated by openAudioSource(). An unknown type is also reported differently from an
        // unsupported one.
        EXPECT_EQ(1, capture.count(QStringLiteral("Unknown file type:")))
                << allMessages(capture).toStdString();
        EXPECT_EQ(0, capture.count(QStringLiteral("Unsupported file type:")));
    }
}

// A FLAC file that the FLAC decoder rejects goes to libsndfile; when that
// refuses it too, the first provider is asked again in permissive mode,
// and its failure there ends the search without a third attempt.
TEST(SoundSourceProxyFallbackTest, StrictThroughAllProvidersThenPermissive) {
    QTemporaryDir tempDir;
    ASSERT_TRUE(tempDir.isValid());
    const QString filePath = tempDir.filePath(QStringLiteral("broken.flac"));
    // The stream starts with the right FLAC marker, but the 64 bytes after it are no valid
    // metadata, so the file looks like FLAC and still cannot be decoded.
    ASSERT_TRUE(writeFile(filePath, QByteArray("fLaC") + QByteArray(64, '\x7f')));

    // The attempts are counted by their "Opening file" messages, so the log level is set before
    // the proxy opens anything.
    const LogLevelScope debugLevel(3);
    MessageCapture capture;
    SoundSourceProxy proxy(QUrl::fromLocalFile(filePath));
    EXPECT_FALSE(proxy.openAudioSource());
    const QStringList opens = capture.messages().filter(QStringLiteral("Opening file"));
    // Fatal on a mismatch, because the checks below index all three entries.
    ASSERT_EQ(3, opens.size()) << allMessages(capture).toStdString();
    EXPECT_TRUE(opens[0].contains(QStringLiteral("libFLAC")) && opens[0].contains("Strict"));
    EXPECT_TRUE(opens[1].contains(QStringLiteral("libsndfile")) && opens[1].contains("Strict"));
    EXPECT_TRUE(opens[2].contains(QStringLiteral("libFLAC")) && opens[2].contains("Permissive"));
    // Three attempts lead to one final message; the failure is reported for the file, not for each
    // provider.
    EXPECT_EQ(1, capture.count(QStringLiteral("Failed to open file")));
}

// Opus data in a file named ".ogg": the Vorbis decoder refuses it, and the
// next provider for "ogg" decodes it.
TEST(SoundSourceProxyFallbackTest, FileOfAnotherKindGoesToTheNextProvider) {
    QTemporaryDir tempDir;
    ASSERT_TRUE(tempDir.isValid());
    const QString filePath = tempDir.filePath(QStringLiteral("opus.ogg"));
    // Copied under the new name because the provider list follows the suffix: ".ogg" gives
    // OggVorbis first and libsndfile second.
    ASSERT_TRUE(QFile::copy(testFilePath(QStringLiteral("cover-test.opus")), filePath));

    SoundSourceProxy proxy(QUrl::fromLocalFile(filePath));
    const tarvo::AudioSourcePointer pAudioSource = proxy.openAudioSource();
    ASSERT_TRUE(pAudioSource);
    // After a successful open the proxy names the provider that decoded the file, not the first
    // candidate for its type.
    EXPECT_EQ("libsndfile", proxy.getSoundSourceProvider()->getName().toStdString());
    EXPECT_FALSE(pAudioSource->frameIndexRange().empty());
}

TEST(SoundSourceProxyFallbackTest, EmptyStreamOpensWithAWarning) {
    QTemporaryDir tempDir;
    ASSERT_TRUE(tempDir.isValid());
    const QString filePath = tempDir.filePath(QStringLiteral("nothing.flac"));
    FLAC__StreamEncoder* pEncoder = FLAC__stream_encoder_new();
    // libFLAC accepts these settings only before the encoder is initialized.
    FLAC__stream_encoder_set_channels(pEncoder, 2);
    FLAC__stream_encoder_set_bits_per_sample(pEncoder, 16);
    FLAC__stream_encoder_set_sample_rate(pEncoder, 44100);
    ASSERT_EQ(FLAC__STREAM_ENCODER_INIT_STATUS_OK,
            FLAC__stream_encoder_init_file(
                    pEncoder, QFile::encodeName(filePath).constData(), nullptr, nullptr));
    // Finishing without having passed any samples leaves a well-formed FLAC file with zero frames.
    // It has to come before the proxy opens the path, since it completes and closes the file.
    FLAC__stream_encoder_finish(pEncoder);
    FLAC__stream_encoder_delete(pEncoder);

    MessageCapture capture;
    SoundSourceProxy proxy(QUrl::fromLocalFile(filePath));
    const tarvo::AudioSourcePointer pAudioSource = proxy.openAudioSource();
    // An empty stream is not an error: the source exists, its frame range is empty and a warning
    // tells so.
    ASSERT_TRUE(pAudioSource);
    EXPECT_TRUE(pAudioSource->frameIndexRange().empty());
    EXPECT_TRUE(allMessages(capture).contains(QStringLiteral("File is empty")));
}

TEST(SoundSourceProxyFallbackTest, AudioSourceOutlivesItsProxyAndKeepsTheTrack) {
    TrackPointer pTrack =
            Track::createUncached(QFileInfo(testFilePath(QStringLiteral("cover-test.flac"))));
    // Watches the track without keeping it alive, so the test can tell when the last owner lets
    // go.
    TrackWeakPointer pWeakTrack = pTrack;
    tarvo::AudioSourcePointer pAudioSource;
    {
        SoundSourceProxy proxy(pTrack);
        pAudioSource = proxy.openAudioSource();
        ASSERT_TRUE(pAudioSource);
        // The proxy records what the decoder found.
        EXPECT_EQ(2, pTrack->getChannels());
        EXPECT_EQ(44100, pTrack->getSampleRate());
        EXPECT_EQ(2.0, pTrack->getDuration(Track::DurationRounding::NONE));
        // A second open hands out the same source.
        EXPECT_EQ(pAudioSource, proxy.openAudioSource());
    }
    // The proxy is gone by now and this drops the test's own reference, so the audio source alone
    // keeps the track.
    pTrack.reset();
    EXPECT_FALSE(pWeakTrack.expired());
    // Two channels of 1000 frames, 2000 samples.
    tarvo::SampleBuffer buffer(2 * 1000);
    // Reads frames 1000 to 1999. The file has 2.0 s at 44100 Hz, 88200 frames, so the request lies
    // inside the stream and the returned range must equal it. This shows that the source still
    // decodes without its proxy.
    EXPECT_EQ(tarvo::IndexRange::forward(1000, 1000),
            pAudioSource
                    ->readSampleFrames(tarvo::WritableSampleFrames(
                            tarvo::IndexRange::forward(1000, 1000),
                            tarvo::SampleBuffer::WritableSlice(buffer)))
                    .frameIndexRange());
    // Releasing the source must free the track at once; a remaining reference, for instance a
    // cycle between the two, would keep the weak pointer alive.
    pAudioSource.reset();
    EXPECT_TRUE(pWeakTrack.expired());
}

// Artist and title that the tags lack come from the file name.
TEST(SoundSourceProxyUpdateTest, MissingArtistAndTitleFromTheFileName) {
    QTemporaryDir tempDir;
    ASSERT_TRUE(tempDir.isValid());
    struct Case {
        const char* fileName;
        const char* artist;
        const char* title;
    };
    // " - " with its spaces separates artist from title, and underscores in the name become
    // spaces. The bare hyphens of "A-B-C" separate nothing, so the whole name becomes the title
    // and the artist stays empty.
    for (const Case c : {Case{"Some_Artist - Some_Title.wav", "Some Artist", "Some Title"},
                 Case{"A-B-C.wav", "", "A-B-C"}, Case{"Plain Title.wav", "", "Plain Title"}}) {
        SCOPED_TRACE(c.fileName);
        const QString filePath = tempDir.filePath(QString::fromLatin1(c.fileName));
        ASSERT_TRUE(writeWav(filePath));
        const TrackPointer pTrack = Track::createUncached(QFileInfo(filePath));
        SoundSourceProxy(pTrack).updateTrackFromSource();
        EXPECT_EQ(c.artist, pTrack->getArtist().toStdString());
        EXPECT_EQ(c.title, pTrack->getTitle().toStdString());
        EXPECT_EQ("wav", pTrack->getType().toStdString());
        // No embedded cover: the default cover info.
        EXPECT_TRUE(pTrack->getCoverInfo() == CoverInfoRelative());
    }
}

// A track that agreed with its file keeps its values, its embedded cover
// included, when its tags cannot be read any more.
TEST(SoundSourceProxyUpdateTest, SynchronizedTrackKeepsItsValuesWhenTheImportFails) {
    QTemporaryDir tempDir;
    ASSERT_TRUE(tempDir.isValid());
    const QString filePath = tempDir.filePath(QStringLiteral("tagged.mp3"));
    // A private copy, because the test deletes the file later.
    ASSERT_TRUE(QFile::copy(testFilePath(QStringLiteral("TOAL_TPE2.mp3")), filePath));
    const TrackPointer pTrack = Track::createUncached(QFileInfo(filePath));
    SoundSourceProxy(pTrack).updateTrackFromSource();
    // These conditions are the starting point of the test: without a synchronized track and an
    // embedded cover the comparison below would prove nothing.
    ASSERT_TRUE(pTrack->isMetadataSynchronized());
    ASSERT_EQ(CoverInfoRelative::METADATA, pTrack->getCoverInfo().type);
    // The first import changed the track. Cleared here, the dirty flag checked at the end can come
    // only from the second import.
    pTrack->markClean();
    tarvo::TrackMetadata metadataBefore;
    pTrack->getTrackMetadata(&metadataBefore);
    const CoverInfoRelative coverInfoBefore = pTrack->getCoverInfo();

    // The sound source is made without reading the file; its tag import
    // then finds nothing.
    ASSERT_TRUE(QFile::remove(filePath));
    // Again asks for another import although the track is already synchronized, so the failing
    // path is really taken.
    SoundSourceProxy(pTrack).updateTrackFromSource(
            SoundSourceProxy::ImportTrackMetadataMode::Again);
    tarvo::TrackMetadata metadataAfter;
    pTrack->getTrackMetadata(&metadataAfter);
    EXPECT_TRUE(metadataBefore == metadataAfter);
    // Equality alone would also hold for two empty sets of metadata; a known value rules that out.
    EXPECT_EQ("TITLE2", metadataAfter.getTrackInfo().getArtist().toStdString());
    EXPECT_TRUE(coverInfoBefore == pTrack->getCoverInfo());
    EXPECT_TRUE(pTrack->isMetadataSynchronized());
    EXPECT_FALSE(pTrack->isDirty());
}

// A file whose tags cannot be read leaves the track unsynchronized, so the
// next import in "once" mode reads it again.
TEST(SoundSourceProxyUpdateTest, UnreadableFileIsReadAgainOnce) {
    QTemporaryDir tempDir;
    ASSERT_TRUE(tempDir.isValid());
    const QString filePath = tempDir.filePath(QStringLiteral("Some Artist - Some Title.mp3"));
    // 17 bytes repeated 200 times give 3400 bytes of plain text, with neither tags nor audio for
    // the MP3 decoder to find.
    ASSERT_TRUE(writeFile(filePath, QByteArray("no audio in here ").repeated(200)));
    const TrackPointer pTrack = Track::createUncached(QFileInfo(filePath));
    {
        MessageCapture capture;
        SoundSourceProxy(pTrack).updateTrackFromSource();
        EXPECT_TRUE(allMessages(capture).contains(QStringLiteral("Failed to import track metadata")));
    }
    // The title is filled from the file name even though the import failed, but that must not
    // count as agreement with the file, or the later import would be skipped.
    EXPECT_FALSE(pTrack->isMetadataSynchronized());
    EXPECT_EQ("Some Title", pTrack->getTitle().toStdString());

    // QFile::copy() does not overwrite an existing file, so the old one has to go first.
    ASSERT_TRUE(QFile::remove(filePath));
    ASSERT_TRUE(QFile::copy(testFilePath(QStringLiteral("TOAL_TPE2.mp3")), filePath));
    // The same call with the same default mode as before; it reads the file only because the track
    // was left unsynchronized. The artist from the tags then replaces the one taken from the file
    // name.
    SoundSourceProxy(pTrack).updateTrackFromSource();
    EXPECT_TRUE(pTrack->isMetadataSynchronized());
    EXPECT_EQ("TITLE2", pTrack->getArtist().toStdString());
}

TEST(SoundSourceProxyUpdateTest, UncachedImportsReadTagsAndCover) {
    const QFileInfo fileInfo(testFilePath(QStringLiteral("TOAL_TPE2.mp3")));
    const TrackPointer pTrack = SoundSourceProxy::importUncachedTrack(fileInfo, nullptr);
    ASSERT_TRUE(pTrack);
    EXPECT_EQ("TITLE2", pTrack->getArtist().toStdString());
    EXPECT_TRUE(pTrack->isMetadataSynchronized());
    const QImage cover = SoundSourceProxy::importUncachedCoverImage(fileInfo, nullptr);
    EXPECT_FALSE(cover.isNull());
    // Ties the two imports together: the hash stored with the track must be that of the very image
    // the cover import returns.
    EXPECT_EQ(pTrack->getCoverInfo().hash, CoverArtUtils::calculateHash(cover));
}

TEST(SoundSourceProxyPluginPathTest, OnlyTheCommandLineAndTheApplicationFolder) {
    QTemporaryDir tempDir;
    ASSERT_TRUE(tempDir.isValid());
    // The arguments belong to a process-wide instance, so this setting would reach later tests if
    // it were not parsed anew below. The first entry stands for the program name.
    ASSERT_TRUE(CommandLineArgs::instance().parse(
            {QStringLiteral("tarvo"), QStringLiteral("--pluginPath"), tempDir.path()}));
    QList<QDir> paths = SoundSourceProxy::getSoundSourcePluginPaths();
    ASSERT_FALSE(paths.isEmpty());
    // The folder from the command line comes before the application's own.
    EXPECT_EQ(QDir(tempDir.path()), paths.front());
    const QDir appPluginDir(QCoreApplication::applicationDirPath() +
            QStringLiteral("/plugins/soundsource"));
    // The application folder is listed only if it exists, which depends on where the tests run, so
    // the expected count is 2 or 1 here and 1 or 0 without the option.
    EXPECT_EQ(appPluginDir.exists() ? 2 : 1, paths.size());
    // The defaults name no folder of their own.
    ASSERT_TRUE(CommandLineArgs::instance().parse({QStringLiteral("tarvo")}));
    paths = SoundSourceProxy::getSoundSourcePluginPaths();
    EXPECT_EQ(appPluginDir.exists() ? 1 : 0, paths.size());
}

} // namespace
