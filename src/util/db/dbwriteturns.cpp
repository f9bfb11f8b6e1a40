/*
 * Lets other writers in between the write batches of background threads. A busy handler call on an
 * unmarked thread, or waitForTurn(), publishes a request as one lapse time shared by all threads;
 * background writers poll it in yieldWhileTurnRequested() until turnTaken() clears it, it lapses
 * or they are cancelled. Because requests lapse, a requester that never writes can't hold
 * background work up for good. Wait times, limits and the background mark are kept per thread.
 */
#include "util/db/dbwriteturns.h"

#include <sqlite3.h>

#include <algorithm>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock's count at which the pending request lapses; 0 for none.
std::atomic<Clock::rep> s_requestLapsesAt{0};
// Write transactions of background writers that are open.
std::atomic<int> s_backgroundBatches{0};

// Set once a thread has begun a background batch.
thread_local bool t_background = false;
// This thread asked for the pending turn.
thread_local bool t_requested = false;
thread_local DbLockWaitLimit* t_pLimit = nullptr;
thread_local Clock::time_point t_waitStart;
thread_local std::chrono::nanoseconds t_currentWait{0};
thread_local std::chrono::nanoseconds t_totalWait{0};
thread_local std::chrono::nanoseconds t_longestWait{0};

constexpr std::chrono::milliseconds kPollStep{1};

} // namespace

// On the waiting connection's thread. Nonzero: try again.
int DbWriteTurns::busyHandler(void* /*pContext*/, int count) {
    const Clock::time_point now = Clock::now();
    // SQLite passes 0 at the first call for a lock, so each new wait restarts the clock here.
    if (count == 0) {
        t_waitStart = now;
        t_currentWait = std::chrono::nanoseconds(0);
    }
    const std::chrono::nanoseconds limit = t_pLimit ? t_pLimit->m_limit : kLockTimeout;
    const std::chrono::nanoseconds waited = now - t_waitStart;
    const bool givingUp = waited >= limit;
    // Background threads wait without asking, or they would make themselves and each other yield.
    if (!t_background) {
        // Given up at a limit, the write comes again later.
        requestTurn(givingUp && t_pLimit ? kRequestLifetime : kWaitingRequestLifetime);
        t_requested = true;
    }
    if (givingUp) {
        if (t_pLimit) {
            ++t_pLimit->m_refusals;
        }
        return 0;
    }
    // The last sleep is cut to the time left: at a limit of 10 ms with 9.6 ms waited it is 0.4 ms.
    const auto step = std::min<std::chrono::nanoseconds>(kPollStep, limit - waited);
    const Clock::time_point sleepStart = Clock::now();
    std::this_thread::sleep_for(step);
    const std::chrono::nanoseconds slept = Clock::now() - sleepStart;
    t_currentWait += slept;
    t_totalWait += slept;
    t_longestWait = std::max(t_longestWait, t_currentWait);
    return 1;
}

void DbWriteTurns::installBusyHandler(sqlite3* pSqlite) {
    sqlite3_busy_handler(pSqlite, &DbWriteTurns::busyHandler, nullptr);
}

void DbWriteTurns::requestTurn(std::chrono::milliseconds lifetime) {
    Clock::rep lapsesAt = (Clock::now() + lifetime).time_since_epoch().count();
    // Never 0, which means none.
    lapsesAt = lapsesAt != 0 ? lapsesAt : 1;
    Clock::rep pending = s_requestLapsesAt.load();
    // The lapse time only moves later: a pending 500 stays when 300 is asked for. A failed
    // exchange reloads pending, so the loop also ends once another thread has stored a later time.
    while (pending < lapsesAt && !s_requestLapsesAt.compare_exchange_weak(pending, lapsesAt)) {
    }
}

void DbWriteTurns::turnTaken() {
    // The one request value serves all threads, so clearing it drops other threads' requests too;
    // unmarked threads still in the busy handler renew theirs at their next call.
    if (t_requested) {
        t_requested = false;
        s_requestLapsesAt.store(0);
    }
}

bool DbWriteTurns::isTurnRequested() {
    const Clock::rep lapsesAt = s_requestLapsesAt.load();
    return lapsesAt != 0 && Clock::now().time_since_epoch().count() < lapsesAt;
}

void DbWriteTurns::markBackgroundWriterThread() {
    t_background = true;
}

void DbWriteTurns::backgroundBatchBegun() {
    t_background = true;
    ++s_backgroundBatches;
}

void DbWriteTurns::backgroundBatchEnded() {
    --s_backgroundBatches;
}

void DbWriteTurns::yieldWhileTurnRequested(const std::atomic<bool>* pCancel) {
    while (isTurnRequested() && !(pCancel && pCancel->load())) {
        std::this_thread::sleep_for(kPollStep);
    }
}

void DbWriteTurns::waitForTurn() {
    if (s_backgroundBatches.load() == 0) {
        return;
    }
    requestTurn();
    t_requested = true;
    const Clock::time_point lapse = Clock::now() + kRequestLifetime;
    while (s_backgroundBatches.load() > 0 && Clock::now() < lapse) {
        std::this_thread::sleep_for(kPollStep);
    }
}

std::chrono::nanoseconds DbWriteTurns::lockWaitTimeOfThisThread() {
    return t_totalWait;
}

std::chrono::nanoseconds DbWriteTurns::longestLockWaitOfThisThread() {
    return t_longestWait;
}

void DbWriteTurns::resetLockWaitsOfThisThread() {
    t_totalWait = std::chrono::nanoseconds(0);
    t_longestWait = std::chrono::nanoseconds(0);
}

DbLockWaitLimit::DbLockWaitLimit(std::chrono::milliseconds limit)
        : m_pOuter(t_pLimit),
          m_limit(limit) {
    // Limits nest per thread: the newest applies and its end brings back the outer one, so they
    // must end in reverse order on their own thread.
    t_pLimit = this;
}

DbLockWaitLimit::~DbLockWaitLimit() {
    t_pLimit = m_pOuter;
}

int DbLockWaitLimit::refusals() const {
    return m_refusals;
}
