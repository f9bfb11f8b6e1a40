#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "sources/audiosourcestereoproxy.h"
#include "sources/soundsourceoggvorbis.h"
#include "sources/soundsourceopus.h"
#include "sources/soundsourceproxy.h"
#include "sources/soundsourcesndfile.h"
#include "test/tarvotest.h"
#include "test/unit/damagedfile.h"
#include "test/unit/damagedogg.h"
#include "test/unit/messagecapture.h"
#include "track/trackmetadata.h"
#include "util/samplebuffer.h"

namespace tarvo {

namespace {

using std::chrono::milliseconds;

enum class Codec {
    Vorbis,
    Opus,
};

const char* codecName(Codec codec) {
    return codec == Codec::Vorbis ? "Vorbis" : "Opus";
}

QString suffix(Codec codec) {
    return codec == Codec::Vorbis ? QStringLiteral("ogg") : QStringLiteral("opus");
}

// Opus decodes at 48000 Hz whatever the header says.
QByteArray encode(Codec codec, int channels, int sampleRate, int frameCount) {
    return codec == Codec::Vorbis
            ? damagedogg::encodeVorbis(channels, sampleRate, frameCount, 1)
            : damagedogg::encodeOpus(channels, frameCount, 1);
}

// Two decodes of the same frames (after a seek, or of a link alone) agree
// exactly for Vorbis and within the decoder's bound for Opus.
CSAMPLE tolerance(Codec codec) {
    return codec == Codec::Vorbis ? 1e-6f : SoundSourceOpus::kMaxDecodingError;
}

SoundSourcePointer newSource(Codec codec, const QString& filePath) {
    const QUrl url = QUrl::fromLocalFile(filePath);
    if (codec == Codec::Vorbis) {
        return SoundSourcePointer(new SoundSourceOggVorbis(url));
    }
    return SoundSourcePointer(new SoundSourceOpus(url));
}

// The decoder on the file, opened with the channel wish (0 for none); null
// when the open does not succeed.
SoundSourcePointer openSource(const SoundSourcePointer& pSource, SINT channelCount,
        AudioSource::OpenResult* pResult = nullptr) {
    const AudioSource::OpenResult result =
            pSource->open(AudioSource::OpenMode::Strict, AudioSource::OpenParams(channelCount, 0));
    if (pResult) {
        *pResult = result;
    }
    return result == AudioSource::OpenResult::Succeeded ? pSource : SoundSourcePointer();
}

// The index of the first sample that differs by more than maxError, or -1.
SINT firstMismatch(const CSAMPLE* pExpected, const CSAMPLE* pActual, SINT count,
        CSAMPLE maxError) {
    for (SINT i = 0; i < count; ++i) {
        if (!(std::fabs(pExpected[i] - pActual[i]) <= maxError)) {
            return i;
        }
    }
    return -1;
}

// Every frame of the source as stereo: mono doubled, otherwise the first
// two channels.
std::vector<CSAMPLE> readStereo(AudioSource* pSource) {
    const damagedfile::ReadAllResult result = damagedfile::readAll(pSource, milliseconds(20000));
    EXPECT_EQ(result.frameIndexRange.length(), result.framesRead);
    const std::vector<CSAMPLE> samples = result.samplesOf(result.frameIndexRange);
    const SINT channels = result.channelCount;
    std::vector<CSAMPLE> stereo;
    for (std::size_t i = 0; i + channels <= samples.size(); i += channels) {
        stereo.push_back(samples[i]);
        stereo.push_back(samples[i + (channels > 1 ? 1 : 0)]);
    }
    return stereo;
}

class SoundSourceDamagedOggTest : public TarvoTest {};

struct Link {
    int channels;
    int sampleRate;
};

// Each link alone, and the links chained, written as files; the chain's
// path.
QString writeChain(Codec codec, const std::vector<Link>& links, int framesPerLink,
        std::vector<QString>* pLinkPaths) {
    std::vector<QByteArray> encoded;
    for (const Link& link : links) {
        encoded.push_back(encode(codec, link.channels, link.sampleRate, framesPerLink));
        if (codec == Codec::Opus && link.sampleRate != 48000) {
            // The input rate of the Opus header, which the decoder ignores.
            const damagedogg::Page head = damagedogg::pages(encoded.back()).front();
            QByteArray rate;
            for (int i = 0; i < 4; ++i) {
                rate.append(static_cast<char>((link.sampleRate >> (8 * i)) & 0xff));
            }
            encoded.back() =
                    damagedogg::patchPage(encoded.back(), head, head.headerLength + 12, rate);
        }
        pLinkPaths->push_back(damagedfile::writeCopy(encoded.back(),
                QStringLiteral("link%1").arg(pLinkPaths->size()), suffix(codec)));
    }
    return damagedfile::writeCopy(
            damagedogg::chain(encoded), QStringLiteral("chain"), suffix(codec));
}

// Links that change their channel count are read as stereo, each link
// mixed to it; Vorbis links that change their sample rate are refused at
// open. No read returns more frames than asked for, and each link reads as
// it does alone.
TEST_F(SoundSourceDamagedOggTest, ChainedLinksReadAsStereoOrAreRefused) {
    struct Case {
        Codec codec;
        std::vector<Link> links;
        const char* refusal;
    };
    const Case cases[] = {
            {Codec::Vorbis, {{2, 44100}, {1, 44100}}, nullptr},
            {Codec::Vorbis, {{1, 44100}, {2, 44100}, {1, 44100}}, nullptr},
            {Codec::Vorbis, {{6, 44100}, {2, 44100}}, nullptr},
            {Codec::Vorbis, {{2, 44100}, {2, 48000}}, "Links of different sample rates"},
            {Codec::Vorbis, {{1, 48000}, {2, 44100}}, "Links of different sample rates"},
            {Codec::Opus, {{6, 48000}, {1, 48000}}, nullptr},
            {Codec::Opus, {{1, 48000}, {2, 48000}}, nullptr},
            {Codec::Opus, {{2, 48000}, {6, 48000}}, nullptr},
            {Codec::Opus, {{2, 48000}, {2, 44100}}, nullptr},
    };
    const int framesPerLink = 30 * 960;
    for (const Case& c : cases) {
        for (const SINT wish : {SINT(0), SINT(2)}) {
            SCOPED_TRACE(testing::Message() << codecName(c.codec) << " with " << c.links.size()
                                            << " links, " << c.links[0].channels << " + "
                                            << c.links[1].channels << " channels, wish "
                                            << wish);
            std::vector<QString> linkPaths;
            const QString filePath = writeChain(c.codec, c.links, framesPerLink, &linkPaths);
            ASSERT_FALSE(filePath.isEmpty());

            MessageCapture capture;
            AudioSource::OpenResult result = AudioSource::OpenResult::Succeeded;
            const SoundSourcePointer pSource =
                    openSource(newSource(c.codec, filePath), wish, &result);
            if (c.refusal) {
                EXPECT_EQ(AudioSource::OpenResult::Failed, result);
                EXPECT_EQ(1, capture.count(QString::fromLatin1(c.refusal)))
                        << capture.messages().join('\n').toStdString();
                continue;
            }
            ASSERT_TRUE(pSource);
            ASSERT_EQ(2, pSource->channelCount());

            // Through the stereo proxy with buffers of exactly one chunk.
            const SINT chunkFrames = 4096;
            AudioSourceStereoProxy stereo(pSource, chunkFrames);
            SampleBuffer buffer(2 * chunkFrames);
            std::vector<CSAMPLE> chained;
            for (SINT start = pSource->frameIndexRange().start();
                    start < pSource->frameIndexRange().end();
                    start += chunkFrames) {
                const IndexRange request = intersect(
                        IndexRange::forward(start, chunkFrames), pSource->frameIndexRange());
                const ReadableSampleFrames readable = stereo.readSampleFrames(
                        WritableSampleFrames(request, SampleBuffer::WritableSlice(buffer)));
                ASSERT_EQ(request, readable.frameIndexRange());
                chained.insert(chained.end(), readable.readableData(),
                        readable.readableData() + readable.readableLength());
            }

            std::size_t offset = 0;
            for (std::size_t link = 0; link < linkPaths.size(); ++link) {
                SCOPED_TRACE(testing::Message() << "link " << link);
                const SoundSourcePointer pLink =
                        openSource(newSource(c.codec, linkPaths[link]), 2);
                ASSERT_TRUE(pLink);
                const std::vector<CSAMPLE> alone = readStereo(pLink.data());
                ASSERT_LE(offset + alone.size(), chained.size());
                EXPECT_EQ(-1,
                        firstMismatch(alone.data(), chained.data() + offset,
                                static_cast<SINT>(alone.size()), tolerance(c.codec)));
                offset += alone.size();
            }
            EXPECT_EQ(chained.size(), offset);
        }
    }
}

// A last page that claims more frames than a frame index can hold is
// refused with a message, by both Ogg decoders and by libsndfile.
TEST_F(SoundSourceDamagedOggTest, TotalsBeyondTheFrameTypeAreRefused) {
    struct Case {
        const char* name;
        Codec codec;
        std::function<SoundSourcePointer(const QString&)> make;
        const char* message;
    };
    const Case cases[] = {
            {"Vorbis", Codec::Vorbis,
                    [](const QString& path) { return newSource(Codec::Vorbis, path); },
                    "too long"},
            {"Opus", Codec::Opus,
                    [](const QString& path) { return newSource(Codec::Opus, path); },
                    "too long"},
            {"libsndfile", Codec::Vorbis,
                    [](const QString& path) {
                        return SoundSourcePointer(
                                new SoundSourceSndFile(QUrl::fromLocalFile(path)));
                    },
                    "out of range"},
    };
    for (const Case& c : cases) {
        const QByteArray data = encode(c.codec, 2, 48000, 100 * 960);
        const damagedogg::Page last = damagedogg::pages(data).back();
        for (const qint64 granule : {(qint64(1) << 31) + 1000, qint64(1) << 40}) {
            SCOPED_TRACE(testing::Message() << c.name << ", granule " << granule);
            const QString filePath = damagedfile::writeCopy(
                    damagedogg::setGranulePosition(data, last, granule),
                    QStringLiteral("long"), suffix(c.codec));
            MessageCapture capture;
            AudioSource::OpenResult result = AudioSource::OpenResult::Succeeded;
            EXPECT_FALSE(openSource(c.make(filePath), 2, &result));
            EXPECT_EQ(AudioSource::OpenResult::Failed, result);
            EXPECT_EQ(1, capture.count(QString::fromLatin1(c.message)))
                    << capture.messages().join('\n').toStdString();
        }
    }
}

// A last page that claims more time than the file's bytes can hold (for
// Opus fewer than two bytes per 120 ms, for Vorbis fewer than one byte per
// 4096 frames) is refused with a message instead of being read as hours of
// silence; a claim the bytes can hold still opens.
TEST_F(SoundSourceDamagedOggTest, TotalsBeyondTheBytesAreRefused) {
    for (const Codec codec : {Codec::Vorbis, Codec::Opus}) {
        const QByteArray data = encode(codec, 2, 48000, 100 * 960);
        const damagedogg::Page last = damagedogg::pages(data).back();
        const qint64 bytes = data.size();
        struct Case {
            qint64 granule;
            bool opens;
        };
        const Case cases[] = {
                {4 * damagedogg::granulePosition(data, last), true},
                {bytes * 1000, true},
                {bytes * 8192, false},
                {(qint64(1) << 31) - 1000, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                    << (codec == Codec::Opus ? "Opus" : "Vorbis") << ", granule " << c.granule);
            const QString filePath = damagedfile::writeCopy(
                    damagedogg::setGranulePosition(data, last, c.granule),
                    QStringLiteral("claims"), suffix(codec));
            MessageCapture capture;
            AudioSource::OpenResult result = AudioSource::OpenResult::Succeeded;
            const bool opened =
                    static_cast<bool>(openSource(newSource(codec, filePath), 2, &result));
            EXPECT_EQ(c.opens, opened);
            EXPECT_EQ(c.opens ? 0 : 1, capture.count(QStringLiteral("more than the bytes")))
                    << capture.messages().join('\n').toStdString();
            if (!c.opens) {
                EXPECT_EQ(AudioSource::OpenResult::Failed, result);
            }
        }
    }
}

// When TagLib cannot read the file (here: a name it does not know), the
// Opus decoder reads the audio properties through opusfile; a total length
// beyond the frame type is ignored with a message instead of becoming a
// wrapped or negative duration.
TEST_F(SoundSourceDamagedOggTest, OpusImportIgnoresTotalsBeyondTheFrameType) {
    const QByteArray data = encode(Codec::Opus, 2, 48000, 100 * 960);
    const damagedogg::Page last = damagedogg::pages(data).back();
    const qint64 intactTotal = damagedogg::granulePosition(data, last);
    struct Case {
        qint64 granule;
        bool durationImported;
    };
    for (const Case c : {Case{intactTotal, true}, Case{(qint64(1) << 31) + 1000, false},
                 Case{qint64(1) << 40, false}, Case{qint64(1) << 62, false}}) {
        SCOPED_TRACE(c.granule);
        const QString filePath = damagedfile::writeCopy(
                damagedogg::setGranulePosition(data, last, c.granule),
                QStringLiteral("unknown"), QStringLiteral("bin"));
        const SoundSourceOpus source(QUrl::fromLocalFile(filePath));
        MessageCapture capture;
        TrackMetadata metadata;
        EXPECT_EQ(MetadataSource::ImportResult::Succeeded,
                source.importTrackMetadataAndCoverImage(&metadata, nullptr).first);
        EXPECT_EQ(2, metadata.getChannels());
        EXPECT_EQ(SoundSourceOpus::kSampleRate, metadata.getSampleRate());
        if (c.durationImported) {
            EXPECT_GT(metadata.getDuration(), 0);
            EXPECT_LE(metadata.getDuration(), intactTotal * 1000000000 / 48000);
        } else {
            EXPECT_EQ(0, metadata.getDuration());
            EXPECT_EQ(1, capture.count(QStringLiteral("Ignoring the total length")))
                    << capture.messages().join('\n').toStdString();
        }
    }
}

// A page lost in the middle: the frames behind it keep their numbers (the
// gap reads as silence), and seeks outside the damage give the frames of
// the sequential read.
TEST_F(SoundSourceDamagedOggTest, FramesBehindAHoleKeepTheirPositions) {
    for (const Codec codec : {Codec::Vorbis, Codec::Opus}) {
        SCOPED_TRACE(codecName(codec));
        const QByteArray data = encode(codec, 2, 48000, 1000 * 960);
        const std::vector<damagedogg::Page> pages = damagedogg::pages(data);
        ASSERT_GT(pages.size(), 8u);
        const std::size_t lost = pages.size() / 2;
        const damagedogg::Page& page = pages[lost];
        const QString intactPath =
                damagedfile::writeCopy(data, QStringLiteral("intact"), suffix(codec));
        const QString damagedPath = damagedfile::writeCopy(
                damagedfile::overwriteRandom(data, page.offset, page.length(), 9),
                QStringLiteral("hole"), suffix(codec));

        const SoundSourcePointer pIntact = openSource(newSource(codec, intactPath), 2);
        ASSERT_TRUE(pIntact);
        const damagedfile::ReadAllResult intact =
                damagedfile::readAll(pIntact.data(), milliseconds(20000));

        MessageCapture capture;
        const SoundSourcePointer pDamaged = openSource(newSource(codec, damagedPath), 2);
        ASSERT_TRUE(pDamaged);
        ASSERT_EQ(pIntact->frameIndexRange(), pDamaged->frameIndexRange());
        const damagedfile::ReadAllResult damaged =
                damagedfile::readAll(pDamaged.data(), milliseconds(20000));
        EXPECT_EQ(0, damaged.misplacedReads);
        EXPECT_EQ(damaged.frameIndexRange.length(), damaged.framesRead);
        EXPECT_EQ(1, capture.count(QStringLiteral("Skipping holes")))
                << capture.messages().join('\n').toStdString();

        // The damage reaches at most from the page before the lost one to
        // some blocks behind the next one.
        const SINT margin = 8192;
        const SINT damageStart = static_cast<SINT>(
                damagedogg::granulePosition(data, pages[lost - 2]));
        const SINT damageEnd = static_cast<SINT>(
                damagedogg::granulePosition(data, pages[lost + 1])) + margin;
        const IndexRange range = pDamaged->frameIndexRange();
        for (const IndexRange frames : {IndexRange::between(range.start(), damageStart),
                     IndexRange::between(damageEnd, range.end())}) {
            SCOPED_TRACE(testing::Message() << "frames " << frames);
            const std::vector<CSAMPLE> expected = intact.samplesOf(frames);
            const std::vector<CSAMPLE> actual = damaged.samplesOf(frames);
            ASSERT_EQ(expected.size(), actual.size());
            EXPECT_EQ(-1,
                    firstMismatch(expected.data(), actual.data(),
                            static_cast<SINT>(expected.size()), tolerance(codec)));
        }

        std::mt19937 random(21);
        SampleBuffer buffer(2 * 2000);
        for (int i = 0; i < 60; ++i) {
            const SINT start =
                    std::uniform_int_distribution<SINT>(range.start(), range.end() - 1)(random);
            const IndexRange request = intersect(IndexRange::forward(start, 2000), range);
            const ReadableSampleFrames readable = pDamaged->readSampleFrames(
                    WritableSampleFrames(request, SampleBuffer::WritableSlice(buffer)));
            ASSERT_EQ(start, readable.frameIndexRange().start()) << "read at " << start;
            if (readable.frameIndexRange().end() <= damageStart || start >= damageEnd) {
                ASSERT_EQ(request, readable.frameIndexRange());
                const std::vector<CSAMPLE> sequential = damaged.samplesOf(request);
                ASSERT_EQ(-1,
                        firstMismatch(sequential.data(), readable.readableData(),
                                readable.readableLength(), tolerance(codec)))
                        << "read at " << start;
            }
        }
    }
}

// opusfile cannot seek into the damaged middle of this file; the decoder
// seeks farther back and decodes forward, so the read still starts at its
// request and delivers the frames of a sequential read.
TEST_F(SoundSourceDamagedOggTest, OpusSeeksIntoDamageStartAtTheRequest) {
    const QByteArray data = encode(Codec::Opus, 2, 48000, 250 * 960);
    const QString filePath = damagedfile::writeCopy(
            damagedfile::overwriteRandom(data, data.size() / 2, 4000, 3),
            QStringLiteral("middle"), QStringLiteral("opus"));
    const SoundSourcePointer pSequential = openSource(newSource(Codec::Opus, filePath), 2);
    const SoundSourcePointer pSeeking = openSource(newSource(Codec::Opus, filePath), 2);
    ASSERT_TRUE(pSequential && pSeeking);
    const damagedfile::ReadAllResult sequential =
            damagedfile::readAll(pSequential.data(), milliseconds(20000));
    const IndexRange range = pSeeking->frameIndexRange();
    SampleBuffer buffer(2 * 1000);
    for (const SINT start : {range.start() + range.length() / 2, range.start() + 1000}) {
        SCOPED_TRACE(start);
        const IndexRange request = IndexRange::forward(start, 1000);
        const ReadableSampleFrames readable = pSeeking->readSampleFrames(
                WritableSampleFrames(request, SampleBuffer::WritableSlice(buffer)));
        ASSERT_EQ(request, readable.frameIndexRange());
        const std::vector<CSAMPLE> expected = sequential.samplesOf(request);
        ASSERT_EQ(static_cast<std::size_t>(readable.readableLength()), expected.size());
        EXPECT_EQ(-1,
                firstMismatch(expected.data(), readable.readableData(),
                        readable.readableLength(), tolerance(Codec::Opus)));
    }
}

QByteArray testFileBytes(const QString& relativePath) {
    return damagedfile::readBytes(QDir::current().absoluteFilePath(relativePath));
}

// The header pages alone: everything before the first page with audio.
QByteArray oggHeaderOnly(const QByteArray& data) {
    for (const damagedogg::Page& page : damagedogg::pages(data)) {
        if (damagedogg::granulePosition(data, page) > 0) {
            return damagedfile::keepFirst(data, page.offset);
        }
    }
    return data;
}

QByteArray oggClaimingFourTimesTheFrames(const QByteArray& data) {
    const damagedogg::Page last = damagedogg::pages(data).back();
    return damagedogg::setGranulePosition(data, last, 4 * damagedogg::granulePosition(data, last));
}

// The offset of the "data" chunk's size field.
int wavDataSizeOffset(const QByteArray& data) {
    return data.indexOf(QByteArrayLiteral("data"), 12) + 4;
}

QByteArray wavClaimingFourTimesTheFrames(const QByteArray& data) {
    QByteArray result = data;
    const int offset = wavDataSizeOffset(data);
    quint32 size = 0;
    for (int i = 3; i >= 0; --i) {
        size = (size << 8) | static_cast<unsigned char>(data[offset + i]);
    }
    size *= 4;
    for (int i = 0; i < 4; ++i) {
        result[offset + i] = static_cast<char>((size >> (8 * i)) & 0xff);
    }
    return result;
}

// The lines of the message capture that occur more than once.
QStringList repeatedMessages(const MessageCapture& capture) {
    QStringList repeated;
    const QStringList messages = capture.messages();
    for (int i = 0; i < messages.size(); ++i) {
        if (messages.indexOf(messages[i], i + 1) > i && !repeated.contains(messages[i])) {
            repeated.append(messages[i]);
        }
    }
    return repeated;
}

// Damaged copies through the proxy, as the application opens them: each
// opens or is refused; every read starts at its request; the whole file
// reads within a few times the time of the intact file; a failure is
// warned about once, not once per read; seeks give the frames of the
// sequential read.
TEST_F(SoundSourceDamagedOggTest, DamagedCopiesOpenOrAreRefusedAndReadInPlace) {
    // Each kind of file with the damages that depend on its format.
    struct Kind {
        const char* name;
        QString suffix;
        QByteArray data;
        CSAMPLE tolerance;
        QByteArray headerOnly;
        QByteArray claimingFourTimesTheFrames;
        QByteArray otherCodec;
    };
    const QByteArray vorbis = encode(Codec::Vorbis, 2, 48000, 500 * 960);
    const QByteArray opus = encode(Codec::Opus, 2, 48000, 500 * 960);
    const QByteArray wav = testFileBytes(QStringLiteral("src/test/sine-30.wav"));
    ASSERT_GT(wavDataSizeOffset(wav), 4);
    const Kind kinds[] = {
            {"Vorbis", QStringLiteral("ogg"), vorbis, tolerance(Codec::Vorbis),
                    oggHeaderOnly(vorbis), oggClaimingFourTimesTheFrames(vorbis), opus},
            {"Opus", QStringLiteral("opus"), opus, tolerance(Codec::Opus), oggHeaderOnly(opus),
                    oggClaimingFourTimesTheFrames(opus), vorbis},
            // The Vorbis decoder refuses it; libsndfile reads it.
            {"Opus named .ogg", QStringLiteral("ogg"), opus, tolerance(Codec::Opus),
                    oggHeaderOnly(opus), oggClaimingFourTimesTheFrames(opus), wav},
            {"WAV through libsndfile", QStringLiteral("wav"), wav, 0.0f,
                    damagedfile::keepFirst(wav, wavDataSizeOffset(wav) + 4),
                    wavClaimingFourTimesTheFrames(wav), vorbis},
    };
    struct Damage {
        const char* name;
        std::function<QByteArray(const Kind&)> apply;
    };
    const Damage damages[] = {
            {"intact", [](const Kind& kind) { return kind.data; }},
            {"cut at 90 %", [](const Kind& kind) { return damagedfile::cutAt(kind.data, 0.9); }},
            {"cut at 50 %", [](const Kind& kind) { return damagedfile::cutAt(kind.data, 0.5); }},
            {"cut at 10 %", [](const Kind& kind) { return damagedfile::cutAt(kind.data, 0.1); }},
            {"header only", [](const Kind& kind) { return kind.headerOnly; }},
            {"random bytes in the middle",
                    [](const Kind& kind) {
                        return damagedfile::overwriteRandom(
                                kind.data, kind.data.size() / 2, 4000, 5);
                    }},
            {"first bytes zeroed",
                    [](const Kind& kind) { return damagedfile::zeroFirst(kind.data, 64); }},
            {"header claims four times the frames",
                    [](const Kind& kind) { return kind.claimingFourTimesTheFrames; }},
            {"empty", [](const Kind&) { return QByteArray(); }},
            {"FLAC content",
                    [](const Kind&) {
                        return testFileBytes(
                                QStringLiteral("src/test/id3-test-data/cover-test.flac"));
                    }},
            {"another codec's content", [](const Kind& kind) { return kind.otherCodec; }},
    };
    for (const Kind& kind : kinds) {
        milliseconds intactTime(0);
        for (const Damage& damage : damages) {
            SCOPED_TRACE(testing::Message() << kind.name << ", " << damage.name);
            const QByteArray damagedData = damage.apply(kind);
            const QString filePath =
                    damagedfile::writeCopy(damagedData, QStringLiteral("damaged"), kind.suffix);
            ASSERT_FALSE(filePath.isEmpty());
            SoundSourceProxy proxy(QUrl::fromLocalFile(filePath));
            const AudioSourcePointer pSource = proxy.openAudioSource(AudioSource::OpenParams(2, 0));
            if (!pSource) {
                continue;
            }
            MessageCapture capture;
            const damagedfile::ReadAllResult sequential =
                    damagedfile::readAll(pSource.data(), milliseconds(30000));
            if (intactTime.count() == 0) {
                intactTime = std::max(sequential.cpuTime, milliseconds(1));
            }
            EXPECT_FALSE(sequential.timedOut);
            EXPECT_LE(sequential.cpuTime, 5 * intactTime + milliseconds(1000));
            EXPECT_EQ(0, sequential.misplacedReads);
            EXPECT_TRUE(repeatedMessages(capture).isEmpty())
                    << repeatedMessages(capture).join('\n').toStdString();

            const IndexRange range = pSource->frameIndexRange();
            if (range.empty()) {
                continue;
            }
            // libsndfile 1.2 seeks inexactly in Ogg streams (a library
            // fault): there only the positions are checked.
            const bool exactSeeks =
                    !(proxy.getSoundSourceProvider()->getName() == QStringLiteral("libsndfile") &&
                            damagedData.startsWith("OggS"));
            std::mt19937 random(17);
            SampleBuffer buffer(pSource->frames2samples(3000));
            for (int i = 0; i < 40; ++i) {
                const SINT start =
                        std::uniform_int_distribution<SINT>(range.start(), range.end() - 1)(random);
                const ReadableSampleFrames readable = pSource->readSampleFrames(
                        WritableSampleFrames(IndexRange::forward(start, 3000),
                                SampleBuffer::WritableSlice(buffer)));
                ASSERT_EQ(start, readable.frameIndexRange().start()) << "read at " << start;
                const std::vector<CSAMPLE> expected =
                        sequential.samplesOf(readable.frameIndexRange());
                if (exactSeeks && !expected.empty()) {
                    ASSERT_EQ(-1,
                            firstMismatch(expected.data(), readable.readableData(),
                                    readable.readableLength(), kind.tolerance))
                            << "read at " << start;
                }
            }
            EXPECT_TRUE(repeatedMessages(capture).isEmpty())
                    << "after seeks:\n" << repeatedMessages(capture).join('\n').toStdString();
        }
    }
}

// A Vorbis file that the Vorbis decoder refuses as damaged (here: links of
// different sample rates) is not handed to libsndfile, whose own Vorbis
// path would read the first link alone (and crashes on some damaged
// files); Ogg files of another codec still go there.
TEST_F(SoundSourceDamagedOggTest, RefusedVorbisGoesToNoOtherDecoder) {
    const QString filePath = damagedfile::writeCopy(
            damagedogg::chain({encode(Codec::Vorbis, 2, 44100, 50000),
                    encode(Codec::Vorbis, 2, 48000, 50000)}),
            QStringLiteral("rates"), QStringLiteral("ogg"));
    const LogLevelScope debugLevel(3);
    MessageCapture capture;
    SoundSourceProxy proxy(QUrl::fromLocalFile(filePath));
    EXPECT_FALSE(proxy.openAudioSource());
    const QStringList opens = capture.messages().filter(QStringLiteral("Opening file"));
    ASSERT_EQ(2, opens.size()) << capture.messages().join('\n').toStdString();
    EXPECT_TRUE(opens[0].contains(QStringLiteral("OggVorbis")) && opens[0].contains("Strict"));
    EXPECT_TRUE(opens[1].contains(QStringLiteral("OggVorbis")) &&
            opens[1].contains("Permissive"));

    const QString opusPath = damagedfile::writeCopy(encode(Codec::Opus, 2, 48000, 50 * 960),
            QStringLiteral("opus"), QStringLiteral("ogg"));
    SoundSourceProxy opusProxy(QUrl::fromLocalFile(opusPath));
    EXPECT_TRUE(opusProxy.openAudioSource());
    EXPECT_EQ("libsndfile", opusProxy.getSoundSourceProvider()->getName().toStdString());
}

// Setup headers with overwritten bytes and a valid checksum: libvorbis
// accepts some of them, fails to start its decoder on the first packet and,
// asked again, decodes with the half-made decoder (SIGFPE). The decoder
// stops at the first such failure; every read starts at its request and
// no warning repeats.
TEST_F(SoundSourceDamagedOggTest, VorbisStopsWhereItsDecoderFailedToStart) {
    const QByteArray data = encode(Codec::Vorbis, 2, 44100, 44100 * 3);
    const damagedogg::Page setupPage = damagedogg::pages(data)[1];
    int stopped = 0;
    for (int offset = 100; offset < setupPage.bodyLength - 100; offset += 100) {
        SCOPED_TRACE(testing::Message() << "overwritten at " << offset);
        const QString filePath = damagedfile::writeCopy(
                damagedogg::patchPage(data, setupPage, setupPage.headerLength + offset,
                        QByteArray(40, '\x55')),
                QStringLiteral("setup"), QStringLiteral("ogg"));
        MessageCapture capture;
        const SoundSourcePointer pSource = openSource(newSource(Codec::Vorbis, filePath), 2);
        if (!pSource) {
            continue;
        }
        const damagedfile::ReadAllResult result =
                damagedfile::readAll(pSource.data(), milliseconds(10000));
        EXPECT_EQ(0, result.misplacedReads);
        EXPECT_FALSE(result.timedOut);
        SampleBuffer buffer(pSource->frames2samples(1000));
        for (const SINT start : {SINT(50000), SINT(0), SINT(100000), SINT(10)}) {
            EXPECT_EQ(start,
                    pSource->readSampleFrames(WritableSampleFrames(IndexRange::forward(start, 1000),
                                                      SampleBuffer::WritableSlice(buffer)))
                            .frameIndexRange()
                            .start());
        }
        EXPECT_TRUE(repeatedMessages(capture).isEmpty())
                << repeatedMessages(capture).join('\n').toStdString();
        stopped += capture.count(QStringLiteral("Decoding stops at frame"));
    }
    // The generated file holds such places.
    EXPECT_GT(stopped, 0);
}

class SoundSourceSndFileSkipTest : public TarvoTest {};

// A read without a buffer decodes and discards: it returns the range, and
// the next read continues behind it with the frames of a plain read.
TEST_F(SoundSourceSndFileSkipTest, SkipReadsDecodeAndDiscard) {
    const QUrl url = QUrl::fromLocalFile(
            QDir::current().absoluteFilePath(QStringLiteral("src/test/sine-30.wav")));
    const SoundSourcePointer pReference =
            openSource(SoundSourcePointer(new SoundSourceSndFile(url)), 0);
    const SoundSourcePointer pSource =
            openSource(SoundSourcePointer(new SoundSourceSndFile(url)), 0);
    ASSERT_TRUE(pReference && pSource);
    const SINT frames = 20000;
    SampleBuffer expected(pReference->frames2samples(frames));
    ASSERT_EQ(IndexRange::forward(0, frames),
            pReference
                    ->readSampleFrames(WritableSampleFrames(IndexRange::forward(0, frames),
                            SampleBuffer::WritableSlice(expected)))
                    .frameIndexRange());

    SampleBuffer buffer(pSource->frames2samples(1000));
    for (const auto& step : {std::make_pair(SINT(0), SINT(5000)),
                 std::make_pair(SINT(6000), SINT(3)), std::make_pair(SINT(7003), SINT(9000))}) {
        SCOPED_TRACE(testing::Message() << "skip " << step.first << " + " << step.second);
        const IndexRange skip = IndexRange::forward(step.first, step.second);
        EXPECT_EQ(skip,
                pSource->readSampleFramesClamped(WritableSampleFrames(skip)).frameIndexRange());
        const IndexRange next = IndexRange::forward(skip.end(), 1000);
        const ReadableSampleFrames readable = pSource->readSampleFrames(
                WritableSampleFrames(next, SampleBuffer::WritableSlice(buffer)));
        ASSERT_EQ(next, readable.frameIndexRange());
        EXPECT_EQ(-1,
                firstMismatch(&expected[pSource->frames2samples(next.start())],
                        readable.readableData(), readable.readableLength(), 0.0f));
    }
}

} // namespace

} // namespace tarvo
