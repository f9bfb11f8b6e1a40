#pragma once

#include <QBasicTimer>
#include <QObject>
#include <QPointer>
#include <vector>

// Tells the listeners of one thread (control handles: proxies and
// objects) about the changes the real-time thread made to their controls.
// A write on the real-time thread only publishes the value (see
// ControlDoublePrivate::setAndConfirm); every kIntervalMs this thread's
// notifier lets each watching handle compare what it has announced with
// what was published, and the handle emits from here. One per thread with
// an event loop, made when its first handle starts watching; the list
// belongs to that thread alone.
class ControlNotifier : public QObject {
    Q_OBJECT
  public:
    // The poll interval: while the thread runs its event loop, a change
    // made on the real-time thread is announced within it.
    static constexpr int kIntervalMs = 5;

    // Announces what the real-time thread changed for one handle.
    using Announce = void (*)(QObject* pHandle);

    // Handle's thread. Watches until the handle is destroyed; a handle moved
    // to another thread is handed to that thread's notifier at the next
    // poll (through its slot slotWatchRealtimeChanges). Nothing when the
    // thread has no event loop.
    static void watch(QObject* pHandle, Announce announce);

    ~ControlNotifier() override;

  protected:
    void timerEvent(QTimerEvent* pEvent) override;

  private:
    ControlNotifier() = default;
    static ControlNotifier* forCurrentThread(bool create);

    struct Entry {
        QPointer<QObject> pHandle;
        Announce announce;
    };

    void add(QObject* pHandle, Announce announce);
    // Drops destroyed handles and hands on those that moved to another
    // thread.
    void compact();

    std::vector<Entry> m_handles;
    size_t m_compactAt = 64;
    QBasicTimer m_timer;
    bool m_polling = false;
};
