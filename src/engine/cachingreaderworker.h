#pragma once

#include <QString>
#include <atomic>
#include <mutex>

#include "engine/engineworker.h"
#include "sources/audiosource.h"
#include "track/trackpointer.h"
#include "util/fifo.h"
#include "util/indexrange.h"
#include "util/samplebuffer.h"

class CachingReaderChunk;

// One request of the engine thread: decode this chunk.
struct CachingReaderChunkReadRequest {
    CachingReaderChunk* chunk;
};

// One answer of the worker. chunk is null for track messages.
struct ReaderStatusUpdate {
    enum Status {
        TRACK_LOADED = 0,    // the range is the readable range of the track
        TRACK_UNLOADED = 1,  // no track: unloaded, or loading failed
        CHUNK_READ_SUCCESS = 2,
        CHUNK_READ_EOF = 3,  // the read returned no frames
        CHUNK_READ_INVALID = 4, // outside the readable range, or the read failed
        CHUNK_READ_DISCARDED = 5, // a new track is being loaded (no range)
    };

    CachingReaderChunk* chunk;
    SINT readableFrameIndexRangeStart;
    SINT readableFrameIndexRangeEnd;
    int status;

    tarvo::IndexRange readableFrameIndexRange() const {
        return tarvo::IndexRange::between(readableFrameIndexRangeStart, readableFrameIndexRangeEnd);
    }
};

// The deck's reader thread: opens tracks and decodes chunks on request.
// Talks to the engine thread only through the two FIFOs; the new-track
// hand-over is guarded by a mutex.
class CachingReaderWorker : public EngineWorker {
    Q_OBJECT
  public:
    CachingReaderWorker(const QString& group,
            FIFO<CachingReaderChunkReadRequest>* pChunkReadRequestFIFO,
            FIFO<ReaderStatusUpdate>* pReaderStatusFIFO);
    ~CachingReaderWorker() override;

    // Any thread: the track to load next (null unloads).
    void newTrack(TrackPointer pTrack);

    // Owner thread: stops the thread and waits for it.
    void quitWait();

    // Engine thread: counts a read that missed the cache; the worker
    // reports the count to the statistics from its own thread.
    void countCacheMiss() {
        m_cacheMisses.fetch_add(1, std::memory_order_relaxed);
    }

    // Engine thread: a hint or read that could not be served. Logging
    // allocates, so the worker logs it from its own thread with the last
    // chunk index.
    enum class HintFault {
        NegativeLength = 0,
        ChunkNotAllocated = 1,
        RequestNotSubmitted = 2,
        NoLruChunk = 3,
        NoMoreReadableData = 4,
        ReadAborted = 5,
    };
    static constexpr int kHintFaultKinds = 6;
    void countHintFault(HintFault fault, SINT chunkIndex) {
        HintFaultCount& count = m_hintFaults[static_cast<int>(fault)];
        count.lastChunk.store(chunkIndex, std::memory_order_relaxed);
        count.count.fetch_add(1, std::memory_order_release);
    }

  signals:
    void trackLoading();
    void trackLoaded(TrackPointer pTrack, int iSampleRate, int iNumSamples);
    void trackLoadFailed(TrackPointer pTrack, QString reason);

  protected:
    void run() override;

  private:
    void loadTrack(const TrackPointer& pTrack);
    void unloadTrack();
    ReaderStatusUpdate processReadRequest(const CachingReaderChunkReadRequest& request);
    void writeStatusUpdate(const ReaderStatusUpdate& update);
    void reportCacheMisses();
    void reportHintFaults();

    const QString m_group;
    const QString m_tag;
    FIFO<CachingReaderChunkReadRequest>* m_pChunkReadRequestFIFO;
    FIFO<ReaderStatusUpdate>* m_pReaderStatusFIFO;

    std::mutex m_newTrackMutex;
    std::atomic<bool> m_newTrackAvailable; // set by newTrack, cleared by the worker
    TrackPointer m_pNewTrack;              // guarded by m_newTrackMutex

    // Worker thread only.
    tarvo::AudioSourcePointer m_pAudioSource;
    tarvo::SampleBuffer m_tempReadBuffer;
    tarvo::IndexRange m_readableFrameIndexRange;
    int m_reportedCacheMisses;

    std::atomic<bool> m_stop; // set by the owner, read by the worker
    std::atomic<int> m_cacheMisses; // counted by the engine, reported by the worker
    struct HintFaultCount {
        std::atomic<int> count{0};     // counted by the engine
        std::atomic<SINT> lastChunk{0};
        int reported = 0;              // worker thread only
    };
    HintFaultCount m_hintFaults[kHintFaultKinds];
    // Set by the thread as its last step: quitWait waits for it (an order
    // that the thread sanitizer sees) before the members go.
    std::atomic<bool> m_bDone;
};
