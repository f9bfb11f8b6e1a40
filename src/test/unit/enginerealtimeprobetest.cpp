#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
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
#include "test/unit/pagefaults.h"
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
constexpr int kAttemptsPerRound = 4;

// What the counted callbacks did on the engine thread.
struct Counts {
    long callbacks = 0;
    long locks = 0;
    long faults = 0;
    // The first callbacks that faulted: their number, their faults and
    // the players there were.
    std::string faulted;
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
    void setPlayers(int players) {
        m_players.store(players, std::memory_order_release);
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
        pthread_setname_np(pthread_self(), "probedengine");
        const tarvo::ScopedRealtimeThread realtime;
        while (!m_stop.load(std::memory_order_acquire)) {
            const bool counting = m_counting.load(std::memory_order_acquire);
            t_locks = 0;
            t_allocations = 0;
            t_signals = 0;
            const long faultsBefore = pageFaultsOfThisThread();
            t_countLocks = counting;
            t_countAllocations = counting;
            t_countSignals = counting;
            pMaster->process(2 * kFrames);
            t_countSignals = false;
            t_countAllocations = false;
            t_countLocks = false;
            const long faults = pageFaultsOfThisThread() - faultsBefore;
            if (counting) {
                ++m_counts.callbacks;
                m_counts.locks += t_locks;
                if (faults > 0 && m_counts.faulted.size() < 200) {
                    m_counts.faulted += " [callback " + std::to_string(m_counts.callbacks) + ": " +
                            std::to_string(faults) + " after " +
                            std::to_string(m_players.load(std::memory_order_acquire)) +
                            " players]";
                }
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
    std::atomic<int> m_players{0};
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

class EngineRealtimeProbeTest : public TarvoTest {
  protected:
    // One round: a real player manager over a master with its side chain,
    // players added while the engine thread runs it; the players go with
    // it at the end. What the engine thread did after its first callbacks,
    // and how many pages the kernel moved meanwhile.
    Counts runRound(long* pMigrated) {
        FakePortAudioBackend backend;
        ChannelHandleFactory factory;
        auto pEffectsManager = std::make_unique<EffectsManager>(nullptr, config(), &factory);
        auto pMaster = std::make_unique<TestEngineMaster>(
                config(), "[Master]", pEffectsManager.get(), &factory, true);
        auto pSoundManager = std::make_unique<SoundManager>(config(), pMaster.get(), &backend);
        auto pPlayerManager = std::make_unique<PlayerManager>(
                config(), pSoundManager.get(), pEffectsManager.get(), pMaster.get());

        ProbedEngineThread engine(pMaster.get());
        EXPECT_TRUE(processEventsUntil([&] { return engine.callbacks() >= 20; }));
        const long migratedBefore = pagesMigratedSoFar();
        engine.startCounting();
        for (int i = 0; i < kPlayersPerRound; ++i) {
            if (i % 2 == 0) {
                pPlayerManager->addSampler();
            } else {
                pPlayerManager->addDeck();
            }
            engine.setPlayers(i + 1);
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(static_cast<unsigned int>(kPlayersPerRound),
                pPlayerManager->numberOfDecks() + pPlayerManager->numberOfSamplers());
        const long last = engine.callbacks();
        EXPECT_TRUE(processEventsUntil(
                [&] { return engine.callbacks() >= last + kCallbacksAfterTheLast; }));
        const Counts counts = engine.stop();
        *pMigrated = pagesMigratedSoFar() - migratedBefore;
        return counts;
    }
};

TEST_F(EngineRealtimeProbeTest, PlayersAddedWhileTheEngineRunsCostItNothing) {
    const SignalCounter signalCounter;
    int judgedFaults = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        // Pages the kernel moved fault again wherever they are: a round
        // with faults while it moved pages is run again for the faults.
        for (int attempt = 0; attempt < kAttemptsPerRound; ++attempt) {
            long migrated = 0;
            const Counts counts = runRound(&migrated);
            const std::string where = " in " + std::to_string(counts.callbacks) + " callbacks";
            EXPECT_GT(counts.callbacks, kCallbacksAfterTheLast);
            EXPECT_EQ(0, counts.locks) << where;
            EXPECT_EQ(0, counts.allocations) << where;
            EXPECT_EQ(0, counts.emissions) << where << ":" << counts.emitters;
            if (!kPageFaultsAreTheProgramsOwn) {
                break;
            }
            if (counts.faults == 0 || migrated == 0) {
                EXPECT_EQ(0, counts.faults) << where << ":" << counts.faulted;
                ++judgedFaults;
                break;
            }
            std::printf("round %d: %ld faults while the kernel moved %ld pages, not judged:%s\n",
                    round,
                    counts.faults,
                    migrated,
                    counts.faulted.c_str());
        }
        if (HasFailure()) {
            break;
        }
    }
    if (kPageFaultsAreTheProgramsOwn) {
        std::printf("%d of %d rounds judged for page faults\n", judgedFaults, kRounds);
        // The kernel moved pages in every attempt: nothing shows that the
        // engine thread faults none.
        if (!HasFailure()) {
            EXPECT_GT(judgedFaults, 0) << "no round was judged for page faults";
        }
    }
}

} // namespace
