#include "util/logger.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMessageLogger>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "util/cuttext.h"
#include "util/ownerfiles.h"
#include "util/realtimethread.h"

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

// One message seen lately, for the repeat limit.
struct RecentMessage {
    bool used = false;
    QtMsgType type = QtDebugMsg;
    uint hash = 0;
    QByteArray category;
    QString text;
    qint64 windowStart = 0;
    int count = 0;
    int suppressed = 0;
};

qint64 steadyMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
            .count();
}

// The limits and what they counted; guarded by the log file's mutex, which
// every message took before the limits came.
struct LimitState {
    Logging::Limits limits;
    qint64 (*clock)() = steadyMillis;
    qint64 runBytes = 0;
    bool capReached = false;
    std::array<RecentMessage, 32> recent;
};

LimitState& limitState() {
    static LimitState* const s_pState = new LimitState;
    return *s_pState;
}

// A line to pass on to the previous handler once the lock is released.
struct PassedLine {
    QtMsgType type;
    QByteArray category; // empty: the message's own context
    QString text;
};

QMessageLogContext lineContext(const QByteArray& category) {
    return QMessageLogContext(nullptr, 0, nullptr, category.constData());
}

// Under the lock: counts the line against the run's cap, writes it into the
// file and lists it to be passed on. False once the cap is reached.
bool emitLine(LimitState* pState,
        QtMsgType type,
        const QMessageLogContext& context,
        const QString& text,
        const QByteArray& category,
        std::vector<PassedLine>* pPassed) {
    if (pState->capReached && type != QtFatalMsg) {
        return false;
    }
    QByteArray line = qFormatLogMessage(type, context, text).toUtf8();
    line.append('\n');
    if (type != QtFatalMsg && pState->runBytes + line.size() > pState->limits.runBytes) {
        pState->capReached = true;
        const QString capText =
                QStringLiteral("Logging - this run's log reached its cap of %1 bytes; no more "
                               "messages are written")
                        .arg(pState->limits.runBytes);
        const QByteArray capCategory("default");
        line = qFormatLogMessage(QtWarningMsg, lineContext(capCategory), capText).toUtf8();
        line.append('\n');
        if (logFile().isOpen()) {
            logFile().write(line);
            logFile().flush();
        }
        pPassed->push_back(PassedLine{QtWarningMsg, capCategory, capText});
        return false;
    }
    pState->runBytes += line.size();
    QFile& file = logFile();
    if (file.isOpen()) {
        file.write(line);
        if (type == QtCriticalMsg || type == QtFatalMsg) {
            // A fatal message ends the process right after this.
            file.flush();
        }
    }
    pPassed->push_back(PassedLine{type, category, text});
    return true;
}

void emitSummary(LimitState* pState, RecentMessage* pRecent, std::vector<PassedLine>* pPassed) {
    if (pRecent->suppressed > 0) {
        const QString text = QStringLiteral("%1 \u2026 repeated %2 more times within %3 ms")
                                     .arg(tarvo::cutText(pRecent->text),
                                             QString::number(pRecent->suppressed),
                                             QString::number(pState->limits.repeatWindowMillis));
        emitLine(pState,
                pRecent->type,
                lineContext(pRecent->category),
                text,
                pRecent->category,
                pPassed);
    }
    *pRecent = RecentMessage();
}

// Under the lock: summarises the messages whose window ended, then tells
// whether this one passes the repeat limit.
bool passesRepeatLimit(LimitState* pState,
        QtMsgType type,
        const QByteArray& category,
        const QString& text,
        std::vector<PassedLine>* pPassed) {
    const qint64 now = pState->clock();
    const qint64 window = pState->limits.repeatWindowMillis;
    RecentMessage* pSame = nullptr;
    RecentMessage* pFree = nullptr;
    RecentMessage* pYielding = nullptr;
    const uint hash = qHash(text) ^ qHash(category) ^ static_cast<uint>(type);
    for (RecentMessage& recent : pState->recent) {
        if (recent.used && now - recent.windowStart >= window) {
            emitSummary(pState, &recent, pPassed);
        }
        if (!recent.used) {
            if (!pFree) {
                pFree = &recent;
            }
            continue;
        }
        if (!pSame && recent.hash == hash && recent.type == type &&
                recent.category == category && recent.text == text) {
            pSame = &recent;
        }
        // The one to give way: seen least often, then the oldest.
        if (!pYielding || recent.count < pYielding->count ||
                (recent.count == pYielding->count && recent.windowStart < pYielding->windowStart)) {
            pYielding = &recent;
        }
    }
    if (pSame) {
        if (++pSame->count > pState->limits.repeats) {
            ++pSame->suppressed;
            return false;
        }
        return true;
    }
    RecentMessage* pSlot = pFree;
    if (!pSlot) {
        emitSummary(pState, pYielding, pPassed);
        pSlot = pYielding;
    }
    pSlot->used = true;
    pSlot->type = type;
    pSlot->hash = hash;
    pSlot->category = category;
    pSlot->text = text;
    pSlot->windowStart = now;
    pSlot->count = 1;
    pSlot->suppressed = 0;
    return true;
}

void passOn(QtMessageHandler previousHandler,
        const QMessageLogContext& context,
        const std::vector<PassedLine>& passed) {
    if (!previousHandler) {
        return;
    }
    for (const PassedLine& line : passed) {
        if (line.category.isEmpty()) {
            previousHandler(line.type, context, line.text);
        } else {
            previousHandler(line.type, lineContext(line.category), line.text);
        }
    }
}

// Under the lock: the summaries of every message that was held back.
void summariseAll(std::vector<PassedLine>* pPassed) {
    LimitState& state = limitState();
    for (RecentMessage& recent : state.recent) {
        if (recent.used) {
            emitSummary(&state, &recent, pPassed);
        }
    }
}

void writeMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!passesLogLevel(type)) {
        return;
    }
    const QtMessageHandler previousHandler = s_previousHandler.load();
    if (t_writingLogFile || isRealtimeThread()) {
        // A message that writing the file produces only passes on. The
        // real-time thread writes as it always did, without the limits.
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
                    file.flush();
                }
            }
        }
        t_writingLogFile = false;
        return;
    }
    std::vector<PassedLine> passed;
    t_writingLogFile = true;
    {
        std::lock_guard<std::mutex> locker(logFileMutex());
        LimitState& state = limitState();
        const QString text = message.size() > state.limits.lineLength
                ? cutText(message, state.limits.lineLength)
                : message;
        const QByteArray category(context.category ? context.category : "default");
        // A fatal message ends the process: it always passes.
        if (type == QtFatalMsg || passesRepeatLimit(&state, type, category, text, &passed)) {
            // The message's own context goes on with it.
            emitLine(&state, type, context, text, QByteArray(), &passed);
        }
    }
    t_writingLogFile = false;
    passOn(previousHandler, context, passed);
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
        tarvo::LimitState& state = tarvo::limitState();
        state.runBytes = 0;
        state.capReached = false;
        state.recent.fill(tarvo::RecentMessage());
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
    std::vector<tarvo::PassedLine> passed;
    {
        std::lock_guard<std::mutex> locker(tarvo::logFileMutex());
        tarvo::summariseAll(&passed);
        tarvo::logFile().close();
        tarvo::logFile().setFileName(QString());
    }
    tarvo::passOn(tarvo::s_previousHandler.load(), tarvo::lineContext("default"), passed);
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

void setLimits(const Limits& limits, qint64 (*clock)()) {
    std::lock_guard<std::mutex> locker(tarvo::logFileMutex());
    tarvo::LimitState& state = tarvo::limitState();
    state.limits = limits;
    state.clock = clock ? clock : tarvo::steadyMillis;
    state.runBytes = 0;
    state.capReached = false;
    state.recent.fill(tarvo::RecentMessage());
}

} // namespace Logging
