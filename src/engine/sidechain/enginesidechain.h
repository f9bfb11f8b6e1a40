#pragma once

#include <QList>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "preferences/usersettings.h"
#include "soundio/audiodestination.h"
#include "util/fifo.h"
#include "util/types.h"

class SideChainConsumer;

// The hand-over from the engine to recording and broadcasting. The engine
// writes each block of the master mix into a lock-free FIFO and returns at
// once; the side chain's own thread wakes when the FIFO is about four
// fifths full and passes its content in large blocks to the consumers.
class EngineSideChain : public QThread, public AudioDestination {
    Q_OBJECT
  public:
    // Samples (interleaved stereo) the FIFO holds.
    static constexpr SINT kFifoSize = 65536;
    // The engine wakes the thread once the free room falls below this.
    static constexpr SINT kWakeThreshold = kFifoSize / 5;

    // Starts the thread at high priority.
    explicit EngineSideChain(UserSettingsPointer pConfig);
    // Stops the thread, hands it what is still in the FIFO, then shuts
    // down and deletes every consumer.
    ~EngineSideChain() override;

    // Any thread: the side chain takes ownership.
    void addSideChainConsumer(SideChainConsumer* pConsumer);

    // Engine thread; never blocks, locks or allocates. Samples that do not
    // fit are dropped and counted.
    void writeSamples(const CSAMPLE* pBuffer, SINT iFrames);

    // Sound callback thread: a Record/Broadcast input goes to writeSamples,
    // any other input is dropped.
    void receiveBuffer(AudioInput input,
            const CSAMPLE* pBuffer,
            unsigned int iFrames) override;

    // Engine side: how many writes did not fit completely.
    int overrunCount() const {
        return m_overruns.load(std::memory_order_relaxed);
    }

  protected:
    void run() override;

  private:
    // Side-chain thread: passes everything in the FIFO to the consumers.
    void drainFifo();
    void reportOverruns();
    // Destructor: until the thread has left run (or never ran).
    void waitForThreadDone();

    UserSettingsPointer m_pConfig;
    bool m_bStopThread; // guarded by m_waitMutex
    bool m_bThreadDone; // guarded by m_waitMutex: the thread left run

    FIFO<CSAMPLE> m_sampleFifo; // written by the engine, read by the thread
    CSAMPLE* m_pWorkBuffer;     // side-chain thread

    std::mutex m_waitMutex;
    std::condition_variable m_waitCondition;

    std::mutex m_consumerMutex;
    QList<SideChainConsumer*> m_consumers; // guarded by m_consumerMutex

    std::atomic<int> m_overruns; // written by the engine
    int m_reportedOverruns;      // side-chain thread
};
