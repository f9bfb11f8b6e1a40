#pragma once

#include <QBasicTimer>
#include <QObject>
#include <QPointer>
#include <vector>

class ControlProxy;

// Tells the proxies of one thread about the changes the real-time thread
// made to their controls. A write on the real-time thread only publishes
// the value (see ControlDoublePrivate::setAndConfirm); every kIntervalMs
// this thread's notifier lets each watching proxy compare what it has
// announced with what was published, and the proxy emits from here. One
// per thread with an event loop, made when its first proxy starts
// watching; the proxy list belongs to that thread alone.
class ControlNotifier : public QObject {
    Q_OBJECT
  public:
    // The poll interval: while the thread runs its event loop, a change
    // made on the real-time thread is announced within it.
    static constexpr int kIntervalMs = 5;

    // Proxy's thread. Watches until the proxy is destroyed; a proxy moved
    // to another thread is handed to that thread's notifier at the next
    // poll. Nothing when the thread has no event loop.
    static void watch(ControlProxy* pProxy);

    ~ControlNotifier() override;

  protected:
    void timerEvent(QTimerEvent* pEvent) override;

  private:
    ControlNotifier() = default;
    static ControlNotifier* forCurrentThread(bool create);

    void add(ControlProxy* pProxy);
    // Drops destroyed proxies and hands on those that moved to another
    // thread.
    void compact();

    std::vector<QPointer<ControlProxy>> m_proxies;
    size_t m_compactAt = 64;
    QBasicTimer m_timer;
    bool m_polling = false;
};
