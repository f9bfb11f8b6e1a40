#pragma once

#include <QString>

#include "util/performancetimer.h"

// A scope that logs "START [tag]" and "END [tag]" lines and reports its
// start, end and duration to the statistics. Inactive (no string work)
// unless it writes to the log or developer mode is on.
class Trace {
  public:
    // "%1" in the tag is replaced by the argument when it is not empty.
    Trace(const char* tag, const char* arg = nullptr, bool writeToLog = false, bool time = true);
    Trace(const char* tag, const QString& arg, bool writeToLog = false, bool time = true);

    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    virtual ~Trace();

  private:
    void initialize(const QString& tag, const QString& arg);

    QString m_tag; // empty while inactive
    bool m_writeToLog;
    bool m_time;
    PerformanceTimer m_timer;
};
