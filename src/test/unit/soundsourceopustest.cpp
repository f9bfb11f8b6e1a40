/*
 * Writes Opus files with various channel counts and checks which channel count a source delivers
 * and how closely reads after a seek match a continuous read. Both tests encode into a temporary
 * directory and open the result through openOpus(), which creates the source directly, without a
 * provider. The channel count passed there decides the layout of the samples, and so how the
 * buffers are sized and indexed.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "sources/soundsourceopus.h"
#include "test/unit/damagedogg.h"
#include "util/samplebuffer.h"

namespace tarvo {

namespace {

using damagedogg::writeOpusFile;

constexpr int kOpusFrameSize = 960; // 20 ms at 48000 Hz

// Returns null unless the open succeeds. A requestedChannels of 0 stands for no wish.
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
    // A wish is met only where the stream can be read that way. For six channels, 1 gives stereo,
    // as there is no downmix to mono, and 4 gives all six. A mono stream stays mono unless two
    // channels are requested.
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
        // Cases with the same stream layout share one file, so nine cases need only three
        // encodings.
        if (!QFile::exists(filePath)) {
            ASSERT_TRUE(writeOpusFile(filePath, c.streamChannels, frameCount));
        }
        const SoundSourcePointer pSource = openOpus(filePath, c.requested);
        ASSERT_TRUE(pSource);
        EXPECT_EQ(c.expected, pSource->channelCount());
        EXPECT_EQ(SoundSourceOpus::kSampleRate, pSource->sampleRate());
        EXPECT_EQ(0, pSource->frameIndexRange().start());
        // The range may end a little before the encoded length, but by less than one Opus frame:
        // with 48000 frames written, the end must lie between 47041 and 48000.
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
        // Compares the mean square with a low threshold: a sine of amplitude 0.05 has 0.00125 and
        // would just pass, silence has 0.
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
    // Two samples per frame suffice although the stream has six channels, because both sources are
    // opened for stereo.
    SampleBuffer expected(2 * frameCount);
    ASSERT_EQ(pContSource->frameIndexRange(),
            pContSource
                    ->readSampleFrames(WritableSampleFrames(pContSource->frameIndexRange(),
                            SampleBuffer::WritableSlice(expected)))
                    .frameIndexRange());
    SampleBuffer actual(2 * 3000);
    // Goes far ahead, back, ahead again, on by 9000 frames from the end of the previous read, back
    // to the start, and finally to the last 10 frames, where the read must come out short.
    for (const SINT start : {SINT(90000), SINT(100), SINT(50000), SINT(62000), SINT(0),
                 pSeekSource->frameIndexRange().end() - 10}) {
        SCOPED_TRACE(start);
        const ReadableSampleFrames readable = pSeekSource->readSampleFrames(WritableSampleFrames(
                IndexRange::forward(start, 3000), SampleBuffer::WritableSlice(actual)));
        ASSERT_EQ(intersect(IndexRange::forward(start, 3000), pSeekSource->frameIndexRange()),
                readable.frameIndexRange());
        for (SINT i = 0; i < readable.readableLength(); ++i) {
            // The range starts at 0, so frame start lies at sample 2 * start of the reference.
            // With start 100, i = 3 is compared with sample 203, the right channel of frame 101.
            ASSERT_NEAR(expected[2 * start + i], actual[i], SoundSourceOpus::kMaxDecodingError)
                    << "sample " << i;
        }
    }
}

} // namespace

} // namespace tarvo
