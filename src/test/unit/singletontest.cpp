#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "util/singleton.h"

namespace {

// Counts its constructions; a slow constructor widens the window in which
// a second caller could construct another.
class Counted : public Singleton<Counted> {
  public:
    static inline std::atomic<int> s_constructions{0};

  private:
    friend class Singleton<Counted>;
    Counted() {
        ++s_constructions;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
};

// Both sides at once: every concurrent caller gets the one instance.
TEST(SingletonTest, ConcurrentCreationConstructsOnce) {
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    std::vector<Counted*> instances(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ++ready;
            while (ready.load() < kThreads) {
            }
            instances[t] = Singleton<Counted>::createInstance();
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(1, Counted::s_constructions.load());
    for (Counted* pInstance : instances) {
        EXPECT_EQ(Singleton<Counted>::instance(), pInstance);
    }
    Singleton<Counted>::destroy();
    EXPECT_EQ(nullptr, Singleton<Counted>::instance());
}

} // namespace
