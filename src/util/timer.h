#pragma once

#include <QString>

#include "util/duration.h"
#include "util/performancetimer.h"
#include "util/stat.h"

// A named stopwatch whose measurements go to the statistics under its key.
// Used by one thread at a time.
class Timer {
  public:
    // Adds the base or experiment flag of the current experiment mode to
    // the compute flags.
    Timer(const QString& key, int compute = Stat::COUNT | Stat::AVERAGE | Stat::SAMPLE_VARIANCE |
                                      Stat::MIN | Stat::MAX);

    void start();

    // The span since start(); with report it is also tracked as a
    // nanosecond duration when the timer's experiment mode is the current
    // one.
    tarvo::Duration elapsed(bool report);

    const QString& key() const {
        return m_key;
    }
    int compute() const {
        return m_compute;
    }

  private:
    QString m_key;
    int m_compute;
    bool m_running;
    PerformanceTimer m_time;
};
