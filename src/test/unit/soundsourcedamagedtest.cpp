#include <FLAC/stream_encoder.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "sources/soundsourceproviderflac.h"
#include "sources/soundsourceprovidermp3.h"
#include "test/tarvotest.h"
#include "test/unit/damagedfile.h"
#include "test/unit/flacbytes.h"
#include "test/unit/messagecapture.h"
#include "util/samplebuffer.h"

namespace tarvo {

namespace {

using namespace std::chrono_literals;

constexpr SINT kSampleRate = 44100;

// A committed generated test file.
QByteArray testFileBytes(const char* fileName) {
    return damagedfile::readBytes(QDir::current().absoluteFilePath(
            QStringLiteral("src/test/id3-test-data/") + QString::fromLatin1(fileName)));
}

// A stereo sine with a little deterministic noise, so that audio from a
// wrong position never matches by chance.
std::vector<qint16> testSignal(SINT frameCount, SINT channelCount) {
    std::vector<qint16> samples;
    samples.reserve(static_cast<std::size_t>(frameCount * channelCount));
    std::mt19937 random(0x5a5a);
    std::uniform_int_distribution<int> noise(-300, 300);
    for (SINT i = 0; i < frameCount; ++i) {
        for (SINT c = 0; c < channelCount; ++c) {
            const double frequency = 440.0 + 110.0 * c;
            const double value = 12000.0 * std::sin(2 * M_PI * frequency * i / kSampleRate);
            samples.push_back(static_cast<qint16>(value + noise(random)));
        }
    }
    return samples;
}

QString writeWav(const QString& baseName, SINT frameCount, SINT channelCount) {
    const QString filePath =
            damagedfile::writeCopy(QByteArray(), baseName, QStringLiteral("wav"));
    SF_INFO info{};
    info.channels = channelCount;
    info.samplerate = kSampleRate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* pFile = sf_open(QFile::encodeName(filePath).constData(), SFM_WRITE, &info);
    if (!pFile) {
        return QString();
    }
    const std::vector<qint16> samples = testSignal(frameCount, channelCount);
    const bool ok = sf_writef_short(pFile, samples.data(), frameCount) == frameCount;
    sf_close(pFile);
    return ok ? filePath : QString();
}

// Encodes the test signal with libFLAC; the file's bytes.
QByteArray encodeFlac(SINT frameCount) {
    const QString filePath =
            damagedfile::writeCopy(QByteArray(), QStringLiteral("encoded"), QStringLiteral("flac"));
    FLAC__StreamEncoder* pEncoder = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels(pEncoder, 2);
    FLAC__stream_encoder_set_bits_per_sample(pEncoder, 16);
    FLAC__stream_encoder_set_sample_rate(pEncoder, kSampleRate);
    FLAC__stream_encoder_set_compression_level(pEncoder, 1);
    bool ok = FLAC__stream_encoder_init_file(pEncoder, QFile::encodeName(filePath).constData(),
                      nullptr, nullptr) == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    const std::vector<qint16> signal = testSignal(frameCount, 2);
    const std::vector<FLAC__int32> samples(signal.begin(), signal.end());
    if (ok && frameCount > 0) {
        ok = FLAC__stream_encoder_process_interleaved(
                pEncoder, samples.data(), static_cast<unsigned>(frameCount));
    }
    ok = FLAC__stream_encoder_finish(pEncoder) && ok;
    FLAC__stream_encoder_delete(pEncoder);
    return ok ? damagedfile::readBytes(filePath) : QByteArray();
}

// Encodes the test signal with a tool installed by tools/install-deps,
// called with the arguments made for the WAV input and the output path;
// the output's bytes.
QByteArray encodeWithTool(const QString& program, SINT frameCount, const QString& suffix,
        const std::function<QStringList(const QString&, const QString&)>& arguments) {
    const QString wavPath = writeWav(QStringLiteral("source"), frameCount, 2);
    const QString outputPath =
            damagedfile::writeCopy(QByteArray(), QStringLiteral("encoded"), suffix);
    QProcess process;
    process.start(program, arguments(wavPath, outputPath));
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: "
                      << process.readAllStandardError().toStdString();
        return QByteArray();
    }
    return damagedfile::readBytes(outputPath);
}

// An MP3 of the test signal encoded by lame with the options.
QByteArray encodeMp3(SINT frameCount, const QStringList& options) {
    return encodeWithTool(QStringLiteral("lame"), frameCount, QStringLiteral("mp3"),
            [options](const QString& input, const QString& output) {
                return QStringList{QStringLiteral("--quiet")} + options +
                        QStringList{input, output};
            });
}

// A constant bitrate MP3 of the test signal, encoded by lame without tags.
QByteArray encodeMp3(SINT frameCount) {
    return encodeMp3(frameCount,
            {QStringLiteral("-t"), QStringLiteral("--cbr"), QStringLiteral("-b"),
                    QStringLiteral("128")});
}

// The first mp3FrameCount frames of an MPEG-2 Layer II stream at 22050 Hz.
QByteArray encodeMpeg2LayerII(int mp3FrameCount) {
    return encodeWithTool(QStringLiteral("ffmpeg"), kSampleRate, QStringLiteral("mp2"),
            [mp3FrameCount](const QString& input, const QString& output) {
                return QStringList{QStringLiteral("-v"), QStringLiteral("error"),
                        QStringLiteral("-y"), QStringLiteral("-i"), input,
                        QStringLiteral("-ar"), QStringLiteral("22050"), QStringLiteral("-c:a"),
                        QStringLiteral("mp2"), QStringLiteral("-b:a"), QStringLiteral("64k"),
                        QStringLiteral("-frames:a"), QString::number(mp3FrameCount),
                        QStringLiteral("-f"), QStringLiteral("mp2"), output};
            });
}

// The byte offset behind a leading ID3v2 tag (0 without one).
int id3v2TagEnd(const QByteArray& data) {
    if (data.size() < 10 || !data.startsWith("ID3")) {
        return 0;
    }
    int size = 0;
    for (int i = 6; i < 10; ++i) {
        size = (size << 7) | (static_cast<unsigned char>(data[i]) & 0x7F);
    }
    return std::min(10 + size, static_cast<int>(data.size()));
}

struct Decoder {
    const char* name;
    const char* suffix;
    std::function<SoundSourceProviderPointer()> provider;
};

const Decoder kFlac = {"FLAC", "flac", [] {
                           return SoundSourceProviderPointer(new SoundSourceProviderFLAC());
                       }};
const Decoder kMp3 = {"MP3", "mp3", [] {
                          return SoundSourceProviderPointer(new SoundSourceProviderMp3());
                      }};

SoundSourcePointer openSource(const Decoder& decoder, const QString& filePath,
        AudioSource::OpenResult* pResult = nullptr) {
    SoundSourcePointer pSource = decoder.provider()->newSoundSource(QUrl::fromLocalFile(filePath));
    const AudioSource::OpenResult result =
            pSource->open(AudioSource::OpenMode::Strict, AudioSource::OpenParams(2, 0));
    if (pResult) {
        *pResult = result;
    }
    return result == AudioSource::OpenResult::Succeeded ? pSource : SoundSourcePointer();
}

ReadableSampleFrames read(AudioSource* pSource, SampleBuffer* pBuffer, SINT start, SINT count) {
    return pSource->readSampleFrames(WritableSampleFrames(
            IndexRange::forward(start, count), SampleBuffer::WritableSlice(*pBuffer)));
}

class SoundSourceDamagedTest : public TarvoTest {
  public:
    // The contract checked on a copy of the MP3 bytes (see checkContract).
    damagedfile::ReadAllResult checkMp3Copy(const QByteArray& data, const QString& baseName,
            QString* pFilePath = nullptr) {
        const QString filePath = damagedfile::writeCopy(data, baseName, QStringLiteral("mp3"));
        if (pFilePath) {
            *pFilePath = filePath;
        }
        return checkContract(kMp3, filePath, std::chrono::seconds(20));
    }

    // Checks the reading contract on one file: a sequential read and
    // random reads on a second source (each at its request, with the
    // sequential read's audio), in time and with few messages. Returns the
    // sequential result (not opened when the decoder refuses the file).
    damagedfile::ReadAllResult checkContract(const Decoder& decoder, const QString& filePath,
            std::chrono::milliseconds timeLimit) {
        MessageCapture capture;
        AudioSource::OpenResult openResult = AudioSource::OpenResult::Succeeded;
        const SoundSourcePointer pSource = openSource(decoder, filePath, &openResult);
        if (!pSource) {
            EXPECT_NE(AudioSource::OpenResult::Succeeded, openResult);
            return damagedfile::ReadAllResult();
        }
        const damagedfile::ReadAllResult sequential =
                damagedfile::readAll(pSource.data(), timeLimit);
        EXPECT_FALSE(sequential.timedOut) << "read " << sequential.framesRead << " of "
                                          << sequential.frameIndexRange;
        EXPECT_EQ(0, sequential.misplacedReads);
        EXPECT_LE(capture.messages().size(), kMaxMessages)
                << capture.messages().mid(0, 20).join('\n').toStdString();

        const SoundSourcePointer pSeekSource = openSource(decoder, filePath);
        EXPECT_TRUE(pSeekSource);
        if (!pSeekSource) {
            return sequential;
        }
        const IndexRange range = pSeekSource->frameIndexRange();
        EXPECT_EQ(range, sequential.frameIndexRange);
        if (range.empty()) {
            return sequential;
        }
        const SINT maxFrames = 10000;
        SampleBuffer buffer(pSeekSource->frames2samples(maxFrames));
        std::mt19937 random(0x5eed);
        std::vector<std::pair<SINT, SINT>> requests = {{range.end() - 1, 100},
                {range.start(), 1}, {range.start() + range.length() / 2, 5000},
                {range.start() + 1, 3}};
        // Mostly in the delivered part.
        const SINT deliveredEnd = sequential.chunks.empty()
                ? range.start() + 1
                : sequential.chunks.back().frames.end();
        for (int i = 0; i < 60; ++i) {
            const SINT end = i % 3 == 0 ? range.end() : deliveredEnd;
            requests.emplace_back(
                    std::uniform_int_distribution<SINT>(range.start(), end - 1)(random),
                    std::uniform_int_distribution<SINT>(1, maxFrames)(random));
        }
        const auto started = std::chrono::steady_clock::now();
        for (auto& request : requests) {
            // Inside the frame index.
            request.second = std::min(
                    request.second, std::numeric_limits<SINT>::max() - request.first);
            const ReadableSampleFrames readable =
                    read(pSeekSource.data(), &buffer, request.first, request.second);
            const IndexRange frames = readable.frameIndexRange();
            EXPECT_EQ(request.first, frames.start())
                    << "request at " << request.first << " of " << request.second
                    << " gave " << frames;
            EXPECT_LE(frames.length(), request.second);
            if (frames.empty() || frames.start() != request.first) {
                continue;
            }
            // A seek may reach frames next to a damaged part that the
            // sequential read has passed over; only frames read both ways
            // are compared.
            const std::vector<CSAMPLE> expected = sequential.samplesOf(frames);
            if (expected.empty()) {
                continue;
            }
            SINT mismatch = -1;
            for (SINT i = 0; i < readable.readableLength() && mismatch < 0; ++i) {
                if (expected[i] != readable.readableData()[i]) {
                    mismatch = i;
                }
            }
            EXPECT_EQ(-1, mismatch) << "in " << frames;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, timeLimit);
        return sequential;
    }

    static constexpr int kMaxMessages = 12;
};

struct Damage {
    const char* name;
    std::function<QByteArray(const QByteArray&)> apply;
};

std::vector<Damage> genericDamages(int headerSize) {
    return {
            {"cut at 90 %", [](const QByteArray& d) { return damagedfile::cutAt(d, 0.9); }},
            {"cut at 50 %", [](const QByteArray& d) { return damagedfile::cutAt(d, 0.5); }},
            {"cut at 10 %", [](const QByteArray& d) { return damagedfile::cutAt(d, 0.1); }},
            {"header only",
                    [headerSize](const QByteArray& d) {
                        return damagedfile::keepFirst(d, headerSize);
                    }},
            {"random bytes in the middle",
                    [](const QByteArray& d) {
                        return damagedfile::overwriteRandom(d, d.size() / 2, 3000, 17);
                    }},
            {"first bytes zeroed",
                    [](const QByteArray& d) { return damagedfile::zeroFirst(d, 1024); }},
            {"empty", [](const QByteArray&) { return QByteArray(); }},
    };
}

// One decoder on damaged copies of one generated file: each copy opens or
// is refused cleanly, and keeps the reading contract.
void checkDamagedCopies(SoundSourceDamagedTest* pTest, const Decoder& decoder,
        const QByteArray& original, const std::vector<Damage>& damages) {
    for (const Damage& damage : damages) {
        SCOPED_TRACE(std::string(decoder.name) + ", " + damage.name);
        const QString filePath = damagedfile::writeCopy(damage.apply(original),
                QStringLiteral("damaged"), QString::fromLatin1(decoder.suffix));
        ASSERT_FALSE(filePath.isEmpty());
        pTest->checkContract(decoder, filePath, 10s);
    }
}

TEST_F(SoundSourceDamagedTest, FlacDamagedCopiesKeepTheReadingContract) {
    const QByteArray original = encodeFlac(5 * kSampleRate);
    ASSERT_FALSE(original.isEmpty());
    std::vector<Damage> damages = genericDamages(flacbytes::audioOffset(original));
    damages.push_back({"MP3 content",
            [](const QByteArray&) { return encodeMp3(kSampleRate); }});
    damages.push_back({"claims 2^31 - 1 frames", [](const QByteArray& d) {
                           return flacbytes::withTotalSamples(d, std::numeric_limits<SINT>::max());
                       }});
    checkDamagedCopies(this, kFlac, original, damages);
}

// A file cut short opens with the length of its stream information; the
// reads behind the cut end at once, with one warning for the whole file.
TEST_F(SoundSourceDamagedTest, FlacCutShortFindsItsEndOnce) {
    const QByteArray original = encodeFlac(60 * kSampleRate);
    ASSERT_FALSE(original.isEmpty());
    const QString intactPath =
            damagedfile::writeCopy(original, QStringLiteral("intact"), QStringLiteral("flac"));
    const SoundSourcePointer pIntact = openSource(kFlac, intactPath);
    ASSERT_TRUE(pIntact);
    const damagedfile::ReadAllResult intact = damagedfile::readAll(pIntact.data(), 60s);
    ASSERT_EQ(60 * kSampleRate, intact.framesRead);

    const QString cutPath = damagedfile::writeCopy(damagedfile::cutAt(original, 0.1),
            QStringLiteral("cut"), QStringLiteral("flac"));
    MessageCapture capture;
    const SoundSourcePointer pCut = openSource(kFlac, cutPath);
    ASSERT_TRUE(pCut);
    EXPECT_EQ(intact.frameIndexRange, pCut->frameIndexRange());
    const damagedfile::ReadAllResult cut = damagedfile::readAll(pCut.data(), 60s);
    EXPECT_FALSE(cut.timedOut);
    EXPECT_LE(cut.cpuTime, 3 * intact.cpuTime + 2s)
            << "read " << cut.framesRead << " in " << cut.cpuTime.count()
            << " ms, the whole file in " << intact.cpuTime.count() << " ms";
    EXPECT_EQ(0, cut.misplacedReads);
    EXPECT_GT(cut.framesRead, 5 * kSampleRate);
    EXPECT_LT(cut.framesRead, 7 * kSampleRate);
    // The audio before the cut is that of the intact file.
    EXPECT_EQ(intact.samplesOf(IndexRange::forward(0, cut.framesRead)),
            cut.samplesOf(IndexRange::forward(0, cut.framesRead)));
    EXPECT_EQ(1, capture.count(QStringLiteral("ends at frame")))
            << capture.messages().mid(0, 20).join('\n').toStdString();
    EXPECT_LE(capture.messages().size(), 2);

    // Seeks behind the cut on a fresh source find the end the same way.
    MessageCapture seekCapture;
    const SoundSourcePointer pSeek = openSource(kFlac, cutPath);
    ASSERT_TRUE(pSeek);
    SampleBuffer buffer(pSeek->frames2samples(1000));
    for (const SINT start : {SINT(50 * kSampleRate), SINT(30 * kSampleRate), SINT(0),
                 SINT(cut.framesRead), SINT(cut.framesRead - 10), SINT(59 * kSampleRate)}) {
        const IndexRange frames = read(pSeek.data(), &buffer, start, 1000).frameIndexRange();
        EXPECT_EQ(start, frames.start());
        EXPECT_EQ(start < cut.framesRead ? std::min(SINT(1000), cut.framesRead - start) : 0,
                frames.length())
                << start;
    }
    EXPECT_EQ(1, seekCapture.count(QStringLiteral("ends at frame")))
            << seekCapture.messages().join('\n').toStdString();
}

// A stream information block that claims 2^31 - 1 frames over 800 real
// ones: the range ends at the frame limit, and reads anywhere behind the
// real frames end at once.
TEST_F(SoundSourceDamagedTest, FlacClaimingFarMoreFramesEndsAtItsData) {
    const QString filePath = damagedfile::writeCopy(
            flacbytes::withTotalSamples(encodeFlac(800), std::numeric_limits<SINT>::max()),
            QStringLiteral("claims"), QStringLiteral("flac"));
    for (const bool sequentialFirst : {true, false}) {
        SCOPED_TRACE(sequentialFirst ? "sequential first" : "seeks first");
        MessageCapture capture;
        const SoundSourcePointer pSource = openSource(kFlac, filePath);
        ASSERT_TRUE(pSource) << capture.messages().join('\n').toStdString();
        EXPECT_EQ(IndexRange::forward(0, AudioSource::kMaxFrameIndex),
                pSource->frameIndexRange());
        SampleBuffer buffer(pSource->frames2samples(1000));
        if (sequentialFirst) {
            EXPECT_EQ(IndexRange::forward(0, 800),
                    read(pSource.data(), &buffer, 0, 1000).frameIndexRange());
        }
        const auto started = std::chrono::steady_clock::now();
        for (const SINT start : {SINT(1000000000), SINT(800), AudioSource::kMaxFrameIndex - 1000,
                     SINT(5000)}) {
            EXPECT_EQ(IndexRange::between(start, start),
                    read(pSource.data(), &buffer, start, 1000).frameIndexRange());
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
        EXPECT_EQ(IndexRange::forward(10, 790),
                read(pSource.data(), &buffer, 10, 1000).frameIndexRange());
        EXPECT_EQ(1, capture.count(QStringLiteral("ends at frame")))
                << capture.messages().join('\n').toStdString();
    }
}

// Totals beyond a frame index are refused, not wrapped into a negative or
// short length.
TEST_F(SoundSourceDamagedTest, FlacTotalsBeyondTheFrameIndexAreRefused) {
    const QByteArray original = encodeFlac(800);
    for (const quint64 total : {quint64(1) << 31, quint64(1) << 32, (quint64(1) << 32) + 800,
                 (quint64(1) << 36) - 1}) {
        SCOPED_TRACE(total);
        const QString filePath =
                damagedfile::writeCopy(flacbytes::withTotalSamples(original, total),
                        QStringLiteral("huge"), QStringLiteral("flac"));
        MessageCapture capture;
        AudioSource::OpenResult result = AudioSource::OpenResult::Succeeded;
        EXPECT_FALSE(openSource(kFlac, filePath, &result));
        EXPECT_EQ(AudioSource::OpenResult::Failed, result);
        EXPECT_TRUE(capture.contains(QStringLiteral("More frames than supported")))
                << capture.messages().join('\n').toStdString();
    }
}

// The byte offsets of the first frames of an MPEG-1 Layer III stream
// without tags (as lame writes it), and behind them the end of the last
// one; fewer when a header does not parse.
std::vector<int> mpeg1LayerIIIFrameOffsets(const QByteArray& data, int frameCount) {
    static const int kBitrates[] = {
            0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int kSampleRates[] = {44100, 48000, 32000};
    std::vector<int> offsets = {0};
    for (int i = 0; i < frameCount; ++i) {
        const int offset = offsets.back();
        if (offset + 4 > data.size() || static_cast<unsigned char>(data[offset]) != 0xFF ||
                (static_cast<unsigned char>(data[offset + 1]) & 0xFE) != 0xFA) {
            break;
        }
        const auto byte2 = static_cast<unsigned char>(data[offset + 2]);
        const int bitrateIndex = byte2 >> 4;
        const int sampleRateIndex = (byte2 >> 2) & 3;
        if (bitrateIndex == 0 || bitrateIndex == 15 || sampleRateIndex == 3) {
            break;
        }
        const int next = offset + 144 * kBitrates[bitrateIndex] * 1000 /
                        kSampleRates[sampleRateIndex] +
                ((byte2 >> 1) & 1);
        if (next > data.size()) {
            break;
        }
        offsets.push_back(next);
    }
    return offsets;
}

// The bytes of the first frames; empty when a header does not parse.
QByteArray firstMpeg1LayerIIIFrames(const QByteArray& data, int frameCount) {
    const std::vector<int> offsets = mpeg1LayerIIIFrameOffsets(data, frameCount);
    if (static_cast<int>(offsets.size()) != frameCount + 1) {
        return QByteArray();
    }
    return damagedfile::keepFirst(data, offsets.back());
}

// The file decoded by ffmpeg's own MP3 decoder (not libmad) as interleaved
// floats of the channel count, with its gapless trimming turned off
// (-flags2 +skip_manual): every audio frame, without an encoder's Info
// frame. Empty when ffmpeg fails.
std::vector<CSAMPLE> referenceDecode(const QString& filePath, SINT channelCount) {
    const QString outputPath =
            damagedfile::writeCopy(QByteArray(), QStringLiteral("reference"), QStringLiteral("raw"));
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                    QStringLiteral("-flags2"), QStringLiteral("+skip_manual"),
                    QStringLiteral("-i"), filePath, QStringLiteral("-ac"),
                    QString::number(channelCount), QStringLiteral("-f"), QStringLiteral("f32le"),
                    QStringLiteral("-c:a"), QStringLiteral("pcm_f32le"), outputPath});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg failed: " << process.readAllStandardError().toStdString();
        return std::vector<CSAMPLE>();
    }
    const QByteArray bytes = damagedfile::readBytes(outputPath);
    std::vector<CSAMPLE> samples(static_cast<std::size_t>(bytes.size()) / sizeof(CSAMPLE));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(CSAMPLE));
    return samples;
}

// The largest difference between the samples, from the offset in
// actual on; infinite when the lengths differ.
double largestDifference(const std::vector<CSAMPLE>& expected,
        const std::vector<CSAMPLE>& actual, std::size_t actualOffset = 0) {
    if (expected.size() + actualOffset != actual.size()) {
        return std::numeric_limits<double>::infinity();
    }
    double largest = 0.0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        largest = std::max(largest,
                std::fabs(static_cast<double>(expected[i]) - actual[i + actualOffset]));
    }
    return largest;
}

TEST_F(SoundSourceDamagedTest, Mp3DamagedCopiesKeepTheReadingContract) {
    const QByteArray generated = encodeMp3(5 * kSampleRate);
    ASSERT_FALSE(generated.isEmpty());
    const QByteArray tagged =
            testFileBytes("cover-test-png.mp3");
    ASSERT_GT(id3v2TagEnd(tagged), 0);
    for (const QByteArray& original : {generated, tagged}) {
        SCOPED_TRACE(id3v2TagEnd(original) > 0 ? "with ID3v2 tag" : "without tag");
        std::vector<Damage> damages = genericDamages(id3v2TagEnd(original) + 4);
        damages.push_back({"FLAC content",
                [](const QByteArray&) { return encodeFlac(20 * kSampleRate); }});
        damages.push_back({"WAV content", [](const QByteArray&) {
                               return testFileBytes("cover-test.wav");
                           }});
        checkDamagedCopies(this, kMp3, original, damages);
    }
}

// Intact files of the kinds that encoders write read completely, at their
// requests, sequentially and by seeks alike.
TEST_F(SoundSourceDamagedTest, Mp3IntactFilesReadCompletely) {
    struct Case {
        const char* name;
        QStringList options;
    };
    const Case cases[] = {
            {"VBR with an Info frame and ID3v1 tag",
                    {QStringLiteral("-V"), QStringLiteral("2"), QStringLiteral("--id3v1-only"),
                            QStringLiteral("--tt"), QStringLiteral("Title")}},
            {"mono MPEG-2 at 22050 Hz",
                    {QStringLiteral("-m"), QStringLiteral("m"), QStringLiteral("--resample"),
                            QStringLiteral("22.05")}},
            {"MPEG-2.5 at 8000 Hz", {QStringLiteral("--resample"), QStringLiteral("8")}},
            {"CBR with ID3v2 tag",
                    {QStringLiteral("-b"), QStringLiteral("320"), QStringLiteral("--id3v2-only"),
                            QStringLiteral("--tt"), QStringLiteral("Title")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray data = encodeMp3(3 * kSampleRate, c.options);
        ASSERT_FALSE(data.isEmpty());
        const QString filePath =
                damagedfile::writeCopy(data, QStringLiteral("intact"), QStringLiteral("mp3"));
        const damagedfile::ReadAllResult result = checkContract(kMp3, filePath, 20s);
        ASSERT_TRUE(result.opened);
        EXPECT_EQ(result.frameIndexRange.length(), result.framesRead);
        EXPECT_EQ(0, result.emptyReads);
        // Within three MP3 frames of the signal's length (encoder delay and
        // padding), at the file's own rate, without a complaint.
        MessageCapture capture;
        const SoundSourcePointer pSource = openSource(kMp3, filePath);
        ASSERT_TRUE(pSource);
        damagedfile::readAll(pSource.data(), 20s);
        const double seconds =
                static_cast<double>(result.frameIndexRange.length()) / pSource->sampleRate();
        EXPECT_NEAR(3.0, seconds, 3.0 * 1152 / pSource->sampleRate());
        EXPECT_TRUE(capture.messages().filter(QStringLiteral("SoundSourceMP3")).isEmpty())
                << capture.messages().join('\n').toStdString();
    }
}

// The file with the first 16 bytes behind its ID3v2 tag (the header of the
// encoder's Info frame and more) zeroed; empty when that frame holds no tag.
QByteArray zeroInfoFrameStart(const QByteArray& data) {
    const int start = std::max(0, id3v2TagEnd(data));
    if (data.size() < start + 64 ||
            (data.indexOf("Info", start) != start + 36 && data.indexOf("Xing", start) != start + 36)) {
        return QByteArray();
    }
    QByteArray damaged = data;
    damaged.replace(start, 16, QByteArray(16, '\0'));
    return damaged;
}

// Frame counts and samples are those of another decoder (see
// referenceDecode()), for files with and without the encoder's Info frame.
TEST_F(SoundSourceDamagedTest, Mp3FramesMatchAReferenceDecoder) {
    struct Case {
        const char* name;
        QByteArray data;
        // 0 where it depends on the encoder's delay and padding.
        SINT frames;
    };
    const QStringList cbr = {QStringLiteral("--cbr"), QStringLiteral("-b"), QStringLiteral("128")};
    const Case cases[] = {
            {"CBR without Info frame", encodeMp3(2 * kSampleRate), 0},
            {"CBR with Info frame", encodeMp3(2 * kSampleRate, cbr), 0},
            {"VBR with Xing frame", encodeMp3(2 * kSampleRate, {QStringLiteral("-V"), QStringLiteral("2")}), 0},
            {"mono MPEG-2 with Info frame",
                    encodeMp3(2 * kSampleRate,
                            {QStringLiteral("-m"), QStringLiteral("m"),
                                    QStringLiteral("--resample"), QStringLiteral("22.05")}),
                    0},
            {"two MPEG-2 Layer II frames", encodeMpeg2LayerII(2), 2 * 1152},
            // LAME leaves no room for the CRC in front of its Info tag.
            {"CBR with CRC protection and Info frame", testFileBytes("lame-info-crc.mp3"), 0},
            // The first 16 bytes of the encoder's frame zeroed: its tag
            // behind them tells it from lost audio.
            {"CBR with a damaged Info frame", zeroInfoFrameStart(encodeMp3(2 * kSampleRate, cbr)),
                    0},
            {"VBR with a damaged Xing frame",
                    zeroInfoFrameStart(encodeMp3(
                            2 * kSampleRate, {QStringLiteral("-V"), QStringLiteral("2")})),
                    0},
            {"ID3v2 tag and a damaged Info frame",
                    zeroInfoFrameStart(encodeMp3(2 * kSampleRate,
                            cbr + QStringList{QStringLiteral("--id3v2-only"), QStringLiteral("--tt"),
                                          QStringLiteral("Title")})),
                    0},
            {"CBR with CRC protection and a damaged Info frame",
                    zeroInfoFrameStart(testFileBytes("lame-info-crc.mp3")), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.data.isEmpty());
        QString filePath;
        const damagedfile::ReadAllResult decoded =
                checkMp3Copy(c.data, QStringLiteral("reference"), &filePath);
        ASSERT_TRUE(decoded.opened);
        const std::vector<CSAMPLE> reference = referenceDecode(filePath, decoded.channelCount);
        ASSERT_FALSE(reference.empty());
        const SINT referenceFrames = static_cast<SINT>(reference.size()) / decoded.channelCount;
        EXPECT_EQ(referenceFrames, decoded.frameIndexRange.length());
        if (c.frames > 0) {
            EXPECT_EQ(c.frames, referenceFrames);
        }
        const std::vector<CSAMPLE> samples = decoded.samplesOf(decoded.frameIndexRange);
        ASSERT_EQ(reference.size(), samples.size());
        // The decoders differ by rounding only.
        EXPECT_LT(largestDifference(reference, samples), 1e-4);
        // A shift by one MP3 frame is far off.
        const SINT shift = std::min(SINT(1152), referenceFrames / 2) * decoded.channelCount;
        EXPECT_GT(largestDifference(std::vector<CSAMPLE>(reference.begin() + shift, reference.end()),
                          std::vector<CSAMPLE>(samples.begin(), samples.end() - shift)),
                1e-2);
    }
}

// The root mean square of the differences, the second shifted by the
// offset (in samples); both of the same length.
double rmsDifference(const std::vector<CSAMPLE>& first, const std::vector<CSAMPLE>& second,
        std::size_t offset) {
    double sum = 0.0;
    const std::size_t count = std::min(first.size(), second.size()) - offset;
    for (std::size_t i = 0; i < count; ++i) {
        const double difference = static_cast<double>(first[i]) - second[i + offset];
        sum += difference * difference;
    }
    return std::sqrt(sum / static_cast<double>(count));
}

// A LAME file written with CRC protection (lame -p) has its Info frame
// where an unprotected one has it, without room for the checksum: it holds
// no audio, and the file starts with the audio of its first real frame.
// Against the same stream without the Info frame it is identical sample
// for sample; against the file encoded without -p (the checksum takes bits
// from every frame, so the encodings differ a little) it is as long and
// in step, not a frame of silence behind.
TEST_F(SoundSourceDamagedTest, Mp3WithCrcProtectionStartsWithItsAudio) {
    const QByteArray crc = testFileBytes("lame-info-crc.mp3");
    const std::vector<int> firstFrame = mpeg1LayerIIIFrameOffsets(crc, 1);
    ASSERT_EQ(2u, firstFrame.size());
    const struct {
        const char* name;
        QByteArray data;
    } files[] = {
            {"with CRC", crc},
            {"with CRC, without its Info frame", crc.mid(firstFrame[1])},
            {"without CRC", testFileBytes("lame-info.mp3")},
    };
    std::vector<std::vector<CSAMPLE>> decoded;
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        ASSERT_FALSE(file.data.isEmpty());
        const damagedfile::ReadAllResult result = checkMp3Copy(file.data, QStringLiteral("crc"));
        ASSERT_TRUE(result.opened);
        decoded.push_back(result.samplesOf(result.frameIndexRange));
        ASSERT_FALSE(decoded.back().empty());
    }
    EXPECT_EQ(decoded[1], decoded[0]);
    ASSERT_EQ(decoded[2].size(), decoded[0].size());
    const std::size_t oneFrame = 2 * 1152;
    EXPECT_LT(4 * rmsDifference(decoded[2], decoded[0], 0),
            rmsDifference(decoded[2], decoded[0], oneFrame));
}

// Audio behind a damaged part keeps its frame numbers: the frames lost in
// it are silence, and the frames behind it (once libmad has the bytes
// they refer back to) are those of the intact file at the same positions;
// sequential reads and seeks agree.
TEST_F(SoundSourceDamagedTest, Mp3AudioBehindADamagedPartKeepsItsPlace) {
    const QByteArray original = encodeMp3(10 * kSampleRate);
    ASSERT_FALSE(original.isEmpty());
    const std::vector<int> offsets = mpeg1LayerIIIFrameOffsets(original, original.size());
    ASSERT_EQ(original.size(), offsets.back());
    const SINT frameLength = 1152;
    const damagedfile::ReadAllResult intact = checkContract(kMp3,
            damagedfile::writeCopy(original, QStringLiteral("intact"), QStringLiteral("mp3")),
            20s);
    ASSERT_EQ(static_cast<SINT>(offsets.size() - 1) * frameLength, intact.framesRead);

    QByteArray zeroedMiddle = original;
    zeroedMiddle.replace(original.size() / 3, 4096, QByteArray(4096, '\0'));
    struct Case {
        const char* name;
        QByteArray data;
        int damageStart;
        int damageEnd;
    };
    const Case cases[] = {
            {"4 KiB of random bytes in the middle",
                    damagedfile::overwriteRandom(original, original.size() / 2, 4096, 17),
                    original.size() / 2, original.size() / 2 + 4096},
            {"4 KiB of zeros at a third", zeroedMiddle, original.size() / 3,
                    original.size() / 3 + 4096},
            {"first 16 KiB zeroed", damagedfile::zeroFirst(original, 16384), 0, 16384},
    };
    // Frames behind the damage that may still refer to its bytes.
    const int kSettlingFrames = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const damagedfile::ReadAllResult damaged = checkContract(kMp3,
                damagedfile::writeCopy(c.data, QStringLiteral("damaged"), QStringLiteral("mp3")),
                20s);
        ASSERT_TRUE(damaged.opened);
        EXPECT_EQ(intact.frameIndexRange, damaged.frameIndexRange);
        EXPECT_EQ(damaged.frameIndexRange.length(), damaged.framesRead);
        int silent = 0;
        int compared = 0;
        int behind = 0;
        for (std::size_t k = 0; k + 1 < offsets.size(); ++k) {
            SCOPED_TRACE(k);
            const IndexRange frames =
                    IndexRange::forward(static_cast<SINT>(k) * frameLength, frameLength);
            const std::vector<CSAMPLE> samples = damaged.samplesOf(frames);
            ASSERT_FALSE(samples.empty());
            if (offsets[k] >= c.damageStart && offsets[k + 1] <= c.damageEnd) {
                EXPECT_TRUE(std::all_of(samples.begin(), samples.end(),
                        [](CSAMPLE sample) { return sample == 0.0f; }));
                ++silent;
            } else if (offsets[k + 1] <= c.damageStart ||
                    (offsets[k] >= c.damageEnd && ++behind > kSettlingFrames)) {
                EXPECT_EQ(intact.samplesOf(frames), samples);
                ++compared;
            }
        }
        EXPECT_GE(silent, 8);
        EXPECT_GT(compared, static_cast<int>(offsets.size()) - 50);
    }
}

// Sync patterns in a file of another format make no MP3 frames: the file
// is refused with one summary of the headers passed over.
TEST_F(SoundSourceDamagedTest, Mp3FilesOfAnotherFormatAreRefused) {
    struct Case {
        const char* name;
        QByteArray data;
    };
    const Case cases[] = {
            {"generated FLAC", encodeFlac(60 * kSampleRate)},
            {"FLAC", testFileBytes("cover-test.flac")},
            {"WAV", testFileBytes("cover-test.wav")},
            {"Ogg Vorbis", testFileBytes("cover-test.ogg")},
            {"MP4", testFileBytes("cover-test.m4a")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.data.isEmpty());
        const QString filePath =
                damagedfile::writeCopy(c.data, QStringLiteral("other"), QStringLiteral("mp3"));
        MessageCapture capture;
        AudioSource::OpenResult result = AudioSource::OpenResult::Succeeded;
        EXPECT_FALSE(openSource(kMp3, filePath, &result));
        EXPECT_EQ(AudioSource::OpenResult::Failed, result);
        EXPECT_EQ(1, capture.count(QStringLiteral("This is not a working MP3 file")));
        EXPECT_LE(capture.messages().size(), 3)
                << capture.messages().mid(0, 10).join('\n').toStdString();
    }
}

// libmad keeps the reserved layer value of a rejected header in its enum;
// the log reads it as a number.
TEST_F(SoundSourceDamagedTest, Mp3RejectedHeadersLogTheReservedLayer) {
    const QString filePath = damagedfile::writeCopy(encodeFlac(kSampleRate),
            QStringLiteral("flac"), QStringLiteral("mp3"));
    const LogLevelScope debugLevel(3);
    MessageCapture capture;
    EXPECT_FALSE(openSource(kMp3, filePath));
    EXPECT_GT(capture.count(QStringLiteral("layer: reserved")), 0);
    EXPECT_EQ(0, capture.count(QStringLiteral("layer: 4")));
}

// Every MP3 frame is audio but an encoder's Info frame at the start: a
// file of n frames holds n frames of samples (n - 1 behind an Info
// frame); each of them is delivered. A lone frame is no run of frames.
TEST_F(SoundSourceDamagedTest, Mp3ShortFilesDeliverTheFramesTheyReport) {
    const QByteArray generated = encodeMp3(kSampleRate);
    const QByteArray withInfoFrame = encodeMp3(kSampleRate,
            {QStringLiteral("--cbr"), QStringLiteral("-b"), QStringLiteral("128")});
    const QByteArray tagged =
            testFileBytes("cover-test-png.mp3");
    const int tagEnd = id3v2TagEnd(tagged);
    struct Case {
        const char* name;
        QByteArray data;
        SINT frames;
    };
    const Case cases[] = {
            {"one MPEG-1 Layer III frame", firstMpeg1LayerIIIFrames(generated, 1), 0},
            {"two MPEG-1 Layer III frames", firstMpeg1LayerIIIFrames(generated, 2), 2304},
            {"three MPEG-1 Layer III frames", firstMpeg1LayerIIIFrames(generated, 3), 3456},
            {"Info frame and two frames", firstMpeg1LayerIIIFrames(withInfoFrame, 3), 2304},
            {"Info frame and a frame", firstMpeg1LayerIIIFrames(withInfoFrame, 2), 1152},
            {"ID3v2 tag and two frames",
                    tagged.left(tagEnd) + firstMpeg1LayerIIIFrames(tagged.mid(tagEnd), 2), 2304},
            {"ID3v2 tag and a header", damagedfile::keepFirst(tagged, tagEnd + 4), 0},
            {"two MPEG-2 Layer II frames", encodeMpeg2LayerII(2), 2304},
            {"three MPEG-2 Layer II frames", encodeMpeg2LayerII(3), 3456},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.data.isEmpty());
        const QString filePath =
                damagedfile::writeCopy(c.data, QStringLiteral("short"), QStringLiteral("mp3"));
        AudioSource::OpenResult result = AudioSource::OpenResult::Succeeded;
        const SoundSourcePointer pSource = openSource(kMp3, filePath, &result);
        if (c.frames == 0) {
            EXPECT_FALSE(pSource);
            EXPECT_EQ(AudioSource::OpenResult::Failed, result);
            continue;
        }
        ASSERT_TRUE(pSource);
        EXPECT_EQ(IndexRange::forward(0, c.frames), pSource->frameIndexRange());
        const damagedfile::ReadAllResult all = damagedfile::readAll(pSource.data(), 10s, 1000);
        EXPECT_EQ(c.frames, all.framesRead);
        EXPECT_EQ(0, all.misplacedReads);
        SampleBuffer buffer(pSource->frames2samples(1000));
        for (const SINT start : {SINT(500), SINT(0), SINT(c.frames - 1)}) {
            const ReadableSampleFrames readable = read(pSource.data(), &buffer, start, 1000);
            EXPECT_EQ(IndexRange::forward(start, std::min(SINT(1000), c.frames - start)),
                    readable.frameIndexRange());
            const std::vector<CSAMPLE> expected = all.samplesOf(readable.frameIndexRange());
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), readable.readableData()));
        }
        checkContract(kMp3, filePath, 10s);
    }
}

// Seeded damage of every kind at random places, several at once.
TEST_F(SoundSourceDamagedTest, RandomDamageKeepsTheReadingContract) {
    const int seedCount = qEnvironmentVariableIntValue("TARVO_DAMAGE_SEEDS") > 0
            ? qEnvironmentVariableIntValue("TARVO_DAMAGE_SEEDS")
            : 8;
    for (const Decoder& decoder : {kFlac, kMp3}) {
        const QByteArray original = decoder.suffix == QLatin1String("flac")
                ? encodeFlac(3 * kSampleRate)
                : encodeMp3(3 * kSampleRate);
        ASSERT_FALSE(original.isEmpty());
        for (int seed = 1; seed <= seedCount; ++seed) {
            SCOPED_TRACE(std::string(decoder.name) + " seed " + std::to_string(seed));
            std::mt19937 random(static_cast<quint32>(seed));
            const auto anywhere = [&](int size) {
                return std::uniform_int_distribution<int>(0, size - 1)(random);
            };
            QByteArray damaged = original;
            const int holes = std::uniform_int_distribution<int>(1, 4)(random);
            for (int i = 0; i < holes; ++i) {
                const int length = std::uniform_int_distribution<int>(1, 5000)(random);
                damaged = damagedfile::overwriteRandom(
                        damaged, anywhere(damaged.size()), length, random());
            }
            if (seed % 3 == 0) {
                damaged = damagedfile::keepFirst(damaged, anywhere(damaged.size()));
            }
            const QString filePath = damagedfile::writeCopy(
                    damaged, QStringLiteral("random"), QString::fromLatin1(decoder.suffix));
            checkContract(decoder, filePath, 10s);
        }
    }
}

// As the application opens them: through the proxy, which tries every
// provider of the extension.
TEST_F(SoundSourceDamagedTest, DamagedFilesReadInTimeThroughTheProxy) {
    const QByteArray flac = encodeFlac(60 * kSampleRate);
    const QByteArray mp3 = encodeMp3(60 * kSampleRate);
    struct Case {
        const char* name;
        const char* suffix;
        QByteArray intact;
        QByteArray damaged;
    };
    const Case cases[] = {
            {"FLAC cut at 10 %", "flac", flac, damagedfile::cutAt(flac, 0.1)},
            {"FLAC with random bytes", "flac", flac,
                    damagedfile::overwriteRandom(flac, flac.size() / 3, 20000, 5)},
            {"MP3 cut at 10 %", "mp3", mp3, damagedfile::cutAt(mp3, 0.1)},
            {"MP3 with random bytes", "mp3", mp3,
                    damagedfile::overwriteRandom(mp3, mp3.size() / 3, 20000, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString suffix = QString::fromLatin1(c.suffix);
        const damagedfile::ReadAllResult intact = damagedfile::openAndReadAll(
                damagedfile::writeCopy(c.intact, QStringLiteral("intact"), suffix), 60s);
        ASSERT_TRUE(intact.opened);
        ASSERT_EQ(intact.frameIndexRange.length(), intact.framesRead);
        MessageCapture capture;
        const damagedfile::ReadAllResult damaged = damagedfile::openAndReadAll(
                damagedfile::writeCopy(c.damaged, QStringLiteral("damaged"), suffix), 60s);
        ASSERT_TRUE(damaged.opened);
        EXPECT_FALSE(damaged.timedOut);
        EXPECT_LE(damaged.cpuTime, 3 * intact.cpuTime + 2s)
                << damaged.cpuTime.count() << " ms for " << damaged.framesRead << " frames";
        EXPECT_EQ(0, damaged.misplacedReads);
        EXPECT_GT(damaged.framesRead, 0);
        EXPECT_LE(capture.messages().size(), kMaxMessages)
                << capture.messages().mid(0, 20).join('\n').toStdString();
    }
}

} // namespace

} // namespace tarvo
