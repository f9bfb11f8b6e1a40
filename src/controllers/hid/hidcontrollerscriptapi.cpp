/*
 * Forwards script calls to the controller's own send, where the short form passes report id 0; the
 * QPointer reads null once the controller is destroyed, which the checks rely on.
 */
#include "controllers/hid/hidcontrollerscriptapi.h"

#include "controllers/hid/hidcontroller.h"

HidControllerScriptApi::HidControllerScriptApi(HidController* pController, QObject* pParent)
        : QObject(pParent),
          m_pController(pController) {
}

void HidControllerScriptApi::send(QList<int> data, unsigned int length) {
    if (m_pController) {
        m_pController->send(data, length, 0);
    }
}

void HidControllerScriptApi::send(QList<int> data, unsigned int length, unsigned int reportId) {
    if (m_pController) {
        m_pController->send(data, length, reportId);
    }
}
