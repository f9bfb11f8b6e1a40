#include <gtest/gtest.h>

#include <QString>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/enginebufferscalerubberband.h"
#include "engine/engineworkerscheduler.h"
#include "engine/readaheadmanager.h"
#include "test/unit/allocationcounter.h"
#include "test/unit/lockcounter.h"
#include "util/realtimestatcounter.h"
#include "util/realtimethread.h"
#include "util/singleton.h"
#include "util/statsmanager.h"

// A statistic counted on the sound callback thread is only counted there;
// the engine's scheduler thread reports it after the callback.
namespace {

const QString kUnderflow = QStringLiteral("EngineBufferScaleRubberBand::getScaled underflow");

class DrySource : public ReadAheadManager {
  public:
    DrySource()
            : ReadAheadManager(nullptr, nullptr) {
    }
    int getNextSamples(double, CSAMPLE*, int) override {
        return 0;
    }
};

class RealtimeStatCounterTest : public testing::Test {
  protected:
    RealtimeStatCounterTest()
            : m_leftovers(tarvo::RealtimeStatCounter::reportPending()),
              m_pManager(Singleton<StatsManager>::createInstance(StatsManager::Processing::Manual)),
              m_scaler(&m_source),
              m_buffer(1024) {
        double tempo = 1.0;
        double pitch = 1.0;
        m_scaler.setScaleParameters(1.0, &tempo, &pitch);
    }
    ~RealtimeStatCounterTest() override {
        Singleton<StatsManager>::destroy();
    }

    double reports(const QString& tag) {
        m_pManager->processIncomingStatReports();
        return m_pManager->getStats().value(tag).m_reportCount;
    }

    // What earlier tests counted on a real-time thread goes before the
    // manager exists, to no statistic.
    const int m_leftovers;
    StatsManager* m_pManager;
    DrySource m_source;
    EngineBufferScaleRubberBand m_scaler;
    std::vector<CSAMPLE> m_buffer;
};

TEST_F(RealtimeStatCounterTest, RubberBandUnderflowsReachTheirStat) {
    // Off the real-time thread the statistic is reported at once.
    m_scaler.getScaled(m_buffer.data(), static_cast<SINT>(m_buffer.size()));
    const double direct = reports(kUnderflow);
    EXPECT_GE(direct, 1.0);

    {
        tarvo::ScopedRealtimeThread realtime;
        m_scaler.getScaled(m_buffer.data(), static_cast<SINT>(m_buffer.size()));
    }
    EXPECT_EQ(direct, reports(kUnderflow));
    EXPECT_TRUE(tarvo::RealtimeStatCounter::pending());

    EngineWorkerScheduler scheduler;
    scheduler.start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (reports(kUnderflow) == direct && std::chrono::steady_clock::now() < deadline) {
        scheduler.runWorkers();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GT(reports(kUnderflow), direct);
    EXPECT_FALSE(tarvo::RealtimeStatCounter::pending());
}

TEST_F(RealtimeStatCounterTest, CountingOnTheRealtimeThreadNeitherAllocatesNorLocks) {
    static tarvo::RealtimeStatCounter s_counter("counted");
    long allocations = 0;
    long locks = 0;
    {
        tarvo::ScopedRealtimeThread realtime;
        s_counter.count(); // the first count lists the counter
        t_allocations = 0;
        t_locks = 0;
        t_countAllocations = true;
        t_countLocks = true;
        for (int i = 0; i < 3; ++i) {
            s_counter.count();
        }
        t_countLocks = false;
        t_countAllocations = false;
        allocations = t_allocations;
        locks = t_locks;
    }
    EXPECT_EQ(0, allocations);
    EXPECT_EQ(0, locks);
    EXPECT_EQ(0.0, reports(QStringLiteral("counted")));
    EXPECT_EQ(4, tarvo::RealtimeStatCounter::reportPending());
    EXPECT_EQ(4.0, reports(QStringLiteral("counted")));
    EXPECT_EQ(0, tarvo::RealtimeStatCounter::reportPending());
}

// Engine tests that count allocations drive the engine from unmarked
// threads without a statistics manager: a count then costs nothing.
TEST(RealtimeStatCounterWithoutManagerTest, CountingAllocatesNothing) {
    static tarvo::RealtimeStatCounter s_counter("unmanaged");
    ASSERT_FALSE(StatsManager::s_bStatsManagerEnabled.load());
    EXPECT_EQ(0, allocationsOf([] { s_counter.count(); }));
}

} // namespace
