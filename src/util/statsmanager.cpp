/*
 * Moves reports from per-thread pipes into per-tag statistics and announces the results. Reporting
 * threads write to their own thread-local pipe, and a drain, run by the manager's thread, an
 * explicit call, an ending pipe or the destructor, empties the registered pipes under pipeMutex().
 * Updates are copied out and emitted after that mutex is released but with emitMutex() still held.
 * The lock order is emitMutex() first, then pipeMutex(); reversing it anywhere can deadlock.
 */
#include "util/statsmanager.h"

#include <QFile>
#include <QTextStream>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "util/cmdlineargs.h"
#include "util/logger.h"
#include "util/statspipe.h"

std::atomic<bool> StatsManager::s_bStatsManagerEnabled{false};

namespace {

const tarvo::Logger kLogger("StatsManager");

// Wake the manager once fewer than this many slots of a pipe are free.
constexpr SINT kWakeUpFreeSlots = 819;

// Not reset by a new manager, so the overflow warning appears at most once per process.
std::atomic<bool> s_overflowReported{false};

// The calling thread's pipe; deleted when the thread ends.
thread_local std::unique_ptr<StatsPipe> t_pStatsPipe;

} // namespace

// static
std::mutex& StatsManager::pipeMutex() {
    static std::mutex s_mutex;
    return s_mutex;
}

StatsManager::StatsManager(Processing processing)
        : m_quit(false) {
    setObjectName(QStringLiteral("StatsManager"));
    s_bStatsManagerEnabled.store(true, std::memory_order_release);
    if (processing == Processing::Thread) {
        start(QThread::LowPriority);
    }
}

StatsManager::~StatsManager() {
    // Reporting is switched off first, so that later track() calls return early while the manager
    // shuts down.
    s_bStatsManagerEnabled.store(false, std::memory_order_release);
    {
        std::lock_guard<std::mutex> locker(pipeMutex());
        m_quit = true;
        m_statsPipeCondition.notify_all();
    }
    // Returns at once in Manual mode, where no thread was started. Otherwise run() has ended
    // before the last drain below.
    wait();
    {
        std::lock_guard<std::recursive_mutex> emitLocker(emitMutex());
        QList<Stat> updated;
        {
            std::lock_guard<std::mutex> locker(pipeMutex());
            updated = drainPipesLocked();
            // Pipes outlive the manager until their threads end.
            for (StatsPipe* pPipe : qAsConst(m_statsPipes)) {
                // Each pipe belongs to its thread. The null pointer tells onStatsPipeDestroyed()
                // that no manager is left, and lets getStatsPipeForThread() register the pipe with
                // a later one.
                pPipe->m_pManager = nullptr;
            }
            m_statsPipes.clear();
        }
        emitUpdated(updated);
    }
    writeTimeline();
}

void StatsManager::run() {
    for (;;) {
        {
            std::unique_lock<std::mutex> locker(pipeMutex());
            if (m_quit) {
                return;
            }
            // maybeWriteReport() notifies without holding the mutex, so a wake-up can fall between
            // a drain and this wait and be lost. The timeout limits the delay to about a second.
            m_statsPipeCondition.wait_for(locker, std::chrono::seconds(1));
        }
        // Called with pipeMutex() released, because the drain takes emitMutex() first and then
        // locks pipeMutex() itself, which is not recursive.
        processIncomingStatReports();
    }
}

StatsPipe* StatsManager::getStatsPipeForThread() {
    // The usual path after a thread's first report: the pipe is already registered with this
    // manager, so no mutex is taken.
    if (t_pStatsPipe && t_pStatsPipe->m_pManager == this) {
        return t_pStatsPipe.get();
    }
    if (!t_pStatsPipe) {
        // Registers itself below; allocation happens once per thread.
        t_pStatsPipe = std::make_unique<StatsPipe>(nullptr);
    }
    // A pipe left over from an earlier manager joins this one.
    std::lock_guard<std::mutex> locker(pipeMutex());
    t_pStatsPipe->m_pManager = this;
    m_statsPipes.append(t_pStatsPipe.get());
    return t_pStatsPipe.get();
}

bool StatsManager::maybeWriteReport(const StatReport& report) {
    StatsPipe* pPipe = getStatsPipeForThread();
    if (!pPipe) {
        return false;
    }
    const bool written = pPipe->write(&report, 1) == 1;
    // Checked after the write, whether or not it fitted: 819 free slots do not wake the manager,
    // 818 do. A full pipe therefore asks for a drain too.
    if (pPipe->writeAvailable() < kWakeUpFreeSlots) {
        m_statsPipeCondition.notify_all();
    }
    // exchange() returns the old value, so of several threads that overflow together just one
    // logs.
    if (!written && !s_overflowReported.exchange(true)) {
        kLogger.warning() << "StatsManager FIFO for thread overflowed at least once."
                   << "Some stats are lost. Your measurements may be affected.";
    }
    return written;
}

void StatsManager::processIncomingStatReports() {
    std::lock_guard<std::recursive_mutex> emitLocker(emitMutex());
    QList<Stat> updated;
    {
        std::lock_guard<std::mutex> locker(pipeMutex());
        updated = drainPipesLocked();
        // Reading and clearing in one step lets a single drain answer the request. The full set
        // replaces the drained list, so each tag is then announced once with its newest state,
        // even if it had several reports.
        if (m_emitAllStats.exchange(false)) {
            updated = m_stats.values();
        }
    }
    emitUpdated(updated);
}

// static
void StatsManager::onStatsPipeDestroyed(StatsPipe* pPipe) {
    // Held while emitting: the manager's destructor takes it before it
    // detaches the pipes, so the manager outlives the emission.
    std::lock_guard<std::recursive_mutex> emitLocker(emitMutex());
    StatsManager* pManager = nullptr;
    QList<Stat> updated;
    {
        std::lock_guard<std::mutex> locker(pipeMutex());
        pManager = pPipe->m_pManager;
        if (pManager) {
            // Drained before the pipe leaves the list, otherwise its last reports would be lost
            // and their tags never freed.
            updated = pManager->drainPipesLocked();
            pManager->m_statsPipes.removeAll(pPipe);
        } else {
            // No manager: free what nobody will read.
            StatReport report;
            while (pPipe->read(&report, 1) == 1) {
                std::free(report.tag);
            }
        }
    }
    if (pManager) {
        pManager->emitUpdated(updated);
    }
}

// static
std::recursive_mutex& StatsManager::emitMutex() {
    static std::recursive_mutex s_mutex;
    return s_mutex;
}

void StatsManager::emitUpdated(const QList<Stat>& updated) {
    for (const Stat& stat : updated) {
        emit statUpdated(stat);
    }
}

// Adds one snapshot per report, not per tag: three first reports of one tag give three entries
// with counts 1, 2 and 3.
QList<Stat> StatsManager::drainPipesLocked() {
    QList<Stat> updated;
    const bool recordTimeline = !CommandLineArgs::instance().getTimelinePath().isEmpty();
    for (StatsPipe* pPipe : qAsConst(m_statsPipes)) {
        StatReport report;
        while (pPipe->read(&report, 1) == 1) {
            const QString tag = QString::fromUtf8(report.tag);
            // Inserts a default Stat the first time a tag is seen.
            Stat& stat = m_stats[tag];
            stat.m_tag = tag;
            stat.m_type = report.type;
            // The flags of the latest report replace the earlier ones, while the totals go on
            // accumulating.
            stat.m_compute = report.compute;
            stat.processReport(report);
            // Qt containers share their data on copy, so the histogram and the values are
            // duplicated only when the next report changes them.
            updated.append(stat);

            QMap<QString, Stat>* pRunStats = nullptr;
            // A report with both run flags counts as experiment only. Either way it has already
            // been added to the overall statistics above.
            if (report.compute & Stat::STATS_EXPERIMENT) {
                pRunStats = &m_experimentStats;
            } else if (report.compute & Stat::STATS_BASE) {
                pRunStats = &m_baseStats;
            }
            if (pRunStats) {
                Stat& runStat = (*pRunStats)[tag];
                runStat.m_tag = tag;
                runStat.m_type = report.type;
                runStat.m_compute = report.compute;
                runStat.processReport(report);
            }

            // Without a timeline path no events are kept, so the list does not grow over a long
            // session.
            if (recordTimeline &&
                    (report.type == Stat::EVENT || report.type == Stat::EVENT_START ||
                            report.type == Stat::EVENT_END)) {
                m_events.append(Event{tag, report.type, report.time});
            }
            // Ends the ownership that began with strdup() in Stat::track(); tag is a separate
            // QString and stays valid.
            std::free(report.tag);
        }
    }
    return updated;
}

QMap<QString, Stat> StatsManager::getStats() const {
    // Held until the return value has been copied, so a drain cannot change the map meanwhile.
    std::lock_guard<std::mutex> locker(pipeMutex());
    return m_stats;
}

QMap<QString, Stat> StatsManager::getBaseStats() const {
    std::lock_guard<std::mutex> locker(pipeMutex());
    return m_baseStats;
}

QMap<QString, Stat> StatsManager::getExperimentStats() const {
    std::lock_guard<std::mutex> locker(pipeMutex());
    return m_experimentStats;
}

QList<StatsManager::Event> StatsManager::getEvents() const {
    std::lock_guard<std::mutex> locker(pipeMutex());
    return m_events;
}

// Called at the end of the destructor, after the last drain, so the events of that drain are
// included. An existing file is overwritten.
void StatsManager::writeTimeline() const {
    const QString path = CommandLineArgs::instance().getTimelinePath();
    if (path.isEmpty()) {
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        kLogger.warning() << "Could not write the timeline file" << path << file.errorString();
        return;
    }
    // One event per line: time in nanoseconds, type, tag.
    QTextStream out(&file);
    for (const Event& event : m_events) {
        out << event.time << '\t' << event.type << '\t' << event.tag << '\n';
    }
}
