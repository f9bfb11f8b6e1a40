#pragma once

#include <time.h>

#include <QtGlobal>

// The clocks of the script limits. The coarse clock costs no system call
// (read at every entry into an engine); the thread's processor time costs
// one, so it is read every few milliseconds at most.
namespace scriptclock {

inline qint64 nanosOf(clockid_t clock) {
    timespec now;
    clock_gettime(clock, &now);
    return qint64{now.tv_sec} * 1000000000 + now.tv_nsec;
}

inline qint64 coarseNanos() {
    return nanosOf(CLOCK_MONOTONIC_COARSE);
}

inline qint64 preciseNanos() {
    return nanosOf(CLOCK_MONOTONIC);
}

// What the calling thread ran; the time it waited for a processor on a
// busy machine does not count.
inline qint64 threadCpuNanos() {
    return nanosOf(CLOCK_THREAD_CPUTIME_ID);
}

} // namespace scriptclock
