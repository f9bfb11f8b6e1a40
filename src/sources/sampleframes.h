#pragma once

#include "util/indexrange.h"
#include "util/samplebuffer.h"

namespace tarvo {

// The frames a caller asks for and the interleaved buffer that receives
// them. A null slice asks a decoder to decode and discard (skip).
class WritableSampleFrames final {
  public:
    WritableSampleFrames() = default;
    WritableSampleFrames(IndexRange frameIndexRange,
            SampleBuffer::WritableSlice writableSlice = SampleBuffer::WritableSlice())
            : m_frameIndexRange(frameIndexRange),
              m_writableSlice(writableSlice) {
    }

    IndexRange frameIndexRange() const {
        return m_frameIndexRange;
    }
    const SampleBuffer::WritableSlice& writableSlice() const {
        return m_writableSlice;
    }
    CSAMPLE* writableData(SINT offset = 0) const {
        return m_writableSlice.data() ? m_writableSlice.data() + offset : nullptr;
    }
    SINT writableLength(SINT offset = 0) const {
        return m_writableSlice.length() - offset;
    }

  private:
    IndexRange m_frameIndexRange;
    SampleBuffer::WritableSlice m_writableSlice;
};

// The frames that were actually read and where their samples lie (inside
// the caller's buffer).
class ReadableSampleFrames final {
  public:
    ReadableSampleFrames() = default;
    ReadableSampleFrames(IndexRange frameIndexRange,
            SampleBuffer::ReadableSlice readableSlice = SampleBuffer::ReadableSlice())
            : m_frameIndexRange(frameIndexRange),
              m_readableSlice(readableSlice) {
    }

    IndexRange frameIndexRange() const {
        return m_frameIndexRange;
    }
    const SampleBuffer::ReadableSlice& readableSlice() const {
        return m_readableSlice;
    }
    const CSAMPLE* readableData(SINT offset = 0) const {
        return m_readableSlice.data() ? m_readableSlice.data() + offset : nullptr;
    }
    SINT readableLength(SINT offset = 0) const {
        return m_readableSlice.length() - offset;
    }

  private:
    IndexRange m_frameIndexRange;
    SampleBuffer::ReadableSlice m_readableSlice;
};

// Reads frames from a range that the caller has already clamped to the
// readable frames. A virtual base, so that a class deriving from an audio
// source through several paths has exactly one reader.
class IAudioSourceReader {
  public:
    virtual ~IAudioSourceReader() = default;

    // Callers outside the decoders use AudioSource::readSampleFrames, which
    // clamps first. Non-empty forward range inside the source's frames, buffer large
    // enough. May return fewer frames (end of data, decoding error), always
    // starting at the range's start.
    virtual ReadableSampleFrames readSampleFramesClamped(
            const WritableSampleFrames& sampleFrames) = 0;
};

} // namespace tarvo
