#pragma once

#include <algorithm>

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

} // namespace tarvo
