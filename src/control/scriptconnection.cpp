#include "control/scriptconnection.h"

#include <QScriptEngine>
#include <QScriptValueList>
#include <QtDebug>

void ScriptConnection::executeCallback(double value) const {
    QScriptValueList args;
    args << QScriptValue(value);
    args << QScriptValue(key.group);
    args << QScriptValue(key.item);
    // call() is not const in Qt; the copy shares the function.
    QScriptValue function = callback;
    QScriptValue result = function.call(thisObject, args);
    if (result.isError()) {
        qWarning() << "ControllerEngine: Invocation of connection " << idText()
                   << "connected to (" + key.group + ", " + key.item + ") failed:"
                   << result.toString();
        // The failure is reported here; it must not surface later as the
        // uncaught exception of an unrelated evaluation.
        if (QScriptEngine* pEngine = function.engine()) {
            pEngine->clearExceptions();
        }
    }
}
