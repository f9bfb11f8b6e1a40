#pragma once

#include <atomic>

namespace tarvo {

// A counter statistic (Stat::COUNTER, counted by one) that code reached
// from the sound callback can count. On the marked real-time thread (see
// realtimethread.h) count only adds to an atomic, without allocating,
// locking or waiting; reportPending, run by another thread (the engine's
// worker scheduler), then reports each count to the statistics. On any
// other thread count reports at once.
//
// One instance per statistic with static storage duration; the
// constructor is constexpr, like RealtimeWarning's:
//     static tarvo::RealtimeStatCounter s_underflow("Scaler underflow");
//     s_underflow.count();
class RealtimeStatCounter {
  public:
    constexpr explicit RealtimeStatCounter(const char* pTag)
            : m_pTag(pTag) {
    }
    RealtimeStatCounter(const RealtimeStatCounter&) = delete;
    RealtimeStatCounter& operator=(const RealtimeStatCounter&) = delete;

    // Any thread.
    void count();

    // True while counts made on the real-time thread wait for
    // reportPending. Never blocks.
    static bool pending() {
        return s_pending.load(std::memory_order_acquire);
    }

    // Any thread but the real-time one (it allocates and may lock):
    // reports what was counted since the last call. Returns the number of
    // reports.
    static int reportPending();

  private:
    void report() const;
    void list();

    const char* const m_pTag;
    std::atomic<unsigned int> m_count{0};  // raised on the real-time thread
    std::atomic<bool> m_listed{false};     // set once, by the first count
    RealtimeStatCounter* m_pNext{nullptr}; // written once, before listing
    unsigned int m_reported{0};            // reportPending's, under its mutex

    // A list of the counters that ever counted, pushed without a lock.
    static std::atomic<RealtimeStatCounter*> s_pFirst;
    static std::atomic<bool> s_pending;
};

} // namespace tarvo
