#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <opus/opus_multistream.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <vector>

#include "sources/soundsourceopus.h"
#include "util/samplebuffer.h"

namespace tarvo {

namespace {

constexpr int kOpusFrameSize = 960; // 20 ms at 48000 Hz

void appendLE(QByteArray* pData, quint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        pData->append(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

bool writePacket(QFile* pFile, ogg_stream_state* pStream, QByteArray packetData,
        ogg_int64_t granulePos, long packetNo, bool bos, bool eos, bool flush) {
    ogg_packet packet{};
    packet.packet = reinterpret_cast<unsigned char*>(packetData.data());
    packet.bytes = packetData.size();
    packet.b_o_s = bos ? 1 : 0;
    packet.e_o_s = eos ? 1 : 0;
    packet.granulepos = granulePos;
    packet.packetno = packetNo;
    if (ogg_stream_packetin(pStream, &packet) != 0) {
        return false;
    }
    ogg_page page;
    while (flush ? ogg_stream_flush(pStream, &page) : ogg_stream_pageout(pStream, &page)) {
        pFile->write(reinterpret_cast<const char*>(page.header), page.header_len);
        pFile->write(reinterpret_cast<const char*>(page.body), page.body_len);
    }
    return true;
}

// Writes an Ogg Opus file of `frameCount` encoded frames of a sine per
// channel (each channel its own frequency), of which the encoder's
// look-ahead is skipped when decoding; mapping family 0 for one or two
// channels, 1 (surround) otherwise.
bool writeOpusFile(const QString& filePath, int channels, int frameCount) {
    const int mappingFamily = channels <= 2 ? 0 : 1;
    int streams = 0;
    int coupledStreams = 0;
    unsigned char mapping[255];
    int error = 0;
    OpusMSEncoder* pEncoder = opus_multistream_surround_encoder_create(48000, channels,
            mappingFamily, &streams, &coupledStreams, mapping, OPUS_APPLICATION_AUDIO, &error);
    if (!pEncoder || error != OPUS_OK) {
        return false;
    }
    opus_int32 preSkip = 0;
    opus_multistream_encoder_ctl(pEncoder, OPUS_GET_LOOKAHEAD(&preSkip));

    QFile file(filePath);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x7a2b);

    QByteArray head("OpusHead");
    head.append(static_cast<char>(1));
    head.append(static_cast<char>(channels));
    appendLE(&head, static_cast<quint32>(preSkip), 2);
    appendLE(&head, 48000, 4);
    appendLE(&head, 0, 2);
    head.append(static_cast<char>(mappingFamily));
    if (mappingFamily != 0) {
        head.append(static_cast<char>(streams));
        head.append(static_cast<char>(coupledStreams));
        head.append(reinterpret_cast<const char*>(mapping), channels);
    }
    QByteArray tags("OpusTags");
    appendLE(&tags, 5, 4);
    tags.append("tarvo");
    appendLE(&tags, 0, 4);
    long packetNo = 0;
    ok = ok && writePacket(&file, &stream, head, 0, packetNo++, true, false, true);
    ok = ok && writePacket(&file, &stream, tags, 0, packetNo++, false, false, true);

    std::vector<float> pcm(static_cast<std::size_t>(kOpusFrameSize * channels));
    std::vector<unsigned char> encoded(4000 * static_cast<std::size_t>(channels));
    const int packetCount = frameCount / kOpusFrameSize;
    for (int p = 0; ok && p < packetCount; ++p) {
        for (int i = 0; i < kOpusFrameSize; ++i) {
            const int frame = p * kOpusFrameSize + i;
            for (int c = 0; c < channels; ++c) {
                pcm[static_cast<std::size_t>(i * channels + c)] = static_cast<float>(
                        0.3 * std::sin(2 * M_PI * (220.0 + 110.0 * c) * frame / 48000.0));
            }
        }
        const opus_int32 bytes = opus_multistream_encode_float(pEncoder, pcm.data(),
                kOpusFrameSize, encoded.data(), static_cast<opus_int32>(encoded.size()));
        ok = bytes > 0 &&
                writePacket(&file, &stream,
                        QByteArray(reinterpret_cast<const char*>(encoded.data()), bytes),
                        static_cast<ogg_int64_t>(p + 1) * kOpusFrameSize, packetNo++,
                        false, p + 1 == packetCount, p + 1 == packetCount);
    }
    ogg_stream_clear(&stream);
    opus_multistream_encoder_destroy(pEncoder);
    return ok;
}

SoundSourcePointer openOpus(const QString& filePath, SINT requestedChannels) {
    SoundSourcePointer pSource(new SoundSourceOpus(QUrl::fromLocalFile(filePath)));
    AudioSource::OpenParams params;
    params.setChannelCount(requestedChannels);
    if (pSource->open(AudioSource::OpenMode::Strict, params) !=
            AudioSource::OpenResult::Succeeded) {
        return SoundSourcePointer();
    }
    return pSource;
}

// opusfile's stereo read mixes any layout down to two channels and copies
// mono into both; without a wish the stream's own channels are read.
TEST(SoundSourceOpusTest, RequestedChannelCount) {
    QTemporaryDir tempDir;
    ASSERT_TRUE(tempDir.isValid());
    struct Case {
        int streamChannels;
        SINT requested;
        SINT expected;
    };
    const Case cases[] = {
            {6, 2, 2}, {6, 0, 6}, {6, 1, 2}, {6, 4, 6},
            {1, 2, 2}, {1, 1, 1}, {1, 0, 1},
            {2, 1, 2}, {2, 0, 2},
    };
    const int frameCount = 50 * kOpusFrameSize;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.streamChannels << " channels, "
                                        << c.requested << " requested");
        const QString filePath = tempDir.filePath(QStringLiteral("%1.opus").arg(c.streamChannels));
        if (!QFile::exists(filePath)) {
            ASSERT_TRUE(writeOpusFile(filePath, c.streamChannels, frameCount));
        }
        const SoundSourcePointer pSource = openOpus(filePath, c.requested);
        ASSERT_TRUE(pSource);
        EXPECT_EQ(c.expected, pSource->channelCount());
        EXPECT_EQ(SoundSourceOpus::kSampleRate, pSource->sampleRate());
        EXPECT_EQ(0, pSource->frameIndexRange().start());
        EXPECT_GT(pSource->frameIndexRange().end(), frameCount - kOpusFrameSize);
        EXPECT_LE(pSource->frameIndexRange().end(), frameCount);

        SampleBuffer buffer(pSource->frames2samples(frameCount));
        const ReadableSampleFrames readable = pSource->readSampleFrames(WritableSampleFrames(
                pSource->frameIndexRange(), SampleBuffer::WritableSlice(buffer)));
        ASSERT_EQ(pSource->frameIndexRange(), readable.frameIndexRange());
        const SINT framesRead = readable.frameIndexRange().length();
        if (c.streamChannels == 1 && c.expected == 2) {
            for (SINT i = 0; i < framesRead; ++i) {
                ASSERT_EQ(buffer[2 * i], buffer[2 * i + 1]) << "frame " << i;
            }
        }
        // A signal came through, not silence.
        double energy = 0;
        for (SINT i = 0; i < readable.readableLength(); ++i) {
            energy += buffer[i] * buffer[i];
        }
        EXPECT_GT(energy / readable.readableLength(), 0.001);
    }
}

// After a seek Opus decodes from a pre-roll before the target; the samples
// agree with a continuous read within the decoder's tolerance.
TEST(SoundSourceOpusTest, SeeksAgreeWithAContinuousReadWithinTolerance) {
    QTemporaryDir tempDir;
    ASSERT_TRUE(tempDir.isValid());
    const QString filePath = tempDir.filePath(QStringLiteral("six.opus"));
    const int frameCount = 100 * kOpusFrameSize;
    ASSERT_TRUE(writeOpusFile(filePath, 6, frameCount));
    const SoundSourcePointer pContSource = openOpus(filePath, 2);
    const SoundSourcePointer pSeekSource = openOpus(filePath, 2);
    ASSERT_TRUE(pContSource && pSeekSource);
    SampleBuffer expected(2 * frameCount);
    ASSERT_EQ(pContSource->frameIndexRange(),
            pContSource
                    ->readSampleFrames(WritableSampleFrames(pContSource->frameIndexRange(),
                            SampleBuffer::WritableSlice(expected)))
                    .frameIndexRange());
    SampleBuffer actual(2 * 3000);
    for (const SINT start : {SINT(90000), SINT(100), SINT(50000), SINT(62000), SINT(0),
                 pSeekSource->frameIndexRange().end() - 10}) {
        SCOPED_TRACE(start);
        const ReadableSampleFrames readable = pSeekSource->readSampleFrames(WritableSampleFrames(
                IndexRange::forward(start, 3000), SampleBuffer::WritableSlice(actual)));
        ASSERT_EQ(intersect(IndexRange::forward(start, 3000), pSeekSource->frameIndexRange()),
                readable.frameIndexRange());
        for (SINT i = 0; i < readable.readableLength(); ++i) {
            ASSERT_NEAR(expected[2 * start + i], actual[i], SoundSourceOpus::kMaxDecodingError)
                    << "sample " << i;
        }
    }
}

} // namespace

} // namespace tarvo
