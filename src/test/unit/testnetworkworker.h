#pragma once

#include <QSharedPointer>
#include <atomic>

#include "engine/sidechain/enginenetworkstream.h"
#include "engine/sidechain/networkoutputstreamworker.h"

// A network worker that keeps its FIFO, takes samples while m_waiting is
// set and counts the times it is told that output waits.
class TestNetworkWorker : public NetworkOutputStreamWorker {
  public:
    void process(const CSAMPLE*, int) override {
    }
    void shutdown() override {
    }
    void outputAvailable() override {
        m_outputAvailable.fetch_add(1);
    }
    void setOutputFifo(QSharedPointer<FIFO<CSAMPLE>> pOutputFifo) override {
        m_pFifo = pOutputFifo;
    }
    QSharedPointer<FIFO<CSAMPLE>> getOutputFifo() override {
        return m_pFifo;
    }
    bool threadWaiting() override {
        return m_waiting.load();
    }

    std::atomic<bool> m_waiting{true};
    std::atomic<int> m_outputAvailable{0};

  private:
    QSharedPointer<FIFO<CSAMPLE>> m_pFifo;
};

// For a scope, the network clock stands still unless the test moves it.
class FakeNetworkClock {
  public:
    FakeNetworkClock() {
        EngineNetworkStream::setNetworkClock(now);
    }
    ~FakeNetworkClock() {
        EngineNetworkStream::setNetworkClock(nullptr);
    }
    FakeNetworkClock(const FakeNetworkClock&) = delete;
    FakeNetworkClock& operator=(const FakeNetworkClock&) = delete;

    static void advance(qint64 us) {
        s_timeUs.fetch_add(us);
    }

  private:
    static qint64 now() {
        return s_timeUs.load();
    }
    static inline std::atomic<qint64> s_timeUs{1000000000};
};
