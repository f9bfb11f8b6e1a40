#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/sidechain/enginesidechain.h"
#include "engine/sidechain/sidechainconsumer.h"
#include "test/unit/messagecapture.h"

namespace {

using namespace std::chrono_literals;

// What the consumers saw; owned by the test, since the side chain owns and
// deletes the consumers. Every block is checked on arrival: sample i of
// the stream must hold the value i.
struct Received {
    std::atomic<long long> samples{0};
    std::atomic<long long> firstMismatch{-1};
    std::atomic<int> blocks{0};
    std::atomic<int> shutdowns{0};
    std::atomic<int> deletions{0};
    std::atomic<int> stuck{0}; // process calls that found the gate closed
    std::mutex mutex;
    QString threadName;      // guarded by mutex
    std::vector<int> events; // guarded by mutex: +id on shutdown, -id on delete
    // While closed, process waits (a consumer stuck on its disk).
    std::mutex gateMutex;
    std::condition_variable gateCondition;
    bool gateOpen = true; // guarded by gateMutex

    void closeGate() {
        std::lock_guard<std::mutex> lock(gateMutex);
        gateOpen = false;
    }
    void openGate() {
        {
            std::lock_guard<std::mutex> lock(gateMutex);
            gateOpen = true;
        }
        gateCondition.notify_all();
    }
};

class StaircaseConsumer : public SideChainConsumer {
  public:
    StaircaseConsumer(Received* pReceived, int id)
            : m_pReceived(pReceived),
              m_id(id) {
    }
    ~StaircaseConsumer() override {
        m_pReceived->deletions.fetch_add(1);
        std::lock_guard<std::mutex> lock(m_pReceived->mutex);
        m_pReceived->events.push_back(-m_id);
    }

    void process(const float* pSamples, int count) override {
        {
            std::unique_lock<std::mutex> lock(m_pReceived->gateMutex);
            if (!m_pReceived->gateOpen) {
                m_pReceived->stuck.fetch_add(1);
            }
            m_pReceived->gateCondition.wait(lock, [this] { return m_pReceived->gateOpen; });
        }
        if (m_id != 1) {
            return; // only the first one checks the stream
        }
        const long long start = m_pReceived->samples.load();
        for (int i = 0; i < count; ++i) {
            if (pSamples[i] != static_cast<float>(start + i) &&
                    m_pReceived->firstMismatch.load() < 0) {
                m_pReceived->firstMismatch.store(start + i);
            }
        }
        m_pReceived->samples.store(start + count);
        m_pReceived->blocks.fetch_add(1);
        std::lock_guard<std::mutex> lock(m_pReceived->mutex);
        m_pReceived->threadName = QThread::currentThread()->objectName();
    }
    void shutdown() override {
        m_pReceived->shutdowns.fetch_add(1);
        std::lock_guard<std::mutex> lock(m_pReceived->mutex);
        m_pReceived->events.push_back(m_id);
    }

  private:
    Received* const m_pReceived;
    const int m_id;
};

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline = 10s) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class EngineSideChainTest : public testing::Test {
  protected:
    EngineSideChainTest()
            : m_pSideChain(std::make_unique<EngineSideChain>(UserSettingsPointer())) {
        m_pSideChain->addSideChainConsumer(new StaircaseConsumer(&m_received, 1));
    }

    // The engine side: the next frames of the staircase.
    void writeFrames(SINT frames) {
        m_block.resize(frames * 2);
        for (SINT i = 0; i < frames * 2; ++i) {
            m_block[i] = static_cast<float>(m_written++);
        }
        m_pSideChain->writeSamples(m_block.data(), frames);
    }

    Received m_received;
    std::unique_ptr<EngineSideChain> m_pSideChain;
    long long m_written = 0;
    std::vector<CSAMPLE> m_block;
};

TEST_F(EngineSideChainTest, TheThreadWakesOnceFourFifthsOfTheFifoAreFilled) {
    writeFrames(26214); // 52428 samples: 13108 free
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(0, m_received.samples.load()) << "woken below the threshold";

    writeFrames(1);
    ASSERT_TRUE(waitUntil([&] { return m_received.samples.load() == 52430; }));
    EXPECT_EQ(-1, m_received.firstMismatch.load());
    EXPECT_EQ(0, m_pSideChain->overrunCount());
    std::lock_guard<std::mutex> lock(m_received.mutex);
    EXPECT_TRUE(m_received.threadName.startsWith("EngineSideChain "))
            << qPrintable(m_received.threadName);
    EXPECT_GE(m_received.threadName.mid(16).toInt(), 1);
}

TEST_F(EngineSideChainTest, AFullFifoDropsTheRestAndCountsOneOverrun) {
    writeFrames(32769);
    EXPECT_EQ(1, m_pSideChain->overrunCount());
    ASSERT_TRUE(waitUntil([&] { return m_received.samples.load() == 65536; }));
    m_pSideChain.reset();
    EXPECT_EQ(65536, m_received.samples.load()) << "the dropped frame arrived";
    EXPECT_EQ(-1, m_received.firstMismatch.load());
}

// While the consumer is stuck, the engine goes on writing: every write
// returns at once, the overflow is counted, nothing waits.
TEST_F(EngineSideChainTest, AStuckConsumerNeverHoldsUpTheEngine) {
    m_received.closeGate();
    writeFrames(30000); // wakes the thread, which then hangs in the consumer
    // Until it hangs there, however late the thread wakes: a thread that
    // woke only after the writes below had filled the FIFO would free it
    // again and take newer samples after the dropped ones.
    ASSERT_TRUE(waitUntil([&] { return m_received.stuck.load() > 0; }));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 200; ++i) {
        writeFrames(512);
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GT(m_pSideChain->overrunCount(), 0);
    EXPECT_LT(elapsed, 2s) << "a write waited for the consumer";
    m_received.openGate();
    m_pSideChain.reset();
    // Only the newest samples are lost: what arrives is an unbroken
    // beginning of the stream, at least a full FIFO of it.
    EXPECT_GE(m_received.samples.load(), 65536);
    EXPECT_LT(m_received.samples.load(), m_written);
    EXPECT_EQ(-1, m_received.firstMismatch.load());
}

TEST_F(EngineSideChainTest, AWriterAndTheThreadTogetherKeepTheOrder) {
    // The engine thread writes odd block sizes as fast as the FIFO allows.
    constexpr long long kTotalSamples = 2000000;
    std::thread engine([&] {
        SINT frames = 1;
        while (m_written < kTotalSamples) {
            // Pace on the consumer only to avoid overruns in this test.
            while (m_written - m_received.samples.load() > 60000) {
                std::this_thread::sleep_for(100us);
            }
            writeFrames(frames);
            frames = frames % 997 + 3;
        }
    });
    engine.join();
    EXPECT_EQ(0, m_pSideChain->overrunCount());
    m_pSideChain.reset(); // drains the tail below the threshold
    EXPECT_EQ(-1, m_received.firstMismatch.load()) << "first sample out of order";
    EXPECT_EQ(m_written, m_received.samples.load());
    EXPECT_GT(m_received.blocks.load(), 1);
}

TEST_F(EngineSideChainTest, OnlyRecordBroadcastInputsAreTaken) {
    std::vector<CSAMPLE> buffer(2 * 100);
    for (size_t i = 0; i < buffer.size(); ++i) {
        buffer[i] = static_cast<float>(i);
    }
    {
        MessageCapture capture;
        m_pSideChain->receiveBuffer(AudioInput(AudioPath::MICROPHONE, 0, 2, 0), buffer.data(), 100);
        EXPECT_TRUE(capture.contains(
                "WARNING: AudioInput type is not RECORD_BROADCAST. Ignoring incoming buffer."));
    }
    m_pSideChain->receiveBuffer(AudioInput(AudioPath::RECORD_BROADCAST, 0, 2), buffer.data(), 100);
    m_pSideChain.reset();
    EXPECT_EQ(200, m_received.samples.load());
    EXPECT_EQ(-1, m_received.firstMismatch.load());
}

TEST_F(EngineSideChainTest, DestroyingASleepingSideChainShutsDownEveryConsumerLastFirst) {
    m_pSideChain->addSideChainConsumer(new StaircaseConsumer(&m_received, 2));
    m_pSideChain->addSideChainConsumer(new StaircaseConsumer(&m_received, 3));
    std::this_thread::sleep_for(10ms); // the thread is asleep
    m_pSideChain.reset();
    EXPECT_EQ(3, m_received.shutdowns.load());
    EXPECT_EQ(3, m_received.deletions.load());
    std::lock_guard<std::mutex> lock(m_received.mutex);
    EXPECT_EQ((std::vector<int>{3, -3, 2, -2, 1, -1}), m_received.events);
}

TEST(EngineSideChainCastTest, TheSideChainIsAnAudioDestination) {
    EngineSideChain sideChain{UserSettingsPointer()};
    EXPECT_EQ(static_cast<AudioDestination*>(&sideChain),
            static_cast<AudioDestination*>(sideChain.qt_metacast("AudioDestination")));
}

} // namespace
