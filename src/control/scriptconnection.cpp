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
    QScriptEngine* pEngine = function.engine();
    // A thrown value that is no Error object is an uncaught exception too.
    const bool thrown = pEngine && pEngine->hasUncaughtException();
    if (result.isError() || thrown) {
        const QString error =
                thrown ? pEngine->uncaughtException().toString() : result.toString();
        qWarning() << "ControllerEngine: Invocation of connection " << idText()
                   << "connected to (" + key.group + ", " + key.item + ") failed:" << error;
        // Reported here; it must not surface later as the uncaught
        // exception of an unrelated evaluation.
        if (thrown) {
            pEngine->clearExceptions();
        }
    }
}
