#pragma once

#include <QObject>
#include <QPointer>
#include <QScriptValue>
#include <QString>

#include "controllers/enginescriptfunctions.h"

class ControllerEngine;

// What mapping scripts reach as the global "engine": the control API,
// connections, timers and scratching of one ControllerEngine, and nothing
// else of it (no script loading, no shutdown, no QObject slots). Lives on
// the engine's thread; a call after the engine is gone does nothing.
class EngineScriptApi : public QObject {
    Q_OBJECT
  public:
    EngineScriptApi(ControllerEngine* pEngine, QObject* pParent);

    TARVO_ENGINE_SCRIPT_FUNCTIONS

  private:
    QPointer<ControllerEngine> m_pEngine;
};
