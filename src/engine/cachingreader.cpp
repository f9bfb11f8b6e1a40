/*
 * Serves audio samples to the engine from a fixed pool of chunks that a worker thread fills, so a
 * read returns without waiting for data that is missing. Hints name the frames needed soon; chunks
 * not yet cached go to the worker through the request FIFO and come back through the status FIFO,
 * which process() drains. Ready chunks sit in a list ordered by last use, and its oldest entry is
 * recycled when no chunk is free. After newTrack(), hints, cache queries and reads are refused
 * until process() has taken the worker's loaded answer.
 */
#include "engine/cachingreader.h"

#include <algorithm>

#include "engine/engineworkerscheduler.h"
#include "util/logger.h"
#include "util/realtimewarning.h"
#include "util/sampleutil.h"

namespace {

const tarvo::Logger kLogger("CachingReader");

// Given on the engine thread: counted there, logged by the scheduler.
tarvo::RealtimeWarning s_invalidRead(kLogger,
        "Invalid arguments for read(): startSample = %1 numSamples = %2 reverse = %3",
        tarvo::RealtimeWarning::Level::Critical);
tarvo::RealtimeWarning s_silenceInserted(
        kLogger, "Inserting %1 frames of silence for unreadable audio data");

// Asked sizes; the FIFOs round them up to 32 and 128.
constexpr SINT kChunkReadRequestFIFOSize = CachingReader::kNumberOfChunks / 4 - 2;
constexpr SINT kReaderStatusFIFOSize = CachingReader::kNumberOfChunks - 2;

} // namespace

CachingReader::CachingReader(const QString& group, UserSettingsPointer pConfig)
        : m_pConfig(pConfig),
          m_chunkReadRequestFIFO(kChunkReadRequestFIFOSize),
          m_readerStatusFIFO(kReaderStatusFIFOSize),
          m_state(STATE_IDLE),
          m_pSampleBuffer(SampleUtil::alloc(kNumberOfChunks * CachingReaderChunk::kSamples)),
          m_pMruChunk(nullptr),
          m_pLruChunk(nullptr),
          m_worker(group, &m_chunkReadRequestFIFO, &m_readerStatusFIFO) {
    m_chunks.reserve(kNumberOfChunks);
    m_freeChunks.reserve(kNumberOfChunks);
    for (SINT i = 0; i < kNumberOfChunks; ++i) {
        // Chunk i uses the slice starting at sample i * kSamples of the one buffer, which must
        // therefore outlive the chunks.
        auto* pChunk = new CachingReaderChunkForOwner(
                m_pSampleBuffer + i * CachingReaderChunk::kSamples);
        m_chunks.append(pChunk);
        m_freeChunks.append(pChunk);
    }
    // Direct: emitted on the worker thread.
    connect(&m_worker, &CachingReaderWorker::trackLoading,
            this, &CachingReader::trackLoading, Qt::DirectConnection);
    connect(&m_worker, &CachingReaderWorker::trackLoaded,
            this, &CachingReader::trackLoaded, Qt::DirectConnection);
    connect(&m_worker, &CachingReaderWorker::trackLoadFailed,
            this, &CachingReader::trackLoadFailed, Qt::DirectConnection);
    // Started last, so the chunks exist and the signals are connected before the worker runs.
    m_worker.start(QThread::HighPriority);
}

CachingReader::~CachingReader() {
    // The worker has to end first: it may still be filling a chunk, and the chunks and their
    // sample memory go next.
    m_worker.quitWait();
    qDeleteAll(m_chunks);
    SampleUtil::free(m_pSampleBuffer);
}

void CachingReader::bindWorker(EngineWorkerScheduler* pScheduler) {
    pScheduler->bindWorker(&m_worker);
}

void CachingReader::newTrack(TrackPointer pTrack) {
    const int newState = pTrack ? STATE_TRACK_LOADING : STATE_TRACK_UNLOADING;
    // Set before the worker hears of the track, so new reads and hints are refused from here on
    // and a quick answer can't be overwritten by this older state.
    const int oldState = m_state.exchange(newState);
    if (oldState == STATE_TRACK_LOADING && pTrack) {
        kLogger.warning() << "Loading a new track while loading a track may lead to inconsistent states";
    }
    m_worker.newTrack(std::move(pTrack));
}

// Linear search of the pool. A free chunk is skipped whatever its index, but one still at the
// worker is returned, so callers that want samples must check isReady().
CachingReaderChunkForOwner* CachingReader::lookupChunk(SINT index) {
    for (CachingReaderChunkForOwner* pChunk : qAsConst(m_chunks)) {
        if (pChunk->getIndex() == index && pChunk->getState() != CachingReaderChunkForOwner::FREE) {
            return pChunk;
        }
    }
    return nullptr;
}

CachingReaderChunkForOwner* CachingReader::lookupChunkAndFreshen(SINT index) {
    CachingReaderChunkForOwner* pChunk = lookupChunk(index);
    // Only ready chunks enter the list. A chunk at the worker stays out, or it could be evicted as
    // the oldest while it is being filled.
    if (pChunk && pChunk->isReady()) {
        freshenChunk(pChunk);
    }
    return pChunk;
}

CachingReaderChunkForOwner* CachingReader::allocateChunk(SINT index) {
    if (m_freeChunks.isEmpty()) {
        return nullptr;
    }
    // Taken from the front while freeChunk() appends at the back, so the chunk freed longest ago
    // is reused first.
    CachingReaderChunkForOwner* pChunk = m_freeChunks.takeFirst();
    pChunk->init(index);
    return pChunk;
}

CachingReaderChunkForOwner* CachingReader::allocateChunkExpireLRU(SINT index) {
    CachingReaderChunkForOwner* pChunk = allocateChunk(index);
    if (!pChunk) {
        // No free chunk and an empty list mean that the whole pool is at the worker, so there is
        // nothing to evict.
        if (!m_pLruChunk) {
            m_worker.countHintFault(CachingReaderWorker::HintFault::NoLruChunk, index);
            return nullptr;
        }
        freeChunk(m_pLruChunk);
        pChunk = allocateChunk(index);
    }
    if (tarvo::Logger::traceEnabled()) {
        kLogger.trace() << "allocateChunkExpireLRU" << index << pChunk;
    }
    return pChunk;
}

void CachingReader::freshenChunk(CachingReaderChunkForOwner* pChunk) {
    if (tarvo::Logger::traceEnabled()) {
        kLogger.trace() << "freshenChunk()" << pChunk->getIndex() << pChunk;
    }
    // A chunk found by lookup is already linked, one just back from the worker is not. The linked
    // one must be taken out before it goes in again at the head.
    if (pChunk->isInList()) {
        pChunk->removeFromList(&m_pMruChunk, &m_pLruChunk);
    }
    pChunk->insertIntoListBefore(&m_pMruChunk, &m_pLruChunk, m_pMruChunk);
}

void CachingReader::freeChunk(CachingReaderChunkForOwner* pChunk) {
    // Unlinked before it is freed, so that the list ends can't point to a free chunk. Chunks whose
    // read failed or was discarded were not linked.
    if (pChunk->isInList()) {
        pChunk->removeFromList(&m_pMruChunk, &m_pLruChunk);
    }
    pChunk->free();
    m_freeChunks.append(pChunk);
}

void CachingReader::freeAllChunks() {
    for (CachingReaderChunkForOwner* pChunk : qAsConst(m_chunks)) {
        // Free chunks are skipped because a second append would hand them out twice. Pending ones
        // still belong to the worker and are dealt with when process() receives them.
        if (pChunk->getState() == CachingReaderChunkForOwner::READY) {
            freeChunk(pChunk);
        }
    }
}

void CachingReader::process() {
    ReaderStatusUpdate update;
    while (m_readerStatusFIFO.read(&update, 1) == 1) {
        auto* pChunk = static_cast<CachingReaderChunkForOwner*>(update.chunk);
        if (pChunk) {
            pChunk->takeFromWorker();
            if (m_state.load() == STATE_TRACK_LOADING) {
                // An answer for the previous track.
                freeChunk(pChunk);
            } else if (update.status == ReaderStatusUpdate::CHUNK_READ_SUCCESS) {
                freshenChunk(pChunk);
            } else {
                freeChunk(pChunk);
            }
            // The range can only shrink until the next track: with 0 to 1000 readable, an answer
            // giving 0 to 900 makes the frames from 900 on unreadable for later reads too. A
            // discarded read must not narrow it.
            if (update.status != ReaderStatusUpdate::CHUNK_READ_DISCARDED) {
                m_readableFrameIndexRange = tarvo::intersect(
                        m_readableFrameIndexRange, update.readableFrameIndexRange());
            }
        } else if (update.status == ReaderStatusUpdate::TRACK_LOADED) {
            // The head is null when no chunk is ready, which saves the scan. Old chunks must go
            // before the state admits reads, since lookup goes by index alone and would return the
            // previous track's samples.
            if (m_pMruChunk) {
                freeAllChunks();
            }
            m_readableFrameIndexRange = update.readableFrameIndexRange();
            m_state.store(STATE_TRACK_LOADED);
        } else {
            // Leaves the state alone unless an unload is still in force, so an answer that arrives
            // after newTrack() has begun another load doesn't turn it idle.
            int expected = STATE_TRACK_UNLOADING;
            m_state.compare_exchange_strong(expected, STATE_IDLE);
        }
    }
}

bool CachingReader::isCached(SINT startSample, SINT numSamples) {
    process();
    if (m_state.load() != STATE_TRACK_LOADED || startSample < 0 || numSamples < 0) {
        return false;
    }
    const tarvo::IndexRange frames = tarvo::intersect(
            tarvo::IndexRange::forward(startSample / CachingReaderChunk::kChannels,
                    numSamples / CachingReaderChunk::kChannels),
            m_readableFrameIndexRange);
    // Nothing readable is asked for, so there is nothing to wait for: read() fills such frames
    // with silence.
    if (frames.empty()) {
        return true;
    }
    const SINT lastChunk = CachingReaderChunk::indexForFrame(frames.end() - 1);
    for (SINT index = CachingReaderChunk::indexForFrame(frames.start()); index <= lastChunk;
            ++index) {
        // Plain lookup, so that asking does not change the order of eviction.
        const CachingReaderChunkForOwner* pChunk = lookupChunk(index);
        if (!pChunk || !pChunk->isReady()) {
            return false;
        }
    }
    return true;
}

void CachingReader::hintAndMaybeWake(const HintVector& hintList) {
    if (m_state.load() != STATE_TRACK_LOADED) {
        return;
    }
    bool shouldWake = false;
    for (const Hint& hint : hintList) {
        SINT frame = hint.frame;
        SINT frameCount = hint.frameCount;
        // A count of 0 means the default length forward from the frame, -1 the default length
        // ending at the frame.
        if (frameCount == 0) {
            frameCount = kDefaultHintFrames;
        } else if (frameCount == -1) {
            frameCount = kDefaultHintFrames;
            frame -= kDefaultHintFrames;
            // Cuts off what lies before the track. Were the default 1000, a backward hint at frame
            // 100 would give frame -900, then count 100 from frame 0.
            if (frame < 0) {
                frameCount += frame;
                frame = 0;
            }
        }
        if (frameCount <= 0) {
            m_worker.countHintFault(CachingReaderWorker::HintFault::NegativeLength, frame);
            shouldWake = true;
            continue;
        }
        const tarvo::IndexRange hinted = tarvo::intersect(
                tarvo::IndexRange::forward(frame, frameCount), m_readableFrameIndexRange);
        if (hinted.empty()) {
            continue;
        }
        const SINT firstChunk = CachingReaderChunk::indexForFrame(hinted.start());
        const SINT lastChunk = CachingReaderChunk::indexForFrame(hinted.end() - 1);
        for (SINT index = firstChunk; index <= lastChunk; ++index) {
            // A pending chunk is found too, which prevents a second request for it. Freshening a
            // ready one makes it the last candidate for eviction by later misses in this pass.
            if (lookupChunkAndFreshen(index)) {
                continue; // cached or pending
            }
            CachingReaderChunkForOwner* pChunk = allocateChunkExpireLRU(index);
            if (!pChunk) {
                m_worker.countHintFault(CachingReaderWorker::HintFault::ChunkNotAllocated, index);
                shouldWake = true;
                continue;
            }
            // Handed over before the request is written, because the worker may pick it up at
            // once.
            pChunk->giveToWorker();
            const CachingReaderChunkReadRequest request{pChunk};
            if (m_chunkReadRequestFIFO.write(&request, 1) != 1) {
                m_worker.countHintFault(CachingReaderWorker::HintFault::RequestNotSubmitted, index);
                freeChunk(pChunk);
                shouldWake = true;
                continue;
            }
            shouldWake = true;
        }
    }
    if (shouldWake) {
        m_worker.workReady();
    }
}

CachingReader::ReadResult CachingReader::read(
        SINT startSample, SINT numSamples, bool reverse, CSAMPLE* pBuffer) {
    if (startSample % CachingReaderChunk::kChannels != 0 ||
            numSamples % CachingReaderChunk::kChannels != 0 || numSamples < 0) {
        s_invalidRead.warn(startSample, numSamples, reverse);
        return UNAVAILABLE;
    }
    if (!pBuffer || m_state.load() != STATE_TRACK_LOADED) {
        return UNAVAILABLE;
    }
    if (numSamples == 0) {
        return AVAILABLE;
    }
    process();

    // In reverse, startSample is the upper end of the span. With two channels, start 20 and 8
    // samples cover frames 6 to 9, the same frames as a forward read from 12.
    const SINT firstFrame = (reverse ? startSample - numSamples : startSample) /
            CachingReaderChunk::kChannels;
    const SINT numFrames = numSamples / CachingReaderChunk::kChannels;
    // Frame f of the track belongs at this sample of the buffer.
    auto samplesOf = [=](SINT frame) {
        return (frame - firstFrame) * CachingReaderChunk::kChannels;
    };
    auto clearFrames = [=](tarvo::IndexRange frames) {
        // Reverse output puts the highest frame first. In that example, clearing frame 6 alone
        // gives offset 8 - 2 = 6, the last frame of the buffer.
        const SINT offset = reverse ? numSamples - samplesOf(frames.end()) : samplesOf(frames.start());
        SampleUtil::clear(pBuffer + offset, frames.length() * CachingReaderChunk::kChannels);
    };

    ReadResult result = AVAILABLE;
    tarvo::IndexRange remaining = tarvo::IndexRange::forward(firstFrame, numFrames);
    if (!tarvo::intersect(remaining, m_readableFrameIndexRange).empty()) {
        // Frames before the readable range become silence, so the rest keeps its place in time. A
        // read of 10 frames from -3, readable from 0, clears 3 and leaves 0 to 6.
        if (remaining.start() < m_readableFrameIndexRange.start()) {
            const tarvo::IndexRange silence =
                    remaining.splitAndShrinkFront(m_readableFrameIndexRange.start() - remaining.start());
            if (tarvo::Logger::traceEnabled()) {
                kLogger.trace() << "Prepending" << silence.length() << "frames of silence";
            }
            clearFrames(silence);
            result = PARTIALLY_AVAILABLE;
        }
        bool copiedAny = false;
        const SINT firstChunk = CachingReaderChunk::indexForFrame(remaining.start());
        const SINT lastChunk = CachingReaderChunk::indexForFrame(remaining.end() - 1);
        for (SINT index = firstChunk; index <= lastChunk; ++index) {
            // Repeated for each chunk: the worker may have delivered the next one meanwhile, or
            // reported a smaller range, which is why the readable part is computed again below.
            process();
            const tarvo::IndexRange readable = tarvo::intersect(remaining, m_readableFrameIndexRange);
            if (readable.empty()) {
                m_worker.countHintFault(CachingReaderWorker::HintFault::NoMoreReadableData, index);
                m_worker.workReady();
                break;
            }
            // The readable frames still left all lie in chunks already passed, so going on can't
            // yield more.
            if (CachingReaderChunk::indexForFrame(readable.end() - 1) < index) {
                m_worker.countHintFault(CachingReaderWorker::HintFault::ReadAborted, index);
                m_worker.workReady();
                break;
            }
            const CachingReaderChunkForOwner* pChunk = lookupChunkAndFreshen(index);
            tarvo::IndexRange copied;
            if (pChunk && pChunk->isReady()) {
                // The reverse call gets the position just past the slot of the first readable
                // frame, since lower frames land later in the buffer.
                copied = reverse
                        ? pChunk->readBufferedSampleFramesReverse(
                                  pBuffer + numSamples - samplesOf(readable.start()), readable)
                        : pChunk->readBufferedSampleFrames(
                                  pBuffer + samplesOf(readable.start()), readable);
            } else {
                m_worker.countCacheMiss();
                if (tarvo::Logger::traceEnabled()) {
                    kLogger.trace() << "Cache miss for chunk with index" << index
                                    << "- abort reading";
                }
            }
            if (copied.empty()) {
                // Without any copied frame the caller gets UNAVAILABLE and must not use the
                // buffer, which may be partly cleared. After at least one copy, the rest is filled
                // with silence instead.
                if (!copiedAny) {
                    return UNAVAILABLE;
                }
                break;
            }
            copiedAny = true;
            // The chunk begins later than the frames wanted. Silence fills the gap, so the copied
            // frames stay at their own positions.
            if (copied.start() > remaining.start()) {
                const tarvo::IndexRange gap =
                        remaining.splitAndShrinkFront(copied.start() - remaining.start());
                s_silenceInserted.warn(gap.length());
                clearFrames(gap);
                result = PARTIALLY_AVAILABLE;
            }
            remaining.shrinkFront(copied.end() - remaining.start());
        }
    }
    // Reached after an early end of the loop, and also when the request lies wholly outside the
    // readable range, which yields a buffer of pure silence.
    if (!remaining.empty()) {
        clearFrames(remaining);
        return PARTIALLY_AVAILABLE;
    }
    return result;
}
