#include "control/controlnotifier.h"

#include <QAbstractEventDispatcher>
#include <QThread>
#include <QThreadStorage>
#include <QTimerEvent>
#include <algorithm>

#include "control/controlproxy.h"

namespace {

// Deleted when its thread ends; the main thread's with the application.
QThreadStorage<ControlNotifier*> s_notifiers;

constexpr size_t kMinCompactAt = 64;

// Asks a proxy that moved here from another thread to watch in its new
// one. By name: the call carries nothing that the new thread reads.
void watchInItsThread(ControlProxy* pProxy) {
    QMetaObject::invokeMethod(pProxy, "slotWatchRealtimeChanges", Qt::QueuedConnection);
}

} // namespace

// The thread ends: proxies that moved away are handed on.
ControlNotifier::~ControlNotifier() {
    QThread* pThread = thread();
    for (const auto& entry : m_proxies) {
        if (!entry.isNull() && entry->thread() != pThread) {
            watchInItsThread(entry.data());
        }
    }
}

// static
ControlNotifier* ControlNotifier::forCurrentThread(bool create) {
    if (s_notifiers.hasLocalData()) {
        return s_notifiers.localData();
    }
    // Without an event loop nothing could ever be announced here.
    if (!create || !QAbstractEventDispatcher::instance()) {
        return nullptr;
    }
    auto* pNotifier = new ControlNotifier();
    s_notifiers.setLocalData(pNotifier);
    return pNotifier;
}

// static
void ControlNotifier::watch(ControlProxy* pProxy) {
    if (ControlNotifier* pNotifier = forCurrentThread(true)) {
        pNotifier->add(pProxy);
    }
}

void ControlNotifier::add(ControlProxy* pProxy) {
    // Destroyed proxies leave empty entries; tidy up now and then, but never
    // under a running poll, which walks the list by index.
    if (!m_polling && m_proxies.size() >= m_compactAt) {
        compact();
        m_compactAt = std::max(kMinCompactAt, 2 * m_proxies.size());
    }
    m_proxies.emplace_back(pProxy);
    if (!m_timer.isActive()) {
        m_timer.start(kIntervalMs, this);
    }
}

void ControlNotifier::compact() {
    QThread* pThread = thread();
    m_proxies.erase(std::remove_if(m_proxies.begin(),
                            m_proxies.end(),
                            [pThread](const QPointer<ControlProxy>& entry) {
                                if (entry.isNull()) {
                                    return true;
                                }
                                if (entry->thread() != pThread) {
                                    watchInItsThread(entry.data());
                                    return true;
                                }
                                return false;
                            }),
            m_proxies.end());
}

void ControlNotifier::timerEvent(QTimerEvent* pEvent) {
    if (pEvent->timerId() != m_timer.timerId()) {
        QObject::timerEvent(pEvent);
        return;
    }
    // A slot that runs a nested event loop must not start a second poll.
    if (m_polling) {
        return;
    }
    m_polling = true;
    compact();
    // By index: slots may start proxies watching, which appends.
    for (size_t i = 0; i < m_proxies.size(); ++i) {
        if (ControlProxy* pProxy = m_proxies[i].data()) {
            pProxy->announceRealtimeChanges();
        }
    }
    m_polling = false;
    if (m_proxies.empty()) {
        m_timer.stop();
    }
}
