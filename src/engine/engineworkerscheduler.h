#pragma once

#include <QList>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>

class EngineWorker;

// One thread that wakes the engine workers which asked for work, logs the
// warnings and reports the statistics the engine thread counted (see
// util/realtimewarning.h, util/realtimestatcounter.h). The engine only sets
// flags while it runs; runWorkers, at the end of every callback, signals
// this thread without waiting, and the thread then releases each ready
// worker once and logs and reports what is pending.
class EngineWorkerScheduler : public QThread {
    Q_OBJECT
  public:
    // The argument (the master mixer) is not used; the thread has no
    // parent.
    explicit EngineWorkerScheduler(QObject* pParent = nullptr);
    // Owner thread: ends the thread and lets the bound workers go; a
    // workReady after that, or running meanwhile, never reaches this
    // object.
    ~EngineWorkerScheduler() override;

    // Binds the worker: it learns this scheduler and joins the list.
    void bindWorker(EngineWorker* pWorker);
    // A worker's destructor: it leaves the list.
    void unbindWorker(EngineWorker* pWorker);

    // Engine thread, once per callback: wakes the scheduler thread when a
    // worker became ready since the last call or a warning waits to be
    // logged. Never blocks.
    void runWorkers();

    // Engine or GUI thread (through EngineWorker::workReady).
    void workerReady();

  protected:
    void run() override;

  private:
    std::mutex m_mutex;
    std::condition_variable m_waitCondition;
    QList<EngineWorker*> m_workers; // guarded by m_mutex
    bool m_bQuit;                   // guarded by m_mutex
    bool m_bThreadDone;             // guarded by m_mutex: the thread left run

    // Set by workerReady, taken by runWorkers (engine thread).
    std::atomic<bool> m_bWakeScheduler;
    // Set by runWorkers, taken by the scheduler thread: a wake that has
    // not been served yet. runWorkers signals again while it stays set, so
    // a signal that arrives before the thread waits is not lost.
    std::atomic<bool> m_bWakePending;
};
