/*
 * Keeps a block of samples with one readable range, which writes extend at the tail and reads
 * shorten at the head. Requests are cut to what fits or is there, so callers must look at the
 * length of the slice they get. Slices refer to the block itself and hold no copy, so they must be
 * used before the block is replaced or the space is written again.
 */
#include "util/readaheadsamplebuffer.h"

#include <algorithm>

#include "util/assert.h"
#include "util/sampleutil.h"

namespace tarvo {

ReadAheadSampleBuffer::ReadAheadSampleBuffer(SINT capacity)
        : m_sampleBuffer(capacity) {
}

ReadAheadSampleBuffer::ReadAheadSampleBuffer(
        const ReadAheadSampleBuffer& other, SINT capacity)
        : m_sampleBuffer(std::max(capacity, other.readableLength())),
          m_readableRange(IndexRange::forward(0, other.readableLength())) {
    SampleUtil::copy(m_sampleBuffer.data(),
            other.m_sampleBuffer.data(other.m_readableRange.start()),
            other.readableLength());
}

ReadAheadSampleBuffer::ReadAheadSampleBuffer(ReadAheadSampleBuffer&& other) noexcept
        : m_sampleBuffer(std::move(other.m_sampleBuffer)),
          m_readableRange(std::exchange(other.m_readableRange, IndexRange())) {
}

ReadAheadSampleBuffer& ReadAheadSampleBuffer::operator=(
        ReadAheadSampleBuffer&& other) noexcept {
    // The old block and range of this buffer pass to other and live on there.
    swap(other);
    return *this;
}

void ReadAheadSampleBuffer::swap(ReadAheadSampleBuffer& other) noexcept {
    m_sampleBuffer.swap(other.m_sampleBuffer);
    std::swap(m_readableRange, other.m_readableRange);
}

void ReadAheadSampleBuffer::adjustCapacity(SINT capacity) {
    const SINT newCapacity = std::max(capacity, readableLength());
    // With an unchanged capacity the samples stay where they are, so space freed at the head is
    // not regained.
    if (newCapacity == this->capacity()) {
        return;
    }
    // The new block is filled before the swap, so a failed allocation leaves this buffer as it
    // was; the old block goes with the local copy.
    ReadAheadSampleBuffer copy(*this, newCapacity);
    swap(copy);
}

SampleBuffer::WritableSlice ReadAheadSampleBuffer::reserveForWriting(SINT maxWriteLength) {
    DEBUG_ASSERT(maxWriteLength >= 0);
    const SINT tail = m_readableRange.end();
    const SINT writeLength = std::min(std::max(maxWriteLength, 0), writableLength());
    // With capacity 10 and readable samples from 2 up to 6, a request for 8 yields 4 samples at
    // offset 6, and the range then ends at 10.
    m_readableRange = IndexRange::between(m_readableRange.start(), tail + writeLength);
    if (writeLength <= 0) {
        return SampleBuffer::WritableSlice();
    }
    return SampleBuffer::WritableSlice(m_sampleBuffer.data(tail), writeLength);
}

SINT ReadAheadSampleBuffer::trimWritten(SINT maxTrimLength) {
    DEBUG_ASSERT(maxTrimLength >= 0);
    const SINT trimLength = std::min(std::max(maxTrimLength, 0), readableLength());
    m_readableRange.shrinkBack(trimLength);
    resetWhenEmpty();
    return trimLength;
}

SampleBuffer::ReadableSlice ReadAheadSampleBuffer::consumeForReading(SINT maxReadLength) {
    DEBUG_ASSERT(maxReadLength >= 0);
    const SINT readLength = std::min(std::max(maxReadLength, 0), readableLength());
    // Taken before the range shrinks, since emptying it returns the head to 0. The consumed
    // samples themselves stay in place until a later write reuses their space.
    const SINT head = m_readableRange.start();
    m_readableRange.shrinkFront(readLength);
    resetWhenEmpty();
    if (readLength <= 0) {
        return SampleBuffer::ReadableSlice();
    }
    return SampleBuffer::ReadableSlice(m_sampleBuffer.data(head), readLength);
}

void ReadAheadSampleBuffer::resetWhenEmpty() {
    if (m_readableRange.empty()) {
        m_readableRange = IndexRange();
    }
}

} // namespace tarvo
