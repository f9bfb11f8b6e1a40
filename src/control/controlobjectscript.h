#pragma once

#include <QList>
#include <QScriptValue>

#include "control/controlproxy.h"
#include "control/scriptconnection.h"

// The script engine's handle of a control: a proxy that also holds the
// script connections on the control and runs them, always queued, on every
// value change. It listens to its control only while it has connections.
// Lives on the script engine's thread.
class ControlObjectScript : public ControlProxy {
    Q_OBJECT
  public:
    explicit ControlObjectScript(const ConfigKey& key, QObject* pParent = nullptr);
    ~ControlObjectScript() override;

    // False (with a warning) when a connection with the same id is there.
    bool addScriptConnection(const ScriptConnection& conn);
    void removeScriptConnection(const ScriptConnection& conn);
    // Removes every connection whose callback is strictly equal to it.
    void removeConnectionsToFunction(const QScriptValue& function);

    int countConnections() const {
        return m_scriptConnections.size();
    }
    // Only valid while countConnections() > 0.
    const ScriptConnection& firstConnection() const {
        return m_scriptConnections.first();
    }

    // Changes by a script: the connections that such a change runs, on
    // this handle and on other engines' handles of the control, are the
    // next link of the running entry's chain of callbacks (see
    // ScriptBudget).
    void setByScript(double value);
    void setParameterByScript(double parameter);
    void resetByScript();

    // Runs every connection once (queued) with the current value; called
    // by a script, the next link of its chain.
    void emitValueChanged() override;

  signals:
    void trigger(double value, QObject* pSender);

  protected slots:
    void slotValueChanged(double value, QObject* pSender);

  protected:
    void announceRealtimeChanges() override;

  private slots:
    void slotControlChanged(double value, QObject* pSender, quint64 sequence);

  private:
    void connectTriggers();
    void disconnectTriggers();
    quint64 sequence() const;
    // After a change by a script: when it changed the value, the next
    // callbacks are the next link of the running script's chain.
    void noteScriptChange(quint64 sequenceBefore);
    // The link that callbacks run now would be: the next of the running
    // script's, of whichever engine on this thread; 0 when none runs.
    static int nextChainLink();

    QList<ScriptConnection> m_scriptConnections;
    // The number of the last change the connections ran for; script thread.
    quint64 m_scriptSequence = 0;
    // The chain link of the callbacks that the pending change runs.
    int m_pendingChain = 0;
    // The control it listens to while it has connections.
    const ControlDoublePrivate* m_pConnectedControl = nullptr;
};
