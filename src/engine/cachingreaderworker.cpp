/*
 * Runs the loop that opens a deck's track and decodes its chunks. Each pass first logs what the
 * engine thread has counted, then takes a new track if there is one, else a single chunk request,
 * else waits for work. Every request taken from the request FIFO leads to one status update, which
 * also carries the current readable range. That range starts as the source's own range, is capped
 * at kMaxFrameIndex and shrinks when a read comes back short. Stopping is a flag that the loop and
 * the retry in writeStatusUpdate() both check.
 */
#include "engine/cachingreaderworker.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "engine/cachingreaderchunk.h"
#include "sources/audiosourcestereoproxy.h"
#include "sources/soundsourceproxy.h"
#include "track/track.h"
#include "util/logger.h"
#include "util/stat.h"

namespace {

const tarvo::Logger kLogger("CachingReaderWorker");
// The reader's own messages that its engine-thread side leaves to the worker.
const tarvo::Logger kReaderLogger("CachingReader");

// Numbers the worker threads of the process: 1, 2, ...
QAtomicInt s_threadCounter(0);

const QString kCacheMissStat =
        QStringLiteral("CachingReader::read(): Failed to read chunk on cache miss");

} // namespace

CachingReaderWorker::CachingReaderWorker(const QString& group,
        FIFO<CachingReaderChunkReadRequest>* pChunkReadRequestFIFO,
        FIFO<ReaderStatusUpdate>* pReaderStatusFIFO)
        : m_group(group),
          m_tag(QStringLiteral("CachingReaderWorker %1").arg(group)),
          m_pChunkReadRequestFIFO(pChunkReadRequestFIFO),
          m_pReaderStatusFIFO(pReaderStatusFIFO),
          m_newTrackAvailable(false),
          m_reportedCacheMisses(0),
          m_stop(false),
          m_cacheMisses(0),
          m_bDone(false) {
}

CachingReaderWorker::~CachingReaderWorker() = default;

void CachingReaderWorker::newTrack(TrackPointer pTrack) {
    {
        std::lock_guard<std::mutex> lock(m_newTrackMutex);
        // Replaces a track the worker has not picked up yet, so of several quick calls only the
        // last track is loaded.
        m_pNewTrack = std::move(pTrack);
        m_newTrackAvailable.store(true, std::memory_order_release);
    }
    workReady();
}

void CachingReaderWorker::quitWait() {
    // Stored before the semaphore is released, so that a worker returning from waitForWork() finds
    // the flag set and leaves its loop.
    m_stop.store(true, std::memory_order_release);
    releaseRunSemaphore();
    // The flag first: a finished thread has set it, and reading it orders
    // its last writes before the members go.
    while (!m_bDone.load(std::memory_order_acquire) && isRunning()) {
        // The isRunning() test ends this loop for a thread that was never started, since nothing
        // would set m_bDone then.
        QThread::msleep(1);
    }
    wait();
    // Read again: the thread may have ended between the two checks above,
    // and the thread checker does not see the order that wait() gives.
    static_cast<void>(m_bDone.load(std::memory_order_acquire));
}

void CachingReaderWorker::run() {
    setObjectName(QStringLiteral("CachingReaderWorker %1")
                          .arg(s_threadCounter.fetchAndAddRelaxed(1) + 1));
    Stat::track(m_tag, Stat::EVENT_START, Stat::COUNT, 0.0);
    while (!m_stop.load(std::memory_order_acquire)) {
        reportCacheMisses();
        reportHintFaults();
        CachingReaderChunkReadRequest request;
        // A new track goes before chunk requests, and only one request is served per pass, so a
        // track change waits for at most the chunk being decoded.
        if (m_newTrackAvailable.load(std::memory_order_acquire)) {
            TrackPointer pTrack;
            {
                std::lock_guard<std::mutex> lock(m_newTrackMutex);
                pTrack = std::move(m_pNewTrack);
                m_pNewTrack.reset();
                // Cleared under the same lock that guards the pointer. Cleared after unlocking, it
                // could wipe the flag of a track stored in between, and that track would not be
                // loaded.
                m_newTrackAvailable.store(false, std::memory_order_release);
            }
            // Runs without the lock, so newTrack() does not block while a file is being opened.
            loadTrack(pTrack);
        } else if (m_pChunkReadRequestFIFO->read(&request, 1) == 1) {
            writeStatusUpdate(processReadRequest(request));
        } else {
            Stat::track(m_tag, Stat::EVENT_END, Stat::COUNT, 0.0);
            waitForWork();
            Stat::track(m_tag, Stat::EVENT_START, Stat::COUNT, 0.0);
        }
    }
    m_pAudioSource.reset();
    m_bDone.store(true, std::memory_order_release); // the last access to a member
}

void CachingReaderWorker::reportCacheMisses() {
    const int misses = m_cacheMisses.load(std::memory_order_relaxed);
    // The engine's counter only grows and the worker keeps its own mark. With 7 counted and 4
    // reported, three events are sent; misses counted meanwhile are left for the next pass.
    for (; m_reportedCacheMisses < misses; ++m_reportedCacheMisses) {
        Stat::track(kCacheMissStat, Stat::COUNTER, Stat::COUNT, 1.0);
    }
}

void CachingReaderWorker::reportHintFaults() {
    for (int kind = 0; kind < kHintFaultKinds; ++kind) {
        HintFaultCount& fault = m_hintFaults[kind];
        // Pairs with the release increment in countHintFault(), which stores the chunk index
        // first, so the index read below is at least as recent as this count.
        const int count = fault.count.load(std::memory_order_acquire);
        if (count == fault.reported) {
            continue;
        }
        // Faults of one kind since the last pass share one message: a count of 5 with 2 reported
        // logs "(3 times)", while a single fault gets no suffix.
        const int times = count - fault.reported;
        fault.reported = count;
        const SINT chunk = fault.lastChunk.load(std::memory_order_relaxed);
        const QString repeated = times > 1 ? QStringLiteral("(%1 times)").arg(times) : QString();
        switch (static_cast<HintFault>(kind)) {
        case HintFault::NegativeLength:
            kReaderLogger.warning() << "ERROR: Negative hint length. Ignoring." << repeated;
            break;
        case HintFault::ChunkNotAllocated:
            kReaderLogger.warning() << "Failed to allocate chunk" << chunk << "for read request"
                                    << repeated;
            break;
        case HintFault::RequestNotSubmitted:
            kReaderLogger.warning() << "Failed to submit read request for chunk" << chunk
                                    << repeated;
            break;
        case HintFault::NoLruChunk:
            kReaderLogger.warning() << "No cached LRU chunk available for freeing" << repeated;
            break;
        case HintFault::NoMoreReadableData:
            kReaderLogger.warning() << "Failed to read more sample data" << repeated;
            break;
        case HintFault::ReadAborted:
            kReaderLogger.warning() << "Abort reading of sample data" << repeated;
            break;
        }
    }
}

void CachingReaderWorker::writeStatusUpdate(const ReaderStatusUpdate& update) {
    // The FIFO holds more entries than there are chunks; it only fills
    // while the engine does not run, so retry until it is written.
    while (m_pReaderStatusFIFO->write(&update, 1) != 1) {
        // Gives up and drops the update on shutdown. Without this check a full FIFO that is no
        // longer drained would keep the thread here and quitWait() waiting.
        if (m_stop.load(std::memory_order_acquire)) {
            return;
        }
        QThread::usleep(100);
    }
}

ReaderStatusUpdate CachingReaderWorker::processReadRequest(
        const CachingReaderChunkReadRequest& request) {
    CachingReaderChunk* pChunk = request.chunk;
    const tarvo::IndexRange chunkFrames = pChunk->frameIndexRange(m_pAudioSource);
    // Empty without a source, for a chunk outside the track, or for one beyond a point where
    // reading failed before; the request is then answered as invalid without touching the file.
    const tarvo::IndexRange wanted = tarvo::intersect(chunkFrames, m_readableFrameIndexRange);
    int status = ReaderStatusUpdate::CHUNK_READ_INVALID;
    if (!wanted.empty()) {
        // The proxy is made for this one read and borrows m_tempReadBuffer, which loadTrack() has
        // sized for one full chunk in the source's own channel count.
        tarvo::AudioSourceStereoProxy stereoSource(m_pAudioSource,
                tarvo::SampleBuffer::WritableSlice(m_tempReadBuffer));
        const tarvo::IndexRange read = pChunk->bufferSampleFrames(&stereoSource, wanted);
        status = read.empty() ? ReaderStatusUpdate::CHUNK_READ_EOF
                              : ReaderStatusUpdate::CHUNK_READ_SUCCESS;
        // Say 0 to 20000 is readable and chunk 2 wants 16384 to 20000. A read of 16384 to 18000
        // counts as a success and cuts the range to 0 to 18000; an empty read cuts it to 0 to
        // 16384 and is answered as invalid.
        if (read != wanted) {
            kLogger.warning() << m_group << "Failed to read chunk samples for frame index range:"
                              << "actual =" << read << ", expected =" << wanted;
            if (read.empty()) {
                // Nothing from here on can be read: the rest becomes
                // silence and is never requested again.
                m_readableFrameIndexRange = tarvo::IndexRange::between(
                        m_readableFrameIndexRange.start(),
                        std::max(m_readableFrameIndexRange.start(), wanted.start()));
                status = ReaderStatusUpdate::CHUNK_READ_INVALID;
            } else {
                // Reads always start where they were asked to, so only the
                // end moves; the frames before this chunk stay readable.
                m_readableFrameIndexRange = tarvo::intersect(m_readableFrameIndexRange,
                        tarvo::IndexRange::between(m_readableFrameIndexRange.start(), read.end()));
            }
            kLogger.warning() << m_group << "Readable frames in audio source reduced to"
                              << m_readableFrameIndexRange << "from originally"
                              << m_pAudioSource->frameIndexRange();
        }
    }
    ReaderStatusUpdate update;
    update.chunk = pChunk;
    // Taken after any reduction above, so the engine learns the new end of the track from the same
    // update that returns the chunk.
    update.readableFrameIndexRangeStart = m_readableFrameIndexRange.start();
    update.readableFrameIndexRangeEnd = m_readableFrameIndexRange.end();
    update.status = status;
    return update;
}

void CachingReaderWorker::unloadTrack() {
    m_readableFrameIndexRange = tarvo::IndexRange();
    m_pAudioSource.reset();
}

void CachingReaderWorker::loadTrack(const TrackPointer& pTrack) {
    // Requests of the previous track are answered without reading.
    CachingReaderChunkReadRequest request;
    // Each drained request must still be answered, because its chunk stays read pending until the
    // engine has processed an update for it. Draining comes before the track message, so these
    // answers precede it in the FIFO.
    while (m_pChunkReadRequestFIFO->read(&request, 1) == 1) {
        ReaderStatusUpdate discarded;
        discarded.chunk = request.chunk;
        discarded.readableFrameIndexRangeStart = 0;
        discarded.readableFrameIndexRangeEnd = 0;
        discarded.status = ReaderStatusUpdate::CHUNK_READ_DISCARDED;
        writeStatusUpdate(discarded);
    }
    unloadTrack();

    ReaderStatusUpdate update;
    update.chunk = nullptr;
    update.readableFrameIndexRangeStart = 0;
    update.readableFrameIndexRangeEnd = 0;
    // Prepared as the "no track" answer for the null track and for each failure below; only a
    // successful load overwrites it.
    update.status = ReaderStatusUpdate::TRACK_UNLOADED;
    if (!pTrack) {
        writeStatusUpdate(update);
        return;
    }

    emit trackLoading();

    const QString location = pTrack->getLocation();
    // Logs, tells the engine that there is no track, and says why.
    auto fail = [&](const char* logText, const QString& reason) {
        kLogger.warning() << m_group << logText << location;
        writeStatusUpdate(update);
        emit trackLoadFailed(pTrack, reason.arg(QDir::toNativeSeparators(location)));
    };
    if (location.isEmpty() || !QFileInfo::exists(location)) {
        fail("File not found", QStringLiteral("The file '%1' could not be found."));
        return;
    }

    SoundSourceProxy proxy(pTrack);
    tarvo::AudioSource::OpenParams params;
    params.setChannelCount(CachingReaderChunk::kChannels);
    m_pAudioSource = proxy.openAudioSource(params);
    if (!m_pAudioSource) {
        fail("Failed to open file", QStringLiteral("The file '%1' could not be loaded"));
        return;
    }

    m_readableFrameIndexRange = m_pAudioSource->frameIndexRange();
    if (m_readableFrameIndexRange.end() > CachingReaderChunk::kMaxFrameIndex) {
        kLogger.warning() << m_group << "Playing only the first"
                          << CachingReaderChunk::kMaxFrameIndex << "frames of"
                          << m_readableFrameIndexRange << "in" << location;
        // The minimum keeps the range well formed for a source that starts beyond the limit: it
        // becomes empty and is rejected by the next check.
        m_readableFrameIndexRange = tarvo::IndexRange::between(
                std::min(m_readableFrameIndexRange.start(), CachingReaderChunk::kMaxFrameIndex),
                CachingReaderChunk::kMaxFrameIndex);
    }
    if (m_readableFrameIndexRange.empty()) {
        // Drops the source that did open, so that later requests find no track, just as after a
        // failed open.
        unloadTrack();
        fail("Failed to open empty file",
                QStringLiteral("The file '%1' is empty and could not be loaded"));
        return;
    }

    // One chunk in the source's own channels: 8192 samples for mono, 16384 for stereo. The buffer
    // is kept between tracks and replaced only when this size changes.
    const SINT tempSize = m_pAudioSource->channelCount() * CachingReaderChunk::kFrames;
    if (m_tempReadBuffer.size() != tempSize) {
        tarvo::SampleBuffer(tempSize).swap(m_tempReadBuffer);
    }
    update.readableFrameIndexRangeStart = m_readableFrameIndexRange.start();
    update.readableFrameIndexRangeEnd = m_readableFrameIndexRange.end();
    update.status = ReaderStatusUpdate::TRACK_LOADED;
    // Queued before the signal is emitted, so the engine's update is already on its way when
    // listeners hear of the track.
    writeStatusUpdate(update);
    // The length is reported in stereo samples of the capped range: 441000 readable frames give
    // 882000.
    emit trackLoaded(pTrack, m_pAudioSource->sampleRate(),
            CachingReaderChunk::kChannels * m_readableFrameIndexRange.length());
}
