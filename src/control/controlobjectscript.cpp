/*
 * Runs the script callbacks connected to a control and tracks how deeply they chain. A change
 * reaches slotControlChanged by the control's queued signal or, for the real-time thread, by a
 * poll; it drops sequence numbers already handled and passes the rest to slotValueChanged. The
 * trigger signal goes straight to slotValueChanged, without a number. A table per thread lets a
 * write by one script mark every connected handle of the control with the next chain link, which
 * the callbacks then consume.
 */
#include "control/controlobjectscript.h"

#include <QMultiHash>
#include <QPointer>
#include <QtDebug>
#include <algorithm>
#include <utility>

#include "script/scriptbudget.h"

#include "util/controllerdebug.h"

namespace {

using Handles = QMultiHash<const ControlDoublePrivate*, ControlObjectScript*>;

// Null once the thread's table is gone (a handle may outlive it).
thread_local Handles* t_pHandles = nullptr;

// Publishes the table's address for as long as the table exists. The destructor body runs before
// the member is destroyed, so t_pHandles is null before the hash goes away.
struct HandlesOwner {
    HandlesOwner() {
        t_pHandles = &handles;
    }
    ~HandlesOwner() {
        t_pHandles = nullptr;
    }
    Handles handles;
};

// The handles of this thread that have connections, by control: a change
// that one engine's script makes runs the others' callbacks too.
Handles* connectedHandles() {
    // The first call in a thread builds the table and thereby sets t_pHandles, so the pointer has
    // to be read after this line.
    static thread_local HandlesOwner owner;
    return t_pHandles;
}

// Removes just this pair; other handles of the same control keep their entries.
void forgetHandle(const ControlDoublePrivate* pControl, ControlObjectScript* pHandle) {
    if (Handles* pHandles = connectedHandles()) {
        pHandles->remove(pControl, pHandle);
    }
}

} // namespace

ControlObjectScript::ControlObjectScript(const ConfigKey& key, QObject* pParent)
        : ControlProxy(key, pParent) {
}

ControlObjectScript::~ControlObjectScript() {
    // An entry left behind would be a dangling handle that noteScriptChange later writes to.
    if (m_pConnectedControl) {
        forgetHandle(m_pConnectedControl, this);
    }
}

void ControlObjectScript::connectTriggers() {
    if (m_pControl) {
        if (Handles* pHandles = connectedHandles()) {
            m_pConnectedControl = m_pControl.data();
            pHandles->insert(m_pConnectedControl, this);
        }
        // Queued, so the callbacks run from the event loop and not inside the set() that changed
        // the value. That leaves noteScriptChange time to store the chain link after set()
        // returns.
        connect(m_pControl.data(),
                &ControlDoublePrivate::valueChangedOffRealtime,
                this,
                &ControlObjectScript::slotControlChanged,
                Qt::QueuedConnection);
        // The poll is not ended by disconnectTriggers; announceRealtimeChanges checks for an empty
        // connection list instead.
        watchRealtimeChanges();
    }
    connect(this,
            &ControlObjectScript::trigger,
            this,
            &ControlObjectScript::slotValueChanged,
            Qt::QueuedConnection);
}

void ControlObjectScript::disconnectTriggers() {
    if (m_pConnectedControl) {
        forgetHandle(m_pConnectedControl, this);
        m_pConnectedControl = nullptr;
    }
    if (m_pControl) {
        disconnect(m_pControl.data(),
                &ControlDoublePrivate::valueChangedOffRealtime,
                this,
                &ControlObjectScript::slotControlChanged);
    }
    disconnect(this,
            &ControlObjectScript::trigger,
            this,
            &ControlObjectScript::slotValueChanged);
}

bool ControlObjectScript::addScriptConnection(const ScriptConnection& conn) {
    // An empty list cannot hold a duplicate, so the early return below never leaves the triggers
    // connected without a connection.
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
    // Also reached when nothing was removed; disconnecting a second time has no effect.
    if (m_scriptConnections.isEmpty()) {
        disconnectTriggers();
    }
}

void ControlObjectScript::removeConnectionsToFunction(const QScriptValue& function) {
    // Over a copy: removeScriptConnection changes the list.
    const QList<ScriptConnection> connections = m_scriptConnections;
    for (const auto& conn : connections) {
        // Strict equality compares function objects by identity, so another function with the same
        // source text does not match.
        if (conn.callback.strictlyEquals(function)) {
            removeScriptConnection(conn);
        }
    }
}

quint64 ControlObjectScript::sequence() const {
    return m_pControl ? m_pControl->latestChange().sequence : 0;
}

// A negative chain means no script is running and gives 0; a running link 0 gives 1, and 2 gives
// 3.
int ControlObjectScript::nextChainLink() {
    const int chain = ScriptBudget::threadChain();
    return chain < 0 ? 0 : chain + 1;
}

void ControlObjectScript::noteScriptChange(quint64 sequenceBefore) {
    // A value set again unchanged runs nothing.
    const Handles* pHandles = connectedHandles();
    if (sequence() == sequenceBefore || !m_pControl || !pHandles) {
        return;
    }
    const int link = nextChainLink();
    // Entries with equal keys are adjacent in the hash, so the walk starts at the first and stops
    // at the first other key. It includes this handle when it has connections.
    for (auto it = pHandles->constFind(m_pControl.data());
            it != pHandles->constEnd() && it.key() == m_pControl.data();
            ++it) {
        // Several writes can come before the queued callbacks run, and the deepest one counts: a
        // pending 3 stays 3 when a link 1 is noted.
        it.value()->m_pendingChain = std::max(it.value()->m_pendingChain, link);
    }
}

void ControlObjectScript::setByScript(double value) {
    // Has to be read before the write, as the comparison afterwards is what tells a real change
    // from a repeated value.
    const quint64 before = sequence();
    set(value);
    noteScriptChange(before);
}

void ControlObjectScript::setParameterByScript(double parameter) {
    const quint64 before = sequence();
    setParameter(parameter);
    noteScriptChange(before);
}

void ControlObjectScript::resetByScript() {
    const quint64 before = sequence();
    reset();
    noteScriptChange(before);
}

void ControlObjectScript::emitValueChanged() {
    m_pendingChain = std::max(m_pendingChain, nextChainLink());
    // The value is read now and travels with the queued signal, so the callbacks get it even if
    // the control changes before they run.
    emit trigger(get(), this);
}

void ControlObjectScript::announceRealtimeChanges() {
    QPointer<ControlObjectScript> pThis(this); // a receiver may delete the handle
    ControlProxy::announceRealtimeChanges();
    if (!pThis || !m_pControl || m_scriptConnections.isEmpty() ||
            m_pControl->realtimeSequence() <= m_scriptSequence) {
        return;
    }
    // The latest change may be newer than the real-time one. With real-time number 7, latest 8 and
    // 5 last handled, the connections run once with the value of 8, and the queued signal for 8 is
    // dropped when it arrives.
    const ControlDoublePrivate::Change change = m_pControl->latestChange();
    slotControlChanged(change.value, change.pSetter, change.sequence);
}

void ControlObjectScript::slotControlChanged(double value, QObject* pSender, quint64 sequence) {
    if (sequence <= m_scriptSequence) {
        return; // the connections ran for a newer value already
    }
    m_scriptSequence = sequence;
    slotValueChanged(value, pSender);
}

void ControlObjectScript::slotValueChanged(double value, QObject*) {
    // Callbacks may add or remove connections while this runs.
    const QList<ScriptConnection> connections = m_scriptConnections;
    // Taken and cleared before the callbacks run: they may write the control again and so store
    // the link for the next round, which must not be wiped afterwards.
    const int chain = std::exchange(m_pendingChain, 0);
    for (const auto& conn : connections) {
        // The copy decides who is called: a connection removed by an earlier callback is still
        // called in this round, and an added one waits for the next change.
        conn.executeCallback(value, chain);
    }
}
