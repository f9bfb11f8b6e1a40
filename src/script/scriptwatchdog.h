#pragma once

#include <QMetaObject>
#include <QObject>
#include <QScriptValue>
#include <QScriptValueList>
#include <QString>
#include <QTimer>
#include <atomic>
#include <utility>

class QScriptEngine;
class QThread;

// What names a script in the message of its stop: a text, or what a text
// is made of, made only when a stop needs it (most runs are not stopped).
class ScriptWhat {
  public:
    using Make = QString (*)(const ScriptWhat& what);

    ScriptWhat() = default;
    ScriptWhat(const QString& text) // NOLINT(google-explicit-constructor)
            : m_text(text) {
    }
    ScriptWhat(const char* pText) // NOLINT(google-explicit-constructor)
            : m_text(QString::fromUtf8(pText)) {
    }
    // make() gets this back: its owner, function, text and detail.
    ScriptWhat(Make make,
            const void* pOwner,
            const QScriptValue& function,
            const QString& text,
            const QString& detail = QString())
            : m_make(make),
              m_pOwner(pOwner),
              m_function(function),
              m_text(text),
              m_detail(detail) {
    }

    QString describe() const {
        return m_make ? m_make(*this) : m_text;
    }
    const void* owner() const {
        return m_pOwner;
    }
    const QScriptValue& function() const {
        return m_function;
    }
    const QString& text() const {
        return m_text;
    }
    const QString& detail() const {
        return m_detail;
    }

  private:
    Make m_make = nullptr;
    const void* m_pOwner = nullptr;
    QScriptValue m_function;
    QString m_text;
    QString m_detail;
};

// Runs the scripts of one engine under a time and a memory limit. Every
// entry of outside code into the engine goes through evaluate() or call();
// the outermost entry starts the clock and the ones nested in it (a script
// that runs a script, a native function that calls back, an event handled
// while a script runs) count against it. A script past a limit is stopped
// at the engine's next check, however deep it is, and from then on the
// engine runs nothing more: isStopped() is true, stopped() is emitted once
// the outermost entry has returned. Lives and runs on the engine's thread;
// the engine must outlive it.
//
// The time is the thread's processor time, from the run's first check on
// (the clock's before it): a busy machine that keeps the thread waiting
// does not bring a script closer to its limit.
//
// The engine checks every kCheckMillis of running script in its loops; the
// checks handle the thread's events, so a slot that would destroy a
// script's objects asks isScriptRunning() first and defers itself. Calls
// check too: evaluate() adds a check at the start of every function
// (declared, an expression, a getter or a setter: the program is read as
// the engine reads it), and to every loop's turn, counted as
// kCallsPerLoopTurn calls (so a loop whose turns are slow without a call,
// operators on long strings, checks within some hundred turns); this
// stops recursion without loops, also one that catches its own stack
// overflows (the stop is no error a script can catch); the check counts
// down and runs every few calls, reached under a name of the engine's own
// that its scripts can neither learn nor rebind. These checks also end recursion deeper than 5000 calls with a
// RangeError, far from the engine's own limit, where a script that
// catches its overflows would keep the engine from reaching any check; a
// run that meets that more than kMaxOverflows times is stopped (such a
// script slows the engine down until no call comes in time). The global
// eval is the watchdog's: however a script reaches it, the text it runs
// is checked the same way, and a call by the name eval runs in the
// caller's scope as before. A program whose checks the scanner could not
// add is not run.
// A single built-in call is not interrupted, so the built-ins that could
// run long or grow without bound refuse sizes past a limit and stop the
// script, and a search by a regular expression runs on a matcher that
// counts its steps (see boundRegexBuiltIns), also the regular expression
// literals of the programs it runs, which are made objects of those
// built-ins: no script holds one of the engine's own, which it could call
// as a function to search with the engine's unbounded matcher. Not
// bounded: a string that grew by "+" alone is flattened in one step by the
// first operator that reads it.
//
// Memory: the limit is on what the script library takes on the engine's
// thread while the engine's scripts run (see scriptmemory.h), less what it
// gives back there, added up over all runs (many short runs that each keep
// a little reach it too); also what it gives back between runs, when the
// engine's garbage collection runs outside them. Other threads' memory,
// and the program's own, count for nothing. A run inside another engine's
// run on the same thread counts for the inner one alone. What the
// library's pool holds already (left by engines that went) is handed out
// unseen: a script that takes it is stopped past its limit plus that.
class ScriptWatchdog : public QObject {
    Q_OBJECT
  public:
    struct Limits {
        int timeMillis;
        qint64 memoryBytes;
    };
    static constexpr int kCheckMillis = 20;
    // A run whose calls go deeper than allowed more often than this is
    // stopped: it catches its own overflows.
    static constexpr int kMaxOverflows = 100;
    // Function calls between two full checks: a stop asked for between
    // them takes effect at the next one, and a recursion is found deeper
    // than allowed at most this many calls late. A full check is a native
    // call, about a hundred times the cost of the count.
    static constexpr int kCallsPerCheck = 256;

    ScriptWatchdog(QScriptEngine* pEngine, Limits limits, QObject* pParent = nullptr);
    ~ScriptWatchdog() override;

    // The watchdog of that engine, made on this thread; null when none.
    static ScriptWatchdog* of(const QScriptEngine* pEngine);
    // Whether any watched script runs on the calling thread.
    static bool isScriptRunning();
    // Stops every watched script running on the calling thread, at its
    // next check; the reason follows "Script stopped" in the message.
    static void stopRunningScripts(const QString& reason);
    // Any thread: from now on a script on that thread stops at its next
    // check "as the program quits" (short ones never reach a check). A
    // check comes from a timer, which fires also while the script runs
    // inside the delivery of a queued call, where queued calls wait.
    // quitDone forgets the thread before it is deleted.
    static void stopForQuit(const QThread* pThread);
    static void quitDone(const QThread* pThread);
    // While a script runs on the calling thread, queues the function on
    // the context's thread and returns true: work that would change or
    // destroy a script's objects waits until the script returned.
    template <typename Function>
    static bool deferWhileScriptRuns(QObject* pContext, Function function) {
        if (!isScriptRunning()) {
            return false;
        }
        QMetaObject::invokeMethod(pContext, std::move(function), Qt::QueuedConnection);
        return true;
    }

    // Invalid without running anything once the engine is stopped. What
    // names the script in the message (a file, a function and its control).
    QScriptValue evaluate(const QString& program,
            const QString& fileName,
            int lineNumber,
            const ScriptWhat& what);
    QScriptValue call(QScriptValue function,
            const QScriptValue& thisObject,
            const QScriptValueList& args,
            const ScriptWhat& what);

    bool isRunning() const {
        return m_depth > 0;
    }
    // Set while a script of the engine runs, for other threads to read;
    // null for none. It must outlive the watchdog.
    void setRunningFlag(std::atomic<bool>* pRunning) {
        m_pRunning = pRunning;
    }
    bool isStopped() const {
        return !m_message.isEmpty();
    }
    // Why and where the engine was stopped; empty while it runs.
    const QString& message() const {
        return m_message;
    }
    // Stops the script running now (at its next check), or the engine for
    // good when none runs; the reason as for stopRunningScripts.
    void stop(const QString& reason);

    // What the programs it runs evaluate on each turn of a loop (see
    // insertScriptChecks).
    const QString& loopCheck() const {
        return m_loopCheck;
    }

    // The check that the added calls make; for the engine's natives.
    // Whether the script is being stopped.
    bool checkFromScript();
    // A call went too deep; whether the script is being stopped for it.
    bool overflowed();

    // What the engine's scripts hold by the count, in bytes.
    qint64 grownBytes() const {
        return m_grownBytes;
    }
    // Memory that the script library gives back on this thread from now on,
    // outside any run, is the engine's (its garbage collected while the
    // program makes the arguments of a call).
    void claimMemory();

  signals:
    void stopped(const QString& message);

  private:
    // One entry into the engine.
    class Entry {
      public:
        Entry(ScriptWatchdog* pWatchdog, const ScriptWhat& what);
        ~Entry();

      private:
        ScriptWatchdog* m_pWatchdog;
        // The thread's memory owner before the outermost entry.
        ScriptWatchdog* m_pOuterOwner = nullptr;
        bool m_outerInRun = false;
    };

    // Adds what the script library took or gave back on this thread since
    // the last settling to the thread's memory owner.
    static void settleMemory();

    void check();
    void abort(const QString& reason);
    // Aborts what the engine runs now, also a call that entered it bare.
    void abortEngine();
    QString memoryReason() const;
    // By the coarse clock.
    qint64 runMillis() const;
    // What the run took of the thread's processor time (see check()).
    qint64 ranMillis();
    // At the end of the outermost entry; over the limit, the engine stops.
    void addRunGrowth();

    QScriptEngine* const m_pEngine;
    const Limits m_limits;
    const QString m_checkName;
    const QString m_checkStatement; // what the functions run on entry
    const QString m_loopCheck;      // what the loops evaluate on each turn
    QTimer m_checkTimer;
    int m_depth = 0;
    std::atomic<bool>* m_pRunning = nullptr;
    // Of a monotonic clock.
    qint64 m_runStartMillis = 0;
    // The thread's time at the run's first check, and the run's time then.
    qint64 m_runCpuStartNanos = -1;
    qint64 m_runCpuStartMillis = 0;
    qint64 m_grownBytes = 0; // over all runs
    qint64 m_nextCheckMillis = 0;
    int m_overflows = 0;  // of the outermost entry
    const ScriptWhat* m_pWhat = nullptr; // of the outermost entry, while it runs
    QString m_abortReason;   // set while an abort is under way
    QString m_message;       // set once stopped
};
