/*
 * Reports the life of a scope to the statistics and, on request, to the debug log. Both
 * constructors hand their texts to initialize, which builds the tag, tracks the start and starts
 * the timer; the destructor uses the same tag for the end and the duration. The tag doubles as the
 * on/off state, so the destructor needs no second look at the developer mode.
 */
#include "util/trace.h"


#include "util/cmdlineargs.h"
#include "util/duration.h"
#include "util/experiment.h"
#include "util/logger.h"
#include "util/stat.h"

namespace {

const tarvo::Logger kLogger("Trace");

// Read anew at the start and at the end, so a mode switch inside the scope gives the two events
// different flags.
int traceFlags() {
    if (Experiment::isBase()) {
        return Stat::COUNT | Stat::STATS_BASE;
    }
    if (Experiment::isExperiment()) {
        return Stat::COUNT | Stat::STATS_EXPERIMENT;
    }
    return Stat::COUNT;
}

} // namespace

Trace::Trace(const char* tag, const char* arg, bool writeToLog, bool time)
        : m_writeToLog(writeToLog),
          m_time(time) {
    if (writeToLog || CommandLineArgs::instance().getDeveloper()) {
        initialize(QString::fromUtf8(tag ? tag : ""),
                arg ? QString::fromUtf8(arg) : QString());
    }
}

Trace::Trace(const char* tag, const QString& arg, bool writeToLog, bool time)
        : m_writeToLog(writeToLog),
          m_time(time) {
    if (writeToLog || CommandLineArgs::instance().getDeveloper()) {
        initialize(QString::fromUtf8(tag ? tag : ""), arg);
    }
}

void Trace::initialize(const QString& tag, const QString& arg) {
    // "load %1" with "a" becomes "load a"; with an empty argument the tag stays as it is.
    m_tag = arg.isEmpty() ? tag : tag.arg(arg);
    Stat::track(m_tag, Stat::EVENT_START, traceFlags(), 0.0);
    if (m_time) {
        m_timer.start();
    }
    if (m_writeToLog && tarvo::Logger::debugEnabled()) {
        kLogger.debug().noquote() << "START [" << m_tag << "]";
    }
}

Trace::~Trace() {
    // initialize never ran for an inactive trace, so there is no start to match.
    if (m_tag.isEmpty()) {
        return;
    }
    Stat::track(m_tag, Stat::EVENT_END, traceFlags(), 0.0);
    if (m_time) {
        // Read once, so that the log line and the statistics show the same value.
        const tarvo::Duration elapsed = m_timer.elapsed();
        if (m_writeToLog && tarvo::Logger::debugEnabled()) {
            kLogger.debug().noquote() << "END [" << m_tag << "] elapsed:"
                     << tarvo::DurationDebug(elapsed, tarvo::DurationDebug::kNanos);
        }
        // A key of its own, such as "load a_duration", keeps durations apart from the start and
        // end events.
        Stat::track(m_tag + QStringLiteral("_duration"),
                Stat::DURATION_NANOSEC,
                Stat::kTraceDurationCompute,
                static_cast<double>(elapsed.toIntegerNanos()));
    } else if (m_writeToLog && tarvo::Logger::debugEnabled()) {
        kLogger.debug().noquote() << "END [" << m_tag << "]";
    }
}
