/*
 * Forwards each script call unchanged to the controller. The controller is held by a QPointer,
 * which turns null by itself once that QObject is destroyed, so the null test in front of each
 * call is what makes late calls harmless.
 */
#include "controllers/midi/midicontrollerscriptapi.h"

#include "controllers/midi/midicontroller.h"

MidiControllerScriptApi::MidiControllerScriptApi(MidiController* pController, QObject* pParent)
        : QObject(pParent),
          m_pController(pController) {
}

void MidiControllerScriptApi::send(QList<int> data, unsigned int length) {
    if (m_pController) {
        m_pController->send(data, length);
    }
}

void MidiControllerScriptApi::sendShortMsg(
        unsigned char status, unsigned char byte1, unsigned char byte2) {
    if (m_pController) {
        m_pController->sendShortMsg(status, byte1, byte2);
    }
}

void MidiControllerScriptApi::sendSysexMsg(QList<int> data, unsigned int length) {
    if (m_pController) {
        m_pController->sendSysexMsg(data, length);
    }
}
