/*
 * Measures spans with a PerformanceTimer and reports a span only while the experiment mode matches
 * the timer's flags.
 */
#include "util/timer.h"

#include "util/experiment.h"

namespace {

// The experiment flag wins when both flags are set.
int modeOfCompute(int compute) {
    if (compute & Stat::STATS_EXPERIMENT) {
        return Experiment::EXPERIMENT;
    }
    if (compute & Stat::STATS_BASE) {
        return Experiment::BASE;
    }
    return Experiment::OFF;
}

} // namespace

Timer::Timer(const QString& key, int compute)
        : m_key(key),
          m_compute(compute),
          m_running(false) {
    // The mode is taken once, here: a timer made in base mode reports nothing after a switch to
    // experiment mode.
    if (Experiment::isBase()) {
        m_compute |= Stat::STATS_BASE;
    } else if (Experiment::isExperiment()) {
        m_compute |= Stat::STATS_EXPERIMENT;
    }
}

void Timer::start() {
    m_running = true;
    m_time.start();
}

tarvo::Duration Timer::elapsed(bool report) {
    // Read before tracking, so the span does not include the cost of the report.
    const tarvo::Duration span = m_time.elapsed();
    if (report && modeOfCompute(m_compute) == Experiment::mode()) {
        Stat::track(m_key,
                Stat::DURATION_NANOSEC,
                m_compute,
                static_cast<double>(span.toIntegerNanos()));
    }
    return span;
}
