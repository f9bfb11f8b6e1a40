#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "effects/effectsmanager.h"
#include "engine/channelhandle.h"
#include "mixer/playermanager.h"
#include "soundio/devices/soundmanager.h"
#include "test/tarvotest.h"
#include "test/testenginemaster.h"
#include "test/unit/allocationcounter.h"
#include "test/unit/fakeportaudiobackend.h"
#include "test/unit/lockcounter.h"
#include "test/unit/signalcounter.h"
#include "util/realtimethread.h"

// The engine thread of a real player manager, while the GUI thread adds
// players to it and connects their controls: no lock, no wait, no page
// fault, no allocation and no signal on the engine thread. A signal
// emitted there locks each receiver's connection mutex, which the GUI
// thread holds while it connects; a page touched first by the engine
// faults (the side chain's ring is written every callback).
namespace {

constexpr int kFrames = 512;
constexpr int kRounds = 3;
constexpr int kPlayersPerRound = 100;
// A lap of the side chain's ring and more, after the last player came.
constexpr long kCallbacksAfterTheLast = 200;

long faultsOfThisThread() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// What the counted callbacks did on the engine thread.
struct Counts {
    long callbacks = 0;
    long locks = 0;
    long faults = 0;
    long allocations = 0;
    long emissions = 0;
    std::string emitters;
};

// Runs the master's callbacks on a thread marked as the sound callback's,
// apart from each other as a device's are. Counting starts on request;
// the callbacks before it set up what a new thread sets up once.
class ProbedEngineThread {
  public:
    explicit ProbedEngineThread(EngineMaster* pMaster)
            : m_thread([this, pMaster] { run(pMaster); }) {
    }
    ~ProbedEngineThread() {
        stop();
    }

    long callbacks() const {
        return m_callbacks.load(std::memory_order_acquire);
    }
    void startCounting() {
        m_counting.store(true, std::memory_order_release);
    }
    // Ends the thread; the counts are complete after this.
    Counts stop() {
        m_stop.store(true, std::memory_order_release);
        if (m_thread.joinable()) {
            m_thread.join();
        }
        return m_counts;
    }

  private:
    void run(EngineMaster* pMaster) {
        const tarvo::ScopedRealtimeThread realtime;
        while (!m_stop.load(std::memory_order_acquire)) {
            const bool counting = m_counting.load(std::memory_order_acquire);
            t_locks = 0;
            t_allocations = 0;
            t_signals = 0;
            const long faultsBefore = faultsOfThisThread();
            t_countLocks = counting;
            t_countAllocations = counting;
            t_countSignals = counting;
            pMaster->process(2 * kFrames);
            t_countSignals = false;
            t_countAllocations = false;
            t_countLocks = false;
            const long faults = faultsOfThisThread() - faultsBefore;
            if (counting) {
                ++m_counts.callbacks;
                m_counts.locks += t_locks;
                m_counts.faults += faults;
                m_counts.allocations += t_allocations;
                for (long i = 0; i < std::min<long>(t_signals, kKeptSignalEmissions) &&
                        m_counts.emissions + i < kKeptSignalEmissions;
                        ++i) {
                    m_counts.emitters +=
                            " " + signalName(t_signalEmissions[static_cast<std::size_t>(i)]);
                }
                m_counts.emissions += t_signals;
            }
            m_callbacks.fetch_add(1, std::memory_order_acq_rel);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_counting{false};
    std::atomic<long> m_callbacks{0};
    Counts m_counts; // engine thread until stop()
    std::thread m_thread;
};

// Runs this thread's events until the condition holds; a limit only
// against a hang.
template<typename Condition>
bool processEventsUntil(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class EngineRealtimeProbeTest : public TarvoTest {};

TEST_F(EngineRealtimeProbeTest, PlayersAddedWhileTheEngineRunsCostItNothing) {
    const SignalCounter signalCounter;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        // A real player manager over a master with its side chain; the
        // players go with it at the end of the round.
        FakePortAudioBackend backend;
        ChannelHandleFactory factory;
        auto pEffectsManager = std::make_unique<EffectsManager>(nullptr, config(), &factory);
        auto pMaster = std::make_unique<TestEngineMaster>(
                config(), "[Master]", pEffectsManager.get(), &factory, true);
        auto pSoundManager = std::make_unique<SoundManager>(config(), pMaster.get(), &backend);
        auto pPlayerManager = std::make_unique<PlayerManager>(
                config(), pSoundManager.get(), pEffectsManager.get(), pMaster.get());

        ProbedEngineThread engine(pMaster.get());
        ASSERT_TRUE(processEventsUntil([&] { return engine.callbacks() >= 20; }));
        engine.startCounting();
        for (int i = 0; i < kPlayersPerRound; ++i) {
            if (i % 2 == 0 && PlayerManager::numSamplers() < 64) {
                pPlayerManager->addSampler();
            } else {
                pPlayerManager->addDeck();
            }
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(static_cast<unsigned int>(kPlayersPerRound),
                pPlayerManager->numberOfDecks() + pPlayerManager->numberOfSamplers());
        const long last = engine.callbacks();
        ASSERT_TRUE(processEventsUntil(
                [&] { return engine.callbacks() >= last + kCallbacksAfterTheLast; }));
        const Counts counts = engine.stop();

        EXPECT_GT(counts.callbacks, kCallbacksAfterTheLast);
        EXPECT_EQ(0, counts.locks) << "in " << counts.callbacks << " callbacks";
        EXPECT_EQ(0, counts.faults) << "in " << counts.callbacks << " callbacks";
        EXPECT_EQ(0, counts.allocations) << "in " << counts.callbacks << " callbacks";
        EXPECT_EQ(0, counts.emissions) << "in " << counts.callbacks << " callbacks:" << counts.emitters;
        if (HasFailure()) {
            break;
        }
    }
}

} // namespace
