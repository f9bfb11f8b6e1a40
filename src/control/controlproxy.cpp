/*
 * Binds a proxy to a control and passes the control's changes on as valueChanged.
 * connectValueChanged ties the receiver to the proxy's signal, then connectCell ties the proxy to
 * the control in the chosen mode. Changes come by the control's signal or from the ControlNotifier
 * poll, and both ways pass through the numbered slot of the mode, which drops what is not newer
 * than its last number. The slot behind it then drops changes that the proxy set itself.
 */
#include "control/controlproxy.h"

#include <QPointer>
#include <QThread>

#include "control/controlnotifier.h"

ControlProxy::ControlProxy(QObject* pParent)
        : QObject(pParent) {
}

ControlProxy::ControlProxy(const ConfigKey& key, QObject* pParent)
        : QObject(pParent) {
    initialize(key);
}

ControlProxy::ControlProxy(const QString& group, const QString& item, QObject* pParent)
        : QObject(pParent) {
    initialize(ConfigKey(group, item));
}

ControlProxy::ControlProxy(const char* group, const char* item, QObject* pParent)
        : QObject(pParent) {
    initialize(ConfigKey(QString::fromUtf8(group), QString::fromUtf8(item)));
}

ControlProxy::~ControlProxy() = default;

void ControlProxy::initialize(const ConfigKey& key, bool warn) {
    m_key = key;
    // A null key is not looked up, so it logs no warning even when warn is set.
    if (key.isNull()) {
        return;
    }
    m_pControl = ControlDoublePrivate::getControl(key, warn);
}

// static
bool ControlProxy::isValidMode(Qt::ConnectionType mode) {
    return mode == Qt::AutoConnection || mode == Qt::DirectConnection ||
            mode == Qt::QueuedConnection;
}

// static
Qt::ConnectionType ControlProxy::receiverConnectionType(Qt::ConnectionType mode) {
    // A queued change already waits once on its way from the control to the proxy. Queueing again
    // would delay it twice, so the second step queues only when the receiver lives in another
    // thread.
    return mode == Qt::DirectConnection ? Qt::DirectConnection : Qt::AutoConnection;
}

// The connections are unique because several receivers share one valueChanged signal: a second
// connection in the same mode must not make the control call the slot twice per change. The flags
// tell announceRealtimeChanges which modes to serve.
void ControlProxy::connectCell(Qt::ConnectionType mode) {
    if (mode == Qt::DirectConnection) {
        m_directConnected.store(true);
        connect(m_pControl.data(),
                &ControlDoublePrivate::valueChangedOffRealtime,
                this,
                &ControlProxy::slotNumberedChangeDirect,
                static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::UniqueConnection));
    } else if (mode == Qt::QueuedConnection) {
        m_queuedConnected = true;
        connect(m_pControl.data(),
                &ControlDoublePrivate::valueChangedOffRealtime,
                this,
                &ControlProxy::slotNumberedChangeQueued,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
    } else {
        m_autoConnected = true;
        connect(m_pControl.data(),
                &ControlDoublePrivate::valueChangedOffRealtime,
                this,
                &ControlProxy::slotNumberedChangeAuto,
                static_cast<Qt::ConnectionType>(Qt::AutoConnection | Qt::UniqueConnection));
    }
    watchRealtimeChanges();
}

void ControlProxy::watchRealtimeChanges() {
    if (m_watching) {
        return;
    }
    m_watching = true;
    // The registration has to happen in the proxy's own thread, so a call from elsewhere is posted
    // there and takes effect once that thread's event loop handles it.
    if (thread() == QThread::currentThread()) {
        slotWatchRealtimeChanges();
    } else {
        // Invoked by name, which works because the method is declared as a slot.
        QMetaObject::invokeMethod(this, "slotWatchRealtimeChanges", Qt::QueuedConnection);
    }
}

void ControlProxy::slotWatchRealtimeChanges() {
    ControlNotifier::watch(this, m_pControl, &ControlProxy::announceRealtimeChangesOf);
}

// static
void ControlProxy::announceRealtimeChangesOf(QObject* pProxy) {
    // The call is virtual, so a subclass's override runs from the poll too.
    static_cast<ControlProxy*>(pProxy)->announceRealtimeChanges();
}

void ControlProxy::announceRealtimeChanges() {
    if (!m_pControl) {
        return;
    }
    const quint64 realtime = m_pControl->realtimeSequence();
    // Only the real-time number decides whether a mode is due; a change made on another thread
    // arrives by its own signal.
    const bool directDue = m_directConnected.load() && realtime > m_directSequence.load();
    const bool autoDue = m_autoConnected && realtime > m_autoSequence;
    const bool queuedDue = m_queuedConnected && realtime > m_queuedSequence;
    if (!directDue && !autoDue && !queuedDue) {
        return;
    }
    // Read once, so that all due modes announce the same value and number. It may be newer than
    // the real-time change: with real-time number 7, latest 9 and 5 last announced, 9 is announced
    // now and the signals for 8 and 9 are dropped later.
    const ControlDoublePrivate::Change change = m_pControl->latestChange();
    QPointer<ControlProxy> pThis(this); // a receiver may delete the proxy
    if (directDue) {
        slotNumberedChangeDirect(change.value, change.pSetter, change.sequence);
    }
    if (autoDue && pThis) {
        slotNumberedChangeAuto(change.value, change.pSetter, change.sequence);
    }
    if (queuedDue && pThis) {
        slotNumberedChangeQueued(change.value, change.pSetter, change.sequence);
    }
}

bool ControlProxy::connectValueChanged(
        const QObject* pReceiver, const char* method, Qt::ConnectionType mode) {
    if (!m_pControl || !isValidMode(mode)) {
        return false;
    }
    // Comes before connectCell, so a failed connection to the receiver does not subscribe the
    // proxy to the control.
    if (!connect(this, SIGNAL(valueChanged(double)), pReceiver, method,
                receiverConnectionType(mode))) {
        return false;
    }
    connectCell(mode);
    return true;
}

bool ControlProxy::connectValueChanged(const char* method, Qt::ConnectionType mode) {
    // Without a parent the receiver is null, so this returns false.
    return connectValueChanged(parent(), method, mode);
}

void ControlProxy::emitValueChanged() {
    // Bypasses the sequence numbers and leaves them unchanged, so it repeats a value already
    // announced.
    emit valueChanged(get());
}

void ControlProxy::slotSet(double value) {
    set(value);
}

void ControlProxy::set(double value) {
    if (m_pControl) {
        // Passing the proxy as setter is what lets the slotValueChanged methods recognise its own
        // writes.
        m_pControl->set(value, this);
    }
}

void ControlProxy::setParameter(double parameter) {
    if (m_pControl) {
        m_pControl->setParameter(parameter, this);
    }
}

void ControlProxy::reset() {
    if (m_pControl) {
        // Unlike set and setParameter, this does not name the proxy as setter.
        m_pControl->reset();
    }
}

void ControlProxy::slotValueChangedDirect(double value, QObject* pSetter) {
    if (pSetter != this) {
        emit valueChanged(value);
    }
}

void ControlProxy::slotValueChangedAuto(double value, QObject* pSetter) {
    if (pSetter != this) {
        emit valueChanged(value);
    }
}

void ControlProxy::slotValueChangedQueued(double value, QObject* pSetter) {
    if (pSetter != this) {
        emit valueChanged(value);
    }
}

void ControlProxy::slotNumberedChangeDirect(double value, QObject* pSetter, quint64 sequence) {
    quint64 announced = m_directSequence.load();
    // The setter's thread and the poll can race here. Of changes 6 and 7 arriving after 5, if 7 is
    // stored first, the exchange for 6 fails, reloads 7 and returns at the check. A spurious
    // failure of the weak exchange just repeats the loop.
    do {
        if (sequence <= announced) {
            return; // a newer value was announced already
        }
    } while (!m_directSequence.compare_exchange_weak(announced, sequence));
    // The number is already stored, so the proxy's own write also counts as announced, and an
    // older change by another setter is not heard after it.
    slotValueChangedDirect(value, pSetter);
}

void ControlProxy::slotNumberedChangeAuto(double value, QObject* pSetter, quint64 sequence) {
    if (sequence <= m_autoSequence) {
        return; // a newer value was announced already
    }
    // Stored before emitting: a receiver may cause a newer change during the emit, and storing
    // afterwards would put the older number back over it.
    m_autoSequence = sequence;
    slotValueChangedAuto(value, pSetter);
}

void ControlProxy::slotNumberedChangeQueued(double value, QObject* pSetter, quint64 sequence) {
    // Queued changes 6, 7 and 8 are announced one by one, but once a poll has announced 8, those
    // still waiting are dropped.
    if (sequence <= m_queuedSequence) {
        return;
    }
    m_queuedSequence = sequence;
    slotValueChangedQueued(value, pSetter);
}
