#include "util/time.h"

#include <atomic>

#include "util/performancetimer.h"

namespace tarvo {

namespace {

// Never started: its elapsed time counts from the counter's origin.
const PerformanceTimer s_timer;
std::atomic<bool> s_testMode{false};
std::atomic<qint64> s_testElapsedNanos{0};

} // namespace

// static
Duration Time::elapsed() {
    if (s_testMode.load(std::memory_order_relaxed)) {
        return Duration::fromNanos(s_testElapsedNanos.load(std::memory_order_relaxed));
    }
    return s_timer.elapsed();
}

// static
void Time::setTestMode(bool testMode) {
    s_testMode.store(testMode, std::memory_order_relaxed);
}

// static
void Time::setTestElapsedTime(Duration elapsed) {
    s_testElapsedNanos.store(elapsed.toIntegerNanos(), std::memory_order_relaxed);
}

} // namespace tarvo
