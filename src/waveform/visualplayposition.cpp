#include "waveform/visualplayposition.h"

#include <atomic>

#include "util/performancetimer.h"

namespace {

std::atomic<double> s_callbackEntryToDacSecs{0.0};
std::atomic<qint64> s_callbackEntryTicks{0};

} // namespace

// static
void VisualPlayPosition::setCallbackEntryToDacSecs(double secs, const PerformanceTimer& time) {
    // The counter value at which the timer was restarted: now minus the
    // span since then.
    s_callbackEntryTicks.store(PerformanceTimer::now() - time.elapsed().toIntegerNanos(),
            std::memory_order_relaxed);
    s_callbackEntryToDacSecs.store(secs, std::memory_order_relaxed);
}

// static
double VisualPlayPosition::callbackEntryToDacSecs() {
    return s_callbackEntryToDacSecs.load(std::memory_order_relaxed);
}

// static
qint64 VisualPlayPosition::callbackEntryTicks() {
    return s_callbackEntryTicks.load(std::memory_order_relaxed);
}
