#include "util/logger.h"

#include <QFile>
#include <QLoggingCategory>
#include <QMessageLogger>
#include <QMutex>
#include <QMutexLocker>

namespace tarvo {

int g_logLevel = 1;
int g_logFlushLevel = 0;

namespace {

QFile& logFile() {
    static QFile s_logFile;
    return s_logFile;
}

QMutex& logFileMutex() {
    static QMutex s_mutex;
    return s_mutex;
}

// A stream from a logger whose level is closed composes into nothing:
// messages of this category are never written.
const QLoggingCategory& closedCategory() {
    static QLoggingCategory* s_pCategory = [] {
        auto* pCategory = new QLoggingCategory("default");
        pCategory->setEnabled(QtDebugMsg, false);
        pCategory->setEnabled(QtInfoMsg, false);
        return pCategory;
    }();
    return *s_pCategory;
}

} // namespace

Logger::Logger(const char* name) {
    if (name && *name) {
        m_preamble = QByteArray(name) + " -";
    }
}

QDebug Logger::stream(QDebug dbg) const {
    if (!m_preamble.isEmpty()) {
        dbg << m_preamble.constData();
    }
    return dbg;
}

QDebug Logger::trace() const {
    QMessageLogger logger(__FILE__, __LINE__, Q_FUNC_INFO, "default");
    return stream(traceEnabled() ? logger.debug() : logger.debug(closedCategory()));
}

QDebug Logger::debug() const {
    QMessageLogger logger(__FILE__, __LINE__, Q_FUNC_INFO, "default");
    return stream(debugEnabled() ? logger.debug() : logger.debug(closedCategory()));
}

QDebug Logger::info() const {
    QMessageLogger logger(__FILE__, __LINE__, Q_FUNC_INFO, "default");
    return stream(infoEnabled() ? logger.info() : logger.info(closedCategory()));
}

QDebug Logger::warning() const {
    return stream(QMessageLogger(__FILE__, __LINE__, Q_FUNC_INFO, "default").warning());
}

QDebug Logger::critical() const {
    return stream(QMessageLogger(__FILE__, __LINE__, Q_FUNC_INFO, "default").critical());
}

} // namespace tarvo

namespace Logging {

void flushLogFile() {
    QMutexLocker locker(&tarvo::logFileMutex());
    if (tarvo::logFile().isOpen()) {
        tarvo::logFile().flush();
    }
}

} // namespace Logging
