/*
 * Passes the byte lists that mapping scripts send on to the controller and drops them once the
 * controller is deleted.
 */
#include "controllers/controllerscriptapi.h"

#include "controllers/controller.h"

ControllerScriptApi::ControllerScriptApi(Controller* pController, QObject* pParent)
        : QObject(pParent),
          m_pController(pController) {
}

void ControllerScriptApi::send(QList<int> data, unsigned int length) {
    if (m_pController) {
        m_pController->send(data, length);
    }
}
