/*
 * Checks the limits of an audio signal's channel count and sample rate, and the bookkeeping of the
 * read-ahead buffer. The setters refuse negative values but store others, such as 256 channels,
 * that verifyReadable() then rejects with one warning per broken rule; the tests count these in
 * the captured log. The buffer test shrinks and grows the capacity around samples that are still
 * to be read.
 */
#include <gtest/gtest.h>

#include "test/unit/messagecapture.h"
#include "util/audiosignal.h"
#include "util/readaheadsamplebuffer.h"

namespace {

TEST(AudioSignalTest, VerifyReadableWarnsOncePerBrokenRule) {
    struct Case {
        SINT channelCount;
        SINT sampleRate;
        bool readable;
        int channelWarnings;
        int rateWarnings;
    };
    // Each limit is tried on both sides: 0 and 256 channels fail, 1 and 255 pass. The third case
    // breaks both rules and needs both warnings, so the check must not stop at the first.
    for (const Case c : {Case{0, 44100, false, 1, 0}, Case{2, 7999, false, 0, 1},
                 Case{256, 192001, false, 1, 1}, Case{1, 8000, true, 0, 0},
                 Case{255, 192000, true, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.channelCount << " channels, " << c.sampleRate << " Hz");
        tarvo::AudioSignal signal;
        ASSERT_TRUE(signal.setChannelCount(c.channelCount));
        ASSERT_TRUE(signal.setSampleRate(c.sampleRate));
        MessageCapture log;
        EXPECT_EQ(c.readable, signal.verifyReadable());
        EXPECT_EQ(c.channelWarnings, log.count("Invalid number of channels:"));
        EXPECT_EQ(c.rateWarnings, log.count("Invalid sample rate [Hz]:"));
    }
}

TEST(AudioSignalTest, NegativeValuesAreRefusedAndKeepTheOldOnes) {
    tarvo::AudioSignal signal(2, 44100);
    MessageCapture log;
    EXPECT_FALSE(signal.setChannelCount(-1));
    EXPECT_FALSE(signal.setSampleRate(-44100));
    EXPECT_EQ(2, signal.channelCount());
    EXPECT_EQ(44100, signal.sampleRate());
    EXPECT_EQ(1, log.count("Invalid channel count -1"));
    EXPECT_EQ(1, log.count("Invalid sample rate -44100"));
    // 0 means "not known yet".
    EXPECT_TRUE(signal.setChannelCount(0));
    EXPECT_EQ(0, signal.channelCount());
}

TEST(ReadAheadSampleBufferCapacityTest, AdjustKeepsTheReadableSamples) {
    tarvo::ReadAheadSampleBuffer buffer(8);
    tarvo::SampleBuffer::WritableSlice slice = buffer.reserveForWriting(6);
    for (SINT i = 0; i < slice.length(); ++i) {
        slice[i] = static_cast<CSAMPLE>(i);
    }
    buffer.consumeForReading(2);

    // Smaller than the readable length: the readable length wins.
    buffer.adjustCapacity(1);
    EXPECT_EQ(4, buffer.capacity());
    EXPECT_EQ(0, buffer.writableLength());

    // 16 - 4 = 12 writable: the four readable samples must sit at the front of the block, with no
    // gap left by the two consumed ones.
    buffer.adjustCapacity(16);
    EXPECT_EQ(16, buffer.capacity());
    EXPECT_EQ(12, buffer.writableLength());
    const tarvo::SampleBuffer::ReadableSlice readable = buffer.consumeForReading(16);
    ASSERT_EQ(4, readable.length());
    for (SINT i = 0; i < readable.length(); ++i) {
        EXPECT_EQ(static_cast<CSAMPLE>(i + 2), readable[i]);
    }
    // Run empty: the whole block is writable again.
    EXPECT_EQ(16, buffer.writableLength());
}

} // anonymous namespace
