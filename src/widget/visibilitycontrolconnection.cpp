/*
 * Keeps an action's check mark and a control in step, in both directions. The action stays
 * disabled until slotReconnectControl finds a valid control, and slotClearControl disables it
 * again.
 */
#include "widget/visibilitycontrolconnection.h"

#include <QAction>

#include "control/controlproxy.h"

VisibilityControlConnection::VisibilityControlConnection(
        QObject* pParent, QAction* pAction, const ConfigKey& key)
        : QObject(pParent),
          m_key(key),
          m_pControl(nullptr),
          m_pAction(pAction) {
    m_pAction->setEnabled(false);
    connect(m_pAction, &QAction::toggled, this, &VisibilityControlConnection::slotActionToggled);
}

void VisibilityControlConnection::slotClearControl() {
    delete m_pControl;
    m_pControl = nullptr;
    m_pAction->setEnabled(false);
}

void VisibilityControlConnection::slotReconnectControl() {
    // The proxy is a child of this object, so it is deleted with it even if slotClearControl never
    // runs.
    auto* pControl = new ControlProxy(this);
    pControl->initialize(m_key, false);
    delete m_pControl;
    m_pControl = pControl;
    m_pControl->connectValueChanged(this, &VisibilityControlConnection::slotControlChanged);
    m_pAction->setEnabled(m_pControl->valid());
    // The connection reports only later changes, so the present value is copied to the action now.
    slotControlChanged();
}

void VisibilityControlConnection::slotControlChanged() {
    if (m_pControl) {
        m_pAction->setChecked(m_pControl->get() > 0.0);
    }
}

void VisibilityControlConnection::slotActionToggled(bool toggle) {
    // A toggle that only follows the control (slotControlChanged) writes
    // nothing, so a value such as 0.5 is not rounded to 1.
    if (m_pControl && m_pControl->valid() && (m_pControl->get() > 0.0) != toggle) {
        m_pControl->set(toggle ? 1.0 : 0.0);
    }
}
