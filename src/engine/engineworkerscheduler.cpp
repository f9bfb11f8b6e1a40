#include "engine/engineworkerscheduler.h"

#include "engine/engineworker.h"
#include "util/realtimestatcounter.h"
#include "util/realtimewarning.h"
#include "util/stat.h"

namespace {

const QString kStatTag = QStringLiteral("EngineWorkerScheduler");

bool realtimeReportsPending() {
    return tarvo::RealtimeWarning::pending() || tarvo::RealtimeStatCounter::pending();
}

} // namespace

EngineWorkerScheduler::EngineWorkerScheduler(QObject* pParent)
        : m_bQuit(false),
          m_bThreadDone(false),
          m_bWakeScheduler(false),
          m_bWakePending(false) {
    Q_UNUSED(pParent);
}

EngineWorkerScheduler::~EngineWorkerScheduler() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bQuit = true;
    }
    m_waitCondition.notify_all();
    {
        // QThread::wait alone orders nothing that the thread sanitizer
        // sees; this hand-over does, so the members outlive the thread.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_waitCondition.wait(lock, [this] { return m_bThreadDone || !isRunning(); });
    }
    wait();

    QList<EngineWorker*> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        workers.swap(m_workers);
    }
    for (EngineWorker* pWorker : qAsConst(workers)) {
        pWorker->m_pScheduler.store(nullptr, std::memory_order_seq_cst);
        // A workReady that read the pointer before it was cleared leaves
        // soon; it never waits inside.
        while (pWorker->m_schedulerUsers.load(std::memory_order_seq_cst) != 0) {
            QThread::yieldCurrentThread();
        }
    }
}

void EngineWorkerScheduler::bindWorker(EngineWorker* pWorker) {
    pWorker->m_pScheduler.store(this, std::memory_order_release);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_workers.append(pWorker);
}

void EngineWorkerScheduler::unbindWorker(EngineWorker* pWorker) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_workers.removeAll(pWorker);
    pWorker->m_pScheduler.store(nullptr, std::memory_order_seq_cst);
}

void EngineWorkerScheduler::workerReady() {
    m_bWakeScheduler.store(true, std::memory_order_release);
}

void EngineWorkerScheduler::runWorkers() {
    if (m_bWakeScheduler.exchange(false, std::memory_order_acq_rel) ||
            realtimeReportsPending()) {
        m_bWakePending.store(true, std::memory_order_release);
    }
    // The thread may be between its check and its wait, where a signal is
    // lost; the pending flag makes the next callback signal again.
    if (m_bWakePending.load(std::memory_order_acquire)) {
        m_waitCondition.notify_all();
    }
}

void EngineWorkerScheduler::run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_bQuit) {
        m_bWakePending.store(false, std::memory_order_release);
        Stat::track(kStatTag, Stat::EVENT_START, Stat::COUNT, 0.0);
        for (EngineWorker* pWorker : qAsConst(m_workers)) {
            pWorker->wake();
        }
        Stat::track(kStatTag, Stat::EVENT_END, Stat::COUNT, 0.0);
        if (realtimeReportsPending()) {
            // Logging may take long: bindWorker need not wait for it.
            lock.unlock();
            tarvo::RealtimeWarning::logPending();
            tarvo::RealtimeStatCounter::reportPending();
            lock.lock();
        }
        m_waitCondition.wait(lock, [this] {
            return m_bQuit || m_bWakePending.load(std::memory_order_acquire);
        });
    }
    m_bThreadDone = true;
    m_waitCondition.notify_all();
}
