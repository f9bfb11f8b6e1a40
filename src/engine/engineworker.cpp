#include "engine/engineworker.h"

#include "engine/engineworkerscheduler.h"

EngineWorker::EngineWorker()
        : m_runCount(0),
          m_pScheduler(nullptr),
          m_notReady(1) {
}

EngineWorker::~EngineWorker() = default;

void EngineWorker::run() {
}

void EngineWorker::workReady() {
    m_notReady.exchange(0);
    EngineWorkerScheduler* pScheduler = m_pScheduler.load(std::memory_order_acquire);
    if (pScheduler) {
        pScheduler->workerReady();
    }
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
