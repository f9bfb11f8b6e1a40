#include "script/scriptwatchdog.h"

#include <QHash>
#include <QScriptContext>
#include <QScriptEngine>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <mutex>
#include <unistd.h>

#include "script/regexbuiltins.h"
#include "script/regexsteps.h"
#include "script/scriptchecks.h"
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

// The call that the program's functions make on entry (see boundBuiltIns).
const QString kCheckStatement = QStringLiteral("\"\".__tarvoScriptCheck();");

// Past these a built-in call is refused (elements of an array, characters
// of a string): far beyond what a preset or skin needs, yet each call
// stays well within a second.
constexpr int kMaxElements = 1 << 20;
constexpr int kMaxLength = 1 << 24;

// 0 when unknown. Read on every run, so through a descriptor kept open.
qint64 residentBytes() {
    static const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    static const long pageSize = sysconf(_SC_PAGESIZE);
    char buffer[128];
    const ssize_t size = fd < 0 ? -1 : ::pread(fd, buffer, sizeof(buffer) - 1, 0);
    if (size <= 0) {
        return 0;
    }
    buffer[size] = '\0';
    const char* pField = std::find(buffer, buffer + size, ' ');
    if (pField == buffer + size) {
        return 0;
    }
    return std::strtoll(pField + 1, nullptr, 10) * pageSize;
}

// Far below the engine's own limit: near that, a script that catches its
// overflows keeps the engine busy for minutes between two calls.
constexpr int kMaxDepth = 5000;
// Calls between two measurements of the depth.
constexpr int kDepthInterval = 16;

bool deeperThan(QScriptContext* pContext, int depth) {
    for (; pContext; pContext = pContext->parentContext()) {
        if (--depth < 0) {
            return true;
        }
    }
    return false;
}

QScriptValue checkFromScript(QScriptContext* pContext, QScriptEngine* pEngine) {
    ScriptWatchdog* pWatchdog = ScriptWatchdog::of(pEngine);
    if (pWatchdog && pWatchdog->checkFromScript()) {
        // Aborting: an error thrown now would replace the abort.
        return QScriptValue();
    }
    static thread_local int s_calls = 0;
    if (++s_calls % kDepthInterval == 0 && deeperThan(pContext, kMaxDepth)) {
        if (pWatchdog && pWatchdog->overflowed()) {
            return QScriptValue();
        }
        return pContext->throwError(QScriptContext::RangeError,
                QStringLiteral("Maximum call stack size exceeded."));
    }
    return QScriptValue();
}

QScriptValue refuseFromScript(QScriptContext* pContext, QScriptEngine* pEngine) {
    const QString what = pContext->argument(0).toString();
    ScriptWatchdog* pWatchdog = ScriptWatchdog::of(pEngine);
    if (pWatchdog && pWatchdog->isRunning()) {
        // Aborts at once: nothing after the refusal runs, no catch sees it.
        pWatchdog->stop(ScriptWatchdog::tr("at %1").arg(what));
        return QScriptValue();
    }
    if (pWatchdog) {
        pWatchdog->stop(ScriptWatchdog::tr("at %1").arg(what));
    }
    return pContext->throwError(QScriptContext::RangeError, what);
}

// Whether the text holds a regular expression nested too deep for the
// engine's compiler, which then stops the script.
bool refuseDeepRegex(const QString& text, QScriptEngine* pEngine) {
    if (!regexLiteralsTooDeep(text)) {
        return false;
    }
    if (ScriptWatchdog* pWatchdog = ScriptWatchdog::of(pEngine)) {
        pWatchdog->stop(ScriptWatchdog::tr("at a regular expression of groups nested deeper than %1")
                                .arg(kMaxRegexNesting));
    }
    return true;
}

QScriptValue instrumentFromScript(QScriptContext* pContext, QScriptEngine* pEngine) {
    const QString text = pContext->argument(0).toString();
    if (refuseDeepRegex(text, pEngine)) {
        return QString();
    }
    return kCheckStatement + insertScriptChecks(text, kCheckStatement);
}

QString withChecks(const QString& program) {
    if (!program.contains(QLatin1String("function")) && !program.contains(QLatin1String("eval"))) {
        return program;
    }
    const QString checked = insertScriptChecks(program, kCheckStatement);
    if (QScriptEngine::checkSyntax(checked).state() != QScriptSyntaxCheckResult::Valid &&
            QScriptEngine::checkSyntax(program).state() == QScriptSyntaxCheckResult::Valid) {
        // Misread by the scanner: runs as written, checked at its loops.
        kLogger.warning() << "Could not add the call checks to a script";
        return program;
    }
    return checked;
}

QScriptValue instrumentProgramFromScript(QScriptContext* pContext, QScriptEngine* pEngine) {
    const QString text = pContext->argument(0).toString();
    if (refuseDeepRegex(text, pEngine)) {
        return QString();
    }
    return withChecks(text);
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
    const QScriptValue refuse = m_pEngine->newFunction(refuseFromScript);
    boundRegexBuiltIns(m_pEngine, refuse, kMaxElements, kMaxLength);
    boundBuiltIns(m_pEngine,
            refuse,
            m_pEngine->newFunction(instrumentFromScript),
            m_pEngine->newFunction(instrumentProgramFromScript),
            m_pEngine->newFunction(::checkFromScript),
            kMaxElements,
            kMaxLength);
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
    if (isStopped() || refuseDeepRegex(program, m_pEngine)) {
        return QScriptValue();
    }
    const Entry entry(this, what);
    return m_pEngine->evaluate(withChecks(program), fileName, lineNumber);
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

bool ScriptWatchdog::checkFromScript() {
    if (!isRunning()) {
        return false;
    }
    if (!m_abortReason.isEmpty()) {
        // Again, until the script returns: a script that catches the
        // engine's own errors meets the abort at each call.
        m_pEngine->abortEvaluation();
        return true;
    }
    const qint64 elapsed = m_clock.elapsed();
    if (elapsed >= m_nextCheckMillis) {
        m_nextCheckMillis = elapsed + kCheckMillis;
        check();
    }
    return !m_abortReason.isEmpty();
}

bool ScriptWatchdog::overflowed() {
    if (!isRunning() || ++m_overflows <= kMaxOverflows) {
        return false;
    }
    abort(tr("after %1 stack overflows").arg(kMaxOverflows));
    return true;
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
    if (m_grownBytes + residentBytes() - m_startResidentBytes > m_limits.memoryBytes) {
        abort(memoryReason());
    }
}

QString ScriptWatchdog::memoryReason() const {
    return tr("after growing the program's memory by more than %1 MB")
            .arg(m_limits.memoryBytes / (1024 * 1024));
}

void ScriptWatchdog::addRunGrowth() {
    m_grownBytes = std::max<qint64>(0, m_grownBytes + residentBytes() - m_startResidentBytes);
    if (m_grownBytes <= m_limits.memoryBytes || !m_abortReason.isEmpty()) {
        return;
    }
    // What the engine would give back does not count.
    const qint64 before = residentBytes();
    m_pEngine->collectGarbage();
    malloc_trim(0);
    m_grownBytes -= std::max<qint64>(0, before - residentBytes());
    if (m_grownBytes > m_limits.memoryBytes) {
        m_abortReason = memoryReason();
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
    m_pWatchdog->m_startResidentBytes = residentBytes();
    m_pWatchdog->m_nextCheckMillis = kCheckMillis;
    m_pWatchdog->m_overflows = 0;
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
    pWatchdog->addRunGrowth();
    if (pWatchdog->m_abortReason.isEmpty()) {
        return;
    }
    pWatchdog->m_message = tr("Script stopped %1: %2; its engine runs no more scripts.")
                                   .arg(pWatchdog->m_abortReason, pWatchdog->m_what);
    pWatchdog->m_abortReason.clear();
    kLogger.warning().noquote() << pWatchdog->m_message;
    emit pWatchdog->stopped(pWatchdog->m_message);
}
