#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <QFileInfo>
#include <QTemporaryDir>

#include "engine/cachingreader.h"
#include "engine/engineworker.h"
#include "engine/engineworkerscheduler.h"
#include "track/track.h"

namespace {

using namespace std::chrono_literals;

// Polls until the condition holds, calling the step in between (the
// engine's next callback); false after the deadline.
bool waitUntil(const std::function<bool()>& condition,
        const std::function<void()>& step = [] {},
        std::chrono::milliseconds deadline = 10s) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        step();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A worker whose thread counts how often it was released.
class CountingWorker : public EngineWorker {
  public:
    ~CountingWorker() override {
        stop();
    }
    void stop() {
        if (!isRunning()) {
            return;
        }
        m_stop.store(true);
        releaseRunSemaphore();
        // QThread::wait orders nothing the thread sanitizer sees.
        std::unique_lock<std::mutex> lock(m_doneMutex);
        m_doneCondition.wait(lock, [this] { return m_done; });
        lock.unlock();
        wait();
    }
    int runs() const {
        return m_runs.load();
    }

  protected:
    void run() override {
        while (true) {
            waitForWork();
            if (m_stop.load()) {
                std::lock_guard<std::mutex> lock(m_doneMutex);
                m_done = true;
                m_doneCondition.notify_all();
                return;
            }
            m_runs.fetch_add(1);
        }
    }

  private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_runs{0};
    std::mutex m_doneMutex;
    std::condition_variable m_doneCondition;
    bool m_done = false; // guarded by m_doneMutex
};

// A worker without a thread: the test takes the run semaphore's counts.
class IdleWorker : public EngineWorker {
  public:
    bool takeWork() {
        return tryTakeWork();
    }
};

TEST(EngineWorkerSchedulerTest, AWorkerRunsOncePerWakeHoweverOftenItWasMarked) {
    // Workers outlive the scheduler, whose thread holds them.
    CountingWorker worker;
    EngineWorkerScheduler scheduler;
    scheduler.start(QThread::HighPriority);
    scheduler.bindWorker(&worker);
    worker.start();

    constexpr int kRounds = 300;
    for (int round = 1; round <= kRounds; ++round) {
        // Some callbacks mark the worker several times.
        for (int i = 0; i <= round % 3; ++i) {
            worker.workReady();
        }
        scheduler.runWorkers();
        ASSERT_TRUE(waitUntil([&] { return worker.runs() >= round; },
                [&] { scheduler.runWorkers(); }))
                << "round " << round;
        ASSERT_EQ(round, worker.runs());
    }
    // Callbacks without work release nothing more.
    for (int i = 0; i < 50; ++i) {
        scheduler.runWorkers();
    }
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(kRounds, worker.runs());
}

TEST(EngineWorkerSchedulerTest, TwoMarksBeforeOneCallbackReleaseTheSemaphoreOnce) {
    IdleWorker worker;
    IdleWorker unmarked;
    IdleWorker unbound;
    EngineWorkerScheduler scheduler;
    scheduler.start();
    scheduler.bindWorker(&worker);
    scheduler.bindWorker(&unmarked);

    worker.workReady();
    worker.workReady();
    unbound.workReady();
    scheduler.runWorkers();
    ASSERT_TRUE(waitUntil([&] { return worker.takeWork(); }, [&] { scheduler.runWorkers(); }));
    for (int i = 0; i < 20; ++i) {
        scheduler.runWorkers();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_FALSE(worker.takeWork()) << "released twice";
    EXPECT_FALSE(unbound.takeWork()) << "an unbound worker was woken";
    EXPECT_FALSE(unmarked.takeWork()) << "a worker without work was woken";

    // The next mark is served again.
    worker.workReady();
    scheduler.runWorkers();
    EXPECT_TRUE(waitUntil([&] { return worker.takeWork(); }, [&] { scheduler.runWorkers(); }));
}

// Workers marked from their own threads while the engine thread calls
// runWorkers: every mark is followed by a release, none is lost.
TEST(EngineWorkerSchedulerTest, MarksFromOtherThreadsAreNeverLost) {
    constexpr int kWorkers = 3;
    CountingWorker workers[kWorkers];
    EngineWorkerScheduler scheduler;
    scheduler.start(QThread::HighPriority);
    for (CountingWorker& worker : workers) {
        scheduler.bindWorker(&worker);
        worker.start();
    }

    std::atomic<bool> done{false};
    std::thread engine([&] {
        while (!done.load()) {
            scheduler.runWorkers();
            std::this_thread::sleep_for(200us);
        }
    });
    std::vector<std::thread> markers;
    constexpr int kMarks = 100;
    for (CountingWorker& worker : workers) {
        markers.emplace_back([&worker] {
            for (int mark = 1; mark <= kMarks; ++mark) {
                worker.workReady();
                // Each mark waits for its release before the next one.
                while (worker.runs() < mark) {
                    std::this_thread::sleep_for(100us);
                }
            }
        });
    }
    for (std::thread& marker : markers) {
        marker.join();
    }
    done.store(true);
    engine.join();
    for (const CountingWorker& worker : workers) {
        EXPECT_EQ(kMarks, worker.runs());
    }
}

TEST(EngineWorkerSchedulerTest, DestroyingAnIdleSchedulerEndsItsThread) {
    auto* pScheduler = new EngineWorkerScheduler();
    pScheduler->start();
    ASSERT_TRUE(waitUntil([&] { return pScheduler->isRunning(); }));
    std::this_thread::sleep_for(5ms);
    delete pScheduler; // waits for the thread; a lost quit signal hangs here
    SUCCEED();
}

// Shutdown in either order: a worker marked after its scheduler is gone, and
// a worker gone while its scheduler still runs. Each step touches what the
// other destroyed unless the two let go of each other; the sanitizer builds
// report it, the plain build may crash.
TEST(EngineWorkerSchedulerTest, SchedulerAndWorkersMayGoInEitherOrder) {
    {
        SCOPED_TRACE("scheduler first");
        IdleWorker worker;
        auto* pScheduler = new EngineWorkerScheduler();
        pScheduler->start();
        pScheduler->bindWorker(&worker);
        delete pScheduler;
        worker.workReady();
        EXPECT_FALSE(worker.takeWork());
    }
    {
        SCOPED_TRACE("worker first");
        EngineWorkerScheduler scheduler;
        scheduler.start();
        IdleWorker survivor;
        scheduler.bindWorker(&survivor);
        auto* pWorker = new IdleWorker();
        scheduler.bindWorker(pWorker);
        pWorker->workReady();
        delete pWorker;
        // The scheduler thread walks its workers on this wake.
        survivor.workReady();
        scheduler.runWorkers();
        EXPECT_TRUE(waitUntil([&] { return survivor.takeWork(); },
                [&] { scheduler.runWorkers(); }));
    }
}

// Another thread marks its worker without pause while the scheduler is
// destroyed: no mark reaches the destroyed scheduler.
TEST(EngineWorkerSchedulerTest, MarksDuringTheSchedulersDestructionStayOutside) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        IdleWorker worker;
        auto* pScheduler = new EngineWorkerScheduler();
        pScheduler->start();
        pScheduler->bindWorker(&worker);
        std::atomic<bool> started{false};
        std::atomic<bool> stop{false};
        std::thread marker([&] {
            started.store(true);
            while (!stop.load()) {
                worker.workReady();
            }
        });
        while (!started.load()) {
            std::this_thread::yield();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100 * (round % 5)));
        delete pScheduler;
        stop.store(true);
        marker.join();
    }
}

// A deck's reader whose load fails while the scheduler goes, as at
// shutdown: the failure ejects the track from the worker thread, as the
// engine buffer does, after the scheduler was destroyed.
TEST(EngineWorkerSchedulerTest, ReaderLoadFailingAfterTheSchedulerWent) {
    QTemporaryDir dir;
    CachingReader reader(QStringLiteral("[Channel1]"), UserSettingsPointer());
    std::atomic<bool> failing{false};
    std::atomic<bool> schedulerGone{false};
    std::atomic<int> ejected{0};
    QObject::connect(&reader, &CachingReader::trackLoadFailed, &reader,
            [&](TrackPointer, QString) {
                failing.store(true);
                while (!schedulerGone.load()) {
                    std::this_thread::sleep_for(1ms);
                }
                reader.newTrack(TrackPointer());
                ejected.fetch_add(1);
            },
            Qt::DirectConnection);
    auto* pScheduler = new EngineWorkerScheduler();
    pScheduler->start();
    reader.bindWorker(pScheduler);

    reader.newTrack(Track::createUncached(QFileInfo(dir.filePath("missing.wav"))));
    ASSERT_TRUE(waitUntil([&] { return failing.load(); }, [&] { pScheduler->runWorkers(); }));
    delete pScheduler;
    schedulerGone.store(true);
    EXPECT_TRUE(waitUntil([&] { return ejected.load() == 1; }));
}

} // namespace
