/*
 * Keeps the mode in one atomic integer that the setters overwrite and the queries read, so the
 * last store wins.
 */
#include "util/experiment.h"

#include <atomic>

#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("Experiment");

std::atomic<int> s_mode{Experiment::OFF};

} // namespace

// static
Experiment::Mode Experiment::mode() {
    // Relaxed order is enough because the mode publishes no other data: a reader may see a change
    // late, but not a torn value.
    return static_cast<Mode>(s_mode.load(std::memory_order_relaxed));
}

// static
void Experiment::disable() {
    if (tarvo::Logger::debugEnabled()) {
        kLogger.debug() << "Experiment::setExperiment OFF";
    }
    s_mode.store(OFF, std::memory_order_relaxed);
}

// static
void Experiment::setBase() {
    if (tarvo::Logger::debugEnabled()) {
        kLogger.debug() << "Experiment::setExperiment BASE";
    }
    s_mode.store(BASE, std::memory_order_relaxed);
}

// static
void Experiment::setExperiment() {
    if (tarvo::Logger::debugEnabled()) {
        kLogger.debug() << "Experiment::setExperiment EXPERIMENT";
    }
    s_mode.store(EXPERIMENT, std::memory_order_relaxed);
}
