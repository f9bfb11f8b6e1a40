#include "control/controlnotifier.h"

#include <QAbstractEventDispatcher>
#include <QThread>
#include <QThreadStorage>
#include <QTimerEvent>
#include <algorithm>

namespace {

// Deleted when its thread ends; the main thread's with the application.
QThreadStorage<ControlNotifier*> s_notifiers;

constexpr size_t kMinCompactAt = 64;

// Asks a handle that moved here from another thread to watch in its new
// one. By name: the call carries nothing that the new thread reads.
void watchInItsThread(QObject* pHandle) {
    QMetaObject::invokeMethod(pHandle, "slotWatchRealtimeChanges", Qt::QueuedConnection);
}

} // namespace

// The thread ends: handles that moved away are handed on.
ControlNotifier::~ControlNotifier() {
    QThread* pThread = thread();
    for (const auto& entry : m_handles) {
        if (!entry.pHandle.isNull() && entry.pHandle->thread() != pThread) {
            watchInItsThread(entry.pHandle.data());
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
void ControlNotifier::watch(QObject* pHandle, Announce announce) {
    if (ControlNotifier* pNotifier = forCurrentThread(true)) {
        pNotifier->add(pHandle, announce);
    }
}

void ControlNotifier::add(QObject* pHandle, Announce announce) {
    // Destroyed handles leave empty entries; tidy up now and then, but never
    // under a running poll, which walks the list by index.
    if (!m_polling && m_handles.size() >= m_compactAt) {
        compact();
        m_compactAt = std::max(kMinCompactAt, 2 * m_handles.size());
    }
    m_handles.push_back(Entry{pHandle, announce});
    if (!m_timer.isActive()) {
        m_timer.start(kIntervalMs, this);
    }
}

void ControlNotifier::compact() {
    QThread* pThread = thread();
    m_handles.erase(std::remove_if(m_handles.begin(),
                            m_handles.end(),
                            [pThread](const Entry& entry) {
                                if (entry.pHandle.isNull()) {
                                    return true;
                                }
                                if (entry.pHandle->thread() != pThread) {
                                    watchInItsThread(entry.pHandle.data());
                                    return true;
                                }
                                return false;
                            }),
            m_handles.end());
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
    // By index: slots may start handles watching, which appends.
    for (size_t i = 0; i < m_handles.size(); ++i) {
        if (QObject* pHandle = m_handles[i].pHandle.data()) {
            m_handles[i].announce(pHandle);
        }
    }
    m_polling = false;
    if (m_handles.empty()) {
        m_timer.stop();
    }
}
