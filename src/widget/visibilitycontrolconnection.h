#pragma once

#include <QObject>

#include "preferences/configkey.h"

class ControlProxy;
class QAction;

// Ties a checkable action to a control: the action is checked while the
// control is above 0, toggling it sets the control to 1 or 0. The control
// is looked up again whenever a skin has been loaded (the skin may create
// it) and let go before the next one loads. GUI thread.
class VisibilityControlConnection : public QObject {
    Q_OBJECT
  public:
    // The action is not owned; it starts disabled until the first
    // reconnect finds the control. The slots are connected by name.
    VisibilityControlConnection(QObject* pParent, QAction* pAction, const ConfigKey& key);

  private slots:
    void slotClearControl();
    void slotReconnectControl();
    void slotControlChanged();
    void slotActionToggled(bool toggle);

  private:
    ConfigKey m_key;
    ControlProxy* m_pControl;
    QAction* m_pAction;
};
