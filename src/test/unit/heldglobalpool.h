/*
 * Occupies the pool by starting one blocking runnable per allowed thread. The constructor returns
 * when all of them have reported in; the destructor sets a flag, wakes them and waits until they
 * have returned. One mutex and one condition variable serve both waits.
 */
#pragma once

#include <QRunnable>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>

// Holds every thread of Qt's global pool from construction until
// destruction, so that work meant for idle pool threads finds none.
class HeldGlobalPool {
  public:
    HeldGlobalPool()
            : m_threads(QThreadPool::globalInstance()->maxThreadCount()) {
        for (int i = 0; i < m_threads; ++i) {
            QThreadPool::globalInstance()->start(QRunnable::create([this] {
                std::unique_lock<std::mutex> lock(m_mutex);
                ++m_held;
                m_changed.notify_all();
                // Waiting gives the mutex back, so the next runnable can count itself.
                m_changed.wait(lock, [this] { return m_released; });
            }));
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_held == m_threads; });
    }
    ~HeldGlobalPool() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
        // The runnables use the members through this, so they must end before the members go.
        QThreadPool::globalInstance()->waitForDone();
    }
    HeldGlobalPool(const HeldGlobalPool&) = delete;
    HeldGlobalPool& operator=(const HeldGlobalPool&) = delete;

  private:
    const int m_threads;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_held = 0;
    bool m_released = false;
};
