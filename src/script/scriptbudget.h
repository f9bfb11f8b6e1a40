#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <array>

class QScriptEngine;
class ScriptWatchdog;

// What all runs of one engine's scripts may take together, beside the
// watchdog's limits on each run: their time, over the budget's whole life
// or over a sliding window; how deep entries nest in one another (a
// callback that runs callbacks); how long a chain of callbacks that cause
// one another may grow (a callback that changes what it is connected to).
// Past any of them the watchdog stops the engine, from then on it runs no
// more scripts; the reason names the limit and what the budget is of.
//
// Every entry of outside code into the engine is bracketed by a Run; a
// Run nested in another counts with it. Lives and runs on the engine's
// thread; the watchdog must outlive it.
//
// The time is the thread's processor time: what a busy machine keeps the
// thread waiting is not charged. Read at every run it would cost more than
// a short run itself, so a run is timed by the coarse clock, scaled by the
// share of the processor that the thread's runs got: the first run after
// every kSampleMillis is timed by the thread's processor time and a
// precise clock both, and gives the share (runs that far apart, as a
// timer's, are charged their processor time exactly).
//
// The chain follows changes across engines: a callback of one engine that
// changes a control whose callbacks are another engine's on the same
// thread makes them its next link (see chain()), so a chain of two
// engines' callbacks that cause one another is bounded as one.
class ScriptBudget : public QObject {
    Q_OBJECT
  public:
    struct Limits {
        qint64 timeMillis;
        // The time is summed over this window, in tenths; 0 sums it over
        // the budget's whole life.
        qint64 windowMillis;
        // The longest one run may take (the watchdog's limit): a run
        // that starts with less than that left is watched while it runs.
        qint64 runMillis;
        // 0: no limit.
        int maxDepth;
        int maxChain;
    };

    // What names the budget's owner in the messages ("the skin x.xml").
    ScriptBudget(ScriptWatchdog* pWatchdog,
            QScriptEngine* pEngine,
            Limits limits,
            const QString& owner,
            QObject* pParent = nullptr);
    ~ScriptBudget() override;

    // The budget of that engine, made on this thread; null when none.
    static ScriptBudget* of(const QScriptEngine* pEngine);

    // One entry into the engine. The chain is the link of a chain of
    // callbacks that the entry is (see chain()); 0 for an entry that no
    // script caused, and for one nested in another (it keeps the outer
    // one's). A refused entry must not run: the budget has stopped the
    // engine.
    class Run {
      public:
        explicit Run(ScriptBudget* pBudget, int chain = 0);
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

        bool refused() const {
            return m_refused;
        }

      private:
        ScriptBudget* const m_pBudget;
        int m_outerChain = 0;
        int m_outerThreadChain = -1;
        bool m_refused = false;
        // Of the outermost run: timed by the thread's processor time.
        bool m_sampled = false;
        qint64 m_cpuStartNanos = 0;
        qint64 m_preciseStartNanos = 0;
    };

    static constexpr int kSampleMillis = 20;

    // The chain link of the innermost run on this thread, of any engine;
    // -1 when none runs. A change that it makes runs callbacks as the next
    // link.
    static int threadChain();

    bool isRunning() const {
        return m_depth > 0;
    }
    // The chain link of the running entry; 0 when none runs. A change that
    // the running script makes and that runs callbacks makes them the next
    // link.
    int chain() const {
        return m_chain;
    }
    // Script time within the window (or over the life), the running
    // entry's included.
    qint64 spentNanos() const;
    const Limits& limits() const {
        return m_limits;
    }
    // Stops the engine through its watchdog: at the running script's next
    // check, or for good when none runs.
    void stop(const QString& reason);

  private:
    // Of the coarse clock.
    static qint64 nowNanos();
    // What a run that took that long by the coarse clock is charged.
    static qint64 chargeOf(qint64 wallNanos);
    void add(qint64 endNanos, qint64 nanos);
    qint64 spentBefore(qint64 nowNanos) const;
    void checkTime();
    QString timeReason() const;

    static constexpr int kSlots = 10;

    ScriptWatchdog* const m_pWatchdog;
    QScriptEngine* const m_pEngine;
    const Limits m_limits;
    const QString m_owner;
    QTimer m_timeTimer;
    int m_depth = 0;
    int m_chain = 0;
    qint64 m_runStartNanos = 0;
    // Over the life, or per tenth of the window: the time of the runs that
    // ended in it and the number of the tenth it holds.
    qint64 m_lifeNanos = 0;
    std::array<qint64, kSlots> m_slotNanos{};
    std::array<qint64, kSlots> m_slotTenth{};
};
