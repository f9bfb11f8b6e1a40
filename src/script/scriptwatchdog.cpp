#include "script/scriptwatchdog.h"

#include <QHash>
#include <QRandomGenerator>
#include <QScriptContext>
#include <QScriptEngine>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <time.h>

#include "script/regexbuiltins.h"
#include "script/regexsteps.h"
#include "script/scriptchecks.h"
#include "script/scriptclock.h"
#include "script/scriptmemory.h"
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

// The name under which an engine's functions find their check (see
// boundBuiltIns): the engine's own, which none of its scripts can guess.
QString newCheckName() {
    return QStringLiteral("__tarvoCheck%1")
            .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

// Past these a built-in call is refused (elements of an array, characters
// of a string, names listed at once): far beyond what a preset or skin
// needs, yet each call stays well within a second and a few MB.
// Function calls check every kCallsPerCheck calls.
constexpr BuiltInBounds kBounds{1 << 20, 1 << 24, 1 << 16, ScriptWatchdog::kCallsPerCheck};

// Read twice a call: the coarse clock costs no system call and little
// time, and ticks often enough for limits of tens of milliseconds.
qint64 coarseMillis() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return qint64{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

// Who the script library's memory on this thread is charged to: the
// engine whose run is the innermost, between runs the last one's for what
// the library gives back (a collection of its garbage), none for what it
// takes (a new engine's start).
struct MemoryOwner {
    ScriptWatchdog* pOwner = nullptr;
    bool inRun = false;
    qint64 settledBytes = 0; // the thread's count at the last settling
};

thread_local MemoryOwner t_memoryOwner;

// Far below the engine's own limit: near that, a script that catches its
// overflows keeps the engine busy for minutes between two calls. The
// engine's stack holds about 512 Ki registers of 8 bytes, so a function
// of many locals reaches it long before kMaxDepth calls: the stack's use
// is bounded too, at half of it.
constexpr int kMaxDepth = 5000;
constexpr std::ptrdiff_t kMaxStackBytes = std::ptrdiff_t{2} << 20;

// A context is its frame on the engine's register stack, so the distance
// between two that follow each other is what the inner one uses of it.
// The outermost lies elsewhere: a step that could not be on the stack
// with the bound to spare is not counted.
bool deeperThan(QScriptContext* pContext, int depth, std::ptrdiff_t stackBytes) {
    std::ptrdiff_t used = 0;
    const char* pInner = nullptr;
    for (; pContext; pContext = pContext->parentContext()) {
        if (--depth < 0) {
            return true;
        }
        const char* const pFrame = reinterpret_cast<const char*>(pContext);
        if (pInner) {
            const std::ptrdiff_t step = std::abs(pInner - pFrame);
            if (step < stackBytes) {
                used += step;
            }
        }
        pInner = pFrame;
    }
    return used > stackBytes;
}

QScriptValue checkFromScript(QScriptContext* pContext, QScriptEngine* pEngine) {
    ScriptWatchdog* pWatchdog = ScriptWatchdog::of(pEngine);
    if (pWatchdog && pWatchdog->checkFromScript()) {
        // Aborting: an error thrown now would replace the abort. True
        // tells the calls to check each time until the script returns.
        return QScriptValue(true);
    }
    if (deeperThan(pContext, kMaxDepth, kMaxStackBytes)) {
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

QString misreadReason() {
    return ScriptWatchdog::tr("at a script whose functions could not be checked");
}

// The program with its checks, its regular expression literals made ours
// (see regexLiteralExpression).
QString insertChecks(const QString& program, QScriptEngine* pEngine, const QString& statement) {
    const ScriptWatchdog* const pWatchdog = ScriptWatchdog::of(pEngine);
    return insertScriptChecks(
            program,
            statement,
            [pEngine](const QString& body, const QString& flags) {
                return regexLiteralExpression(pEngine, body, flags);
            },
            pWatchdog ? pWatchdog->loopCheck() : QString());
}

// The body of a function made by the Function constructor. Its data is
// the engine's check statement.
QScriptValue instrumentFromScript(QScriptContext* pContext, QScriptEngine* pEngine) {
    const QString body = pContext->argument(0).toString();
    if (refuseDeepRegex(body, pEngine)) {
        return QScriptValue();
    }
    const QString statement = pContext->callee().data().toString();
    const QString checked = insertChecks(body, pEngine, statement);
    const auto valid = [](const QString& text) {
        return QScriptEngine::checkSyntax(QStringLiteral("(function () {\n%1\n})").arg(text))
                       .state() == QScriptSyntaxCheckResult::Valid;
    };
    if (checked.size() != body.size() && !valid(checked) && valid(body)) {
        if (ScriptWatchdog* pWatchdog = ScriptWatchdog::of(pEngine)) {
            pWatchdog->stop(misreadReason());
        }
        return QScriptValue();
    }
    return statement + checked;
}

// The program with its checks; empty and misread set when the scanner
// misread it (the program is valid, what it made of it is not).
QString withChecks(const QString& program,
        QScriptEngine* pEngine,
        const QString& statement,
        bool* pMisread) {
    *pMisread = false;
    const QString checked = insertChecks(program, pEngine, statement);
    if (checked.size() == program.size()) {
        return program;
    }
    if (QScriptEngine::checkSyntax(checked).state() != QScriptSyntaxCheckResult::Valid &&
            QScriptEngine::checkSyntax(program).state() == QScriptSyntaxCheckResult::Valid) {
        // Run as written, its functions could run unchecked.
        *pMisread = true;
        return QString();
    }
    return checked;
}

// What "".__tarvoScriptEvalText(eval, text) makes of the text given to a
// call of eval by its name: the text, marked for the caller's scope.
QScriptValue evalTextFromScript(QScriptContext* pContext, QScriptEngine* pEngine) {
    const QScriptValue text = pContext->argument(1);
    const QScriptValue eval = pEngine->globalObject().property(QStringLiteral("eval"));
    if (!pContext->argument(0).strictlyEquals(eval) || !text.isString() ||
            !eval.data().isString()) {
        return text;
    }
    QScriptValue marked = pEngine->newObject();
    marked.setData(text);
    return marked;
}

// The global eval: runs the text with its checks, in the caller's scope
// when marked so (a call by the name eval), else in the global scope. Its
// data is the engine's check statement.
QScriptValue evalFromScript(QScriptContext* pContext, QScriptEngine* pEngine) {
    const QScriptValue argument = pContext->argument(0);
    const bool direct = argument.isObject() && argument.data().isString();
    if (!direct && !argument.isString()) {
        return argument;
    }
    const QString text = direct ? argument.data().toString() : argument.toString();
    if (refuseDeepRegex(text, pEngine)) {
        return QScriptValue();
    }
    if (text.size() > kMaxScriptProgramLength) {
        const QString what = QStringLiteral("eval of more than %1 characters")
                                     .arg(kMaxScriptProgramLength);
        if (ScriptWatchdog* pWatchdog = ScriptWatchdog::of(pEngine)) {
            pWatchdog->stop(ScriptWatchdog::tr("at %1").arg(what));
            return QScriptValue();
        }
        return pContext->throwError(QScriptContext::RangeError, what);
    }
    bool misread = false;
    const QString program =
            withChecks(text, pEngine, pContext->callee().data().toString(), &misread);
    if (misread) {
        ScriptWatchdog* pWatchdog = ScriptWatchdog::of(pEngine);
        if (pWatchdog) {
            pWatchdog->stop(misreadReason());
            return QScriptValue();
        }
        return pContext->throwError(QScriptContext::SyntaxError, misreadReason());
    }
    QScriptContext* pCaller = pContext->parentContext();
    if (direct && pCaller) {
        // The caller's scope chain, innermost last pushed; its first
        // variable object takes the declarations, as eval does.
        const QScriptValueList chain = pCaller->scopeChain();
        if (chain.size() >= 2) {
            pContext->setActivationObject(chain.at(chain.size() - 2));
            for (int i = chain.size() - 3; i >= 0; --i) {
                pContext->pushScope(chain.at(i));
            }
        } else if (!chain.isEmpty()) {
            pContext->setActivationObject(chain.at(0));
        }
        pContext->setThisObject(pCaller->thisObject());
    } else {
        pContext->setActivationObject(pEngine->globalObject());
        pContext->setThisObject(pEngine->globalObject());
    }
    const QScriptValue result = pEngine->evaluate(program);
    // After it: a stop asked for before would end only the evaluation of
    // the text, which starts afresh.
    chargeScriptWork(pEngine, text.size());
    return result;
}

} // namespace

ScriptWatchdog::ScriptWatchdog(QScriptEngine* pEngine, Limits limits, QObject* pParent)
        : QObject(pParent),
          m_pEngine(pEngine),
          m_limits(limits),
          m_checkName(newCheckName()),
          m_checkStatement(scriptCheckStatement(m_checkName)),
          m_loopCheck(scriptLoopCheck(m_checkName)) {
    m_pEngine->setProcessEventsInterval(kCheckMillis);
    m_checkTimer.setInterval(kCheckMillis);
    connect(&m_checkTimer, &QTimer::timeout, this, &ScriptWatchdog::check);
    watchdogs().insert(m_pEngine, this);
    QScriptValue eval = m_pEngine->newFunction(evalFromScript, 1);
    // Tells evalText too that this is the engine's own.
    eval.setData(m_checkStatement);
    QScriptValue instrument = m_pEngine->newFunction(instrumentFromScript);
    instrument.setData(m_checkStatement);
    const QScriptValue refuse = m_pEngine->newFunction(refuseFromScript);
    boundRegexBuiltIns(m_pEngine, refuse, kBounds.maxElements, kBounds.maxLength);
    boundBuiltIns(m_pEngine,
            refuse,
            instrument,
            eval,
            m_pEngine->newFunction(evalTextFromScript),
            m_pEngine->newFunction(::checkFromScript),
            m_checkName,
            kBounds);
}

ScriptWatchdog::~ScriptWatchdog() {
    watchdogs().remove(m_pEngine);
    if (t_memoryOwner.pOwner == this) {
        settleMemory();
        t_memoryOwner.pOwner = nullptr;
        t_memoryOwner.inRun = false;
    }
}

// static
void ScriptWatchdog::settleMemory() {
    MemoryOwner& owner = t_memoryOwner;
    const qint64 bytes = scriptmemory::threadBytes();
    const qint64 grown = bytes - owner.settledBytes;
    owner.settledBytes = bytes;
    if (owner.pOwner && (owner.inRun || grown < 0)) {
        owner.pOwner->m_grownBytes = std::max<qint64>(0, owner.pOwner->m_grownBytes + grown);
    }
}

void ScriptWatchdog::claimMemory() {
    if (t_memoryOwner.inRun || t_memoryOwner.pOwner == this) {
        return;
    }
    settleMemory();
    t_memoryOwner.pOwner = this;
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
        const ScriptWhat& what) {
    if (isStopped() || refuseDeepRegex(program, m_pEngine)) {
        return QScriptValue();
    }
    const Entry entry(this, what);
    bool misread = false;
    const QString checked = withChecks(program, m_pEngine, m_checkStatement, &misread);
    if (misread) {
        abort(misreadReason());
        return QScriptValue();
    }
    return m_pEngine->evaluate(checked, fileName, lineNumber);
}

QScriptValue ScriptWatchdog::call(QScriptValue function,
        const QScriptValue& thisObject,
        const QScriptValueList& args,
        const ScriptWhat& what) {
    if (isStopped()) {
        return QScriptValue();
    }
    const Entry entry(this, what);
    return function.call(thisObject, args);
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
        // engine's own errors meets the abort at every check.
        abortEngine();
        return true;
    }
    const qint64 elapsed = runMillis();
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
    if (!isRunning()) {
        // Idle: the timer runs on over a burst of short runs only.
        m_checkTimer.stop();
        return;
    }
    if (!m_abortReason.isEmpty()) {
        return;
    }
    if (isQuitting(thread())) {
        abort(tr("as the program quits"));
        return;
    }
    if (ranMillis() > m_limits.timeMillis) {
        abort(tr("after %1 ms").arg(m_limits.timeMillis));
        return;
    }
    settleMemory();
    if (m_grownBytes > m_limits.memoryBytes) {
        abort(memoryReason());
    }
}

qint64 ScriptWatchdog::runMillis() const {
    return coarseMillis() - m_runStartMillis;
}

qint64 ScriptWatchdog::ranMillis() {
    // Up to the first check by the clock, from there by the thread's time.
    const qint64 cpuNanos = scriptclock::threadCpuNanos();
    if (m_runCpuStartNanos < 0) {
        m_runCpuStartNanos = cpuNanos;
        m_runCpuStartMillis = runMillis();
    }
    return m_runCpuStartMillis + (cpuNanos - m_runCpuStartNanos) / 1000000;
}

QString ScriptWatchdog::memoryReason() const {
    return tr("after growing its memory by more than %1 MB")
            .arg(m_limits.memoryBytes / (1024 * 1024));
}

void ScriptWatchdog::addRunGrowth() {
    // Still the run's: what the collection gives back is its own.
    settleMemory();
    if (m_grownBytes <= m_limits.memoryBytes || !m_abortReason.isEmpty()) {
        return;
    }
    // What the engine would give back does not count.
    m_pEngine->collectGarbage();
    settleMemory();
    if (m_grownBytes > m_limits.memoryBytes) {
        m_abortReason = memoryReason();
    }
}

void ScriptWatchdog::abort(const QString& reason) {
    if (!m_abortReason.isEmpty()) {
        return;
    }
    m_abortReason = reason;
    abortEngine();
}

void ScriptWatchdog::abortEngine() {
    // Holds for every level: each stops at its next check. The engine
    // aborts only while it counts as evaluating, which a bare call does
    // not; a context pushed for the moment makes it count (a call pushes
    // none: that would cost more than the rest of the call).
    if (m_pEngine->isEvaluating()) {
        m_pEngine->abortEvaluation();
        return;
    }
    m_pEngine->pushContext();
    m_pEngine->abortEvaluation();
    m_pEngine->popContext();
}

ScriptWatchdog::Entry::Entry(ScriptWatchdog* pWatchdog, const ScriptWhat& what)
        : m_pWatchdog(pWatchdog) {
    if (m_pWatchdog->m_depth++ > 0) {
        return;
    }
    pWatchdog->m_pWhat = &what;
    if (pWatchdog->m_pRunning) {
        pWatchdog->m_pRunning->store(true, std::memory_order_release);
    }
    pWatchdog->m_runStartMillis = coarseMillis();
    pWatchdog->m_runCpuStartNanos = -1;
    settleMemory();
    m_pOuterOwner = t_memoryOwner.pOwner;
    m_outerInRun = t_memoryOwner.inRun;
    t_memoryOwner.pOwner = pWatchdog;
    t_memoryOwner.inRun = true;
    pWatchdog->m_nextCheckMillis = kCheckMillis;
    pWatchdog->m_overflows = 0;
    if (!pWatchdog->m_checkTimer.isActive()) {
        pWatchdog->m_checkTimer.start();
    }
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
    if (pWatchdog->m_pRunning) {
        pWatchdog->m_pRunning->store(false, std::memory_order_release);
    }
    pWatchdog->addRunGrowth();
    if (m_outerInRun) {
        t_memoryOwner.pOwner = m_pOuterOwner;
    } else {
        t_memoryOwner.inRun = false;
    }
    if (pWatchdog->m_abortReason.isEmpty()) {
        return;
    }
    pWatchdog->m_message = tr("Script stopped %1: %2; its engine runs no more scripts.")
                                   .arg(pWatchdog->m_abortReason, pWatchdog->m_pWhat->describe());
    pWatchdog->m_abortReason.clear();
    kLogger.warning().noquote() << pWatchdog->m_message;
    emit pWatchdog->stopped(pWatchdog->m_message);
}
