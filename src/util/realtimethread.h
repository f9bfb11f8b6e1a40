#pragma once

// Marks the thread that runs the sound callback. Code reached from it that
// would allocate, lock, log or wait (announcing a control change to a
// listener on another thread, a warning) defers that work to another
// thread instead. The sound devices mark their callback thread; tests and
// benchmarks that drive the engine from a thread of their own mark it with
// ScopedRealtimeThread. A thread that only calls EngineMaster::process is
// not marked: tests that drive the engine from the main thread keep their
// listeners synchronous.
namespace tarvo {

namespace detail {
inline thread_local bool t_realtimeThread = false;
} // namespace detail

inline bool isRealtimeThread() {
    return detail::t_realtimeThread;
}

inline void setRealtimeThread(bool realtime) {
    detail::t_realtimeThread = realtime;
}

// Marks the calling thread for the scope's lifetime.
class ScopedRealtimeThread {
  public:
    ScopedRealtimeThread()
            : m_previous(detail::t_realtimeThread) {
        detail::t_realtimeThread = true;
    }
    ~ScopedRealtimeThread() {
        detail::t_realtimeThread = m_previous;
    }
    ScopedRealtimeThread(const ScopedRealtimeThread&) = delete;
    ScopedRealtimeThread& operator=(const ScopedRealtimeThread&) = delete;

  private:
    const bool m_previous;
};

} // namespace tarvo
