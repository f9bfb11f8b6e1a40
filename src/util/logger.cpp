#include "util/logger.h"

#include <QFile>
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
    return stream(QMessageLogger(__FILE__, __LINE__, Q_FUNC_INFO, "default").debug());
}

QDebug Logger::debug() const {
    return stream(QMessageLogger(__FILE__, __LINE__, Q_FUNC_INFO, "default").debug());
}

QDebug Logger::info() const {
    return stream(QMessageLogger(__FILE__, __LINE__, Q_FUNC_INFO, "default").info());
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
