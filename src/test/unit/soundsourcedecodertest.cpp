/*
 * Decodes audio files with the built-in decoders and checks that opening, seeking and reading give
 * the right ranges and samples. The broad tests loop over one static table of decoder cases:
 * openSource() opens the file strictly with a wish for two channels, and read() then fills a
 * buffer of the caller. Reference samples come from readContinuously(), a raw decode or a computed
 * signal, and firstMismatch() compares them with what the source delivers. Several tests first
 * write their input into a temporary directory and close it before a source opens it. Providers
 * and sources are created anew for each use, so the tests share no decoder state.
 */
#include <FLAC/stream_encoder.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "sources/soundsourceopus.h"
#include "sources/soundsourceproviderflac.h"
#include "sources/soundsourceprovidermp3.h"
#include "sources/soundsourceprovideroggvorbis.h"
#include "sources/soundsourceprovideropus.h"
#include "sources/soundsourceprovidersndfile.h"
#include "test/unit/flacbytes.h"
#include "test/unit/messagecapture.h"
#include "test/unit/rawaudiodecoder.h"
#include "util/samplebuffer.h"

namespace tarvo {

namespace {

using rawaudiodecoder::Format;

// Resolves against the working directory, so the tests must be started from the directory that
// contains src/test/id3-test-data.
QString testFilePath(const QString& fileName) {
    return QDir::current().absoluteFilePath(QStringLiteral("src/test/id3-test-data/") + fileName);
}

// Every built-in decoder on a test file of its format; libsndfile also as
// the fallback of the FLAC and Ogg Vorbis decoders.
struct DecoderCase {
    const char* fileName;
    // A factory, not a provider: caseName() and openSource() each call it and get a provider of
    // their own.
    std::function<SoundSourceProviderPointer()> provider;
    // Selects the tolerance of the sample comparison and the extra checks on MP3 errors;
    // openSource() does not look at it.
    Format rawFormat;
    // libsndfile 1.2 seeks inexactly near the end of Ogg Vorbis streams
    // (a library fault); the proxy reaches it for "ogg" files only when the
    // Vorbis decoder has refused the file.
    bool exactSeeks = true;
};

// Turns a provider type into a value that fits in the table. Each call of the returned function
// creates a new provider, owned by the returned pointer.
template<typename Provider>
std::function<SoundSourceProviderPointer()> make() {
    return [] { return SoundSourceProviderPointer(new Provider()); };
}

const std::vector<DecoderCase>& decoderCases() {
    // Built at the first call and shared from then on. Entries that leave out the last value keep
    // exactSeeks at true.
    static const std::vector<DecoderCase> cases = {
            {"cover-test.flac", make<SoundSourceProviderFLAC>(), Format::Flac},
            {"cover-test.flac", make<SoundSourceProviderSndFile>(), Format::SndFile},
            {"cover-test-png.mp3", make<SoundSourceProviderMp3>(), Format::Mp3},
            {"cover-test.ogg", make<SoundSourceProviderOggVorbis>(), Format::OggVorbis},
            {"cover-test.ogg", make<SoundSourceProviderSndFile>(), Format::SndFile, false},
            {"cover-test.opus", make<SoundSourceProviderOpus>(), Format::Opus},
            {"cover-test.wav", make<SoundSourceProviderSndFile>(), Format::SndFile},
            {"cover-test.aiff", make<SoundSourceProviderSndFile>(), Format::SndFile},
    };
    return cases;
}

// The provider's name is needed because cover-test.flac and cover-test.ogg each occur with two
// decoders; the file name alone would not tell which one failed.
std::string caseName(const DecoderCase& c) {
    return std::string(c.fileName) + " with " + c.provider()->getName().toStdString();
}

// Returns null both when the provider creates no source and when the open does not succeed. In the
// first case *pResult is left as it was, so callers preset it to a value that their check would
// reject.
SoundSourcePointer openSource(const DecoderCase& c, const QString& filePath,
        AudioSource::OpenResult* pResult = nullptr) {
    SoundSourcePointer pSource = c.provider()->newSoundSource(QUrl::fromLocalFile(filePath));
    if (!pSource) {
        return pSource;
    }
    AudioSource::OpenParams params;
    // Stereo is a wish. The tests size their sample buffers with frames2samples() of the opened
    // source, not with a fixed factor of 2.
    params.setChannelCount(2);
    const AudioSource::OpenResult result = pSource->open(AudioSource::OpenMode::Strict, params);
    // Stored before the check below, so that the caller can also tell Failed from Aborted when it
    // gets a null source.
    if (pResult) {
        *pResult = result;
    }
    if (result != AudioSource::OpenResult::Succeeded) {
        return SoundSourcePointer();
    }
    return pSource;
}

// Requests the frames from start up to start + count; the range may reach past the end of the
// source. The returned range tells what was really delivered. The buffer must have room for count
// frames, and the next read into it overwrites the samples.
ReadableSampleFrames read(AudioSource* pSource, SampleBuffer* pBuffer, SINT start, SINT count) {
    return pSource->readSampleFrames(WritableSampleFrames(
            IndexRange::forward(start, count), SampleBuffer::WritableSlice(*pBuffer)));
}

// Reads the whole range in chunks: the reference of the seek tests.
std::vector<CSAMPLE> readContinuously(AudioSource* pSource) {
    const SINT chunkFrames = 4096;
    SampleBuffer buffer(pSource->frames2samples(chunkFrames));
    std::vector<CSAMPLE> samples;
    SINT frameIndex = pSource->frameIndexRange().start();
    while (frameIndex < pSource->frameIndexRange().end()) {
        const ReadableSampleFrames readable = read(pSource, &buffer, frameIndex, chunkFrames);
        // Without this exit a source that delivers nothing would keep frameIndex in place and the
        // loop would never end. The result is then too short, which callers notice by comparing
        // its size with the expected one.
        if (readable.frameIndexRange().empty()) {
            break;
        }
        // EXPECT and not ASSERT, because the fatal form returns without a value and compiles only
        // in functions that return void.
        EXPECT_EQ(frameIndex, readable.frameIndexRange().start());
        samples.insert(samples.end(), readable.readableData(),
                readable.readableData() + readable.readableLength());
        // Advances by what was delivered, not by what was requested: after 1000 of 4096 frames the
        // next read starts 1000 frames later, so a short read leaves no gap in the result.
        frameIndex += readable.frameIndexRange().length();
    }
    return samples;
}

// Opus decoding after a seek may differ within a bound; all others must
// give exactly the samples of a continuous read.
CSAMPLE tolerance(const DecoderCase& c) {
    // Zero demands equal samples, since firstMismatch() accepts a difference up to and including
    // the tolerance.
    return c.rawFormat == Format::Opus ? SoundSourceOpus::kMaxDecodingError : 0.0f;
}

// The index of the first sample that differs by more than the tolerance,
// or -1.
SINT firstMismatch(const CSAMPLE* pExpected, const CSAMPLE* pActual, SINT count,
        CSAMPLE maxError) {
    for (SINT i = 0; i < count; ++i) {
        // The negated comparison also catches NaN: any comparison with NaN is false, so such a
        // sample counts as a mismatch, which a plain "greater than" would let pass. A count of 0
        // gives -1, so callers check the lengths first.
        if (!(std::fabs(static_cast<double>(pExpected[i]) - pActual[i]) <= maxError)) {
            return i;
        }
    }
    return -1;
}

// One source is read from front to back as the reference, a second one jumps around in the same
// file. Each answer of the second is compared with the matching section of the reference.
TEST(SoundSourceDecoderTest, RandomSeeksGiveTheSamplesOfAContinuousRead) {
    for (const DecoderCase& c : decoderCases()) {
        if (!c.exactSeeks) {
            continue;
        }
        SCOPED_TRACE(caseName(c));
        const QString filePath = testFilePath(QString::fromLatin1(c.fileName));
        const SoundSourcePointer pContSource = openSource(c, filePath);
        ASSERT_TRUE(pContSource);
        const IndexRange range = pContSource->frameIndexRange();
        // The file must be longer than the largest request of 20000 frames, so that some requests
        // fit completely while others are cut off at the end.
        ASSERT_GT(range.length(), 32768);
        const std::vector<CSAMPLE> expected = readContinuously(pContSource.data());
        // readContinuously() may stop early. This check makes sure that the reference covers the
        // whole range, so that the offsets computed below stay inside the vector.
        ASSERT_EQ(static_cast<std::size_t>(pContSource->frames2samples(range.length())),
                expected.size());

        // A separate source, so that its decoder has not already been through the file when the
        // first seek comes.
        const SoundSourcePointer pSeekSource = openSource(c, filePath);
        ASSERT_TRUE(pSeekSource);
        ASSERT_EQ(range, pSeekSource->frameIndexRange());
        const SINT maxFrames = 20000;
        SampleBuffer buffer(pSeekSource->frames2samples(maxFrames));
        // The fixed seed repeats the same requests in every run of a build, so a failure can be
        // reproduced.
        std::mt19937 random(0x5eed);
        // Fixed positions first (both ends, the middle, back and forth),
        // then random ones; lengths from 1 frame up.
        std::vector<std::pair<SINT, SINT>> requests = {
                {range.end() - 1, 1000}, {range.start(), 1}, {range.end() - 1153, 1200},
                {range.start() + range.length() / 2, 5000}, {range.start() + 1, 3}};
        for (int i = 0; i < 150; ++i) {
            // Starts go up to the last frame, so each request covers at least one existing frame.
            // Lengths stop at maxFrames, the size of the buffer.
            requests.emplace_back(
                    std::uniform_int_distribution<SINT>(range.start(), range.end() - 1)(random),
                    std::uniform_int_distribution<SINT>(1, maxFrames)(random));
        }
        for (const auto& request : requests) {
            const ReadableSampleFrames readable =
                    read(pSeekSource.data(), &buffer, request.first, request.second);
            // Requests past the end are shortened, not refused: 1200 frames from range.end() -
            // 1153 must give exactly 1153 frames, and 1000 frames from the last frame must give 1.
            const IndexRange expectedRange =
                    intersect(IndexRange::forward(request.first, request.second), range);
            ASSERT_EQ(expectedRange, readable.frameIndexRange())
                    << "request at " << request.first << " of " << request.second;
            // The reference begins at range.start(), which need not be 0, hence the subtraction.
            // In stereo, a request 1000 frames after the start is compared from sample 2000 on.
            const SINT offset = pSeekSource->frames2samples(request.first - range.start());
            const SINT mismatch = firstMismatch(expected.data() + offset,
                    readable.readableData(), readable.readableLength(), tolerance(c));
            ASSERT_EQ(-1, mismatch) << "request at " << request.first << " of "
                                    << request.second;
        }
    }
}

// Reads across the end, exactly at the end and beyond it, then once more from the start, all on
// the same source.
TEST(SoundSourceDecoderTest, ReadsPastTheEndAreShortAndClean) {
    for (const DecoderCase& c : decoderCases()) {
        SCOPED_TRACE(caseName(c));
        const SoundSourcePointer pSource =
                openSource(c, testFilePath(QString::fromLatin1(c.fileName)));
        ASSERT_TRUE(pSource);
        const IndexRange range = pSource->frameIndexRange();
        SampleBuffer buffer(pSource->frames2samples(1000));
        // Marks what the decoder must not touch.
        buffer.fill(42.0f);

        EXPECT_EQ(IndexRange::forward(range.end() - 10, 10),
                read(pSource.data(), &buffer, range.end() - 10, 1000).frameIndexRange());
        // Only the first 10 of the 1000 requested frames exist. In stereo these are samples 0 to
        // 19, so from sample 20 on the fill value must still be there.
        for (SINT i = pSource->frames2samples(10); i < buffer.size(); ++i) {
            ASSERT_EQ(42.0f, buffer[i]) << "sample " << i << " written beyond the end";
        }
        // At the end the empty range must also have the right position; 10 frames beyond it, only
        // emptiness is required.
        EXPECT_EQ(IndexRange::between(range.end(), range.end()),
                read(pSource.data(), &buffer, range.end(), 1000).frameIndexRange());
        EXPECT_TRUE(read(pSource.data(), &buffer, range.end() + 10, 1000)
                            .frameIndexRange()
                            .empty());
        // The source is still usable after it has reached its end.
        EXPECT_EQ(IndexRange::forward(range.start(), 1000),
                read(pSource.data(), &buffer, range.start(), 1000).frameIndexRange());
    }
}

// Damaged copies of a test file: every variant opens with a clear failure,
// or opens and reads (maybe short); none crashes or reads outside its
// range. The sanitizer builds check the memory accesses.
TEST(SoundSourceDecoderTest, DamagedFilesFailOrReadShort) {
    struct Damage {
        const char* name;
        // Takes the data by value, so each variant starts from the undamaged bytes and not from
        // the result of the one before.
        std::function<QByteArray(QByteArray)> apply;
    };
    const Damage damages[] = {
            {"truncated to 60 %", [](QByteArray data) { return data.left(data.size() * 6 / 10); }},
            {"truncated to 100 bytes", [](QByteArray data) { return data.left(100); }},
            {"garbage in the middle",
                    [](QByteArray data) {
                        std::mt19937 random(7);
                        // The second condition ends the loop at the end of the data when the file
                        // has fewer than 8192 bytes and its second half is shorter than the
                        // garbage.
                        for (int i = 0; i < 4096 && data.size() / 2 + i < data.size(); ++i) {
                            data[data.size() / 2 + i] = static_cast<char>(random());
                        }
                        return data;
                    }},
            {"every 97th byte flipped",
                    [](QByteArray data) {
                        // Leaves the first tenth intact and spreads the damage over the rest: in a
                        // file of 97000 bytes it starts at byte 9700 and hits 900 bytes.
                        for (int i = data.size() / 10; i < data.size(); i += 97) {
                            data[i] = static_cast<char>(~data[i]);
                        }
                        return data;
                    }},
            {"zeroed after the first kilobyte",
                    [](QByteArray data) {
                        // The file keeps its length, so unlike in the truncated variants only the
                        // content is lost.
                        data.replace(1024, data.size() - 1024, QByteArray(data.size() - 1024, '\0'));
                        return data;
                    }},
    };
    QTemporaryDir tempDir;
    ASSERT_TRUE(tempDir.isValid());
    for (const DecoderCase& c : decoderCases()) {
        QFile original(testFilePath(QString::fromLatin1(c.fileName)));
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        const QByteArray data = original.readAll();
        for (const Damage& damage : damages) {
            SCOPED_TRACE(caseName(c) + ", " + damage.name);
            // Keeps the suffix of the original. All variants of a case overwrite the same file;
            // the source of the previous pass has gone out of scope by then.
            const QString filePath = tempDir.filePath(
                    QStringLiteral("damaged.") + QFileInfo(original.fileName()).suffix());
            QFile damaged(filePath);
            ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
            damaged.write(damage.apply(data));
            damaged.close();

            // Preset to Succeeded, so a null source for which no result was stored fails the check
            // below instead of passing as a proper refusal.
            AudioSource::OpenResult result = AudioSource::OpenResult::Succeeded;
            const SoundSourcePointer pSource = openSource(c, filePath, &result);
            if (!pSource) {
                EXPECT_NE(AudioSource::OpenResult::Succeeded, result);
                continue;
            }
            const IndexRange range = pSource->frameIndexRange();
            const SINT chunkFrames = 3000;
            SampleBuffer buffer(pSource->frames2samples(chunkFrames));
            std::mt19937 random(11);
            std::vector<SINT> starts = {range.start()};
            // A damaged file may open with an empty range. The distribution needs a lower bound
            // that is not above the upper one, so no random starts are drawn then.
            for (int i = 0; i < 20 && !range.empty(); ++i) {
                starts.push_back(std::uniform_int_distribution<SINT>(
                        range.start(), range.end() - 1)(random));
            }
            // After the random jumps the whole range is read in order: a range of 7000 frames from
            // 0 adds the starts 0, 3000 and 6000.
            for (SINT start = range.start(); start < range.end(); start += chunkFrames) {
                starts.push_back(start);
            }
            // A decoder says once why it reads short, not at every read.
            MessageCapture capture;
            // The capture begins after the open and lasts over all reads. Messages from opening
            // therefore explain nothing here, while one from an earlier read also covers later
            // short reads.
            for (const SINT start : starts) {
                const IndexRange readRange =
                        read(pSource.data(), &buffer, start, chunkFrames).frameIndexRange();
                // Nothing at all, or frames from the requested start on.
                if (!readRange.empty()) {
                    EXPECT_EQ(start, readRange.start());
                    EXPECT_TRUE(readRange <= range);
                    EXPECT_LE(readRange.length(), chunkFrames);
                }
                // A short read has been explained.
                if (readRange.length() <
                        intersect(IndexRange::forward(start, chunkFrames), range).length()) {
                    // The length was compared with the part of the request inside the range. With
                    // an end at 10000, a read from 9000 owes only 1000 frames and needs no message
                    // for the other 2000.
                    EXPECT_FALSE(capture.messages().isEmpty())
                            << "silent short read at " << start << ": " << readRange;
                }
            }
        }
    }
}

// An empty file is no audio to any decoder. The MP3 decoder says so as for
// any file without a working MP3 frame (an empty file cannot be mapped).
TEST(SoundSourceDecoderTest, EmptyFilesDoNotOpen) {
    QTemporaryDir tempDir;
    ASSERT_TRUE(tempDir.isValid());
    for (const DecoderCase& c : decoderCases()) {
        SCOPED_TRACE(caseName(c));
        const QString filePath = tempDir.filePath(
                QStringLiteral("empty.") + QFileInfo(QString::fromLatin1(c.fileName)).suffix());
        QFile file(filePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.close();

        // Must exist before the open, because the messages checked below are logged while the file
        // is being opened.
        MessageCapture capture;
        AudioSource::OpenResult result = AudioSource::OpenResult::Succeeded;
        EXPECT_FALSE(openSource(c, filePath, &result));
        EXPECT_NE(AudioSource::OpenResult::Succeeded, result);
        if (c.rawFormat == Format::Mp3) {
            // The other decoders may refuse with any result but Succeeded; for MP3 the exact
            // result and the wording of the message are fixed.
            EXPECT_EQ(AudioSource::OpenResult::Failed, result);
            EXPECT_TRUE(capture.contains(QStringLiteral("SSMP3: This is not a working MP3 file:")))
                    << capture.messages().join('\n').toStdString();
            EXPECT_FALSE(capture.contains(QStringLiteral("Failed to map file")));
        }
    }
}

// Both files have a suffix that does not match their content. The expected result is Aborted,
// which is kept apart from the Failed that other tests demand for broken files of the right kind.
TEST(SoundSourceDecoderTest, FilesOfAnotherKindAreLeftToTheNextProvider) {
    QTemporaryDir tempDir;
    ASSERT_TRUE(tempDir.isValid());
    const QString textAsWav = tempDir.filePath(QStringLiteral("text.wav"));
    {
        // The block closes the file, which writes the buffered text to disk before a source opens
        // it.
        QFile file(textAsWav);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("This is plain text, not audio.\n");
    }
    const QString opusAsOgg = tempDir.filePath(QStringLiteral("opus.ogg"));
    ASSERT_TRUE(QFile::copy(testFilePath(QStringLiteral("cover-test.opus")), opusAsOgg));

    AudioSource::OpenResult result = AudioSource::OpenResult::Succeeded;
    EXPECT_FALSE(openSource({"", make<SoundSourceProviderSndFile>(), Format::SndFile},
            textAsWav, &result));
    EXPECT_EQ(AudioSource::OpenResult::Aborted, result);
    // Opus is stored in an Ogg container too, so the container alone does not give the file away;
    // the decoder has to look at the stream inside.
    EXPECT_FALSE(openSource({"", make<SoundSourceProviderOggVorbis>(), Format::OggVorbis},
            opusAsOgg, &result));
    EXPECT_EQ(AudioSource::OpenResult::Aborted, result);
}

// Every MP3 frame of a file without an Info frame is audio: the decoder
// delivers the frames of a plain libmad decode of the whole file, sample
// for sample from frame 0 on, and no more.
TEST(SoundSourceDecoderTest, Mp3PositionsAreThoseOfAPlainDecode) {
    const QString filePath = testFilePath(QStringLiteral("cover-test-png.mp3"));
    std::vector<CSAMPLE> raw;
    const rawaudiodecoder::Result rawResult =
            rawaudiodecoder::decode(Format::Mp3, filePath, &raw);
    // The source is opened for two channels and the samples are compared one by one, so the raw
    // decode must be stereo as well.
    ASSERT_EQ(2, rawResult.channelCount);
    ASSERT_GT(rawResult.frameCount, 32768);

    const SoundSourcePointer pSource =
            openSource({"", make<SoundSourceProviderMp3>(), Format::Mp3}, filePath);
    ASSERT_TRUE(pSource);
    EXPECT_EQ(IndexRange::forward(0, rawResult.frameCount), pSource->frameIndexRange());
    const std::vector<CSAMPLE> decoded = readContinuously(pSource.data());
    ASSERT_EQ(raw.size(), decoded.size());
    EXPECT_EQ(-1, firstMismatch(raw.data(), decoded.data(), static_cast<SINT>(raw.size()), 0.0f));
    // One MP3 frame later is not the same.
    const SINT frameLength = rawResult.mp3FrameLengths.front();
    // The counter-check: with 1152 frames per MP3 frame, raw samples 2304 to 4607 are compared
    // with decoded samples 0 to 2303. If these matched too, for instance because the start is
    // silent, the equality above could not reveal a shift by one MP3 frame.
    EXPECT_NE(-1, firstMismatch(raw.data() + 2 * frameLength, decoded.data(), 2 * frameLength,
                          0.0f));
}

// Seeks up to the prefetch distance ahead decode forward; farther ones and
// backward ones restart the decoder before the target.
TEST(SoundSourceDecoderTest, Mp3RestartsOnlyForFarOrBackwardSeeks) {
    const SoundSourcePointer pSource = openSource(
            {"", make<SoundSourceProviderMp3>(), Format::Mp3},
            testFilePath(QStringLiteral("cover-test-png.mp3")));
    ASSERT_TRUE(pSource);
    SampleBuffer buffer(pSource->frames2samples(1152));
    const SINT frameLength = 1152;
    struct Step {
        SINT mp3Frame;
        // The number of restarts expected in this step alone, not the sum so far.
        int restarts;
    };
    // The steps share one source, so each distance counts from where the last read ended. After
    // frame 0 the decoder stands at 1, and 11 is 10 frames ahead; from 12 to 31 it is 19, still
    // decoded forward. From 32 to 70 it is 38, which restarts, and 40 lies behind 71.
    const Step steps[] = {{0, 0}, {11, 0}, {31, 0}, {70, 1}, {40, 1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.mp3Frame);
        const LogLevelScope debugLevel(3);
        // A new capture for each step, so that the restart of one step is not counted again in the
        // next.
        MessageCapture capture;
        ASSERT_FALSE(read(pSource.data(), &buffer, step.mp3Frame * frameLength, frameLength)
                             .frameIndexRange()
                             .empty());
        // Restarts are visible only through this log text; whoever rewords the message must change
        // it here too.
        EXPECT_EQ(step.restarts, capture.count(QStringLiteral("restartDecoding @")));
    }
}

// Writes a FLAC file of the given interleaved stereo integer samples.
bool writeFlac(const QString& filePath, unsigned bitsPerSample, const std::vector<FLAC__int32>& samples) {
    // All settings must come before the init, since libFLAC accepts them only on an encoder that
    // is not yet initialized.
    FLAC__StreamEncoder* pEncoder = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels(pEncoder, 2);
    FLAC__stream_encoder_set_bits_per_sample(pEncoder, bitsPerSample);
    FLAC__stream_encoder_set_sample_rate(pEncoder, 44100);
    FLAC__stream_encoder_set_blocksize(pEncoder, 1024);
    bool ok = FLAC__stream_encoder_init_file(pEncoder, QFile::encodeName(filePath).constData(),
                      nullptr, nullptr) == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    // Without samples the file consists of its metadata only, which FlacWithoutSamplesOpensEmpty
    // relies on.
    if (ok && !samples.empty()) {
        // libFLAC counts samples per channel here: 10000 interleaved values are 5000 frames. The
        // vector must hold complete pairs.
        ok = FLAC__stream_encoder_process_interleaved(
                pEncoder, samples.data(), static_cast<unsigned>(samples.size() / 2));
    }
    // finish() stands first so that it runs even after an earlier error; with ok in front, the
    // short-circuit would skip it. It also writes out the last block, so its own failure counts.
    ok = FLAC__stream_encoder_finish(pEncoder) && ok;
    FLAC__stream_encoder_delete(pEncoder);
    return ok;
}

TEST(SoundSourceDecoderTest, FlacSamplesScaleByTheirBitDepth) {
    QTemporaryDir tempDir;
    ASSERT_TRUE(tempDir.isValid());
    struct Case {
        unsigned bitsPerSample;
        FLAC__int32 maxValue;
    };
    for (const Case c : {Case{16, 32767}, Case{24, 8388607}}) {
        SCOPED_TRACE(c.bitsPerSample);
        // A staircase in the left channel, special values in the right.
        const FLAC__int32 specials[] = {0, 1, -1, c.maxValue, -c.maxValue - 1, 12345, -12345};
        std::vector<FLAC__int32> samples;
        const SINT frameCount = 5000;
        // The left channel climbs from -2500 to 2499. With blocks of 1024 frames the 5000 frames
        // make four full blocks and a last one of 904, so the read also crosses block borders and
        // ends in a short block.
        for (SINT i = 0; i < frameCount; ++i) {
            samples.push_back(i - frameCount / 2);
            samples.push_back(specials[i % 7]);
        }
        const QString filePath = tempDir.filePath(QStringLiteral("steps.flac"));
        ASSERT_TRUE(writeFlac(filePath, c.bitsPerSample, samples));

        const SoundSourcePointer pSource =
                openSource({"", make<SoundSourceProviderFLAC>(), Format::Flac}, filePath);
        ASSERT_TRUE(pSource);
        ASSERT_EQ(IndexRange::forward(0, frameCount), pSource->frameIndexRange());
        const std::vector<CSAMPLE> decoded = readContinuously(pSource.data());
        ASSERT_EQ(samples.size(), decoded.size());
        // One over the magnitude of the lowest value: 2^-15 for 16 bits, so -32768 becomes -1.0
        // and 32767 stays just below 1.0; 2^-23 for 24 bits.
        const double scale = std::ldexp(1.0, -static_cast<int>(c.bitsPerSample - 1));
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // Exact equality is justified: scaling by a power of two does not round, and integers
            // of up to 24 bits fit into the mantissa of a float.
            ASSERT_EQ(static_cast<CSAMPLE>(samples[i] * scale), decoded[i]) << "sample " << i;
        }
    }
}

TEST(SoundSourceDecoderTest, FlacWithoutSamplesOpensEmpty) {
    QTemporaryDir tempDir;
    ASSERT_TRUE(tempDir.isValid());
    const QString filePath = tempDir.filePath(QStringLiteral("nothing.flac"));
    ASSERT_TRUE(writeFlac(filePath, 16, {}));
    AudioSource::OpenResult result = AudioSource::OpenResult::Failed;
    const SoundSourcePointer pSource =
            openSource({"", make<SoundSourceProviderFLAC>(), Format::Flac}, filePath, &result);
    // Must be fatal, because the source is dereferenced next; openSource() returns a source only
    // together with Succeeded.
    ASSERT_EQ(AudioSource::OpenResult::Succeeded, result);
    EXPECT_TRUE(pSource->frameIndexRange().empty());
}

// The stream information decides the shift of every sample and the size of
// the block buffer: invalid values fail the open before any frame is
// decoded.
TEST(SoundSourceDecoderTest, FlacWithInvalidStreamInfoFailsToOpen) {
    QFile original(testFilePath(QStringLiteral("cover-test.flac")));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray data = original.readAll();
    // The patches below use fixed offsets from the start of the file, which hold only if the
    // marker is at byte 0 and no tag precedes it.
    ASSERT_TRUE(data.startsWith("fLaC"));
    // STREAMINFO follows "fLaC" and its 4-byte block header: maximum block
    // size in bytes 10 and 11, bits per sample - 1 in the last bit of byte
    // 20 and the first four of byte 21.
    struct Case {
        const char* name;
        std::function<void(QByteArray*)> patch;
        // A part of the log message that has to name the rejected value.
        const char* warning;
    };
    // The field of bits per sample has five bits and stores the value minus 1. Clearing the last
    // bit of byte 20 and putting 2 into the upper half of byte 21 gives 00010, that is 2 + 1 = 3
    // bits. The second patch also clears the minimum block size in bytes 8 and 9, so the minimum
    // does not exceed the maximum.
    const Case cases[] = {
            {"3 bits per sample",
                    [](QByteArray* pData) {
                        (*pData)[20] = static_cast<char>((*pData)[20] & 0xFE);
                        (*pData)[21] = static_cast<char>(0x20 | ((*pData)[21] & 0x0F));
                    },
                    "bits per sample"},
            {"maximum block size 0",
                    [](QByteArray* pData) {
                        (*pData)[8] = 0;
                        (*pData)[9] = 0;
                        (*pData)[10] = 0;
                        (*pData)[11] = 0;
                    },
                    "blocksize"},
    };
    QTemporaryDir tempDir;
    ASSERT_TRUE(tempDir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray patched = data;
        c.patch(&patched);
        const QString filePath = tempDir.filePath(QStringLiteral("patched.flac"));
        QFile file(filePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(patched);
        file.close();

        MessageCapture capture;
        AudioSource::OpenResult result = AudioSource::OpenResult::Succeeded;
        EXPECT_FALSE(openSource({"", make<SoundSourceProviderFLAC>(), Format::Flac},
                filePath, &result));
        EXPECT_EQ(AudioSource::OpenResult::Failed, result);
        EXPECT_TRUE(capture.messages().join('\n').contains(QString::fromLatin1(c.warning)))
                << capture.messages().join('\n').toStdString();
    }
}

// Seeks into a stream whose frames are all broken give up after a bounded
// number of attempts instead of retrying forever.
TEST(SoundSourceDecoderTest, FlacSeekRetriesAreBounded) {
    QFile original(testFilePath(QStringLiteral("cover-test.flac")));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QByteArray data = original.readAll();
    // Keep the metadata blocks, destroy every audio frame.
    const int offset = flacbytes::audioOffset(data);
    ASSERT_LT(offset, data.size());
    for (int i = offset; i < data.size(); ++i) {
        // A FLAC frame starts with a sync code that begins with a byte of 0xFF. A run of 0x55 has
        // no two set bits in a row, so the decoder finds no frame start anywhere.
        data[i] = static_cast<char>(0x55);
    }
    QTemporaryDir tempDir;
    ASSERT_TRUE(tempDir.isValid());
    const QString filePath = tempDir.filePath(QStringLiteral("noframes.flac"));
    QFile file(filePath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();

    const SoundSourcePointer pSource =
            openSource({"", make<SoundSourceProviderFLAC>(), Format::Flac}, filePath);
    // The open has to succeed, as the metadata is intact; the damage shows only when frames are
    // read.
    ASSERT_TRUE(pSource);
    SampleBuffer buffer(pSource->frames2samples(1000));
    // Jumps forward and back on the same source, so each read has to seek anew after a failed one.
    // Endless retries would show as a test that never finishes.
    for (const SINT start : {SINT(40000), SINT(0), SINT(80000), SINT(100)}) {
        EXPECT_TRUE(read(pSource.data(), &buffer, start, 1000).frameIndexRange().empty());
    }
}

// libsndfile converts every PCM format itself: 8-bit, 16-bit and float
// files of one signal read the same within the coarser precision.
TEST(SoundSourceDecoderTest, PcmFormatsOfOneSignalReadAlike) {
    QTemporaryDir tempDir;
    ASSERT_TRUE(tempDir.isValid());
    const SINT frameCount = 4410;
    std::vector<float> signal;
    for (SINT i = 0; i < frameCount; ++i) {
        // The amplitude of 0.8 keeps the signal clear of clipping in the integer formats. The
        // right channel is the negative of the left, so swapped or mixed channels would not pass.
        const float value = static_cast<float>(0.8 * std::sin(2 * M_PI * 440.0 * i / 44100.0));
        signal.push_back(value);
        signal.push_back(-value);
    }
    struct Case {
        const char* name;
        int format;
        float precision;
    };
    // The precision is two steps of the format: 8 bits have steps of 1/128, so 1/64 is allowed,
    // and 16 bits have 1/32768, so 1/16384. Float files must return the samples unchanged.
    const Case cases[] = {
            {"u8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1.0f / 64},
            {"s16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1.0f / 16384},
            {"f32", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString filePath = tempDir.filePath(QStringLiteral("%1.wav").arg(c.name));
        SF_INFO info{};
        info.channels = 2;
        info.samplerate = 44100;
        info.format = c.format;
        SNDFILE* pFile = sf_open(QFile::encodeName(filePath).constData(), SFM_WRITE, &info);
        ASSERT_NE(nullptr, pFile);
        // sf_writef_float() counts frames, not single values: 4410 frames take 8820 floats from
        // the vector.
        ASSERT_EQ(frameCount, sf_writef_float(pFile, signal.data(), frameCount));
        // Closing completes the file, including the lengths in its header, and must come before
        // the source opens it.
        sf_close(pFile);

        const SoundSourcePointer pSource = openSource(
                {"", make<SoundSourceProviderSndFile>(), Format::SndFile}, filePath);
        ASSERT_TRUE(pSource);
        const std::vector<CSAMPLE> decoded = readContinuously(pSource.data());
        ASSERT_EQ(signal.size(), decoded.size());
        EXPECT_EQ(-1, firstMismatch(signal.data(), decoded.data(), 2 * frameCount, c.precision));
    }
}

} // namespace

} // namespace tarvo
