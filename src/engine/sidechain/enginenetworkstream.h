#pragma once

#include <QtGlobal>
#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "engine/sidechain/networkoutputstreamworker.h"
#include "util/fifo.h"
#include "util/types.h"

// The network output stream: the workers that want the master mix, the
// stream's clock and an optional input FIFO from which the network sound
// device reads input samples.
//
// Workers are added and removed on the GUI thread. The GUI side owns them
// through the slot vector; the engine thread sees the same slots as plain
// pointers through a WorkerAccess, which neither allocates nor locks.
// removeWorker waits until no callback that may have seen the old pointer
// is still running, so the engine never uses a worker after it went and is
// never the one that deletes it.
class EngineNetworkStream {
  public:
    // At least as many as the broadcasting page allows connections.
    static constexpr int kWorkerSlots = 16;
    // Samples per output channel of each worker's FIFO.
    static constexpr int kWorkerFifoFramesPerChannel = 32768;
    // Samples per input channel of the input FIFO.
    static constexpr int kInputFifoFramesPerChannel = 32768;

    typedef qint64 (*ClockFunction)();

    // numInputChannels 0 makes a stream without input FIFO.
    EngineNetworkStream(int numOutputChannels, int numInputChannels);
    EngineNetworkStream(const EngineNetworkStream&) = delete;
    EngineNetworkStream& operator=(const EngineNetworkStream&) = delete;
    ~EngineNetworkStream();

    int getNumOutputChannels() const {
        return m_numOutputChannels;
    }
    int getNumInputChannels() const {
        return m_numInputChannels;
    }

    // Opening and closing of the network sound device.
    void startStream(double sampleRate);
    void stopStream();

    // Any thread: microseconds of the network clock since startStream.
    qint64 getStreamTimeUs() const;
    // Reader: frames due by the clock that were not read yet.
    int getReadExpected() const;
    // Reader: frames x input channels samples from the input FIFO; a
    // shortfall is filled with silence. Counts the frames as read.
    void read(CSAMPLE* pBuffer, int frames);
    // The writer end of the input FIFO; null without input channels.
    FIFO<CSAMPLE>* inputFifo() const {
        return m_pInputFifo.get();
    }

    // GUI thread.
    void addWorker(NetworkOutputStreamWorkerPtr pWorker);
    void removeWorker(NetworkOutputStreamWorkerPtr pWorker);
    // GUI thread: a copy of the slots, free ones as null entries.
    std::vector<NetworkOutputStreamWorkerPtr> getWorkers() const;

    // Engine thread, for the duration of one callback: the workers of the
    // slots (null for a free slot). No allocation, no lock.
    class WorkerAccess {
      public:
        explicit WorkerAccess(const EngineNetworkStream& stream);
        ~WorkerAccess();
        WorkerAccess(const WorkerAccess&) = delete;
        WorkerAccess& operator=(const WorkerAccess&) = delete;

        int size() const {
            return kWorkerSlots;
        }
        NetworkOutputStreamWorker* at(int slot) const {
            return m_stream.m_engineSlots[slot].load(std::memory_order_seq_cst);
        }

      private:
        const EngineNetworkStream& m_stream;
    };

    // Any thread: the network clock in microseconds. It follows the system
    // time and, between two steps of the system time, adds the time a
    // high-resolution timer measured since the step. Each thread keeps its
    // own view of the last step, so concurrent readers do not disturb each
    // other.
    static qint64 getNetworkTimeUs();
    // The clock rule on given values: the system time when it differs from
    // the last one seen (the timer restarts), else the last one plus the
    // timer's elapsed microseconds.
    static qint64 networkTimeUs(qint64 systemTimeUs,
            qint64* pLastSystemTimeUs,
            class PerformanceTimer* pTimer);
    // Replaces the network clock as a whole, for tests that need a clock
    // that stands still (null restores it).
    static void setNetworkClock(ClockFunction clock);

  private:
    void logSlotCount() const;

    const int m_numOutputChannels;
    const int m_numInputChannels;
    std::unique_ptr<FIFO<CSAMPLE>> m_pInputFifo;
    // Written by startStream and read by the reader.
    std::atomic<double> m_sampleRate{0};
    std::atomic<qint64> m_streamStartTimeUs{-1};
    std::atomic<qint64> m_streamFramesWritten{0};
    std::atomic<int> m_streamFramesRead{0};

    // GUI thread: the owners of the workers.
    std::array<NetworkOutputStreamWorkerPtr, kWorkerSlots> m_workers;
    // The same workers for the engine thread.
    std::array<std::atomic<NetworkOutputStreamWorker*>, kWorkerSlots> m_engineSlots;
    // Odd while the engine thread holds a WorkerAccess.
    mutable std::atomic<unsigned int> m_engineAccess{0};
};
