/*
 * Turns a measurement into a queued report on the reporting thread and later folds it into running
 * totals on the draining side. track() builds the report and hands it to the StatsManager's pipe;
 * the manager feeds it to processReport(), whose results variance() reads. The compute bits of a
 * report choose which totals it changes.
 */
#include "util/stat.h"

#include <cstdlib>
#include <cstring>

#include "util/statsmanager.h"
#include "util/time.h"

// static
bool Stat::track(const QString& tag, StatType type, int compute, double value) {
    if (!StatsManager::s_bStatsManagerEnabled.load(std::memory_order_acquire)) {
        return false;
    }
    StatReport report;
    // The report owns this copy: once written to the pipe it is freed by the drain, and on the
    // failures below it is freed here.
    report.tag = strdup(tag.toUtf8().constData());
    report.time = tarvo::Time::elapsed().toIntegerNanos();
    report.type = type;
    report.compute = compute;
    report.value = value;
    StatsManager* pManager = StatsManager::instance();
    if (!pManager || !report.tag) {
        std::free(report.tag);
        return false;
    }
    if (!pManager->maybeWriteReport(report)) {
        std::free(report.tag);
        return false;
    }
    return true;
}

void Stat::processReport(const StatReport& report) {
    const double value = report.value;
    const int compute = report.compute;
    m_reportCount += 1;
    if (compute & (SUM | AVERAGE)) {
        m_sum += value;
    }
    if ((compute & MAX) && value > m_max) {
        m_max = value;
    }
    if ((compute & MIN) && value < m_min) {
        m_min = value;
    }
    if (compute & SAMPLE_VARIANCE) {
        // Welford's method; the count is already incremented.
        if (m_reportCount <= 0) {
            m_mean = value;
            m_squaredDeviationSum = 0;
        } else {
            // For the values 2 and 4 the mean goes from 2 to 3 and the deviation sum from 0 to (4
            // - 3) * (4 - 2) = 2, so variance() returns 2 / 1 = 2.
            const double oldMean = m_mean;
            m_mean = oldMean + (value - oldMean) / m_reportCount;
            m_squaredDeviationSum += (value - m_mean) * (value - oldMean);
        }
    }
    if (compute & HISTOGRAM) {
        m_histogram[value] += 1.0;
    }
    if (compute & VALUES) {
        m_values.append(value);
    }
}

QString Stat::valueUnits() const {
    switch (m_type) {
    case DURATION_MSEC:
        return QStringLiteral("ms");
    case DURATION_NANOSEC:
        return QStringLiteral("ns");
    case DURATION_SEC:
        return QStringLiteral("s");
    default:
        return QString();
    }
}

double Stat::variance() const {
    return m_reportCount > 1 ? m_squaredDeviationSum / (m_reportCount - 1) : 0.0;
}
