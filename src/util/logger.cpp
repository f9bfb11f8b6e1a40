#include "util/logger.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMessageLogger>

#include <atomic>
#include <mutex>

#include "util/ownerfiles.h"

namespace tarvo {

int g_logLevel = 1;
int g_logFlushLevel = 0;

namespace {

// Never destroyed: objects that go at exit (the application among them)
// may still write to it or close it.
QFile& logFile() {
    static QFile* const s_pLogFile = new QFile;
    return *s_pLogFile;
}

// Guards the log file; a std mutex, so that thread checkers see it.
std::mutex& logFileMutex() {
    static std::mutex s_mutex;
    return s_mutex;
}

// The handler that was installed before ours; ours passes every message on
// to it. Set while ours is part of the chain of handlers.
std::atomic<QtMessageHandler> s_previousHandler{nullptr};

// Guards installing and removing our handler.
std::mutex& handlerMutex() {
    static std::mutex s_mutex;
    return s_mutex;
}

// Whether our handler is part of the chain: it is on top, or a handler
// installed later passes messages on to it.
bool s_handlerInChain = false;

// Set while this thread writes into the log file: a message that the
// writing itself produces must not lock again.
thread_local bool t_writingLogFile = false;

// Debug and info messages of every category, plain qDebug and qInfo lines
// too, pass only as far as the log level lets them.
bool passesLogLevel(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return Logger::debugEnabled();
    case QtInfoMsg:
        return Logger::infoEnabled();
    default:
        return true;
    }
}

void writeMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!passesLogLevel(type)) {
        return;
    }
    const QtMessageHandler previousHandler = s_previousHandler.load();
    if (previousHandler) {
        previousHandler(type, context, message);
    }
    if (t_writingLogFile) {
        return;
    }
    t_writingLogFile = true;
    {
        std::lock_guard<std::mutex> locker(logFileMutex());
        QFile& file = logFile();
        if (file.isOpen()) {
            file.write(qFormatLogMessage(type, context, message).toUtf8() + '\n');
            if (type == QtCriticalMsg || type == QtFatalMsg) {
                // A fatal message ends the process right after this.
                file.flush();
            }
        }
    }
    t_writingLogFile = false;
}

const Logger kLogger("Logging");

// The log names the user's files: it is theirs alone, also where an older
// one was not. Only a regular file is narrowed, never a terminal or a pipe.
bool makeLogFile(QFile* pFile, const QString& directory) {
    if (!makeOwnerOnlyPath(directory) ||
            !openOwnerOnly(pFile, QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        return false;
    }
    struct stat status;
    if (::fstat(pFile->handle(), &status) == 0 && S_ISREG(status.st_mode) &&
            (status.st_mode & 077) != 0) {
        ::fchmod(pFile->handle(), 0600);
    }
    return true;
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

bool initialize(const QString& logDirectory, int logLevel) {
    tarvo::g_logLevel = logLevel;
    const QString path = QDir(logDirectory).filePath(QStringLiteral("tarvo.log"));
    bool opened = false;
    {
        std::lock_guard<std::mutex> locker(tarvo::logFileMutex());
        QFile& file = tarvo::logFile();
        file.close();
        file.setFileName(path);
        opened = tarvo::makeLogFile(&file, logDirectory);
    }
    {
        // Without a file too: the handler also filters Qt's output.
        std::lock_guard<std::mutex> locker(tarvo::handlerMutex());
        if (!tarvo::s_handlerInChain) {
            tarvo::s_previousHandler.store(qInstallMessageHandler(tarvo::writeMessage));
            tarvo::s_handlerInChain = true;
        }
    }
    if (!opened) {
        tarvo::kLogger.warning() << "initialize: cannot open the log file" << path;
        return false;
    }
    return true;
}

void shutdown() {
    {
        std::lock_guard<std::mutex> locker(tarvo::logFileMutex());
        tarvo::logFile().close();
        tarvo::logFile().setFileName(QString());
    }
    std::lock_guard<std::mutex> locker(tarvo::handlerMutex());
    if (!tarvo::s_handlerInChain) {
        return;
    }
    // Only a handler on top can be taken out. One installed after ours
    // passes messages on to ours and puts ours back when it goes: ours then
    // stays in the chain and only forwards, the file being closed.
    const QtMessageHandler previous = tarvo::s_previousHandler.load();
    const QtMessageHandler top = qInstallMessageHandler(previous);
    if (top == tarvo::writeMessage) {
        tarvo::s_handlerInChain = false;
    } else {
        qInstallMessageHandler(top);
    }
}

void flushLogFile() {
    std::lock_guard<std::mutex> locker(tarvo::logFileMutex());
    if (tarvo::logFile().isOpen()) {
        tarvo::logFile().flush();
    }
}

} // namespace Logging
