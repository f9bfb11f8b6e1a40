#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class MidiController;

// What mapping scripts reach as the globals "controller" and "midi" of a
// MIDI controller: send, sendShortMsg and sendSysexMsg, nothing else of
// the controller. Lives on the controller thread; a call after the
// controller is gone does nothing.
class MidiControllerScriptApi : public QObject {
    Q_OBJECT
  public:
    MidiControllerScriptApi(MidiController* pController, QObject* pParent);

    Q_INVOKABLE void send(QList<int> data, unsigned int length = 0);
    Q_INVOKABLE void sendShortMsg(unsigned char status, unsigned char byte1, unsigned char byte2);
    Q_INVOKABLE void sendSysexMsg(QList<int> data, unsigned int length = 0);

  private:
    QPointer<MidiController> m_pController;
};
