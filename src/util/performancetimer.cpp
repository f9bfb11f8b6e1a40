/*
 * Measures spans by subtracting readings of the steady clock, so setting the wall clock does not
 * disturb them.
 */
#include "util/performancetimer.h"

#include <chrono>

// static
qint64 PerformanceTimer::now() {
    static_assert(std::chrono::steady_clock::is_steady, "the counter must be monotonic");
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
            .count();
}

void PerformanceTimer::start() {
    m_startTicks = now();
}

tarvo::Duration PerformanceTimer::elapsed() const {
    return tarvo::Duration::fromNanos(now() - m_startTicks);
}

tarvo::Duration PerformanceTimer::restart() {
    // One reading ends the old span and starts the new one, so spans from successive restarts join
    // without a gap.
    const qint64 ticks = now();
    const qint64 elapsedTicks = ticks - m_startTicks;
    m_startTicks = ticks;
    return tarvo::Duration::fromNanos(elapsedTicks);
}

tarvo::Duration PerformanceTimer::difference(const PerformanceTimer& timer) const {
    return tarvo::Duration::fromNanos(m_startTicks - timer.m_startTicks);
}
