#pragma once

#include <limits>

#include "sources/audiosource.h"
#include "util/indexrange.h"
#include "util/samplebuffer.h"
#include "util/types.h"

// One slot of the caching reader's cache: the decoded frames of one chunk
// of the track. Its samples are written by the worker while the chunk is
// read pending and read by the engine thread only after the worker's
// update for it has been processed.
class CachingReaderChunk {
  public:
    static constexpr SINT kChannels = 2;
    static constexpr SINT kFrames = 8192;
    static constexpr SINT kSamples = kChannels * kFrames;
    // The engine counts positions in SINT samples: the reader plays a track
    // up to this frame, a whole number of chunks, so that every position
    // with an engine read or a chunk behind it stays inside SINT.
    static constexpr SINT kMaxFrameIndex =
            (std::numeric_limits<SINT>::max() / kChannels / kFrames - 64) * kFrames;

    static SINT indexForFrame(SINT frameIndex) {
        return frameIndex / kFrames;
    }

    // pSampleBuffer has room for kSamples and outlives the chunk.
    explicit CachingReaderChunk(CSAMPLE* pSampleBuffer);
    CachingReaderChunk(const CachingReaderChunk&) = delete;
    CachingReaderChunk& operator=(const CachingReaderChunk&) = delete;
    virtual ~CachingReaderChunk() = default;

    SINT getIndex() const {
        return m_index;
    }

    // The source frames this chunk covers, limited to the source's range;
    // empty without a source.
    tarvo::IndexRange frameIndexRange(const tarvo::AudioSourcePointer& pAudioSource) const;

    // Worker thread: decodes the frames of range (inside this chunk) from
    // pAudioSource and keeps those actually read, which it returns.
    tarvo::IndexRange bufferSampleFrames(tarvo::AudioSource* pAudioSource,
            tarvo::IndexRange range);

    // Engine thread: copies the buffered frames that fall into range to
    // pDest (the frame range.start() at pDest) and returns them.
    tarvo::IndexRange readBufferedSampleFrames(CSAMPLE* pDest, tarvo::IndexRange range) const;
    // The same in reverse frame order: the last frame of range at pDest.
    tarvo::IndexRange readBufferedSampleFramesReverse(
            CSAMPLE* pReverseDestEnd, tarvo::IndexRange range) const;

  protected:
    void init(SINT index);
    void free();

  private:
    SINT m_index; // -1 while unused
    CSAMPLE* const m_pSampleBuffer;
    tarvo::IndexRange m_bufferedFrames;
};

// The reader's bookkeeping around a chunk: its state and its links in the
// reader's most-recently-used list. Engine thread only.
class CachingReaderChunkForOwner : public CachingReaderChunk {
  public:
    enum State {
        FREE = 0,
        READY = 1,
        READ_PENDING = 2,
    };

    explicit CachingReaderChunkForOwner(CSAMPLE* pSampleBuffer);

    State getState() const {
        return m_state;
    }
    bool isReady() const {
        return m_state == READY;
    }

    void init(SINT index);
    void free();
    void giveToWorker() {
        m_state = READ_PENDING;
    }
    void takeFromWorker() {
        m_state = READY;
    }

    // Links this chunk in before pBefore (null: at the tail).
    void insertIntoListBefore(CachingReaderChunkForOwner** ppHead,
            CachingReaderChunkForOwner** ppTail,
            CachingReaderChunkForOwner* pBefore);
    void removeFromList(CachingReaderChunkForOwner** ppHead, CachingReaderChunkForOwner** ppTail);
    bool isInList() const {
        return m_bInList;
    }

  private:
    State m_state;
    CachingReaderChunkForOwner* m_pPrev; // towards the head (more recent)
    CachingReaderChunkForOwner* m_pNext; // towards the tail
    bool m_bInList;
};
