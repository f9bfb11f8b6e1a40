/*
 * Wraps the concrete sources' own opening and reading in common checks. Opening turns exceptions
 * into a result and closes after any failure; reading narrows a request to frames that exist and
 * fit the buffer before readSampleFramesClamped sees it. The frame range and the bitrate can be
 * set once and afterwards only confirmed with the same value, so a later, differing report is
 * refused.
 */
#include "sources/audiosource.h"

#include <algorithm>
#include <exception>

#include "util/logger.h"

namespace tarvo {

namespace {

const Logger kLogger("AudioSource");

} // namespace

AudioSource::AudioSource(QUrl url)
        : UrlResource(std::move(url)) {
}

AudioSource::OpenResult AudioSource::open(OpenMode mode, const OpenParams& params) {
    // Closing comes first so that tryOpen starts from a closed source. As it runs before a first
    // open and again after a failure, close must cope with a source that is not open.
    close();
    try {
        const OpenResult result = tryOpen(mode, params);
        if (result != OpenResult::Succeeded) {
            close();
        }
        return result;
    } catch (const std::exception& e) {
        qWarning() << "Caught unexpected exception from SoundSource::tryOpen():" << e.what();
    } catch (...) {
        qWarning() << "Caught unknown exception from SoundSource::tryOpen()";
    }
    close();
    return OpenResult::Failed;
}

// Example in stereo: the source covers frames 100 to 1000 and 50 to 200 are requested. Frames 100
// to 200 are readable and land 50 frames, or 100 samples, into the buffer; the samples before that
// are not touched here. The returned range tells the caller which frames were delivered.
ReadableSampleFrames AudioSource::readSampleFrames(const WritableSampleFrames& sampleFrames) {
    const IndexRange requested = sampleFrames.frameIndexRange();
    const IndexRange readable = intersect(requested, frameIndexRange());
    if (readable.empty()) {
        // Nothing, at the requested start.
        return ReadableSampleFrames(IndexRange::between(requested.start(), requested.start()));
    }
    // Starts at the requested frame, not the readable one, because the buffer's first sample
    // belongs to the requested start. The gap in front therefore uses up capacity too.
    IndexRange writable = IndexRange::between(requested.start(), readable.end());
    const SINT capacity = sampleFrames.writableSlice().length();
    // Null data means the frames are to be passed over without storing them, so capacity does not
    // matter and an empty slice is handed on.
    const bool skipping = sampleFrames.writableData() == nullptr;
    if (!skipping && capacity < frames2samples(writable.length())) {
        kLogger.critical() << "Capacity of output buffer is too small"
                           << capacity << "<" << frames2samples(writable.length())
                           << "to store all readable sample frames" << readable
                           << "into writable sample frames" << writable;
        writable = writable.splitAndShrinkFront(samples2frames(capacity));
        kLogger.warning() << "Reduced writable sample frames" << writable;
    }
    // A shrunken buffer may end before the first readable frame: in the example, room for 40
    // frames reaches only frame 90, short of 100.
    if (writable.end() <= readable.start()) {
        return ReadableSampleFrames(IndexRange::between(readable.start(), readable.start()));
    }
    const IndexRange clamped = IndexRange::between(readable.start(), writable.end());
    const SINT offset = frames2samples(readable.start() - requested.start());
    const SampleBuffer::WritableSlice slice = skipping
            ? SampleBuffer::WritableSlice()
            : SampleBuffer::WritableSlice(sampleFrames.writableData(offset),
                      frames2samples(clamped.length()));
    return readSampleFramesClamped(WritableSampleFrames(clamped, slice));
}

// The base class alone decides the result; an empty range or a negative bitrate is only logged.
bool AudioSource::verifyReadable() const {
    const bool readable = AudioSignal::verifyReadable();
    if (m_frameIndexRange.empty()) {
        kLogger.warning() << "No audio data available";
    }
    if (m_bitrate < 0) {
        kLogger.warning() << "Invalid bitrate [kbps]:" << m_bitrate;
    }
    return readable;
}

bool AudioSource::initFrameIndexRangeOnce(IndexRange frameIndexRange) {
    if (frameIndexRange.orientation() == IndexRange::Orientation::Backward) {
        kLogger.warning() << "Backward frame index range not supported" << frameIndexRange;
        return false;
    }
    if (frameIndexRange.end() > kMaxFrameIndex) {
        kLogger.warning() << "Reading only the first" << kMaxFrameIndex << "frames of"
                          << frameIndexRange << "in" << getUrlString();
        // Limiting the start as well keeps it from passing the end when the whole range lies
        // beyond the maximum. The cut precedes the comparison below, so repeating the same
        // overlong range still counts as equal.
        frameIndexRange = IndexRange::between(
                std::min(frameIndexRange.start(), kMaxFrameIndex), kMaxFrameIndex);
    }
    // An empty range counts as not yet set and may be replaced.
    if (m_frameIndexRange.empty() || m_frameIndexRange == frameIndexRange) {
        m_frameIndexRange = frameIndexRange;
        return true;
    }
    kLogger.warning() << "Frame index range has already been initialized to"
                      << m_frameIndexRange << "which differs from" << frameIndexRange;
    return false;
}

bool AudioSource::initBitrateOnce(SINT bitrate) {
    if (bitrate < 0) {
        kLogger.warning() << "Invalid bitrate" << bitrate;
        return false;
    }
    // 0 counts as unknown and can be replaced later. After 320, another 320 succeeds, while 256 or
    // 0 is refused and 320 stays.
    if (m_bitrate <= 0 || m_bitrate == bitrate) {
        m_bitrate = bitrate;
        return true;
    }
    kLogger.warning() << "Bitrate has already been initialized to"
                      << m_bitrate << "which differs from" << bitrate;
    return false;
}

} // namespace tarvo

QDebug operator<<(QDebug dbg, tarvo::AudioSource::OpenMode openMode) {
    switch (openMode) {
    case tarvo::AudioSource::OpenMode::Strict:
        return dbg << "Strict";
    case tarvo::AudioSource::OpenMode::Permissive:
        return dbg << "Permissive";
    }
    // Reached only by a value outside the enumerators; having no default label lets compilers warn
    // when a new enumerator lacks a case.
    return dbg << "Unknown";
}

QDebug operator<<(QDebug dbg, tarvo::AudioSource::OpenResult openResult) {
    switch (openResult) {
    case tarvo::AudioSource::OpenResult::Succeeded:
        return dbg << "Succeeded";
    case tarvo::AudioSource::OpenResult::Aborted:
        return dbg << "Aborted";
    case tarvo::AudioSource::OpenResult::Failed:
        return dbg << "Failed";
    }
    return dbg << "Unknown";
}
