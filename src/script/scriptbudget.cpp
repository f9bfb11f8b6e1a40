/*
 * Charges the time of outermost entries into a script engine to that engine's budget, and stops
 * the engine through its watchdog when its time, nesting or callback chain passes a limit. A Run's
 * constructor raises the depth and the chain and, for the outermost entry, reads the clocks; its
 * destructor restores the chain and books the charge under the moment the run ended. The budgets
 * of one thread share t_runs, where sampled runs leave the processor share that scales the others.
 * Runs must end in the reverse order of their start, since each puts back the chain values that it
 * found.
 */
#include "script/scriptbudget.h"

#include <QHash>
#include <algorithm>

#include "script/scriptclock.h"
#include "script/scriptwatchdog.h"

namespace {

// The budgets made on this thread, by engine.
QHash<const QScriptEngine*, ScriptBudget*>& budgets() {
    static thread_local QHash<const QScriptEngine*, ScriptBudget*> registry;
    return registry;
}

constexpr qint64 kNanosPerMilli = 1000 * 1000;

// The runs of this thread's engines: the processor's share that the
// sampled ones got (their processor time over their precise time, of
// about the last half second), when the last one started, and the chain
// link of the innermost run.
struct ThreadRuns {
    qint64 sampledCpuNanos = 0;
    qint64 sampledWallNanos = 0;
    qint64 lastSampleNanos = -1;
    int chain = -1;
};

thread_local ThreadRuns t_runs;

constexpr qint64 kShareSpanNanos = 500 * kNanosPerMilli;

} // namespace

ScriptBudget::ScriptBudget(ScriptWatchdog* pWatchdog,
        QScriptEngine* pEngine,
        Limits limits,
        const QString& owner,
        QObject* pParent)
        : QObject(pParent),
          m_pWatchdog(pWatchdog),
          m_pEngine(pEngine),
          m_limits(limits),
          m_owner(owner) {
    m_timeTimer.setSingleShot(true);
    connect(&m_timeTimer, &QTimer::timeout, this, &ScriptBudget::checkTime);
    budgets().insert(m_pEngine, this);
}

ScriptBudget::~ScriptBudget() {
    const auto it = budgets().constFind(m_pEngine);
    // Another budget made later for the same engine takes over the entry, so it is removed here
    // only while it still points to this one.
    if (it != budgets().constEnd() && it.value() == this) {
        budgets().erase(it);
    }
}

// static
ScriptBudget* ScriptBudget::of(const QScriptEngine* pEngine) {
    return budgets().value(pEngine, nullptr);
}

// static
int ScriptBudget::threadChain() {
    return t_runs.chain;
}

// static
qint64 ScriptBudget::nowNanos() {
    return scriptclock::coarseNanos();
}

// static
qint64 ScriptBudget::chargeOf(qint64 wallNanos) {
    const ThreadRuns& runs = t_runs;
    if (runs.sampledWallNanos <= 0 || runs.sampledCpuNanos >= runs.sampledWallNanos) {
        return wallNanos;
    }
    // A run of 8 ms, when the samples got 30 ms of processor time in 40 ms, is charged 8 * 30 / 40
    // = 6 ms. The product of two nanosecond counts can leave the range of qint64, hence the long
    // double.
    return static_cast<qint64>(static_cast<long double>(wallNanos) * runs.sampledCpuNanos /
            runs.sampledWallNanos);
}

qint64 ScriptBudget::spentNanos() const {
    const qint64 now = nowNanos();
    return spentBefore(now) + (m_depth > 0 ? chargeOf(now - m_runStartNanos) : 0);
}

qint64 ScriptBudget::spentBefore(qint64 nowNanos) const {
    if (m_limits.windowMillis <= 0) {
        return m_lifeNanos;
    }
    // With a window of 10 s a tenth is 1 s, so at 23.4 s the number is 23 and the slots numbered
    // 14 to 23 count. A slot with an older number is passed over, so nothing has to clear slots
    // while no script runs.
    const qint64 tenth = nowNanos / (m_limits.windowMillis * kNanosPerMilli / kSlots);
    qint64 spent = 0;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (m_slotTenth[slot] > tenth - kSlots) {
            spent += m_slotNanos[slot];
        }
    }
    return spent;
}

void ScriptBudget::add(qint64 endNanos, qint64 nanos) {
    if (m_limits.windowMillis <= 0) {
        m_lifeNanos += nanos;
        return;
    }
    const qint64 tenth = endNanos / (m_limits.windowMillis * kNanosPerMilli / kSlots);
    const int slot = static_cast<int>(tenth % kSlots);
    if (m_slotTenth[slot] != tenth) {
        m_slotTenth[slot] = tenth;
        m_slotNanos[slot] = 0;
    }
    m_slotNanos[slot] += nanos;
}

QString ScriptBudget::timeReason() const {
    if (m_limits.windowMillis <= 0) {
        return tr("after the scripts of %1 took %2 ms in all")
                .arg(m_owner, QString::number(m_limits.timeMillis));
    }
    return tr("after the scripts of %1 took %2 ms within %3 s")
            .arg(m_owner,
                    QString::number(m_limits.timeMillis),
                    QString::number(m_limits.windowMillis / 1000.0));
}

void ScriptBudget::stop(const QString& reason) {
    if (!m_pWatchdog->isStopped()) {
        m_pWatchdog->stop(reason);
    }
}

void ScriptBudget::checkTime() {
    if (m_depth == 0 || m_pWatchdog->isStopped()) {
        return;
    }
    const qint64 left = m_limits.timeMillis * kNanosPerMilli - spentNanos();
    if (left <= 0) {
        stop(timeReason());
        return;
    }
    m_timeTimer.start(static_cast<int>(left / kNanosPerMilli) + 1);
}

ScriptBudget::Run::Run(ScriptBudget* pBudget, int chain)
        : m_pBudget(pBudget) {
    if (!m_pBudget) {
        return;
    }
    ScriptBudget& budget = *m_pBudget;
    m_outerChain = budget.m_chain;
    budget.m_chain = std::max(budget.m_chain, chain);
    m_outerThreadChain = t_runs.chain;
    t_runs.chain = budget.m_chain;
    if (budget.m_pWatchdog->isStopped()) {
        m_refused = true;
        // The destructor lowers the depth for a refused run as well, so it must be raised before
        // this early return.
        ++budget.m_depth;
        return;
    }
    if (budget.m_depth++ == 0) {
        budget.m_runStartNanos = nowNanos();
        ThreadRuns& runs = t_runs;
        if (runs.lastSampleNanos < 0 ||
                budget.m_runStartNanos - runs.lastSampleNanos >= kSampleMillis * kNanosPerMilli) {
            runs.lastSampleNanos = budget.m_runStartNanos;
            m_sampled = true;
            m_cpuStartNanos = scriptclock::threadCpuNanos();
            m_preciseStartNanos = scriptclock::preciseNanos();
        }
        const qint64 left =
                budget.m_limits.timeMillis * kNanosPerMilli - budget.spentBefore(budget.m_runStartNanos);
        if (left <= 0) {
            m_refused = true;
            budget.stop(budget.timeReason());
            return;
        }
        // With at least a whole run's time left, the watchdog's own limit on the run comes first
        // and no timer is needed. The division rounds down, so one millisecond is added to keep
        // the timer from firing before the time is used up.
        if (left < budget.m_limits.runMillis * kNanosPerMilli) {
            budget.m_timeTimer.start(static_cast<int>(left / kNanosPerMilli) + 1);
        }
    }
    if (budget.m_limits.maxDepth > 0 && budget.m_depth > budget.m_limits.maxDepth) {
        m_refused = true;
        budget.stop(tr("after the calls of %1 nested %2 deep in one another")
                            .arg(budget.m_owner, QString::number(budget.m_limits.maxDepth)));
        return;
    }
    if (budget.m_limits.maxChain > 0 && budget.m_chain > budget.m_limits.maxChain) {
        m_refused = true;
        budget.stop(tr("after the callbacks of %1 caused one another %2 times in a row")
                            .arg(budget.m_owner, QString::number(budget.m_limits.maxChain)));
    }
}

ScriptBudget::Run::~Run() {
    if (!m_pBudget) {
        return;
    }
    ScriptBudget& budget = *m_pBudget;
    budget.m_chain = m_outerChain;
    t_runs.chain = m_outerThreadChain;
    // A nested run books nothing: its time lies within the span of the outermost one.
    if (--budget.m_depth > 0) {
        return;
    }
    budget.m_timeTimer.stop();
    if (m_refused) {
        return;
    }
    const qint64 end = nowNanos();
    qint64 charge = 0;
    if (m_sampled) {
        charge = scriptclock::threadCpuNanos() - m_cpuStartNanos;
        ThreadRuns& runs = t_runs;
        // Halving both sums keeps their ratio, 400 of 600 becoming 200 of 300, but lets the next
        // sample weigh more, so the share follows a machine that turns busy or idle.
        if (runs.sampledWallNanos > kShareSpanNanos) {
            runs.sampledCpuNanos /= 2;
            runs.sampledWallNanos /= 2;
        }
        runs.sampledCpuNanos += charge;
        runs.sampledWallNanos += scriptclock::preciseNanos() - m_preciseStartNanos;
    } else {
        charge = chargeOf(end - budget.m_runStartNanos);
    }
    budget.add(end, charge);
    if (!budget.m_pWatchdog->isStopped() &&
            budget.spentBefore(end) >= budget.m_limits.timeMillis * kNanosPerMilli) {
        budget.stop(budget.timeReason());
    }
}
