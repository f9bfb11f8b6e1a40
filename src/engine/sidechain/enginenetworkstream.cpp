/*
 * Hands workers to the engine thread and paces the reading of input samples by a microsecond
 * clock. A worker sits at the same index in two arrays, an owning pointer for the GUI thread and a
 * raw atomic one for the engine; adding fills the owner first, removing clears the raw pointer
 * first. The reader compares the frames that the clock says are due with those it has counted in
 * read. startStream resets that clock and the counts, then starts the workers with the same rate.
 */
#include "engine/sidechain/enginenetworkstream.h"

#include <QThread>
#include <chrono>

#include "util/logger.h"
#include "util/performancetimer.h"
#include "util/sampleutil.h"

namespace {

const tarvo::Logger kLogger("EngineNetworkStream");

// Null selects the built-in clock in getNetworkTimeUs; otherwise this function replaces it
// entirely.
std::atomic<EngineNetworkStream::ClockFunction> s_replacedClock{nullptr};

qint64 systemTimeUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::system_clock::now().time_since_epoch())
            .count();
}

} // namespace

EngineNetworkStream::EngineNetworkStream(int numOutputChannels, int numInputChannels)
        : m_numOutputChannels(numOutputChannels),
          m_numInputChannels(numInputChannels) {
    if (m_numInputChannels > 0) {
        m_pInputFifo = std::make_unique<FIFO<CSAMPLE>>(
                m_numInputChannels * kInputFifoFramesPerChannel);
    }
    // Stored explicitly because before C++20 a default-constructed atomic holds no defined value,
    // and WorkerAccess may read slots that never had a worker.
    for (auto& slot : m_engineSlots) {
        slot.store(nullptr);
    }
}

EngineNetworkStream::~EngineNetworkStream() = default;

void EngineNetworkStream::startStream(double sampleRate) {
    m_sampleRate.store(sampleRate);
    m_streamStartTimeUs.store(getNetworkTimeUs());
    m_streamFramesWritten.store(0);
    m_streamFramesRead.store(0);
    for (const auto& pWorker : m_workers) {
        if (pWorker) {
            pWorker->startStream(sampleRate, m_numOutputChannels);
        }
    }
}

void EngineNetworkStream::stopStream() {
    m_streamStartTimeUs.store(-1);
    for (const auto& pWorker : m_workers) {
        if (pWorker) {
            pWorker->stopStream();
        }
    }
}

qint64 EngineNetworkStream::getStreamTimeUs() const {
    return getNetworkTimeUs() - m_streamStartTimeUs.load(std::memory_order_relaxed);
}

// Frames due by the clock less frames read. At 48000 Hz and 10000 us after the start 480 frames
// are due; with 256 read, 224 are left. The result is negative when the reader is ahead of the
// clock.
int EngineNetworkStream::getReadExpected() const {
    return static_cast<int>(static_cast<double>(getStreamTimeUs()) *
                   m_sampleRate.load(std::memory_order_relaxed) * 0.000001) -
            m_streamFramesRead.load(std::memory_order_relaxed);
}

void EngineNetworkStream::read(CSAMPLE* pBuffer, int frames) {
    const int wanted = frames * m_numInputChannels;
    if (wanted <= 0) {
        return;
    }
    int copied = 0;
    if (m_pInputFifo) {
        copied = m_pInputFifo->read(pBuffer, wanted);
    }
    if (copied < wanted) {
        if (kLogger.debugEnabled()) {
            kLogger.debug() << "write: flushed" << wanted << "samples";
        }
        SampleUtil::clear(pBuffer + copied, wanted - copied);
    }
    // Frames filled with silence count as read too, so a shortfall does not make getReadExpected
    // ask for them again.
    m_streamFramesRead.fetch_add(frames, std::memory_order_relaxed);
}

void EngineNetworkStream::addWorker(NetworkOutputStreamWorkerPtr pWorker) {
    int freeSlot = -1;
    for (int i = 0; i < kWorkerSlots; ++i) {
        if (!m_workers[i]) {
            freeSlot = i;
            break;
        }
    }
    if (freeSlot < 0) {
        kLogger.warning() << "addWorker: can't add worker:"
                          << "no free slot left in internal list";
        return;
    }
    if (!pWorker || m_numOutputChannels <= 0) {
        return;
    }
    // The FIFO and the start data must be in place before the slot is published, as the engine may
    // use the worker from then on.
    pWorker->setOutputFifo(QSharedPointer<FIFO<CSAMPLE>>::create(
            m_numOutputChannels * kWorkerFifoFramesPerChannel));
    pWorker->startStream(m_sampleRate.load(), m_numOutputChannels);
    m_workers[freeSlot] = pWorker;
    // Published after the worker is set up.
    m_engineSlots[freeSlot].store(pWorker.get(), std::memory_order_seq_cst);
    if (kLogger.debugEnabled()) {
        kLogger.debug() << "addWorker: worker added";
    }
    logSlotCount();
}

void EngineNetworkStream::removeWorker(NetworkOutputStreamWorkerPtr pWorker) {
    int slot = -1;
    for (int i = 0; i < kWorkerSlots; ++i) {
        if (m_workers[i] && m_workers[i] == pWorker) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        kLogger.warning() << "removeWorker: ERROR: worker not found";
    } else {
        // Cleared before the counter is read: a callback that starts later loads null, and one
        // that started earlier and still runs shows as an odd count.
        m_engineSlots[slot].store(nullptr, std::memory_order_seq_cst);
        // A callback that began before the slot was cleared may still use
        // the worker: wait until it has ended.
        const unsigned int access = m_engineAccess.load(std::memory_order_seq_cst);
        if (access & 1u) {
            // Any change is enough: from 7 the count goes to 8 when the callback ends, and if the
            // next one has already made it 9, that one finds the slot null.
            while (m_engineAccess.load(std::memory_order_seq_cst) == access) {
                QThread::usleep(100);
            }
        }
        m_workers[slot].reset();
        if (kLogger.debugEnabled()) {
            kLogger.debug() << "removeWorker: worker removed";
        }
    }
    logSlotCount();
}

std::vector<NetworkOutputStreamWorkerPtr> EngineNetworkStream::getWorkers() const {
    return std::vector<NetworkOutputStreamWorkerPtr>(m_workers.begin(), m_workers.end());
}

void EngineNetworkStream::logSlotCount() const {
    if (!kLogger.debugEnabled()) {
        return;
    }
    int used = 0;
    for (const auto& pWorker : m_workers) {
        if (pWorker) {
            ++used;
        }
    }
    kLogger.debug() << "worker slots used:"
                    << QString("%1 out of %2").arg(used).arg(kWorkerSlots);
}

EngineNetworkStream::WorkerAccess::WorkerAccess(const EngineNetworkStream& stream)
        : m_stream(stream) {
    // Makes the count odd, which works only while accesses do not overlap; the destructor makes it
    // even again.
    m_stream.m_engineAccess.fetch_add(1, std::memory_order_seq_cst);
}

EngineNetworkStream::WorkerAccess::~WorkerAccess() {
    m_stream.m_engineAccess.fetch_add(1, std::memory_order_seq_cst);
}

// static
qint64 EngineNetworkStream::networkTimeUs(
        qint64 systemTimeUs, qint64* pLastSystemTimeUs, PerformanceTimer* pTimer) {
    // The system time has not moved since the last call, so the timer fills the gap: 1000000 us
    // seen again after 250000 ns gives 1000250.
    if (systemTimeUs == *pLastSystemTimeUs && pTimer->isValid()) {
        return systemTimeUs + pTimer->elapsed().toIntegerNanos() / 1000;
    }
    pTimer->start();
    *pLastSystemTimeUs = systemTimeUs;
    return systemTimeUs;
}

// static
qint64 EngineNetworkStream::getNetworkTimeUs() {
    const ClockFunction clock = s_replacedClock.load(std::memory_order_acquire);
    if (clock) {
        return clock();
    }
    // The -1 start value sends a thread's first call through the branch that starts its timer.
    thread_local qint64 t_lastSystemTimeUs = -1;
    thread_local PerformanceTimer t_timer;
    return networkTimeUs(systemTimeUs(), &t_lastSystemTimeUs, &t_timer);
}

// static
void EngineNetworkStream::setNetworkClock(ClockFunction clock) {
    s_replacedClock.store(clock, std::memory_order_release);
}
