#include "util/experiment.h"

#include <QtDebug>
#include <atomic>

namespace {

std::atomic<int> s_mode{Experiment::OFF};

} // namespace

// static
Experiment::Mode Experiment::mode() {
    return static_cast<Mode>(s_mode.load(std::memory_order_relaxed));
}

// static
void Experiment::disable() {
    qDebug() << "Experiment::setExperiment OFF";
    s_mode.store(OFF, std::memory_order_relaxed);
}

// static
void Experiment::setBase() {
    qDebug() << "Experiment::setExperiment BASE";
    s_mode.store(BASE, std::memory_order_relaxed);
}

// static
void Experiment::setExperiment() {
    qDebug() << "Experiment::setExperiment EXPERIMENT";
    s_mode.store(EXPERIMENT, std::memory_order_relaxed);
}
