#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class Controller;

// What mapping scripts reach as the globals "controller" and "midi" of a
// controller kind without its own script functions: the list form of
// send, nothing else of the controller. Lives on the controller thread; a
// call after the controller is gone does nothing.
class ControllerScriptApi : public QObject {
    Q_OBJECT
  public:
    ControllerScriptApi(Controller* pController, QObject* pParent);

    Q_INVOKABLE void send(QList<int> data, unsigned int length = 0);

  private:
    QPointer<Controller> m_pController;
};
