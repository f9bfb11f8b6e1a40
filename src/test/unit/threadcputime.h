#pragma once

#include <time.h>

#include <QtGlobal>

// The processor time of the calling thread: what other processes on a busy
// machine take from it does not count, so a speed test compares the work
// itself.
inline qint64 threadCpuNanos() {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<qint64>(time.tv_sec) * 1000000000LL + time.tv_nsec;
}
