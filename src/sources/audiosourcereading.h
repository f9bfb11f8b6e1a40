#pragma once

#include <algorithm>
#include <cstdint>

#include "sources/sampleframes.h"
#include "util/indexrange.h"

namespace tarvo {

// Helpers of the decoders' clamped reads.

// What a read returns: the frames decoded from the request's start on and
// the part of the caller's buffer that holds them (none when skipping).
inline ReadableSampleFrames readSampleFramesResult(
        const WritableSampleFrames& writableSampleFrames, SINT frameCount, SINT channelCount) {
    return ReadableSampleFrames(
            IndexRange::forward(writableSampleFrames.frameIndexRange().start(), frameCount),
            SampleBuffer::ReadableSlice(writableSampleFrames.writableData(),
                    std::min(writableSampleFrames.writableLength(), frameCount * channelCount)));
}

// Decodes and discards a forward range through the decoder's own clamped
// read; true only when exactly that range was skipped.
inline bool skipSampleFrames(IAudioSourceReader* pReader, IndexRange skipRange) {
    if (skipRange.orientation() != IndexRange::Orientation::Forward) {
        return false;
    }
    return pReader->readSampleFramesClamped(WritableSampleFrames(skipRange)).frameIndexRange() ==
            skipRange;
}

// Where a decoding library stands ahead of the next frame to deliver (it
// skipped a hole in the data): silence up to that position, at most up to
// the end. Advances the frame index and, when given, the output behind the
// silence; false when the library is not ahead.
inline bool fillGapUpToPosition(SINT* pFrameIndex, CSAMPLE** ppOutput, int64_t position,
        SINT endFrameIndex, SINT channelCount) {
    if (position <= *pFrameIndex) {
        return false;
    }
    const SINT gap = static_cast<SINT>(
            std::min(position, static_cast<int64_t>(endFrameIndex)) - *pFrameIndex);
    if (*ppOutput) {
        std::fill_n(*ppOutput, gap * channelCount, CSAMPLE(0));
        *ppOutput += gap * channelCount;
    }
    *pFrameIndex += gap;
    return true;
}

} // namespace tarvo
