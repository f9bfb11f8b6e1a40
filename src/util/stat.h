#pragma once

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <limits>

#include "util/statreport.h"

// The accumulated statistic of one name: count, sum, extremes, running
// mean and variance, histogram and raw values, as the compute flags of
// its reports ask.
class Stat {
  public:
    enum StatType {
        UNSPECIFIED = 0,
        COUNTER = 1,
        DURATION_MSEC = 2,
        DURATION_NANOSEC = 3,
        DURATION_SEC = 4,
        EVENT = 5,
        EVENT_START = 6,
        EVENT_END = 7,
    };

    enum ComputeFlags {
        NONE = 0x0000,
        COUNT = 0x0001,
        SUM = 0x0002,
        AVERAGE = 0x0004,
        SAMPLE_VARIANCE = 0x0008,
        MIN = 0x0020,
        MAX = 0x0040,
        HISTOGRAM = 0x0080,
        VALUES = 0x0100,
        STATS_EXPERIMENT = 0x0800,
        STATS_BASE = 0x1000,
    };

    // What Trace reports for its durations: count, sum, variance, min, max.
    static constexpr int kTraceDurationCompute = COUNT | AVERAGE | SAMPLE_VARIANCE | MIN | MAX;

    Stat() = default;

    // Any thread: queues one report into the calling thread's pipe. False
    // when reporting is off, no manager exists or the pipe is full.
    static bool track(const QString& tag, StatType type, int compute, double value);

    // The manager's thread: accumulates one report.
    void processReport(const StatReport& report);

    // "ms", "ns", "s" for the duration types, else empty.
    QString valueUnits() const;
    // Sample variance; 0 below two reports.
    double variance() const;

    QString m_tag;
    int m_type = UNSPECIFIED;
    int m_compute = NONE;
    QList<double> m_values;
    double m_reportCount = 0;
    double m_sum = 0;
    double m_min = std::numeric_limits<double>::max();
    // The smallest positive normal double, not the most negative one: a
    // statistic of negative values only keeps it (and shows "XXX").
    double m_max = std::numeric_limits<double>::min();
    double m_mean = 0;
    double m_squaredDeviationSum = 0;
    QMap<double, double> m_histogram;
};

Q_DECLARE_METATYPE(Stat)
