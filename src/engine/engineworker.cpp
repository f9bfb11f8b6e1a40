#include "engine/engineworker.h"

#include "engine/engineworkerscheduler.h"

EngineWorker::EngineWorker()
        : m_runCount(0),
          m_pScheduler(nullptr),
          m_schedulerUsers(0),
          m_notReady(1) {
}

EngineWorker::~EngineWorker() {
    EngineWorkerScheduler* pScheduler = m_pScheduler.load(std::memory_order_seq_cst);
    if (pScheduler) {
        pScheduler->unbindWorker(this);
    }
}

void EngineWorker::run() {
}

void EngineWorker::workReady() {
    m_notReady.exchange(0);
    // Counted before the pointer is read: the scheduler's destructor clears
    // the pointer before it reads the count, so one of the two sees the
    // other (both sequentially consistent).
    m_schedulerUsers.fetch_add(1, std::memory_order_seq_cst);
    EngineWorkerScheduler* pScheduler = m_pScheduler.load(std::memory_order_seq_cst);
    if (pScheduler) {
        pScheduler->workerReady();
    }
    m_schedulerUsers.fetch_sub(1, std::memory_order_release);
}

void EngineWorker::wake() {
    // Released once however often workReady ran since the last wake.
    if ((m_notReady.fetch_or(1) & 1) == 0) {
        releaseRunSemaphore();
    }
}

void EngineWorker::releaseRunSemaphore() {
    {
        std::lock_guard<std::mutex> lock(m_runMutex);
        ++m_runCount;
    }
    m_runCondition.notify_one();
}

void EngineWorker::waitForWork() {
    std::unique_lock<std::mutex> lock(m_runMutex);
    m_runCondition.wait(lock, [this] { return m_runCount > 0; });
    --m_runCount;
}

bool EngineWorker::tryTakeWork() {
    std::lock_guard<std::mutex> lock(m_runMutex);
    if (m_runCount <= 0) {
        return false;
    }
    --m_runCount;
    return true;
}
