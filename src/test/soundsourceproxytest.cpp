/*
 * Checks that audio files can be opened and their metadata read, and above all that decoded
 * samples don't depend on how a position was reached. The decoding tests loop over the sample
 * files whose suffix has a registered decoder and open each through openAudioSource. They compare
 * a source that reads straight on with a second one that seeks or skips, first by frame range and
 * then by sample. An index counts frames, while buffers are sized in samples, so frames2samples
 * converts between them. A null source from the helper makes a test go on to the next file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QtDebug>
#include <cmath>

#include "sources/audiosourcestereoproxy.h"
#include "sources/soundsourceopus.h"
#include "sources/soundsourceproxy.h"
#include "test/registeredsuffixes.h"
#include "test/tarvotest.h"
#include "track/track.h"
#include "track/trackmetadata.h"
#include "util/samplebuffer.h"

namespace {

// Resolved against the working directory at program start, so the tests must be started from the
// directory that contains src.
const QDir kTestDir(QDir::current().absoluteFilePath(QStringLiteral("src/test/id3-test-data")));

// From 512 on, powers of two alternate with one and a half times their value, for example 512,
// 768, 1024, 1536. The largest entry must not exceed kMaxFramesPerRead, which is the limit given
// to the stereo proxy.
const SINT kReadFrameCounts[] = {
        256, 512, 768, 1024, 1536, 2048, 3072, 4096, 6144, 8192, 12288, 16384, 24576, 32768};

const SINT kMaxFramesPerRead = 32768;

class SoundSourceProxyTest : public TarvoTest {
  protected:
    enum class OpenAudioSourceMode {
        Default = 0,
        // For tests that leave out files handled by the provider named FFmpeg.
        SkipFFmpeg = 1,
    };

    SoundSourceProxyTest()
            : m_skipSampleBuffer(kMaxFramesPerRead) {
    }

    static QStringList supportedFileNameSuffixes() {
        const QStringList candidates = {
                QStringLiteral(".aiff"),
                QStringLiteral(".flac"),
                QStringLiteral(".m4a"),
                QStringLiteral("-png.mp3"),
                QStringLiteral(".ogg"),
                QStringLiteral(".opus"),
                QStringLiteral(".wav"),
                QStringLiteral(".wv"),
        };
        // Fails the test when no decoder is registered for any of them.
        return registeredFileNameSuffixes(candidates);
    }

    // Appends each suffix to one base name. A suffix can be more than an extension: "-png.mp3"
    // gives cover-test-png.mp3.
    static QStringList testFilePaths() {
        QStringList filePaths;
        for (const QString& suffix : supportedFileNameSuffixes()) {
            filePaths.append(kTestDir.absoluteFilePath(QStringLiteral("cover-test") + suffix));
        }
        return filePaths;
    }

    // Opens a file as a new, independent source with two channels. The result is null if the file
    // is skipped or can't be opened, so callers must check it. Each call starts afresh, which lets
    // tests hold several sources of the same file at different positions.
    static tarvo::AudioSourcePointer openAudioSource(const QString& filePath,
            OpenAudioSourceMode mode = OpenAudioSourceMode::Default) {
        const TrackPointer pTrack = Track::createUncached(QFileInfo(filePath));
        SoundSourceProxy proxy(pTrack);
        if (mode == OpenAudioSourceMode::SkipFFmpeg) {
            // The provider is checked before anything is opened, so a skipped file leaves no
            // failure behind.
            const tarvo::SoundSourceProviderPointer pProvider = proxy.getSoundSourceProvider();
            if (pProvider && pProvider->getName() == QStringLiteral("FFmpeg")) {
                qWarning() << "Disabling test for FFmpeg:" << filePath;
                return tarvo::AudioSourcePointer();
            }
        }
        tarvo::AudioSource::OpenParams openParams;
        openParams.setChannelCount(2);
        tarvo::AudioSourcePointer pAudioSource = proxy.openAudioSource(openParams);
        // Records the failure here, so a caller can simply move on to the next file. A fatal
        // ASSERT can't be used, because it needs a function that returns void.
        EXPECT_FALSE(!pAudioSource);
        if (!pAudioSource) {
            return pAudioSource;
        }
        // The two channels in the parameters are a request, and a decoder may still deliver
        // another count. The proxy then turns its output into stereo, with a limit on the frames
        // per read that covers the largest count used here.
        if (pAudioSource->channelCount() != 2) {
            pAudioSource = tarvo::AudioSourcePointer(
                    new tarvo::AudioSourceStereoProxy(pAudioSource, kMaxFramesPerRead));
        }
        EXPECT_EQ(2, pAudioSource->channelCount());
        return pAudioSource;
    }

    // Moves a source forward by decoding the frames of skipRange in pieces and dropping them, so
    // that no seek is needed. An empty range returns at once without a read. For 40000 stereo
    // frames it asks for 16384, 16384 and then 7232 frames.
    tarvo::IndexRange skipByReading(
            const tarvo::AudioSourcePointer& pAudioSource, const tarvo::IndexRange& skipRange) {
        tarvo::IndexRange skippedRange;
        while (skippedRange.length() < skipRange.length()) {
            // The buffer size is divided by the channel count to get frames, and the rest of the
            // range caps the last piece so that nothing past its end is read.
            const SINT readLength = std::min(
                    m_skipSampleBuffer.size() / pAudioSource->channelCount(),
                    skipRange.length() - skippedRange.length());
            // The range skipped so far starts out empty and has no useful end yet, so the first
            // piece takes its start from skipRange.
            const auto nextRange = tarvo::IndexRange::forward(
                    skippedRange.empty() ? skipRange.start() : skippedRange.end(), readLength);
            EXPECT_FALSE(nextRange.empty());
            // The intersection equals nextRange only if nextRange lies completely inside
            // skipRange.
            EXPECT_TRUE(intersect(nextRange, skipRange) == nextRange);
            const auto readRange = pAudioSource
                                           ->readSampleFrames(tarvo::WritableSampleFrames(
                                                   nextRange,
                                                   tarvo::SampleBuffer::WritableSlice(
                                                           m_skipSampleBuffer)))
                                           .frameIndexRange();
            // Without this exit the loop would never end at a source that delivers nothing, as the
            // skipped length would stop growing.
            if (readRange.empty()) {
                return skippedRange;
            }
            EXPECT_TRUE(readRange.start() == nextRange.start());
            EXPECT_TRUE(intersect(readRange, skipRange) == readRange);
            if (skippedRange.empty()) {
                skippedRange = readRange;
            } else {
                skippedRange = span(skippedRange, nextRange);
            }
        }
        return skippedRange;
    }

    tarvo::SampleBuffer m_skipSampleBuffer;
};

// Demands exact equality without a tolerance. The index in the message counts samples: with two
// interleaved channels, index 7 is the second channel of frame 3.
void expectSamplesIdentical(
        SINT size, const CSAMPLE* expected, const CSAMPLE* actual, const char* errorMessage) {
    for (SINT i = 0; i < size; ++i) {
        EXPECT_EQ(expected[i], actual[i]) << "Mismatch at " << i << ": " << errorMessage;
    }
}

// Allows each sample to differ by the limit that the Opus source itself declares.
void expectSamplesWithinOpusTolerance(
        SINT size, const CSAMPLE* expected, const CSAMPLE* actual, const char* errorMessage) {
    for (SINT i = 0; i < size; ++i) {
        EXPECT_NEAR(expected[i], actual[i], tarvo::SoundSourceOpus::kMaxDecodingError)
                << "Mismatch at " << i << ": " << errorMessage;
    }
}

void expectDecodedSamplesEqual(const QString& filePath, SINT size, const CSAMPLE* expected,
        const CSAMPLE* actual, const char* errorMessage) {
    // The choice goes by the end of the path and is case-sensitive, which fits the lower-case
    // suffixes the paths are built from.
    if (filePath.endsWith(QStringLiteral(".opus"))) {
        expectSamplesWithinOpusTolerance(size, expected, actual, errorMessage);
    } else {
        expectSamplesIdentical(size, expected, actual, errorMessage);
    }
}

// Reads into the start of pBuffer, which must have room for all the requested frames. The range of
// the result tells what was really read and can be shorter than the request, so callers go by it
// and not by the requested length.
tarvo::ReadableSampleFrames readSampleFrames(const tarvo::AudioSourcePointer& pAudioSource,
        tarvo::IndexRange frameIndexRange, tarvo::SampleBuffer* pBuffer) {
    return pAudioSource->readSampleFrames(tarvo::WritableSampleFrames(
            frameIndexRange, tarvo::SampleBuffer::WritableSlice(*pBuffer)));
}

TEST_F(SoundSourceProxyTest, open) {
    for (const QString& filePath : testFilePaths()) {
        // A failed ASSERT ends the whole test, while a source that doesn't open only skips this
        // file.
        ASSERT_TRUE(SoundSourceProxy::isFileNameSupported(filePath));
        const tarvo::AudioSourcePointer pAudioSource = openAudioSource(filePath);
        if (!pAudioSource) {
            continue;
        }
        EXPECT_LT(0, pAudioSource->channelCount());
        EXPECT_LT(0, pAudioSource->sampleRate());
        EXPECT_FALSE(pAudioSource->frameIndexRange().empty());
    }
}

TEST_F(SoundSourceProxyTest, openEmptyFile) {
    for (const QString& fileNameSuffix : supportedFileNameSuffixes()) {
        // The X characters are replaced to make the name unique, and the suffix stays at the end,
        // so the name still looks like a supported audio file.
        QTemporaryFile tmpFile(QStringLiteral("emptyXXXXXX") + fileNameSuffix);
        qDebug() << "Created testing to open empty file:" << tmpFile.fileName();
        // Opening creates the file on disk. Closing it straight away leaves it there with zero
        // bytes until tmpFile goes out of scope at the end of the pass.
        tmpFile.open();
        tmpFile.close();

        ASSERT_TRUE(SoundSourceProxy::isFileNameSupported(tmpFile.fileName()));
        const TrackPointer pTrack = Track::createUncached(QFileInfo(tmpFile.fileName()));
        SoundSourceProxy proxy(pTrack);
        // Calls the proxy directly, because the fixture's helper would record a failure for the
        // null source that is expected here.
        const tarvo::AudioSourcePointer pAudioSource = proxy.openAudioSource();
        EXPECT_TRUE(!pAudioSource);
    }
}

TEST_F(SoundSourceProxyTest, readArtist) {
    const TrackPointer pTrack =
            Track::createUncached(QFileInfo(kTestDir.absoluteFilePath(QStringLiteral("artist.mp3"))));
    SoundSourceProxy proxy(pTrack);
    tarvo::TrackMetadata trackMetadata;
    EXPECT_EQ(tarvo::MetadataSource::ImportResult::Succeeded,
            proxy.importTrackMetadata(&trackMetadata));
    EXPECT_QSTRING_EQ("Test Artist", trackMetadata.getTrackInfo().getArtist());
}

TEST_F(SoundSourceProxyTest, TOAL_TPE2) {
    const TrackPointer pTrack = Track::createUncached(
            QFileInfo(kTestDir.absoluteFilePath(QStringLiteral("TOAL_TPE2.mp3"))));
    SoundSourceProxy proxy(pTrack);
    tarvo::TrackMetadata trackMetadata;
    EXPECT_EQ(tarvo::MetadataSource::ImportResult::Succeeded,
            proxy.importTrackMetadata(&trackMetadata));
    // The three expected strings all differ, so mixing up any two of these fields would make the
    // test fail.
    EXPECT_QSTRING_EQ("TITLE2", trackMetadata.getTrackInfo().getArtist());
    EXPECT_QSTRING_EQ("ARTIST", trackMetadata.getAlbumInfo().getTitle());
    EXPECT_QSTRING_EQ("TITLE", trackMetadata.getAlbumInfo().getArtist());
    // A tag without a comment frame gives no comment at all.
    EXPECT_TRUE(trackMetadata.getTrackInfo().getComment().isNull());
}

// Reads each file in consecutive chunks and, for every chunk, has a second source jump to the same
// range twice, once forward and once back. Each time both must yield the same frames and matching
// samples.
TEST_F(SoundSourceProxyTest, seekForwardBackward) {
    const SINT kReadFrameCount = 10000;
    for (const QString& filePath : testFilePaths()) {
        ASSERT_TRUE(SoundSourceProxy::isFileNameSupported(filePath));
        qDebug() << "Seek forward/backward test:" << filePath;
        const tarvo::AudioSourcePointer pContReadSource = openAudioSource(filePath);
        if (!pContReadSource) {
            continue;
        }
        tarvo::SampleBuffer contReadData(pContReadSource->frames2samples(kReadFrameCount));
        tarvo::SampleBuffer seekReadData(pContReadSource->frames2samples(kReadFrameCount));

        SINT contFrameIndex = pContReadSource->frameIndexRange().start();
        while (pContReadSource->frameIndexRange().containsIndex(contFrameIndex)) {
            // The last chunk may reach past the end of the file, in which case the read returns
            // fewer frames.
            const auto readFrameIndexRange =
                    tarvo::IndexRange::forward(contFrameIndex, kReadFrameCount);
            qDebug() << "Seeking and reading" << readFrameIndexRange;

            const tarvo::ReadableSampleFrames contSampleFrames =
                    readSampleFrames(pContReadSource, readFrameIndexRange, &contReadData);
            // Also keeps the loop going forward: with an empty result contFrameIndex would stay
            // put and the loop would not end.
            ASSERT_FALSE(contSampleFrames.frameIndexRange().empty());
            ASSERT_TRUE(contSampleFrames.frameIndexRange() <= readFrameIndexRange);
            ASSERT_EQ(contSampleFrames.frameIndexRange().start(), readFrameIndexRange.start());
            // Advances by the frames really read, so a short read leaves no gap. A file with
            // frames 0 to 25000 gives chunks at 0, 10000 and 20000, the last with 5000 frames.
            contFrameIndex += contSampleFrames.frameIndexRange().length();
            const SINT sampleCount =
                    pContReadSource->frames2samples(contSampleFrames.frameIndexRange().length());

            // Opened anew for each chunk, so that its first read has to jump from the start of the
            // file to the chunk.
            const tarvo::AudioSourcePointer pSeekReadSource = openAudioSource(filePath);
            ASSERT_FALSE(!pSeekReadSource);
            ASSERT_EQ(pContReadSource->channelCount(), pSeekReadSource->channelCount());
            ASSERT_EQ(pContReadSource->frameIndexRange(), pSeekReadSource->frameIndexRange());

            // Seeking forward to the range's start
            tarvo::ReadableSampleFrames seekSampleFrames =
                    readSampleFrames(pSeekReadSource, readFrameIndexRange, &seekReadData);
            // The ranges must match before the samples are compared, because sampleCount comes
            // from the other source. After a shorter read the rest of seekReadData would hold old
            // samples.
            ASSERT_EQ(contSampleFrames.frameIndexRange(), seekSampleFrames.frameIndexRange());
            expectDecodedSamplesEqual(filePath, sampleCount, &contReadData[0], &seekReadData[0],
                    "Decoding mismatch after seeking forward");

            // Seeking backward to the range's start
            seekSampleFrames = readSampleFrames(pSeekReadSource, readFrameIndexRange, &seekReadData);
            ASSERT_EQ(contSampleFrames.frameIndexRange(), seekSampleFrames.frameIndexRange());
            expectDecodedSamplesEqual(filePath, sampleCount, &contReadData[0], &seekReadData[0],
                    "Decoding mismatch after seeking backward");
        }
    }
}

// Moves two sources through a file with growing gaps between the chunks. Both get across a gap by
// reading, but in pieces of different sizes, and must then deliver the same chunk. The whole run
// is repeated for each read size.
TEST_F(SoundSourceProxyTest, skipAndRead) {
    for (const SINT kReadFrameCount : kReadFrameCounts) {
        for (const QString& filePath : testFilePaths()) {
            ASSERT_TRUE(SoundSourceProxy::isFileNameSupported(filePath));
            qDebug() << "Skip and read test:" << filePath;
            const tarvo::AudioSourcePointer pContReadSource = openAudioSource(filePath);
            if (!pContReadSource) {
                continue;
            }
            SINT contFrameIndex = pContReadSource->frameIndexRange().start();

            const tarvo::AudioSourcePointer pSkipReadSource = openAudioSource(filePath);
            ASSERT_FALSE(!pSkipReadSource);
            ASSERT_EQ(pContReadSource->channelCount(), pSkipReadSource->channelCount());
            ASSERT_EQ(pContReadSource->frameIndexRange(), pSkipReadSource->frameIndexRange());
            SINT skipFrameIndex = pSkipReadSource->frameIndexRange().start();

            tarvo::SampleBuffer contReadData(pContReadSource->frames2samples(kReadFrameCount));
            tarvo::SampleBuffer skipReadData(pSkipReadSource->frames2samples(kReadFrameCount));

            SINT minFrameIndex = pContReadSource->frameIndexRange().start();
            SINT skipCount = 1;
            // The condition itself moves the position on, by the gap worked out in the pass
            // before. With 256-frame chunks from index 0, the chunks start at 1, 258 and 579.
            while (pContReadSource->frameIndexRange().containsIndex(minFrameIndex += skipCount)) {
                // The next gap is about a quarter of the current position, so long files don't
                // take too many passes. Adding 1 keeps it above zero: position 1 gives 1, position
                // 258 gives 65.
                skipCount = minFrameIndex / 4 + 1;
                qDebug() << "Skipping to:" << minFrameIndex;
                const auto readFrameIndexRange =
                        tarvo::IndexRange::forward(minFrameIndex, kReadFrameCount);

                // Read (and discard) the frames before the position
                ASSERT_LE(contFrameIndex, minFrameIndex);
                // Drops the gap in pieces of at most kReadFrameCount frames, which is all that
                // contReadData can hold. The smaller last piece makes the loop stop exactly at
                // minFrameIndex.
                while (contFrameIndex < minFrameIndex) {
                    const auto skippedSampleFrames = readSampleFrames(pContReadSource,
                            tarvo::IndexRange::forward(contFrameIndex,
                                    std::min(kReadFrameCount, minFrameIndex - contFrameIndex)),
                            &contReadData);
                    ASSERT_FALSE(skippedSampleFrames.frameIndexRange().empty());
                    ASSERT_EQ(contFrameIndex, skippedSampleFrames.frameIndexRange().start());
                    contFrameIndex += skippedSampleFrames.frameIndexRange().length();
                }
                ASSERT_EQ(minFrameIndex, contFrameIndex);
                const auto contSampleFrames =
                        readSampleFrames(pContReadSource, readFrameIndexRange, &contReadData);
                ASSERT_FALSE(contSampleFrames.frameIndexRange().empty());
                ASSERT_TRUE(contSampleFrames.frameIndexRange() <= readFrameIndexRange);
                ASSERT_EQ(contSampleFrames.frameIndexRange().start(), readFrameIndexRange.start());
                contFrameIndex += contSampleFrames.frameIndexRange().length();
                const SINT sampleCount = pContReadSource->frames2samples(
                        contSampleFrames.frameIndexRange().length());

                // Skip the frames before the position by reading them
                ASSERT_LE(skipFrameIndex, minFrameIndex);
                while (skipFrameIndex < minFrameIndex) {
                    // Uses the fixture's own buffer, so the piece size here doesn't depend on
                    // kReadFrameCount.
                    const auto skippedFrameIndexRange = skipByReading(pSkipReadSource,
                            tarvo::IndexRange::between(skipFrameIndex, minFrameIndex));
                    // An empty result would leave skipFrameIndex unchanged and repeat the loop
                    // forever.
                    ASSERT_FALSE(skippedFrameIndexRange.empty());
                    ASSERT_EQ(skippedFrameIndexRange.start(), skipFrameIndex);
                    skipFrameIndex += skippedFrameIndexRange.length();
                }
                ASSERT_EQ(minFrameIndex, skipFrameIndex);
                const auto skippedSampleFrames =
                        readSampleFrames(pSkipReadSource, readFrameIndexRange, &skipReadData);
                // Has to follow every read, as the next pass takes this index for the place where
                // the source stands.
                skipFrameIndex += skippedSampleFrames.frameIndexRange().length();

                // Equal ranges also mean that both indices are equal again when the next pass
                // starts.
                ASSERT_EQ(contSampleFrames.frameIndexRange(),
                        skippedSampleFrames.frameIndexRange());
                expectDecodedSamplesEqual(filePath, sampleCount, &contReadData[0],
                        &skipReadData[0], "Decoding mismatch after skipping");

                // Both sources now stand behind the chunk just read: the
                // next position lies beyond it, so that neither source has
                // to move backwards.
                minFrameIndex += contSampleFrames.frameIndexRange().length();
            }
        }
    }
}

// Sends one source back and forth between the start, middle and end of a file and checks each read
// against a new source that got there by reading forward.
TEST_F(SoundSourceProxyTest, seekBoundaries) {
    const SINT kReadFrameCount = 1000;
    for (const QString& filePath : testFilePaths()) {
        ASSERT_TRUE(SoundSourceProxy::isFileNameSupported(filePath));
        qDebug() << "Seek boundaries test:" << filePath;
        const tarvo::AudioSourcePointer pSeekReadSource =
                openAudioSource(filePath, OpenAudioSourceMode::SkipFFmpeg);
        if (!pSeekReadSource) {
            continue;
        }
        tarvo::SampleBuffer seekReadData(pSeekReadSource->frames2samples(kReadFrameCount));

        const SINT startIndex = pSeekReadSource->frameIndexRange().start();
        const SINT endIndex = pSeekReadSource->frameIndexRange().end();
        const SINT midIndex =
                startIndex + pSeekReadSource->frameIndexRange().length() / 2;
        // The order matters, since the same source is used for all entries and each read starts
        // from where the last one ended. The list jumps between both ends and also asks for
        // endIndex, where no frame is left. The offsets of 4000 from the middle need a file of at
        // least 8000 frames.
        const SINT seekFrameIndices[] = {
                startIndex,
                endIndex - 1,
                startIndex + 1,
                endIndex,
                midIndex,
                endIndex,
                startIndex + 1,
                endIndex - 1,
                startIndex,
                endIndex - 4000,
                midIndex,
                midIndex - 4000,
                endIndex - 4000,
                midIndex,
                midIndex + 2000,
        };
        for (const SINT seekFrameIndex : seekFrameIndices) {
            qDebug() << "Reading and verifying"
                     << tarvo::IndexRange::forward(seekFrameIndex, kReadFrameCount);
            // Near the end fewer frames remain than requested. In a file with frames 0 to 50000, a
            // read at 49999 must give one frame and a read at 50000 none.
            const auto expectedFrameIndexRange = intersect(
                    tarvo::IndexRange::forward(seekFrameIndex, kReadFrameCount),
                    pSeekReadSource->frameIndexRange());

            const tarvo::AudioSourcePointer pContReadSource = openAudioSource(filePath);
            ASSERT_FALSE(!pContReadSource);
            ASSERT_EQ(pSeekReadSource->channelCount(), pContReadSource->channelCount());
            ASSERT_EQ(pSeekReadSource->frameIndexRange(), pContReadSource->frameIndexRange());
            // Brings the reference source to the position by decoding everything before it, so its
            // samples don't depend on seeking.
            const auto skipFrameIndexRange = skipByReading(pContReadSource,
                    tarvo::IndexRange::between(
                            pContReadSource->frameIndexRange().start(), seekFrameIndex));
            // Nothing is skipped when the position is the start of the file. Otherwise the skip
            // must end exactly at the position, or the next read would not continue straight on.
            ASSERT_TRUE(skipFrameIndexRange.empty() ||
                    (skipFrameIndexRange.end() == seekFrameIndex));
            tarvo::SampleBuffer contReadData(pContReadSource->frames2samples(kReadFrameCount));
            const auto contSampleFrames = readSampleFrames(pContReadSource,
                    tarvo::IndexRange::forward(seekFrameIndex, kReadFrameCount), &contReadData);
            ASSERT_EQ(expectedFrameIndexRange, contSampleFrames.frameIndexRange());

            const auto seekSampleFrames = readSampleFrames(pSeekReadSource,
                    tarvo::IndexRange::forward(seekFrameIndex, kReadFrameCount), &seekReadData);
            ASSERT_EQ(expectedFrameIndexRange, seekSampleFrames.frameIndexRange());
            // At endIndex both sources return no frames, which leaves no samples to compare.
            if (!seekSampleFrames.frameIndexRange().empty()) {
                expectDecodedSamplesEqual(filePath,
                        pSeekReadSource->frames2samples(
                                seekSampleFrames.frameIndexRange().length()),
                        &contReadData[0], &seekReadData[0], "Decoding mismatch after seeking");
            }
        }
    }
}

// Asks for 1000 frames at 500 before the end and expects exactly the 500 that exist, not a failure
// and not an empty result.
TEST_F(SoundSourceProxyTest, readBeyondEnd) {
    const SINT kReadFrameCount = 1000;
    for (const QString& filePath : testFilePaths()) {
        ASSERT_TRUE(SoundSourceProxy::isFileNameSupported(filePath));
        qDebug() << "read beyond end test:" << filePath;
        const tarvo::AudioSourcePointer pAudioSource = openAudioSource(filePath);
        if (!pAudioSource) {
            continue;
        }
        const SINT seekIndex = pAudioSource->frameIndexRange().end() - 500;
        const SINT remainingFrames = pAudioSource->frameIndexRange().end() - seekIndex;
        // These two checks guard the setup: the read must start inside the file and reach past its
        // end, or the test would prove nothing.
        ASSERT_GT(remainingFrames, 0);
        ASSERT_LT(remainingFrames, kReadFrameCount);
        tarvo::SampleBuffer readBuffer(pAudioSource->frames2samples(kReadFrameCount));
        EXPECT_EQ(tarvo::IndexRange::forward(seekIndex, remainingFrames),
                readSampleFrames(pAudioSource,
                        tarvo::IndexRange::forward(seekIndex, kReadFrameCount), &readBuffer)
                        .frameIndexRange());
    }
}

// Reads the first chunk and then jumps far ahead with the same source, for each read size. Just
// the returned ranges are checked, not the samples, and both chunks must arrive in full.
TEST_F(SoundSourceProxyTest, regressionTestCachingReaderChunkJumpForward) {
    for (const SINT kReadFrameCount : kReadFrameCounts) {
        for (const QString& filePath : testFilePaths()) {
            ASSERT_TRUE(SoundSourceProxy::isFileNameSupported(filePath));
            const tarvo::AudioSourcePointer pAudioSource = openAudioSource(filePath);
            if (!pAudioSource) {
                continue;
            }
            tarvo::SampleBuffer readBuffer(pAudioSource->frames2samples(kReadFrameCount));

            // Read the first chunk
            const auto firstChunkRange = tarvo::IndexRange::forward(
                    pAudioSource->frameIndexRange().start(), kReadFrameCount);
            EXPECT_EQ(firstChunkRange,
                    readSampleFrames(pAudioSource, firstChunkRange, &readBuffer)
                            .frameIndexRange());

            // Jump forward to a chunk near the end
            const SINT x = pAudioSource->frameIndexRange().end() - 2 * kReadFrameCount;
            // Rounds down to a multiple of kReadFrameCount. With an end of 100000 and a count of
            // 32768, x is 34464 and the chunk starts at 32768. Since x lies two counts before the
            // end, the chunk ends at least one count before it, so a short read can't be put down
            // to the end of the file.
            const SINT secondChunkStart = x - x % kReadFrameCount;
            const auto secondChunkRange =
                    tarvo::IndexRange::forward(secondChunkStart, kReadFrameCount);
            EXPECT_EQ(secondChunkRange,
                    readSampleFrames(pAudioSource, secondChunkRange, &readBuffer)
                            .frameIndexRange());
        }
    }
}

} // namespace
