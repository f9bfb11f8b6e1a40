#include "script/scriptwatchdog.h"

#include <QFile>
#include <QHash>
#include <QScriptEngine>
#include <QSet>
#include <QThread>
#include <mutex>
#include <unistd.h>

#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("ScriptWatchdog");

// The threads that quit; any thread.
std::mutex s_quittingMutex;
QSet<const QThread*> s_quittingThreads;

bool isQuitting(const QThread* pThread) {
    const std::lock_guard<std::mutex> lock(s_quittingMutex);
    return s_quittingThreads.contains(pThread);
}

// The watchdogs made on this thread, by engine.
QHash<const QScriptEngine*, ScriptWatchdog*>& watchdogs() {
    static thread_local QHash<const QScriptEngine*, ScriptWatchdog*> registry;
    return registry;
}

// 0 when unknown.
qint64 residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2) {
        return 0;
    }
    return fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

} // namespace

ScriptWatchdog::ScriptWatchdog(QScriptEngine* pEngine, Limits limits, QObject* pParent)
        : QObject(pParent),
          m_pEngine(pEngine),
          m_limits(limits) {
    m_pEngine->setProcessEventsInterval(kCheckMillis);
    m_checkTimer.setInterval(kCheckMillis);
    connect(&m_checkTimer, &QTimer::timeout, this, &ScriptWatchdog::check);
    watchdogs().insert(m_pEngine, this);
}

ScriptWatchdog::~ScriptWatchdog() {
    watchdogs().remove(m_pEngine);
}

// static
ScriptWatchdog* ScriptWatchdog::of(const QScriptEngine* pEngine) {
    return watchdogs().value(pEngine, nullptr);
}

// static
bool ScriptWatchdog::isScriptRunning() {
    for (const ScriptWatchdog* pWatchdog : qAsConst(watchdogs())) {
        if (pWatchdog->isRunning()) {
            return true;
        }
    }
    return false;
}

// static
void ScriptWatchdog::stopRunningScripts(const QString& reason) {
    for (ScriptWatchdog* pWatchdog : qAsConst(watchdogs())) {
        if (pWatchdog->isRunning()) {
            pWatchdog->abort(reason);
        }
    }
}

// static
void ScriptWatchdog::stopForQuit(const QThread* pThread) {
    const std::lock_guard<std::mutex> lock(s_quittingMutex);
    s_quittingThreads.insert(pThread);
}

// static
void ScriptWatchdog::quitDone(const QThread* pThread) {
    const std::lock_guard<std::mutex> lock(s_quittingMutex);
    s_quittingThreads.remove(pThread);
}

QScriptValue ScriptWatchdog::evaluate(const QString& program,
        const QString& fileName,
        int lineNumber,
        const QString& what) {
    if (isStopped()) {
        return QScriptValue();
    }
    const Entry entry(this, what);
    return m_pEngine->evaluate(program, fileName, lineNumber);
}

QScriptValue ScriptWatchdog::call(QScriptValue function,
        const QScriptValue& thisObject,
        const QScriptValueList& args,
        const QString& what) {
    if (isStopped()) {
        return QScriptValue();
    }
    const Entry entry(this, what);
    // The engine aborts only while it counts as evaluating, which a bare
    // call does not.
    m_pEngine->pushContext();
    const QScriptValue result = function.call(thisObject, args);
    m_pEngine->popContext();
    return result;
}

void ScriptWatchdog::stop(const QString& reason) {
    if (isRunning()) {
        abort(reason);
        return;
    }
    if (isStopped()) {
        return;
    }
    m_message = tr("Scripts stopped %1.").arg(reason);
    kLogger.warning().noquote() << m_message;
    emit stopped(m_message);
}

void ScriptWatchdog::check() {
    if (!isRunning() || !m_abortReason.isEmpty()) {
        return;
    }
    if (isQuitting(thread())) {
        abort(tr("as the program quits"));
        return;
    }
    if (m_clock.elapsed() > m_limits.timeMillis) {
        abort(tr("after %1 ms").arg(m_limits.timeMillis));
        return;
    }
    const qint64 resident = residentBytes();
    if (m_startResidentBytes == 0) {
        // Short scripts never reach a check; they pay no reading.
        m_startResidentBytes = resident;
    } else if (resident - m_startResidentBytes > m_limits.memoryBytes) {
        abort(tr("after growing the program's memory by more than %1 MB")
                        .arg(m_limits.memoryBytes / (1024 * 1024)));
    }
}

void ScriptWatchdog::abort(const QString& reason) {
    if (!m_abortReason.isEmpty()) {
        return;
    }
    m_abortReason = reason;
    // Holds for every level: each stops at its next check.
    m_pEngine->abortEvaluation();
}

ScriptWatchdog::Entry::Entry(ScriptWatchdog* pWatchdog, const QString& what)
        : m_pWatchdog(pWatchdog) {
    if (m_pWatchdog->m_depth++ > 0) {
        return;
    }
    m_pWatchdog->m_what = what;
    m_pWatchdog->m_startResidentBytes = 0;
    m_pWatchdog->m_clock.start();
    m_pWatchdog->m_checkTimer.start();
}

ScriptWatchdog::Entry::~Entry() {
    ScriptWatchdog* const pWatchdog = m_pWatchdog;
    if (!pWatchdog->m_abortReason.isEmpty()) {
        // Reported below as a stop, not as an error of the script.
        pWatchdog->m_pEngine->clearExceptions();
    }
    if (--pWatchdog->m_depth > 0) {
        return;
    }
    pWatchdog->m_checkTimer.stop();
    if (pWatchdog->m_abortReason.isEmpty()) {
        return;
    }
    pWatchdog->m_message = tr("Script stopped %1: %2; its engine runs no more scripts.")
                                   .arg(pWatchdog->m_abortReason, pWatchdog->m_what);
    pWatchdog->m_abortReason.clear();
    kLogger.warning().noquote() << pWatchdog->m_message;
    emit pWatchdog->stopped(pWatchdog->m_message);
}
