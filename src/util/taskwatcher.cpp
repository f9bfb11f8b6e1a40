/*
 * An atomic count of open tasks, whose fall to zero raises the signal.
 */
#include "util/taskwatcher.h"

#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("TaskWatcher");

} // namespace

TaskWatcher::TaskWatcher(QObject* pParent)
        : QObject(pParent),
          m_activeTasks(0) {
}

TaskWatcher::~TaskWatcher() {
    if (m_activeTasks.load() > 0) {
        kLogger.warning() << "TaskWatcher destroyed before all tasks were done.";
    }
}

// Counting before the start keeps the count from reaching zero while a task is still about to run.
void TaskWatcher::watchTask() {
    m_activeTasks.fetch_add(1);
}

// The signal comes again each time the count falls back to zero.
void TaskWatcher::taskDone() {
    // fetch_sub returns the old count: exactly one caller sees 1.
    if (m_activeTasks.fetch_sub(1) == 1) {
        emit allTasksDone();
    }
}
