#pragma once

#include <QBasicTimer>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QWeakPointer>
#include <vector>

class ControlDoublePrivate;

// Tells the listeners of one thread (control handles: proxies and
// objects) about the changes the real-time thread made to their controls.
// A write on the real-time thread only publishes the value and marks its
// cell (see ControlDoublePrivate::setAndConfirm, ControlChangeMark); every
// kIntervalMs this thread's notifier looks at the marks that moved and lets
// the watching handles of those cells alone compare what they have
// announced with what was published; the handle emits from here. One per
// thread with an event loop, made when its first handle starts watching;
// its lists belong to that thread alone.
class ControlNotifier : public QObject {
    Q_OBJECT
  public:
    // The poll interval: while the thread runs its event loop, a change
    // made on the real-time thread is announced within it.
    static constexpr int kIntervalMs = 5;

    // Announces what the real-time thread changed for one handle.
    using Announce = void (*)(QObject* pHandle);

    // Handle's thread. Watches pCell for the handle until the handle is
    // destroyed; the handle's next poll announces in any case, then each
    // one after a change of the cell on the real-time thread. A handle
    // moved to another thread is handed to that thread's notifier (through
    // its slot slotWatchRealtimeChanges) when its cell changes, or when this
    // thread ends. Nothing when the thread has no event loop.
    static void watch(QObject* pHandle,
            const QSharedPointer<ControlDoublePrivate>& pCell,
            Announce announce);

    // Runs this thread's poll now, as its timer does; for tests and
    // benchmarks.
    static void pollThisThread();
    // How many handles this thread's polls have let announce so far.
    static quint64 handlesVisitedByThisThread();

    ~ControlNotifier() override;

  protected:
    void timerEvent(QTimerEvent* pEvent) override;

  private:
    ControlNotifier();
    static ControlNotifier* forCurrentThread(bool create);

    struct Handle {
        QPointer<QObject> pHandle;
        Announce announce;
    };
    struct Cell {
        QWeakPointer<ControlDoublePrivate> pCell;
        ControlDoublePrivate* pIdentity; // compared only, while pCell lives
        quint64 seenSequence;
        std::vector<Handle> handles;
    };
    struct Block {
        quint64 seenCount = 0;
        bool listed = false; // in its group's blocks
        std::vector<Cell> cells;
    };
    struct Group {
        quint64 seenCount = 0;
        bool listed = false; // in m_groupsWatched
        std::vector<quint32> blocks;
    };
    struct Incoming {
        Handle handle;
        QWeakPointer<ControlDoublePrivate> pCell;
    };

    void add(const Handle& handle, const QSharedPointer<ControlDoublePrivate>& pCell);
    void poll();
    void pollBlock(Block* pBlock);
    // Lets a live handle of this thread announce; false for a destroyed
    // one and for one that moved to another thread, which is handed on.
    bool visit(const Handle& handle);
    // Drops destroyed handles and cells, hands on those that moved.
    void sweep();

    quint64 m_seenTotal = 0;
    std::vector<Group> m_groups;  // by group number
    std::vector<Block> m_blocks;  // by block number
    std::vector<quint32> m_groupsWatched;
    // Announced at the next poll, whatever the marks say.
    std::vector<Handle> m_fresh;
    // Watched during a poll: added after it.
    std::vector<Incoming> m_incoming;
    size_t m_handles = 0;
    size_t m_sweepAt = 64;
    quint64 m_visited = 0;
    QBasicTimer m_timer;
    bool m_polling = false;
};
