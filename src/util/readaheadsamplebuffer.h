#pragma once

#include "util/indexrange.h"
#include "util/samplebuffer.h"

namespace tarvo {

// A block of samples with a readable region from head to tail. Samples are
// written at the tail, read (consumed) at the head and can be taken back
// from the tail. Space freed at the head becomes writable only when the
// region runs empty (head and tail return to 0) or when the readable
// samples are moved to the front by a copy with a new capacity.
// Not thread-safe; one owner at a time.
class ReadAheadSampleBuffer final {
  public:
    ReadAheadSampleBuffer() = default;
    explicit ReadAheadSampleBuffer(SINT capacity);
    // Copies the readable samples of other to the front of a new block of
    // the given capacity (at least other's readable length).
    ReadAheadSampleBuffer(const ReadAheadSampleBuffer& other, SINT capacity);
    ReadAheadSampleBuffer(ReadAheadSampleBuffer&& other) noexcept;
    ReadAheadSampleBuffer& operator=(ReadAheadSampleBuffer&& other) noexcept;
    ReadAheadSampleBuffer(const ReadAheadSampleBuffer&) = delete;
    ReadAheadSampleBuffer& operator=(const ReadAheadSampleBuffer&) = delete;

    void swap(ReadAheadSampleBuffer& other) noexcept;

    SINT capacity() const { return m_sampleBuffer.size(); }
    bool empty() const { return m_readableRange.empty(); }
    SINT readableLength() const { return m_readableRange.length(); }
    SINT writableLength() const { return capacity() - m_readableRange.end(); }

    // Grows or shrinks the block to the larger of capacity and the readable
    // length; the readable samples move to the front. Allocates.
    void adjustCapacity(SINT capacity);

    // Head and tail back to 0.
    void clear() { m_readableRange = IndexRange(); }

    // At most writableLength() samples at the tail; the tail moves behind
    // them.
    SampleBuffer::WritableSlice reserveForWriting(SINT maxWriteLength);
    // Takes back at most readableLength() samples from the tail and
    // returns how many.
    SINT trimWritten(SINT maxTrimLength);
    // At most readableLength() samples at the head; the head moves behind
    // them.
    SampleBuffer::ReadableSlice consumeForReading(SINT maxReadLength);

  private:
    void resetWhenEmpty();

    SampleBuffer m_sampleBuffer;
    // Forward or empty.
    IndexRange m_readableRange;
};

inline void swap(ReadAheadSampleBuffer& lhs, ReadAheadSampleBuffer& rhs) noexcept {
    lhs.swap(rhs);
}

} // namespace tarvo
