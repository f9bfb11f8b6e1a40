#pragma once

#include <QtGlobal>

// One measurement on its way from a reporting thread to the statistics
// manager: plain data, copied by value through the per-thread pipe.
struct StatReport {
    char* tag;   // heap copy of the UTF-8 name; freed by the manager (std::free)
    qint64 time; // nanoseconds of tarvo::Time::elapsed
    int type;    // Stat::StatType
    int compute; // Stat::ComputeFlags
    double value;
};
