#include "control/controlobjectscript.h"

#include <QtDebug>

#include "util/controllerdebug.h"

ControlObjectScript::ControlObjectScript(const ConfigKey& key, QObject* pParent)
        : ControlProxy(key, pParent) {
}

void ControlObjectScript::connectTriggers() {
    if (m_pControl) {
        connect(m_pControl.data(),
                &ControlDoublePrivate::valueChanged,
                this,
                &ControlObjectScript::slotValueChanged,
                Qt::QueuedConnection);
    }
    connect(this,
            &ControlObjectScript::trigger,
            this,
            &ControlObjectScript::slotValueChanged,
            Qt::QueuedConnection);
}

void ControlObjectScript::disconnectTriggers() {
    if (m_pControl) {
        disconnect(m_pControl.data(),
                &ControlDoublePrivate::valueChanged,
                this,
                &ControlObjectScript::slotValueChanged);
    }
    disconnect(this,
            &ControlObjectScript::trigger,
            this,
            &ControlObjectScript::slotValueChanged);
}

bool ControlObjectScript::addScriptConnection(const ScriptConnection& conn) {
    if (m_scriptConnections.isEmpty()) {
        connectTriggers();
    }
    for (const auto& existing : qAsConst(m_scriptConnections)) {
        if (existing == conn) {
            qWarning() << "Connection " + conn.idText() + " already connected to (" +
                            conn.key.group + ", " + conn.key.item +
                            "). Ignoring attempt to connect again.";
            return false;
        }
    }
    m_scriptConnections.append(conn);
    controllerDebug("Connected (" + conn.key.group + ", " + conn.key.item +
            ") to connection " + conn.idText());
    return true;
}

void ControlObjectScript::removeScriptConnection(const ScriptConnection& conn) {
    if (m_scriptConnections.removeOne(conn)) {
        controllerDebug("Disconnected (" + conn.key.group + ", " + conn.key.item +
                ") from connection " + conn.idText());
    } else {
        qWarning() << "Failed to disconnect (" + conn.key.group + ", " + conn.key.item +
                        ") from connection " + conn.idText();
    }
    if (m_scriptConnections.isEmpty()) {
        disconnectTriggers();
    }
}

void ControlObjectScript::removeConnectionsToFunction(const QScriptValue& function) {
    // Over a copy: removeScriptConnection changes the list.
    const QList<ScriptConnection> connections = m_scriptConnections;
    for (const auto& conn : connections) {
        if (conn.callback.strictlyEquals(function)) {
            removeScriptConnection(conn);
        }
    }
}

void ControlObjectScript::emitValueChanged() {
    emit trigger(get(), this);
}

void ControlObjectScript::slotValueChanged(double value, QObject*) {
    // Callbacks may add or remove connections while this runs.
    const QList<ScriptConnection> connections = m_scriptConnections;
    for (const auto& conn : connections) {
        conn.executeCallback(value);
    }
}
