/*
 * Holds the samples of one cache slot and links slots into a recency list. init() ties a slot to a
 * chunk index, bufferSampleFrames() fills it, and m_bufferedFrames records which source frames the
 * buffer really contains. Both read methods clip to that range, so a slot filled in part yields
 * fewer frames than asked. The list's head and tail pointers belong to the caller, who passes them
 * to each insertion and removal.
 */
#include "engine/cachingreaderchunk.h"

#include "sources/audiosourcestereoproxy.h"
#include "util/logger.h"
#include "util/sampleutil.h"

namespace {

const tarvo::Logger kLogger("CachingReaderChunk");

} // namespace

CachingReaderChunk::CachingReaderChunk(CSAMPLE* pSampleBuffer)
        : m_index(-1),
          m_pSampleBuffer(pSampleBuffer) {
}

void CachingReaderChunk::init(SINT index) {
    m_index = index;
    // Forgets the frames of the previous index, so a reused slot yields nothing until it is filled
    // again.
    m_bufferedFrames = tarvo::IndexRange();
}

void CachingReaderChunk::free() {
    init(-1);
}

tarvo::IndexRange CachingReaderChunk::frameIndexRange(
        const tarvo::AudioSourcePointer& pAudioSource) const {
    if (!pAudioSource || m_index < 0) {
        return tarvo::IndexRange();
    }
    const tarvo::IndexRange sourceRange = pAudioSource->frameIndexRange();
    // Indexes count from the first source frame. With a source range of 0 to 20000, chunk 2 spans
    // 16384 to 24576 and is cut to 16384 to 20000.
    return tarvo::intersect(
            tarvo::IndexRange::forward(sourceRange.start() + m_index * kFrames, kFrames),
            sourceRange);
}

tarvo::IndexRange CachingReaderChunk::bufferSampleFrames(
        tarvo::AudioSource* pAudioSource, tarvo::IndexRange range) {
    const tarvo::ReadableSampleFrames readable =
            pAudioSource->readSampleFrames(tarvo::WritableSampleFrames(range,
                    tarvo::SampleBuffer::WritableSlice(m_pSampleBuffer, kSamples)));
    m_bufferedFrames = readable.frameIndexRange();
    const CSAMPLE* pData = readable.readableData();
    // The source may return its data in memory other than the slice it was given; the copy puts
    // the first frame read at the start of m_pSampleBuffer, where both read methods expect it.
    if (pData && pData != m_pSampleBuffer) {
        SampleUtil::copy(m_pSampleBuffer, pData, readable.readableLength());
    }
    return m_bufferedFrames;
}

tarvo::IndexRange CachingReaderChunk::readBufferedSampleFrames(
        CSAMPLE* pDest, tarvo::IndexRange range) const {
    const tarvo::IndexRange copied = tarvo::intersect(m_bufferedFrames, range);
    if (!copied.empty()) {
        // If range starts at 100 and the buffer at 104, the first 8 samples at pDest are left
        // untouched.
        SampleUtil::copy(pDest + (copied.start() - range.start()) * kChannels,
                m_pSampleBuffer + (copied.start() - m_bufferedFrames.start()) * kChannels,
                copied.length() * kChannels);
    }
    return copied;
}

tarvo::IndexRange CachingReaderChunk::readBufferedSampleFramesReverse(
        CSAMPLE* pReverseDestEnd, tarvo::IndexRange range) const {
    const tarvo::IndexRange copied = tarvo::intersect(m_bufferedFrames, range);
    if (!copied.empty()) {
        // Frame f goes to pReverseDestEnd - (f - range.start() + 1) frames.
        CSAMPLE* pDest = pReverseDestEnd - (copied.end() - range.start()) * kChannels;
        // With range 100 to 110 and frames 100 to 104 buffered, pDest lies 8 samples before
        // pReverseDestEnd and frame 100 lands in the last frame before it.
        SampleUtil::copyReverse(pDest,
                m_pSampleBuffer + (copied.start() - m_bufferedFrames.start()) * kChannels,
                copied.length() * kChannels);
    }
    return copied;
}

CachingReaderChunkForOwner::CachingReaderChunkForOwner(CSAMPLE* pSampleBuffer)
        : CachingReaderChunk(pSampleBuffer),
          m_state(FREE),
          m_pPrev(nullptr),
          m_pNext(nullptr),
          m_bInList(false) {
}

void CachingReaderChunkForOwner::init(SINT index) {
    CachingReaderChunk::init(index);
    m_state = READY;
}

void CachingReaderChunkForOwner::free() {
    CachingReaderChunk::free();
    m_state = FREE;
}

void CachingReaderChunkForOwner::insertIntoListBefore(CachingReaderChunkForOwner** ppHead,
        CachingReaderChunkForOwner** ppTail,
        CachingReaderChunkForOwner* pBefore) {
    if (tarvo::Logger::traceEnabled()) {
        kLogger.trace() << "insertIntoListBefore()" << getIndex();
    }
    m_pNext = pBefore;
    if (pBefore) {
        m_pPrev = pBefore->m_pPrev;
        pBefore->m_pPrev = this;
    } else {
        m_pPrev = *ppTail;
        *ppTail = this;
    }
    if (m_pPrev) {
        m_pPrev->m_pNext = this;
    }
    // Also covers the empty list: head and pBefore are both null, so this chunk becomes head as
    // well as tail.
    if (*ppHead == pBefore) {
        *ppHead = this;
    }
    m_bInList = true;
}

void CachingReaderChunkForOwner::removeFromList(
        CachingReaderChunkForOwner** ppHead, CachingReaderChunkForOwner** ppTail) {
    if (tarvo::Logger::traceEnabled()) {
        kLogger.trace() << "removeFromList()" << getIndex();
    }
    if (m_pPrev) {
        m_pPrev->m_pNext = m_pNext;
    }
    if (m_pNext) {
        m_pNext->m_pPrev = m_pPrev;
    }
    if (*ppHead == this) {
        *ppHead = m_pNext;
    }
    if (*ppTail == this) {
        *ppTail = m_pPrev;
    }
    m_pPrev = nullptr;
    m_pNext = nullptr;
    m_bInList = false;
}
