#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class HidController;

// What mapping scripts reach as the globals "controller" and "midi" of a
// HID controller: the two forms of send, nothing else of the controller.
// Lives on the controller thread; a call after the controller is gone
// does nothing.
class HidControllerScriptApi : public QObject {
    Q_OBJECT
  public:
    HidControllerScriptApi(HidController* pController, QObject* pParent);

    // Report id 0.
    Q_INVOKABLE void send(QList<int> data, unsigned int length = 0);
    Q_INVOKABLE void send(QList<int> data, unsigned int length, unsigned int reportId);

  private:
    QPointer<HidController> m_pController;
};
