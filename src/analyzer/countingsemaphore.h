#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// A counting semaphore on std primitives, whose ordering the thread
// sanitizer sees (Debian's Qt locks are not instrumented).
class CountingSemaphore {
  public:
    explicit CountingSemaphore(int count = 0)
            : m_count(count) {
    }

    void acquire() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_condition.wait(lock, [this] { return m_count > 0; });
        --m_count;
    }
    // Takes a count only when one is free.
    bool tryAcquire() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_count <= 0) {
            return false;
        }
        --m_count;
        return true;
    }
    // Waits at most the time for a count.
    bool tryAcquire(int timeoutMillis) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_condition.wait_for(lock, std::chrono::milliseconds(timeoutMillis),
                    [this] { return m_count > 0; })) {
            return false;
        }
        --m_count;
        return true;
    }
    // Notifies under the lock: a waiter may destroy the semaphore as soon
    // as it has its count.
    void release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
        m_condition.notify_all();
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    int m_count;
};
