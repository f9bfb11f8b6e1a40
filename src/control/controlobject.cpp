/*
 * Links an owner's object to the shared cell of its control: reads and writes are passed to the
 * cell, and changes come back as signals. Changes off the real-time thread arrive through
 * privateValueChanged(), those on it through the notifier's poll and announceRealtimeChanges().
 * Both paths meet in announce(), where one atomic sequence number decides whether a change is
 * still news. With a null key there is no cell: reads give 0 and writes do nothing.
 */
#include "control/controlobject.h"

#include <QMetaMethod>
#include <QThread>

#include "control/controlnotifier.h"
#include "util/logger.h"

namespace {

// Without a name: the messages go out as their bare texts, gated by level.
const tarvo::Logger kLogger("");

} // namespace

ControlObject::ControlObject(const ConfigKey& key,
        bool ignoreNops,
        bool track,
        bool persist,
        double defaultValue) {
    initialize(key, ignoreNops, track, persist, defaultValue);
}

ControlObject::~ControlObject() {
    if (m_pControl) {
        // Other threads may still set the cell; stop hearing it before this
        // object is taken apart.
        m_pControl->disconnect(this);
        // Proxies can keep the cell alive after this object, and getControl() would otherwise go
        // on handing out a pointer to it.
        m_pControl->clearCreatorCO();
    }
    // Releasing the cell ends the control unless proxies still hold it.
}

void ControlObject::initialize(const ConfigKey& key,
        bool ignoreNops,
        bool track,
        bool persist,
        double defaultValue) {
    m_key = key;
    if (key.isNull()) {
        return;
    }
    m_pControl = ControlDoublePrivate::getControl(
            key, true, this, ignoreNops, track, persist, defaultValue);
    if (m_pControl) {
        // The direct connection runs the slot in the setter's thread, perhaps in several at once,
        // which is why announce() claims a change atomically.
        connect(m_pControl.data(),
                &ControlDoublePrivate::valueChangedOffRealtime,
                this,
                &ControlObject::privateValueChanged,
                Qt::DirectConnection);
    }
}

// static
ControlObject* ControlObject::getControl(const ConfigKey& key, bool warn) {
    const QSharedPointer<ControlDoublePrivate> pControl =
            ControlDoublePrivate::getControl(key, warn);
    return pControl ? pControl->getCreatorCO() : nullptr;
}

// static
double ControlObject::get(const ConfigKey& key) {
    const QSharedPointer<ControlDoublePrivate> pControl = ControlDoublePrivate::getControl(key);
    return pControl ? pControl->get() : 0.0;
}

// static
void ControlObject::set(const ConfigKey& key, double value) {
    const QSharedPointer<ControlDoublePrivate> pControl = ControlDoublePrivate::getControl(key);
    if (pControl) {
        pControl->set(value, nullptr);
    }
}

void ControlObject::set(double value) {
    if (m_pControl) {
        m_pControl->set(value, this);
    }
}

void ControlObject::setAndConfirm(double value) {
    if (m_pControl) {
        m_pControl->setAndConfirm(value, this);
    }
}

double ControlObject::getParameter() const {
    return m_pControl ? m_pControl->getParameter() : 0.0;
}

double ControlObject::getParameterForValue(double value) const {
    return m_pControl ? m_pControl->getParameterForValue(value) : 0.0;
}

double ControlObject::getParameterForMidi(double midiValue) const {
    return m_pControl ? m_pControl->getParameterForMidi(midiValue) : 0.0;
}

void ControlObject::setParameter(double parameter) {
    if (m_pControl) {
        m_pControl->setParameter(parameter, this);
    }
}

void ControlObject::setParameterFrom(double parameter, QObject* pSender) {
    if (m_pControl) {
        // Any sender but this object makes the change count as an outside one, so announce() emits
        // valueChanged.
        m_pControl->setParameter(parameter, pSender);
    }
}

void ControlObject::setValueFromMidi(MidiOpCode opcode, double midiValue) {
    if (m_pControl) {
        m_pControl->setValueFromMidi(opcode, midiValue);
    }
}

double ControlObject::getMidiParameter() const {
    return m_pControl ? m_pControl->getMidiParameter() : 0.0;
}

bool ControlObject::connectValueChangeRequest(
        const QObject* pReceiver, const char* method, Qt::ConnectionType type) {
    return m_pControl && m_pControl->connectValueChangeRequest(pReceiver, method, type);
}

void ControlObject::setReadOnly() {
    // The handler stands in for a receiver that would store the value, and it only logs, so the
    // set ends there.
    connectValueChangeRequest(this, &ControlObject::readOnlyHandler, Qt::DirectConnection);
}

void ControlObject::connectNotify(const QMetaMethod& signal) {
    if (!m_pControl ||
            (signal != QMetaMethod::fromSignal(&ControlObject::valueChanged) &&
                    signal != QMetaMethod::fromSignal(&ControlObject::valueChangedFromEngine))) {
        return;
    }
    // Only the first listener starts the watch; starting it again would add this handle to the
    // notifier twice.
    if (m_watching.exchange(true)) {
        return;
    }
    // Changes made before anyone listened are not announced.
    const quint64 sequence = m_pControl->latestChange().sequence;
    quint64 announced = m_announcedSequence.load();
    // The number is raised, never lowered. If a setter's thread announces 8 while sequence is 7,
    // the exchange fails, reloads 8 and the loop ends.
    while (announced < sequence && !m_announcedSequence.compare_exchange_weak(announced, sequence)) {
    }
    // The notifier is picked by the calling thread, so the watch must start in this object's
    // thread, while connect() may run in another.
    if (thread() == QThread::currentThread()) {
        slotWatchRealtimeChanges();
    } else {
        QMetaObject::invokeMethod(this, "slotWatchRealtimeChanges", Qt::QueuedConnection);
    }
}

// ControlNotifier also invokes this by its name for a handle that moved to another thread, so a
// rename must be made there too.
void ControlObject::slotWatchRealtimeChanges() {
    ControlNotifier::watch(this, m_pControl, &ControlObject::announceRealtimeChanges);
}

// static
void ControlObject::announceRealtimeChanges(QObject* pObject) {
    auto* pThis = static_cast<ControlObject*>(pObject);
    // Several changes between two polls give one signal with the newest value, and none if that
    // change was announced already.
    if (!pThis->m_pControl ||
            pThis->m_pControl->realtimeSequence() <= pThis->m_announcedSequence.load()) {
        return;
    }
    const ControlDoublePrivate::Change change = pThis->m_pControl->latestChange();
    pThis->announce(change.value, change.pSetter, change.sequence);
}

void ControlObject::privateValueChanged(double value, QObject* pSetter, quint64 sequence) {
    announce(value, pSetter, sequence);
}

void ControlObject::announce(double value, QObject* pSetter, quint64 sequence) {
    quint64 announced = m_announcedSequence.load();
    // The number is claimed before emitting. With 5 announced and two threads bringing 6 and 7, if
    // 7 wins the exchange, 6 fails it, reloads 7 and returns without a signal.
    do {
        if (sequence <= announced) {
            return; // a newer value was announced already
        }
    } while (!m_announcedSequence.compare_exchange_weak(announced, sequence));
    if (pSetter == this) {
        emit valueChangedFromEngine(value);
    } else {
        emit valueChanged(value);
    }
}

void ControlObject::readOnlyHandler(double value) {
    kLogger.warning() << m_key << "is read-only. Ignoring set of value:" << value;
}
