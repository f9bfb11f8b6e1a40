/*
 * Checks the path of a statistic from Stat::track() through a pipe to the StatsManager, which adds
 * it to the Stat of its tag and emits statUpdated. The first tests feed Stat and StatModel
 * directly, without a manager. The later ones share a fixture whose manager drains when a test
 * calls processIncomingStatReports(), when a reporting thread ends or, in the last test, on a
 * thread of its own. Manager, clock and command line belong to the whole process, so the fixture
 * takes care of them around each test.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "test/unit/messagecapture.h"
#include "test/unit/otherthreadprobe.h"
#include "util/cmdlineargs.h"
#include "util/scopedtimer.h"
#include "util/stat.h"
#include "util/statmodel.h"
#include "util/statsmanager.h"
#include "util/statspipe.h"
#include "util/time.h"
#include "util/trace.h"

namespace {

StatReport report(double value, int compute) {
    StatReport r;
    r.tag = nullptr;
    r.time = 0;
    r.type = Stat::COUNTER;
    r.compute = compute;
    r.value = value;
    return r;
}

// Feeds the values in order, with the same flags on the Stat and on each report. The tag is fixed,
// so two results given to one StatModel land in the same row, which the model test relies on.
Stat accumulate(std::initializer_list<double> values, int compute) {
    Stat stat;
    stat.m_tag = QStringLiteral("tag");
    stat.m_compute = compute;
    for (double value : values) {
        stat.processReport(report(value, compute));
    }
    return stat;
}

QVariant cell(const StatModel& model, int column) {
    return model.data(model.index(0, column));
}

TEST(StatTest, AccumulatesWhatTheFlagsAsk) {
    const int all = Stat::COUNT | Stat::SUM | Stat::SAMPLE_VARIANCE | Stat::MIN | Stat::MAX |
            Stat::HISTOGRAM | Stat::VALUES;
    const Stat stat = accumulate({2, 4, 4, 4, 5, 5, 7, 9}, all);
    EXPECT_EQ(8, stat.m_reportCount);
    EXPECT_DOUBLE_EQ(40, stat.m_sum);
    EXPECT_DOUBLE_EQ(2, stat.m_min);
    EXPECT_DOUBLE_EQ(9, stat.m_max);
    EXPECT_DOUBLE_EQ(5, stat.m_mean);
    // The mean is 40 / 8 = 5 and the squared distances from it are 9 + 1 + 1 + 1 + 0 + 0 + 4 + 16
    // = 32. Dividing by n - 1 = 7 makes it the sample variance; dividing by 8 would give 4.
    EXPECT_DOUBLE_EQ(32.0 / 7.0, stat.variance());
    EXPECT_EQ(3, stat.m_histogram.value(4));
    EXPECT_EQ(8, stat.m_values.size());

    // Only the count without flags.
    const Stat bare = accumulate({2, 4}, Stat::COUNT);
    EXPECT_EQ(2, bare.m_reportCount);
    EXPECT_EQ(0, bare.m_sum);
    // A minimum that was not asked for keeps its start value, which StatModel shows as XXX.
    EXPECT_EQ(std::numeric_limits<double>::max(), bare.m_min);
    EXPECT_EQ(0, bare.variance());
    EXPECT_TRUE(bare.m_histogram.isEmpty());
    EXPECT_TRUE(bare.m_values.isEmpty());
}

TEST(StatTest, UnitsFollowTheType) {
    Stat stat;
    const struct {
        int type;
        const char* units;
    } cases[] = {{Stat::DURATION_MSEC, "ms"},
            {Stat::DURATION_NANOSEC, "ns"},
            {Stat::DURATION_SEC, "s"},
            {Stat::COUNTER, ""},
            {Stat::EVENT, ""}};
    for (const auto& c : cases) {
        stat.m_type = c.type;
        EXPECT_EQ(QString::fromLatin1(c.units), stat.valueUnits());
    }
}

TEST(StatModelTest, UnsetExtremesAndMeanShowXXX) {
    StatModel model;
    EXPECT_EQ(10, model.columnCount());
    EXPECT_EQ(QStringLiteral("Name"), model.headerData(0, Qt::Horizontal).toString());
    EXPECT_EQ(QStringLiteral("Standard Deviation"), model.headerData(9, Qt::Horizontal).toString());
    EXPECT_FALSE(model.setHeaderData(10, Qt::Horizontal, QStringLiteral("x")));
    EXPECT_FALSE(model.setHeaderData(0, Qt::Vertical, QStringLiteral("x")));

    // Negative values only: the maximum keeps its start value.
    model.statUpdated(accumulate({-3, -1}, Stat::COUNT | Stat::MAX));
    ASSERT_EQ(1, model.rowCount());
    EXPECT_EQ(0, model.columnCount(model.index(0, 0)));
    EXPECT_EQ(QStringLiteral("XXX"), cell(model, StatModel::STATMODEL_COLUMN_MAX).toString());
    EXPECT_EQ(QStringLiteral("XXX"), cell(model, StatModel::STATMODEL_COLUMN_MIN).toString());
    // The mean comes from the sum, which was not kept.
    EXPECT_DOUBLE_EQ(0, cell(model, StatModel::STATMODEL_COLUMN_MEAN).toDouble());

    // The same tag replaces its row.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.statUpdated(accumulate({7}, Stat::COUNT | Stat::SUM | Stat::MIN | Stat::MAX |
                                              Stat::SAMPLE_VARIANCE));
    ASSERT_EQ(1, model.rowCount());
    ASSERT_EQ(1, changed.size());
    // The second argument of the signal is the bottom right index, so one signal reaches to the
    // last of the ten columns.
    EXPECT_EQ(9, changed.at(0).at(1).toModelIndex().column());
    EXPECT_DOUBLE_EQ(7, cell(model, StatModel::STATMODEL_COLUMN_MAX).toDouble());
    EXPECT_DOUBLE_EQ(7, cell(model, StatModel::STATMODEL_COLUMN_MEAN).toDouble());
    // With a single value n - 1 is 0, so the variance has to come out as 0 and not as a division
    // by zero.
    EXPECT_DOUBLE_EQ(0, cell(model, StatModel::STATMODEL_COLUMN_VARIANCE).toDouble());
    EXPECT_DOUBLE_EQ(0, cell(model, StatModel::STATMODEL_COLUMN_STDDEV).toDouble());
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::ToolTipRole).isValid());
}

// A manager that only drains when told, for one test; the process clock
// stands still meanwhile.
class StatsManagerTest : public testing::Test {
  protected:
    // The clock is frozen at 10 ms before the manager exists, so reports carry a known time: 10 ms
    // is the 10000000 ns that the timeline test expects.
    StatsManagerTest() {
        tarvo::Time::setTestMode(true);
        tarvo::Time::setTestElapsedTime(tarvo::Duration::fromMillis(10));
        m_pManager = Singleton<StatsManager>::createInstance(StatsManager::Processing::Manual);
    }
    // The command line is parsed again from an empty list before the manager goes, because its end
    // writes a timeline if one was named, and a later test must not inherit --developer.
    ~StatsManagerTest() override {
        CommandLineArgs::instance().parse(QStringList());
        Singleton<StatsManager>::destroy();
        tarvo::Time::setTestMode(false);
    }

    // Drains first, so the result includes what this thread has tracked so far. A tag without
    // reports gives a default Stat, and the test then fails on its count.
    Stat stat(const QString& tag) {
        m_pManager->processIncomingStatReports();
        return m_pManager->getStats().value(tag);
    }

    // Owned by the Singleton. A test that destroys and recreates the manager must assign the new
    // one here, or stat() and the checks would use a dangling pointer.
    StatsManager* m_pManager;
};

TEST(StatsDisabledTest, TrackWithoutManagerDoesNothing) {
    MessageCapture capture;
    EXPECT_FALSE(StatsManager::s_bStatsManagerEnabled.load());
    EXPECT_FALSE(Stat::track(QStringLiteral("nothing"), Stat::COUNTER, Stat::COUNT, 1.0));
    EXPECT_EQ(nullptr, Singleton<StatsManager>::instance());
    // One message in all, and the instance() call accounts for it, so track() turned the report
    // down without logging.
    EXPECT_EQ(QStringList{QStringLiteral(
                      "Singleton - Singleton class has not been created yet, returning NULL")},
            capture.messages());
}

TEST_F(StatsManagerTest, ReportsArriveSplitByRun) {
    QSignalSpy updated(m_pManager, &StatsManager::statUpdated);
    EXPECT_TRUE(Stat::track(QStringLiteral("plain"), Stat::COUNTER, Stat::COUNT | Stat::SUM, 2.0));
    EXPECT_TRUE(Stat::track(QStringLiteral("plain"), Stat::COUNTER, Stat::COUNT | Stat::SUM, 3.0));
    EXPECT_TRUE(Stat::track(
            QStringLiteral("base"), Stat::COUNTER, Stat::COUNT | Stat::STATS_BASE, 1.0));
    EXPECT_TRUE(Stat::track(QStringLiteral("experiment"),
            Stat::DURATION_NANOSEC,
            Stat::COUNT | Stat::STATS_EXPERIMENT,
            1.0));

    const Stat plain = stat(QStringLiteral("plain"));
    EXPECT_EQ(2, plain.m_reportCount);
    EXPECT_DOUBLE_EQ(5, plain.m_sum);
    EXPECT_EQ(Stat::COUNTER, plain.m_type);
    // The drain inside stat() handled the four reports at once, with one signal per report and not
    // per tag.
    EXPECT_EQ(4, updated.size());
    EXPECT_EQ(QStringList{QStringLiteral("base")}, m_pManager->getBaseStats().keys());
    EXPECT_EQ(QStringList{QStringLiteral("experiment")}, m_pManager->getExperimentStats().keys());
    EXPECT_EQ(3, m_pManager->getStats().size());
    // No timeline file was named: no events are kept.
    EXPECT_TRUE(m_pManager->getEvents().isEmpty());
}

// A receiver runs with the statistics unlocked: another thread can read
// them meanwhile, whichever path drained the report.
TEST_F(StatsManagerTest, ReceiversRunWithTheStatisticsUnlocked) {
    OtherThreadProbe probe;
    std::mutex mutex;
    int received = 0;
    int whileLocked = 0;
    StatsManager* const pManager = m_pManager;
    // A direct connection runs the receiver inside the emit, on whichever thread drained. A queued
    // one would run after the emit, if at all, and the probe would no longer meet the lock as it
    // was then.
    QObject::connect(m_pManager, &StatsManager::statUpdated, m_pManager,
            [&](const Stat&) {
                // If the manager still held its lock while emitting, getStats() on the other
                // thread would wait for this receiver to return, and the probe would run out of
                // time.
                const bool unlocked = probe.finishesInTime([pManager] { pManager->getStats(); });
                std::lock_guard<std::mutex> lock(mutex);
                ++received;
                whileLocked += unlocked ? 0 : 1;
            },
            Qt::DirectConnection);
    // Drained on request, and by the end of a reporting thread.
    Stat::track(QStringLiteral("asked"), Stat::COUNTER, Stat::COUNT, 1.0);
    m_pManager->processIncomingStatReports();
    std::thread([] { Stat::track(QStringLiteral("ending"), Stat::COUNTER, Stat::COUNT, 1.0); })
            .join();
    EXPECT_EQ(2, received);
    EXPECT_EQ(0, whileLocked);
}

// Both sides at once: threads report while the main thread drains; each
// tag's updates arrive one report at a time, in order, and none is lost.
TEST_F(StatsManagerTest, UpdatesArriveInOrderWhileThreadsReport) {
    constexpr int kThreads = 3;
    constexpr int kReports = 300;
    std::mutex mutex;
    QMap<QString, double> lastCounts;
    int outOfOrder = 0;
    QObject::connect(m_pManager, &StatsManager::statUpdated, m_pManager,
            [&](const Stat& stat) {
                std::lock_guard<std::mutex> lock(mutex);
                // m_reportCount is the running total of the tag, so each update must be one above
                // the last. value() gives 0 for a tag not seen yet, which makes the first expected
                // count 1. A lost, merged or swapped update breaks the sequence.
                if (stat.m_reportCount != lastCounts.value(stat.m_tag) + 1) {
                    ++outOfOrder;
                }
                lastCounts[stat.m_tag] = stat.m_reportCount;
            },
            Qt::DirectConnection);
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> reporters;
    for (int t = 0; t < kThreads; ++t) {
        reporters.emplace_back([&, t] {
            ++started;
            while (started.load() < kThreads + 1) {
            }
            for (int i = 0; i < kReports; ++i) {
                Stat::track(QStringLiteral("reporter %1").arg(t), Stat::COUNTER, Stat::COUNT, i);
            }
            ++finished;
        });
    }
    ++started;
    // Draining goes on until the last reporter has tracked everything. A reporter raises finished
    // before its thread ends, so this drain and the one at the thread's end can overlap.
    while (finished.load() < kThreads) {
        m_pManager->processIncomingStatReports();
    }
    for (auto& reporter : reporters) {
        reporter.join();
    }
    m_pManager->processIncomingStatReports();
    EXPECT_EQ(0, outOfOrder);
    for (int t = 0; t < kThreads; ++t) {
        // A report dropped by a full pipe would leave the order intact but the last count below
        // 300.
        EXPECT_EQ(kReports, lastCounts.value(QStringLiteral("reporter %1").arg(t)));
    }
}

TEST_F(StatsManagerTest, FullPipeDropsReportsAndWarnsOnce) {
    MessageCapture capture;
    for (int i = 0; i < StatsPipe::kCapacity; ++i) {
        ASSERT_TRUE(Stat::track(QStringLiteral("flood"), Stat::COUNTER, Stat::COUNT, i));
    }
    EXPECT_FALSE(Stat::track(QStringLiteral("flood"), Stat::COUNTER, Stat::COUNT, 0));
    EXPECT_FALSE(Stat::track(QStringLiteral("flood"), Stat::COUNTER, Stat::COUNT, 0));
    EXPECT_EQ(1, capture.messages().filter(QStringLiteral("overflowed at least once")).size());
    // Nothing was drained during the loop, so the pipe held exactly its capacity; the two refused
    // reports are not made up for later.
    EXPECT_EQ(StatsPipe::kCapacity, stat(QStringLiteral("flood")).m_reportCount);
    // Drained: room again.
    EXPECT_TRUE(Stat::track(QStringLiteral("flood"), Stat::COUNTER, Stat::COUNT, 0));
}

TEST_F(StatsManagerTest, EndingThreadHandsOverItsReports) {
    std::thread reporter([] {
        Stat::track(QStringLiteral("worker"), Stat::COUNTER, Stat::COUNT, 1.0);
        Stat::track(QStringLiteral("worker"), Stat::COUNTER, Stat::COUNT, 1.0);
    });
    reporter.join();
    // Nobody drained explicitly: the pipe's end did.
    EXPECT_EQ(2, m_pManager->getStats().value(QStringLiteral("worker")).m_reportCount);
}

TEST_F(StatsManagerTest, TimelineEventsAreWrittenAtTheEnd) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("timeline.txt"));
    ASSERT_TRUE(CommandLineArgs::instance().parse(
            {QStringLiteral("tarvo"), QStringLiteral("--timelinePath"), path}));
    Stat::track(QStringLiteral("counter"), Stat::COUNTER, Stat::COUNT, 1.0);
    Stat::track(QStringLiteral("step"), Stat::EVENT_START, Stat::COUNT, 0.0);
    Stat::track(QStringLiteral("step"), Stat::EVENT_END, Stat::COUNT, 0.0);
    m_pManager->processIncomingStatReports();
    ASSERT_EQ(2, m_pManager->getEvents().size());
    EXPECT_EQ(10000000, m_pManager->getEvents().at(0).time);

    // Destroying the manager is what writes the file, so it comes before the read. A new manager
    // takes its place for the fixture's destructor, which destroys one again.
    Singleton<StatsManager>::destroy();
    m_pManager = Singleton<StatsManager>::createInstance(StatsManager::Processing::Manual);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    // One line per event in the order reported: the time in nanoseconds, a number that differs
    // between start and end, and the tag.
    EXPECT_EQ(QByteArray("10000000\t6\tstep\n10000000\t7\tstep\n"), file.readAll());
}

TEST_F(StatsManagerTest, ScopedTimerReportsInDeveloperModeUnlessCancelled) {
    {
        ScopedTimer inactive("inactive");
        EXPECT_FALSE(inactive.isActive());
    }
    ASSERT_TRUE(CommandLineArgs::instance().parse(
            {QStringLiteral("tarvo"), QStringLiteral("--developer")}));
    {
        // The 7 fills "%1", giving the tag "decode 7". The report is made as the timer leaves its
        // block, so the drain has to follow the closing brace.
        ScopedTimer timer("decode %1", 7, ScopedTimer::kDefaultCompute);
        EXPECT_TRUE(timer.isActive());
    }
    {
        ScopedTimer cancelled("cancelled");
        cancelled.cancel();
    }
    {
        // A null text counts as no argument: the key keeps its "%1" and the timer still reports.
        ScopedTimer noArgument("keep %1", static_cast<const char*>(nullptr));
    }
    m_pManager->processIncomingStatReports();
    const QMap<QString, Stat> stats = m_pManager->getStats();
    EXPECT_EQ((QStringList{QStringLiteral("decode 7"), QStringLiteral("keep %1")}), stats.keys());
    EXPECT_EQ(Stat::DURATION_NANOSEC, stats.value(QStringLiteral("decode 7")).m_type);
}

// The second constructor argument fills the key's "%1" whatever its type;
// the compute flags come third or default.
TEST_F(StatsManagerTest, ScopedTimerSecondArgumentIsTheKeysArgument) {
    ASSERT_TRUE(CommandLineArgs::instance().parse(
            {QStringLiteral("tarvo"), QStringLiteral("--developer")}));
    {
        ScopedTimer byNumber("deck %1", 2);
        ScopedTimer byText("load %1", "cover");
        ScopedTimer byString("seek %1", QStringLiteral("deck"));
        ScopedTimer bare("plain");
    }
    m_pManager->processIncomingStatReports();
    const QMap<QString, Stat> stats = m_pManager->getStats();
    EXPECT_EQ((QStringList{QStringLiteral("deck 2"),
                      QStringLiteral("load cover"),
                      QStringLiteral("plain"),
                      QStringLiteral("seek deck")}),
            stats.keys());
    // The 2 given to byNumber could be mistaken for compute flags; the default flags on all four
    // show that it went into the key.
    for (const Stat& stat : stats) {
        EXPECT_EQ(ScopedTimer::kDefaultCompute, stat.m_compute) << qPrintable(stat.m_tag);
    }
}

TEST_F(StatsManagerTest, TraceIsSilentUnlessLoggingOrDeveloper) {
    // The same level holds for both halves. The second half's lines do come through, so the
    // silence of the first is Trace's own and not the level's doing.
    LogLevelScope debugLevel(3);
    MessageCapture capture;
    {
        Trace quiet("quiet");
    }
    m_pManager->processIncomingStatReports();
    EXPECT_TRUE(m_pManager->getStats().isEmpty());
    EXPECT_TRUE(capture.messages().isEmpty());

    {
        Trace logged("load %1", "deck", true, true);
    }
    m_pManager->processIncomingStatReports();
    const QMap<QString, Stat> stats = m_pManager->getStats();
    // One trace reports under two tags: start and end under the key, the elapsed time under the
    // key with "_duration" added.
    EXPECT_EQ((QStringList{QStringLiteral("load deck"), QStringLiteral("load deck_duration")}),
            stats.keys());
    EXPECT_EQ(2, stats.value(QStringLiteral("load deck")).m_reportCount); // start and end
    EXPECT_EQ(Stat::kTraceDurationCompute,
            stats.value(QStringLiteral("load deck_duration")).m_compute);
    const QStringList lines = capture.messages();
    ASSERT_EQ(2, lines.size());
    EXPECT_EQ(QStringLiteral("Trace - START [ load deck ]"), lines.at(0));
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("Trace - END [ load deck ] elapsed: ")))
            << qPrintable(lines.at(1));
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral("ns")));
}

TEST_F(StatsManagerTest, ManagerThreadDrainsOnItsOwn) {
    Singleton<StatsManager>::destroy();
    m_pManager = Singleton<StatsManager>::createInstance(StatsManager::Processing::Thread);
    // Enough to pass the early wake-up mark; the rest waits for the timeout.
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(Stat::track(QStringLiteral("background"), Stat::COUNTER, Stat::COUNT, i));
    }
    double count = 0;
    // No drain is asked for here; the loop polls for what the manager's thread has done. It waits
    // at most 500 times 10 ms, or 5 seconds, and msleep() goes by real time although the process
    // clock stands still.
    for (int i = 0; i < 500 && count < 300; ++i) {
        QThread::msleep(10);
        count = m_pManager->getStats().value(QStringLiteral("background")).m_reportCount;
    }
    EXPECT_EQ(300, count);
}

} // namespace
