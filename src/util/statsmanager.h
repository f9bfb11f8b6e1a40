#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "util/singleton.h"
#include "util/stat.h"
#include "util/statreport.h"

class StatsPipe;

// Collects the statistics that any thread reports through Stat::track,
// without ever blocking the reporter: each reporting thread writes into
// its own pipe, and the manager's thread drains all pipes, accumulates one
// Stat per tag (and apart for the base and experiment runs), records
// timeline events and announces each updated Stat. Reporting is on while
// a manager exists.
class StatsManager : public QThread, public Singleton<StatsManager> {
    Q_OBJECT
  public:
    enum class Processing {
        // A thread of its own drains the pipes.
        Thread,
        // Only explicit calls of processIncomingStatReports drain them.
        Manual,
    };

    struct Event {
        QString tag;
        int type;
        qint64 time;
    };

    // Process-wide: true while a manager exists.
    static std::atomic<bool> s_bStatsManagerEnabled;

    ~StatsManager() override;

    // Reporting thread: writes the report into the calling thread's pipe,
    // true when it fitted. A report that did not fit keeps its tag, which
    // the caller frees.
    bool maybeWriteReport(const StatReport& report);

    // Drains every pipe. Runs on the manager's thread; may be called from
    // any thread in Manual mode (draining is serialised).
    void processIncomingStatReports();

    // The calling thread's pipe, created on its first call.
    StatsPipe* getStatsPipeForThread();

    // Drains all pipes, then removes the pipe from the list.
    static void onStatsPipeDestroyed(StatsPipe* pPipe);

    // Any thread: the next drain announces every statistic once, changed
    // or not.
    void requestEmitAllStats() {
        m_emitAllStats.store(true);
    }
    // Any thread: the manager's thread drains now instead of at its next
    // second.
    void wake() {
        m_statsPipeCondition.notify_all();
    }

    // Snapshots, any thread.
    QMap<QString, Stat> getStats() const;
    QMap<QString, Stat> getBaseStats() const;
    QMap<QString, Stat> getExperimentStats() const;
    QList<Event> getEvents() const;

  signals:
    void statUpdated(const Stat& stat);

  protected:
    void run() override;

  private:
    friend class Singleton<StatsManager>;
    explicit StatsManager(Processing processing = Processing::Thread);

    // Caller holds pipeMutex(); returns each updated Stat, one per report,
    // to be announced after unlocking.
    QList<Stat> drainPipesLocked();
    // Caller holds emitMutex() but not pipeMutex(): receivers may read the
    // statistics.
    void emitUpdated(const QList<Stat>& updated);
    void writeTimeline() const;

    // Guards the pipe list, each pipe's manager pointer, the maps and the
    // events, and serialises every reader of the pipes. A standard mutex,
    // so that the thread sanitizer sees the ordering it gives.
    static std::mutex& pipeMutex();
    // Taken before pipeMutex() by every drain and held while its updates
    // are emitted, so that they arrive in order and the manager outlives
    // them; recursive, so that a receiver may drain again.
    static std::recursive_mutex& emitMutex();

    QMap<QString, Stat> m_stats;
    QMap<QString, Stat> m_baseStats;
    QMap<QString, Stat> m_experimentStats;
    QList<Event> m_events;
    QList<StatsPipe*> m_statsPipes;
    std::condition_variable m_statsPipeCondition;
    bool m_quit; // guarded by pipeMutex()
    std::atomic<bool> m_emitAllStats{false};
};
