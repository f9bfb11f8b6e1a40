#include "control/controlproxy.h"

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
    return mode == Qt::DirectConnection ? Qt::DirectConnection : Qt::AutoConnection;
}

void ControlProxy::connectCell(Qt::ConnectionType mode) {
    void (ControlProxy::*slot)(double, QObject*) = &ControlProxy::slotValueChangedAuto;
    if (mode == Qt::DirectConnection) {
        slot = &ControlProxy::slotValueChangedDirect;
    } else if (mode == Qt::QueuedConnection) {
        slot = &ControlProxy::slotValueChangedQueued;
    }
    connect(m_pControl.data(),
            &ControlDoublePrivate::valueChanged,
            this,
            slot,
            static_cast<Qt::ConnectionType>(mode | Qt::UniqueConnection));
}

bool ControlProxy::connectValueChanged(
        const QObject* pReceiver, const char* method, Qt::ConnectionType mode) {
    if (!m_pControl || !isValidMode(mode)) {
        return false;
    }
    if (!connect(this, SIGNAL(valueChanged(double)), pReceiver, method,
                receiverConnectionType(mode))) {
        return false;
    }
    connectCell(mode);
    return true;
}

bool ControlProxy::connectValueChanged(const char* method, Qt::ConnectionType mode) {
    return connectValueChanged(parent(), method, mode);
}

void ControlProxy::emitValueChanged() {
    emit valueChanged(get());
}

void ControlProxy::slotSet(double value) {
    set(value);
}

void ControlProxy::set(double value) {
    if (m_pControl) {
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
