#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "util/realtimethread.h"

// Decides who may change engine state that the engine thread uses and
// other threads ask to change, so that one thread at a time changes it and
// nobody waits. The engine takes the state for its step and
// applies what the others queued. Another thread changes the state itself
// only when no sound callback thread (tarvo::isRealtimeThread) has used it
// lately and it can take the state at once; otherwise it queues its change
// for the engine. So with a running sound device only the engine thread
// changes the state, and a program or test that drives the engine from the
// thread that also sets the controls keeps its changes synchronous.
class RealtimeStateGate {
  public:
    // Engine thread, at the start of each step: notes a sound callback
    // thread and takes the state; must call leave() afterwards. False when
    // another thread changes it right now: leave it alone this time.
    bool enterEngine() {
        if (tarvo::isRealtimeThread()) {
            m_lastRealtimeUse.store(nowNs(), std::memory_order_relaxed);
        }
        return tryTake();
    }

    // Any other thread: true when the caller may apply its change now,
    // and must call leave() afterwards; false: queue it.
    bool tryEnter() {
        if (!tarvo::isRealtimeThread() && realtimeEngineActive()) {
            return false;
        }
        return tryTake();
    }

    void leave() {
        m_holder.store(0, std::memory_order_release);
    }

    // Nested requests of the holder are applied at once.
    bool isHeldByThisThread() const {
        return m_holder.load(std::memory_order_acquire) == thisThread();
    }

    // A sound callback thread used the state within the last second.
    bool realtimeEngineActive() const {
        const std::int64_t last = m_lastRealtimeUse.load(std::memory_order_relaxed);
        return last != kNever && nowNs() - last < kRealtimeIdleNs;
    }

  private:
    static constexpr std::int64_t kNever = INT64_MIN;
    static constexpr std::int64_t kRealtimeIdleNs = 1000000000;

    static std::int64_t nowNs() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now().time_since_epoch())
                .count();
    }
    // Unique among the threads alive.
    static std::uintptr_t thisThread() {
        static thread_local char t_marker;
        return reinterpret_cast<std::uintptr_t>(&t_marker);
    }
    bool tryTake() {
        std::uintptr_t expected = 0;
        return m_holder.compare_exchange_strong(
                expected, thisThread(), std::memory_order_acq_rel, std::memory_order_relaxed);
    }

    std::atomic<std::uintptr_t> m_holder{0}; // the thread that changes the state, 0 for none
    std::atomic<std::int64_t> m_lastRealtimeUse{kNever}; // steady clock, set by the engine
};
