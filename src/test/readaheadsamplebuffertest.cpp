/*
 * Checks the bookkeeping of a sample buffer that is written at its tail, read at its head and
 * trimmed at its tail. The fixture numbers the samples: writing stores a running value, and
 * reading expects the same values in the same order, so lost, repeated or reordered samples show
 * up along with wrong lengths. Both counters belong to the fixture, so a test should reach the
 * buffer through the helpers to keep them in step.
 */
#include <gtest/gtest.h>

#include "test/tarvotest.h"
#include "util/readaheadsamplebuffer.h"

namespace tarvo {
namespace {

// Large enough for the steps of 10 and 20 in the tests, and small enough that the sample values
// stay whole numbers which floating point holds exactly.
constexpr SINT kCapacity = 100;

class ReadAheadSampleBufferTest : public TarvoTest {
  protected:
    // Writes consecutive values at the tail; the number written.
    SINT writeToTail(ReadAheadSampleBuffer* pSampleBuffer, SINT size) {
        const SampleBuffer::WritableSlice writableSlice =
                pSampleBuffer->reserveForWriting(size);
        // The slice may be shorter than requested when space runs out, so its own length limits
        // the loop and is what callers check.
        for (SINT i = 0; i < writableSlice.length(); ++i) {
            writableSlice[i] = m_writeValue;
            m_writeValue += CSAMPLE_ONE;
        }
        return writableSlice.length();
    }

    // Consumes samples at the head, checking that they continue the
    // sequence; the number read.
    SINT readFromHead(ReadAheadSampleBuffer* pSampleBuffer, SINT size) {
        const SampleBuffer::ReadableSlice readableSlice =
                pSampleBuffer->consumeForReading(size);
        for (SINT i = 0; i < readableSlice.length(); ++i) {
            EXPECT_EQ(readableSlice[i], m_readValue);
            m_readValue += CSAMPLE_ONE;
        }
        return readableSlice.length();
    }

    // Takes samples back from the tail; the next write continues where
    // the remaining samples end.
    SINT readFromTail(ReadAheadSampleBuffer* pSampleBuffer, SINT size) {
        const SINT trimmedLength = pSampleBuffer->trimWritten(size);
        // Going back by the number actually trimmed, not the number requested, keeps the values
        // gapless: after 0 to 99 were written and 90 were trimmed, the next value is 10.
        m_writeValue -= trimmedLength;
        return trimmedLength;
    }

    // Clearing the buffer alone would leave the counters at their old values, and the next read
    // could then be checked against the wrong number.
    void reset(ReadAheadSampleBuffer* pSampleBuffer) {
        pSampleBuffer->clear();
        m_writeValue = CSAMPLE_ZERO;
        m_readValue = CSAMPLE_ZERO;
    }

    // The readable samples move to the front of a block of the same
    // capacity.
    static void moveReadableToFront(ReadAheadSampleBuffer* pSampleBuffer) {
        // The copy gets the old capacity, so all readable samples fit. After the swap the old
        // block belongs to the local copy and is released on return.
        ReadAheadSampleBuffer copy(*pSampleBuffer, pSampleBuffer->capacity());
        pSampleBuffer->swap(copy);
    }

    CSAMPLE m_writeValue = CSAMPLE_ZERO;
    CSAMPLE m_readValue = CSAMPLE_ZERO;
};

TEST_F(ReadAheadSampleBufferTest, emptyWithoutCapacity) {
    ReadAheadSampleBuffer sampleBuffer(0);
    EXPECT_TRUE(sampleBuffer.empty());
    sampleBuffer.clear();
    EXPECT_TRUE(sampleBuffer.empty());

    // Without any capacity a reservation yields a null slice of length zero rather than an error,
    // and trimming drops nothing.
    const SampleBuffer::WritableSlice writableSlice = sampleBuffer.reserveForWriting(10);
    EXPECT_EQ(nullptr, writableSlice.data());
    EXPECT_EQ(0, writableSlice.length());
    EXPECT_TRUE(sampleBuffer.empty());

    const SINT droppedLength = sampleBuffer.trimWritten(10);
    EXPECT_EQ(0, droppedLength);
    EXPECT_TRUE(sampleBuffer.empty());
}

TEST_F(ReadAheadSampleBufferTest, emptyWithCapacity) {
    ReadAheadSampleBuffer sampleBuffer(kCapacity);
    EXPECT_TRUE(sampleBuffer.empty());
    sampleBuffer.clear();
    EXPECT_TRUE(sampleBuffer.empty());
}

TEST_F(ReadAheadSampleBufferTest, readWriteTrim) {
    ReadAheadSampleBuffer sampleBuffer(kCapacity);

    // The request for 110 is cut to the 100 that fit.
    const SINT writeCount1 = writeToTail(&sampleBuffer, kCapacity + 10);
    EXPECT_EQ(kCapacity, writeCount1);
    EXPECT_FALSE(sampleBuffer.empty());
    EXPECT_EQ(kCapacity, sampleBuffer.readableLength());
    EXPECT_EQ(0, sampleBuffer.writableLength());

    const SINT readCount1 = readFromHead(&sampleBuffer, kCapacity - 10);
    EXPECT_EQ(kCapacity - 10, readCount1);
    EXPECT_FALSE(sampleBuffer.empty());
    EXPECT_EQ(kCapacity - readCount1, sampleBuffer.readableLength());
    // Reading 90 samples frees space in front of the head, but writing happens only behind the
    // tail, which is still at the end. The space is usable again after moveReadableToFront.
    EXPECT_EQ(0, sampleBuffer.writableLength());

    const SINT writeCount2 = writeToTail(&sampleBuffer, kCapacity);
    EXPECT_EQ(0, writeCount2);
    EXPECT_EQ(kCapacity - readCount1, sampleBuffer.readableLength());
    EXPECT_EQ(0, sampleBuffer.writableLength());

    moveReadableToFront(&sampleBuffer);
    EXPECT_FALSE(sampleBuffer.empty());
    EXPECT_EQ(kCapacity - readCount1, sampleBuffer.readableLength());
    // The 10 remaining samples are now at the front, which leaves 90 writable behind them.
    EXPECT_EQ(readCount1, sampleBuffer.writableLength());

    const SINT writeCount3 = writeToTail(&sampleBuffer, kCapacity);
    EXPECT_EQ(readCount1, writeCount3);
    EXPECT_EQ(kCapacity, sampleBuffer.readableLength());
    EXPECT_EQ(0, sampleBuffer.writableLength());

    // Takes back just the 90 samples of the third write; the 10 older ones remain readable.
    const SINT readCount2 = readFromTail(&sampleBuffer, readCount1);
    EXPECT_EQ(readCount1, readCount2);
    EXPECT_FALSE(sampleBuffer.empty());
    EXPECT_EQ(kCapacity - readCount1, sampleBuffer.readableLength());
    EXPECT_EQ(readCount1, sampleBuffer.writableLength());

    // The readable samples are already at the front this time, so the move must change neither
    // length.
    moveReadableToFront(&sampleBuffer);
    EXPECT_FALSE(sampleBuffer.empty());
    EXPECT_EQ(kCapacity - readCount1, sampleBuffer.readableLength());
    EXPECT_EQ(readCount1, sampleBuffer.writableLength());

    const SINT writeCount4 = writeToTail(&sampleBuffer, kCapacity);
    EXPECT_EQ(readCount2, writeCount4);
    EXPECT_EQ(kCapacity, sampleBuffer.readableLength());
    EXPECT_EQ(0, sampleBuffer.writableLength());

    // Trimming is limited to what is readable: 110 requested, 100 dropped. This also removes
    // samples from before the last write.
    const SINT readCount3 = readFromTail(&sampleBuffer, kCapacity + 10);
    EXPECT_EQ(kCapacity, readCount3);
    EXPECT_TRUE(sampleBuffer.empty());
    EXPECT_EQ(0, sampleBuffer.readableLength());
    EXPECT_EQ(kCapacity, sampleBuffer.writableLength());
}

TEST_F(ReadAheadSampleBufferTest, shrink) {
    ReadAheadSampleBuffer sampleBuffer(kCapacity);

    const SINT writeCount1 = writeToTail(&sampleBuffer, kCapacity - 10);
    EXPECT_EQ(kCapacity - 10, writeCount1);
    EXPECT_FALSE(sampleBuffer.empty());

    // Consuming at the head leaves 80 of the 90 samples, with the values 10 to 89.
    const SINT shrinkCount1 = readFromHead(&sampleBuffer, 10);
    EXPECT_EQ(10, shrinkCount1);

    const SINT readCount1 = readFromTail(&sampleBuffer, 10);
    EXPECT_EQ(10, readCount1);
    EXPECT_FALSE(sampleBuffer.empty());

    // The trim before left 70 samples, so all 60 can be dropped and the values 10 to 19 remain.
    const SINT readCount2 = readFromTail(&sampleBuffer, 60);
    EXPECT_EQ(kCapacity - 40, readCount2);
    EXPECT_FALSE(sampleBuffer.empty());

    // Only 10 samples are left.
    const SINT readCount3 = readFromTail(&sampleBuffer, 20);
    EXPECT_EQ(10, readCount3);
    EXPECT_TRUE(sampleBuffer.empty());

    // Head and tail are back at the start: the whole capacity is writable.
    const SINT writeCount2 = writeToTail(&sampleBuffer, 20);
    EXPECT_EQ(20, writeCount2);
    EXPECT_FALSE(sampleBuffer.empty());

    // One more than the buffer holds is requested; the read delivers the 20 that exist and empties
    // it.
    const SINT shrinkCount2 = readFromHead(&sampleBuffer, 21);
    EXPECT_EQ(20, shrinkCount2);
    EXPECT_TRUE(sampleBuffer.empty());
}

TEST_F(ReadAheadSampleBufferTest, clear) {
    ReadAheadSampleBuffer sampleBuffer(kCapacity);

    const SINT writeCount = writeToTail(&sampleBuffer, 10);
    EXPECT_EQ(10, writeCount);
    EXPECT_FALSE(sampleBuffer.empty());

    reset(&sampleBuffer);
    EXPECT_TRUE(sampleBuffer.empty());

    // Nothing written before the clear may be given back by a trim.
    const SINT readCount = readFromTail(&sampleBuffer, 10);
    EXPECT_EQ(0, readCount);
    EXPECT_TRUE(sampleBuffer.empty());
}

} // anonymous namespace
} // namespace tarvo
