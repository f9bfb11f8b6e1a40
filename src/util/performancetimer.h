#pragma once

#include <QtGlobal>

#include "util/duration.h"

// A high-resolution stopwatch on the monotonic clock. Its ticks are
// nanoseconds (frequency 1e9), so a span is the plain difference of two
// tick counts: no multiplication that could overflow on long runs.
// A value type, used by one thread at a time; no locks.
class PerformanceTimer final {
  public:
    // Ticks per second of the counter.
    static constexpr qint64 kFrequency = 1000000000;

    // The start point becomes the current counter value.
    void start();

    // The span since the start point (since the counter's origin when the
    // timer was never started).
    tarvo::Duration elapsed() const;

    // The span since the old start point; the current counter value
    // becomes the new start point.
    tarvo::Duration restart();

    // This start point minus the other's: negative when this timer was
    // started earlier.
    tarvo::Duration difference(const PerformanceTimer& timer) const;

    bool isValid() const {
        return m_startTicks != 0;
    }

    // The current value of the counter.
    static qint64 now();

  private:
    qint64 m_startTicks = 0;
};
