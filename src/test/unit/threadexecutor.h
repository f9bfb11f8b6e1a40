#pragma once

#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>

// Runs calls on the thread it lives on. The calls travel through a queue
// under a std::mutex, which the thread sanitizer sees (it does not see the
// locks of Qt's event queue): the drain request is posted before the call
// is queued, so everything the poster did before is ordered before the
// call and before Qt frees the request.
class ThreadExecutor : public QObject {
    Q_OBJECT
  public:
    // Waits for the call to end.
    void run(std::function<void()> call) {
        std::promise<void> done;
        post([&call, &done]() {
            call();
            done.set_value();
        });
        done.get_future().wait();
    }
    void post(std::function<void()> call) {
        QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(std::move(call));
        m_callQueued.notify_one();
    }
    // After the thread ended: orders its last calls before the caller.
    void join() {
        const std::lock_guard<std::mutex> lock(m_mutex);
    }

  private slots:
    void drain() {
        std::function<void()> call;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_callQueued.wait(lock, [this]() { return !m_calls.empty(); });
            call = std::move(m_calls.front());
            m_calls.pop_front();
        }
        call();
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_callQueued;
    std::deque<std::function<void()>> m_calls;
};
