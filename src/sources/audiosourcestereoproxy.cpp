/*
 * Reads an audio source with any channel count as stereo. A source with two channels is read
 * straight into the caller's buffer; any other is decoded into a temporary buffer and converted
 * from there. The base class state is copied from the wrapped source at construction, with the
 * channel count then set to two. Opening and closing go to the wrapped source, and a temporary
 * buffer that is too small or overlaps the output gives an empty read and a warning.
 */
#include "sources/audiosourcestereoproxy.h"

#include "util/logger.h"
#include "util/sampleutil.h"

namespace tarvo {

namespace {

const Logger kLogger("AudioSourceStereoProxy");

constexpr SINT kStereoChannelCount = 2;

// True when the two sample ranges share memory: [0, 8) and [6, 10) do, since 0 < 10 and 6 < 8,
// while [0, 8) and [8, 10) only touch. A null range, as when skipping, overlaps nothing.
bool overlaps(const CSAMPLE* pA, SINT sizeA, const CSAMPLE* pB, SINT sizeB) {
    if (pA == pB) {
        return pA != nullptr;
    }
    if (sizeA <= 0 || sizeB <= 0 || !pA || !pB) {
        return false;
    }
    return pA < pB + sizeB && pB < pA + sizeA;
}

} // namespace

// The base class copies from *pAudioSource before the pointer is moved; the members after that
// have to use m_pAudioSource.
AudioSourceStereoProxy::AudioSourceStereoProxy(
        AudioSourcePointer pAudioSource, SINT maxReadableFrames)
        : AudioSource(*pAudioSource),
          m_pAudioSource(std::move(pAudioSource)),
          m_tempSampleBuffer(m_pAudioSource->channelCount() != kStereoChannelCount
                          ? m_pAudioSource->frames2samples(maxReadableFrames)
                          : 0),
          m_tempWritableSlice(m_tempSampleBuffer) {
    setChannelCount(kStereoChannelCount);
}

AudioSourceStereoProxy::AudioSourceStereoProxy(
        AudioSourcePointer pAudioSource,
        SampleBuffer::WritableSlice tempWritableSlice)
        : AudioSource(*pAudioSource),
          m_pAudioSource(std::move(pAudioSource)),
          m_tempWritableSlice(tempWritableSlice) {
    setChannelCount(kStereoChannelCount);
}

void AudioSourceStereoProxy::close() {
    m_pAudioSource->close();
}

AudioSource::OpenResult AudioSourceStereoProxy::tryOpen(OpenMode mode, const OpenParams& params) {
    return m_pAudioSource->open(mode, params);
}

ReadableSampleFrames AudioSourceStereoProxy::readSampleFramesClamped(
        const WritableSampleFrames& sampleFrames) {
    if (m_pAudioSource->channelCount() == kStereoChannelCount) {
        return m_pAudioSource->readSampleFramesClamped(sampleFrames);
    }
    if (overlaps(sampleFrames.writableData(), sampleFrames.writableLength(),
                m_tempWritableSlice.data(), m_tempWritableSlice.length())) {
        kLogger.warning() << "Overlap between output and temporary sample buffer detected";
        return ReadableSampleFrames();
    }
    const IndexRange range = sampleFrames.frameIndexRange();
    // Counted in the source's channels, not in stereo: 1024 frames of six channels need 6144
    // samples. Skipping needs this space as well.
    const SINT needed = m_pAudioSource->frames2samples(range.length());
    if (m_tempWritableSlice.length() < needed) {
        kLogger.warning() << "Insufficient temporary sample buffer capacity"
                          << m_tempWritableSlice.length() << "<" << needed
                          << "for reading frames" << range;
        return ReadableSampleFrames();
    }
    const ReadableSampleFrames read = m_pAudioSource->readSampleFramesClamped(
            WritableSampleFrames(range,
                    SampleBuffer::WritableSlice(m_tempWritableSlice.data(), needed)));
    const IndexRange readRange = read.frameIndexRange();
    if (readRange.empty()) {
        return read;
    }
    // The source may start later than asked: for a request from frame 100 and a read from frame
    // 110, output begins 20 samples into the buffer.
    CSAMPLE* pOutput = sampleFrames.writableData(
            kStereoChannelCount * (readRange.start() - range.start()));
    if (!pOutput) {
        // Skipping: decoded and discarded.
        return ReadableSampleFrames(readRange);
    }
    const SINT framesRead = readRange.length();
    if (m_pAudioSource->channelCount() == 1) {
        SampleUtil::copyMonoToDualMono(pOutput, read.readableData(), framesRead);
    } else {
        SampleUtil::copyMultiToStereo(pOutput, read.readableData(), framesRead,
                m_pAudioSource->channelCount());
    }
    return ReadableSampleFrames(readRange,
            SampleBuffer::ReadableSlice(pOutput, kStereoChannelCount * framesRead));
}

} // namespace tarvo
