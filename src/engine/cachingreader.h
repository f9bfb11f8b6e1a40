#pragma once

#include <QObject>
#include <QString>
#include <QVector>
#include <atomic>

#include "engine/cachingreaderchunk.h"
#include "engine/cachingreaderworker.h"
#include "engine/hint.h"
#include "preferences/usersettings.h"
#include "track/trackpointer.h"
#include "util/fifo.h"
#include "util/indexrange.h"

class EngineWorkerScheduler;

// Keeps decoded audio of a deck's track in a fixed cache of chunks, so
// that the engine thread copies samples without touching a file. The
// engine asks for chunks by hints; the worker thread fills them. Nothing
// on the engine side blocks or allocates: a chunk that is not cached
// plays as silence and is requested again by the next hints.
class CachingReader : public QObject {
    Q_OBJECT
  public:
    enum ReadResult {
        UNAVAILABLE = 0,
        PARTIALLY_AVAILABLE = 1,
        AVAILABLE = 2,
    };

    static constexpr SINT kNumberOfChunks = 80;
    static constexpr SINT kDefaultHintFrames = 1024;

    // An empty settings pointer is allowed.
    CachingReader(const QString& group, UserSettingsPointer pConfig);
    ~CachingReader() override;

    // The thread that loads tracks: hands the track (null unloads) to the
    // worker.
    void newTrack(TrackPointer pTrack);

    // Engine thread: applies the worker's pending updates.
    void process();

    // Engine thread: count samples from startSample (both even) in forward
    // track order from (reverse ? start - count : start); reverse writes
    // the frames in reverse order. Whatever cannot be read is silence.
    virtual ReadResult read(SINT startSample, SINT numSamples, bool reverse, CSAMPLE* pBuffer);

    // Engine thread: makes sure the hinted frames are cached or requested.
    void hintAndMaybeWake(const HintVector& hintList);

    // Engine thread: whether every readable frame of the samples from
    // startSample on, forward, is cached; false without a loaded track.
    // Changes no chunk's place in the cache.
    bool isCached(SINT startSample, SINT numSamples);

    // At set-up: the scheduler that wakes the worker after callbacks.
    void bindWorker(EngineWorkerScheduler* pScheduler);

  signals:
    // Emitted on the worker thread.
    void trackLoading();
    void trackLoaded(TrackPointer pTrack, int iSampleRate, int iNumSamples);
    void trackLoadFailed(TrackPointer pTrack, QString reason);

  private:
    enum State {
        STATE_IDLE = 0,
        STATE_TRACK_LOADING = 1,
        STATE_TRACK_UNLOADING = 2,
        STATE_TRACK_LOADED = 3,
    };

    // Chunk bookkeeping, engine thread only.
    CachingReaderChunkForOwner* lookupChunk(SINT index);
    CachingReaderChunkForOwner* lookupChunkAndFreshen(SINT index);
    CachingReaderChunkForOwner* allocateChunk(SINT index);
    CachingReaderChunkForOwner* allocateChunkExpireLRU(SINT index);
    void freshenChunk(CachingReaderChunkForOwner* pChunk);
    void freeChunk(CachingReaderChunkForOwner* pChunk);
    void freeAllChunks();

    const UserSettingsPointer m_pConfig;
    FIFO<CachingReaderChunkReadRequest> m_chunkReadRequestFIFO;
    FIFO<ReaderStatusUpdate> m_readerStatusFIFO;
    std::atomic<int> m_state; // State; set by newTrack, advanced by the engine

    CSAMPLE* m_pSampleBuffer; // kNumberOfChunks * kSamples, owned
    // All chunks; an allocated chunk is found by its index. With 80 chunks
    // a scan is as cheap as hashing, and it never allocates.
    QVector<CachingReaderChunkForOwner*> m_chunks;
    QVector<CachingReaderChunkForOwner*> m_freeChunks; // reserved for all chunks
    CachingReaderChunkForOwner* m_pMruChunk; // head of the ready chunks
    CachingReaderChunkForOwner* m_pLruChunk; // tail
    tarvo::IndexRange m_readableFrameIndexRange;

    CachingReaderWorker m_worker;
};
