/*
 * Forwards the calls of mapping scripts to the engine, with the arguments unchanged. The engine is
 * held by a guarded pointer that becomes null when it is deleted, and each call tests it first, so
 * a script object that outlives the engine gets a neutral result instead of a dangling pointer.
 * The test and the call take no lock, so the engine must not be deleted on another thread
 * meanwhile. A function added to the shared macro needs a forwarder here as well.
 */
#include "controllers/enginescriptapi.h"

#include "controllers/controllerengine.h"

EngineScriptApi::EngineScriptApi(ControllerEngine* pEngine, QObject* pParent)
        : QObject(pParent),
          m_pEngine(pEngine) {
}

// Without an engine the result is 0.0, which a script cannot tell from a control that is really 0.
double EngineScriptApi::getValue(QString group, QString name) {
    return m_pEngine ? m_pEngine->getValue(group, name) : 0.0;
}

void EngineScriptApi::setValue(QString group, QString name, double newValue) {
    if (m_pEngine) {
        m_pEngine->setValue(group, name, newValue);
    }
}

double EngineScriptApi::getParameter(QString group, QString name) {
    return m_pEngine ? m_pEngine->getParameter(group, name) : 0.0;
}

void EngineScriptApi::setParameter(QString group, QString name, double newValue) {
    if (m_pEngine) {
        m_pEngine->setParameter(group, name, newValue);
    }
}

double EngineScriptApi::getParameterForValue(QString group, QString name, double value) {
    return m_pEngine ? m_pEngine->getParameterForValue(group, name, value) : 0.0;
}

void EngineScriptApi::reset(QString group, QString name) {
    if (m_pEngine) {
        m_pEngine->reset(group, name);
    }
}

double EngineScriptApi::getDefaultValue(QString group, QString name) {
    return m_pEngine ? m_pEngine->getDefaultValue(group, name) : 0.0;
}

double EngineScriptApi::getDefaultParameter(QString group, QString name) {
    return m_pEngine ? m_pEngine->getDefaultParameter(group, name) : 0.0;
}

void EngineScriptApi::trigger(QString group, QString name) {
    if (m_pEngine) {
        m_pEngine->trigger(group, name);
    }
}

void EngineScriptApi::log(QString message) {
    if (m_pEngine) {
        m_pEngine->log(message);
    }
}

void EngineScriptApi::softTakeover(QString group, QString name, bool set) {
    if (m_pEngine) {
        m_pEngine->softTakeover(group, name, set);
    }
}

void EngineScriptApi::softTakeoverIgnoreNextValue(QString group, QString name) {
    if (m_pEngine) {
        m_pEngine->softTakeoverIgnoreNextValue(group, name);
    }
}

// Without an engine the script gets an invalid QScriptValue, not a connection object.
QScriptValue EngineScriptApi::makeConnection(QString group, QString name, QScriptValue callback) {
    return m_pEngine ? m_pEngine->makeConnection(group, name, callback) : QScriptValue();
}

// The header gives disconnect the default false, so a script call with three arguments connects.
QScriptValue EngineScriptApi::connectControl(
        QString group, QString name, QScriptValue passedCallback, bool disconnect) {
    return m_pEngine ? m_pEngine->connectControl(group, name, passedCallback, disconnect)
                     : QScriptValue();
}

// Without an engine no timer is started and the id returned is 0.
int EngineScriptApi::beginTimer(int interval, QScriptValue scriptCode, bool oneShot) {
    return m_pEngine ? m_pEngine->beginTimer(interval, scriptCode, oneShot) : 0;
}

void EngineScriptApi::stopTimer(int timerId) {
    if (m_pEngine) {
        m_pEngine->stopTimer(timerId);
    }
}

void EngineScriptApi::scratchEnable(
        int deck, int intervalsPerRev, double rpm, double alpha, double beta, bool ramp) {
    if (m_pEngine) {
        m_pEngine->scratchEnable(deck, intervalsPerRev, rpm, alpha, beta, ramp);
    }
}

void EngineScriptApi::scratchTick(int deck, int interval) {
    if (m_pEngine) {
        m_pEngine->scratchTick(deck, interval);
    }
}

void EngineScriptApi::scratchDisable(int deck, bool ramp) {
    if (m_pEngine) {
        m_pEngine->scratchDisable(deck, ramp);
    }
}

// A missing engine counts as not scratching.
bool EngineScriptApi::isScratching(int deck) {
    return m_pEngine ? m_pEngine->isScratching(deck) : false;
}

void EngineScriptApi::brake(int deck, bool activate, double factor, double rate) {
    if (m_pEngine) {
        m_pEngine->brake(deck, activate, factor, rate);
    }
}

// The defaults come from the macro: a script that passes only the deck and the switch gets factor
// 1.8 and rate -10.0, while brake uses 1.0 for both.
void EngineScriptApi::spinback(int deck, bool activate, double factor, double rate) {
    if (m_pEngine) {
        m_pEngine->spinback(deck, activate, factor, rate);
    }
}

void EngineScriptApi::softStart(int deck, bool activate, double factor) {
    if (m_pEngine) {
        m_pEngine->softStart(deck, activate, factor);
    }
}
