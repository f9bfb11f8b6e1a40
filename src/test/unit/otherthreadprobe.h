#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// Runs a call on another thread and tells whether it finished in time, e.g.
// whether a lock that the call takes is free. The threads are joined when
// the probe goes, by when whatever they waited for must have been released.
class OtherThreadProbe {
  public:
    OtherThreadProbe() = default;
    OtherThreadProbe(const OtherThreadProbe&) = delete;
    OtherThreadProbe& operator=(const OtherThreadProbe&) = delete;
    ~OtherThreadProbe() {
        for (auto& thread : m_threads) {
            thread.join();
        }
    }

    bool finishesInTime(std::function<void()> call,
            std::chrono::milliseconds timeout = std::chrono::seconds(2)) {
        auto pDone = std::make_shared<std::atomic<bool>>(false);
        m_threads.emplace_back([call = std::move(call), pDone] {
            call();
            pDone->store(true);
        });
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!pDone->load()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

  private:
    std::vector<std::thread> m_threads;
};
