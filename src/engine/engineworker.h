#pragma once

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>

class EngineWorkerScheduler;

// A background thread that serves the engine. The engine marks it ready
// with workReady (never blocking); the scheduler thread then wakes it
// once, however often it was marked since. Subclasses override run and
// wait in waitForWork while idle.
class EngineWorker : public QThread {
    Q_OBJECT
  public:
    EngineWorker();
    // Owner thread: leaves its scheduler, which then never wakes it again.
    // The thread must have ended.
    ~EngineWorker() override;

    // Any thread: there is work; the scheduler wakes this worker after the
    // next callback. Never blocks. Without a scheduler (none bound, or it
    // is gone) only the mark stays.
    void workReady();
    // Scheduler thread: releases the run semaphore once when the worker
    // was marked ready since its last wake.
    void wake();

  protected:
    void run() override;

    // Worker thread: takes one count of the run semaphore, waiting while
    // there is none.
    void waitForWork();
    // Worker thread: takes one count when there is one; never waits.
    bool tryTakeWork();
    // Releases the run semaphore once without the ready protocol, e.g. to
    // let the worker see a stop request.
    void releaseRunSemaphore();

  private:
    friend class EngineWorkerScheduler;

    // The run semaphore: a count guarded by its mutex.
    std::mutex m_runMutex;
    std::condition_variable m_runCondition;
    int m_runCount; // guarded by m_runMutex

    // Set by bindWorker; cleared by the scheduler's destructor, which then
    // waits until no workReady holds the old value (m_schedulerUsers).
    std::atomic<EngineWorkerScheduler*> m_pScheduler;
    std::atomic<int> m_schedulerUsers; // workReady calls inside the scheduler
    std::atomic<int> m_notReady; // bit 0: nothing to do
};
