#pragma once

#include <atomic>
#include <chrono>

struct sqlite3;

// Lets the short writes of the program (saves of tracks in use, edits in
// the window) in between the batches of one long writer (a library scan)
// on another connection of the same database, in this process.
//
// A connection that finds the write lock taken asks for a turn. The
// background writer looks for a request after each step it may commit
// at: it then commits and holds its next batch back until the turn is
// taken or the request has lapsed. A connection that waits renews its
// request as it polls (kWaitingRequestLifetime); one whose wait was cut
// short by a DbLockWaitLimit asks for kRequestLifetime, the time its
// retry has to come. So a writer that got the lock, or gave up, never
// holds the scan back for long. Any thread.
class DbWriteTurns {
  public:
    static constexpr std::chrono::milliseconds kRequestLifetime{500};
    static constexpr std::chrono::milliseconds kWaitingRequestLifetime{20};
    // What a connection waits for a lock at most, unless a DbLockWaitLimit
    // of its thread says less.
    static constexpr std::chrono::milliseconds kLockTimeout{5000};

    // Installed on every connection of the pool: waits for the lock in
    // short steps, asking for a turn unless this thread is the
    // background writer's.
    static void installBusyHandler(sqlite3* pSqlite);

    // A writer found the write lock taken; a pending request lapses no
    // earlier than it did.
    static void requestTurn(std::chrono::milliseconds lifetime = kRequestLifetime);
    // A writer that asked has written (or given up): the request ends.
    static void turnTaken();
    static bool isTurnRequested();

    // The background writer's thread, from its start: its reads before
    // its first batch ask for no turn, which it would then give itself.
    static void markBackgroundWriterThread();
    // The background writer's thread, around each of its write
    // transactions: while it holds one, others' writes wait for it.
    static void backgroundBatchBegun();
    static void backgroundBatchEnded();
    // The background writer's thread, with no transaction open: returns
    // once no turn is requested (taken, or lapsed) or *pCancel is set.
    static void yieldWhileTurnRequested(const std::atomic<bool>* pCancel = nullptr);
    // Another thread, before a write that must not wait long: asks for a
    // turn and waits until the background writer holds no transaction,
    // at most until the request lapses. At once when none holds one.
    static void waitForTurn();

    // What this thread waited for locks in busy handlers, in total and at
    // most in one wait, since the thread began or the last reset.
    static std::chrono::nanoseconds lockWaitTimeOfThisThread();
    static std::chrono::nanoseconds longestLockWaitOfThisThread();
    static void resetLockWaitsOfThisThread();

  private:
    // SQLite's busy handler; count is 0 at the start of each wait.
    static int busyHandler(void* pContext, int count);
};

// While one exists on a thread, that thread's connections wait for a lock
// of another connection at most the limit: a write refused then fails (and
// asks for a turn) instead of waiting. Scopes nest; the innermost holds.
class DbLockWaitLimit {
  public:
    explicit DbLockWaitLimit(std::chrono::milliseconds limit);
    ~DbLockWaitLimit();
    DbLockWaitLimit(const DbLockWaitLimit&) = delete;
    DbLockWaitLimit& operator=(const DbLockWaitLimit&) = delete;

    // How often a wait in this scope gave up at the limit.
    int refusals() const;

  private:
    DbLockWaitLimit* const m_pOuter;
    const std::chrono::milliseconds m_limit;
    int m_refusals = 0;

    friend class DbWriteTurns;
};
