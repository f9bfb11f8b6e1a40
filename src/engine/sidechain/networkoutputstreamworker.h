#pragma once

#include <QSharedPointer>
#include <QtGlobal>
#include <atomic>
#include <memory>

#include "util/fifo.h"
#include "util/types.h"

// One consumer of the network stream, for example a streaming connection.
// The network sound device writes the master mix into the worker's FIFO on
// the engine thread; the worker drains it on its own thread.
//
// The counters are written by the engine thread (frames written, overflow
// count, drift) or by the worker's thread (state, progress, run count) and
// read elsewhere for diagnosis; they are relaxed atomics.
class NetworkOutputStreamWorker {
  public:
    NetworkOutputStreamWorker() = default;
    NetworkOutputStreamWorker(const NetworkOutputStreamWorker&) = delete;
    NetworkOutputStreamWorker& operator=(const NetworkOutputStreamWorker&) = delete;
    virtual ~NetworkOutputStreamWorker() = default;

    virtual void process(const CSAMPLE* pBuffer, int iBufferSize) = 0;
    virtual void shutdown() = 0;
    // Engine thread: samples wait in the FIFO.
    virtual void outputAvailable() {
    }
    virtual void setOutputFifo(QSharedPointer<FIFO<CSAMPLE>> pOutputFifo) {
        Q_UNUSED(pOutputFifo);
    }
    virtual QSharedPointer<FIFO<CSAMPLE>> getOutputFifo() {
        return QSharedPointer<FIFO<CSAMPLE>>();
    }
    // Engine thread: whether the worker's thread takes samples now.
    virtual bool threadWaiting() {
        return false;
    }

    void startStream(double sampleRate, int numOutputChannels);
    void stopStream();

    // Frames of stream time since startStream, by the network clock.
    int getStreamTimeFrames() const;

    qint64 getFramesWritten() const {
        return m_framesWritten.load(std::memory_order_relaxed);
    }
    void addFramesWritten(qint64 frames) {
        m_framesWritten.fetch_add(frames, std::memory_order_relaxed);
    }
    int getOverflowCount() const {
        return m_overflowCount.load(std::memory_order_relaxed);
    }
    void incrementOverflowCount() {
        m_overflowCount.fetch_add(1, std::memory_order_relaxed);
    }
    int getRunCount() const {
        return m_runCount.load(std::memory_order_relaxed);
    }
    void incrementRunCount() {
        m_runCount.fetch_add(1, std::memory_order_relaxed);
    }
    bool outputDrift() const {
        return m_outputDrift.load(std::memory_order_relaxed);
    }
    void setOutputDrift(bool drift) {
        m_outputDrift.store(drift, std::memory_order_relaxed);
    }
    int getProgressCode() const {
        return m_functionCode.load(std::memory_order_relaxed);
    }
    void setProgressCode(int code) {
        m_functionCode.store(code, std::memory_order_relaxed);
    }
    int getWorkerState() const {
        return m_workerState.load(std::memory_order_relaxed);
    }
    void setWorkerState(int state) {
        m_workerState.store(state, std::memory_order_relaxed);
    }
    double getSampleRate() const {
        return m_sampleRate.load(std::memory_order_relaxed);
    }
    int getNumOutputChannels() const {
        return m_numOutputChannels.load(std::memory_order_relaxed);
    }

  private:
    std::atomic<double> m_sampleRate{0};
    std::atomic<int> m_numOutputChannels{0};
    std::atomic<int> m_workerState{0};
    std::atomic<int> m_functionCode{0};
    std::atomic<int> m_runCount{0};
    std::atomic<qint64> m_streamStartTimeUs{-1};
    std::atomic<qint64> m_framesWritten{0};
    std::atomic<int> m_overflowCount{0};
    std::atomic<bool> m_outputDrift{false};
};

typedef std::shared_ptr<NetworkOutputStreamWorker> NetworkOutputStreamWorkerPtr;
