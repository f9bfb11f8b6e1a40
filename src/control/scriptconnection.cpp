#include "control/scriptconnection.h"

#include <QScriptEngine>
#include <QScriptValueList>
#include <QtDebug>

#include "script/scriptbudget.h"
#include "script/scriptwatchdog.h"
#include "util/cuttext.h"

namespace {

QString describeConnection(const ScriptWhat& what) {
    return QStringLiteral("connection to (%1, %2)").arg(what.text(), what.detail());
}

} // namespace

void ScriptConnection::executeCallback(double value, int chain) const {
    QScriptEngine* pEngine = callback.engine();
    ScriptWatchdog* pWatchdog = ScriptWatchdog::of(pEngine);
    if (pWatchdog) {
        pWatchdog->claimMemory();
    }
    QScriptValueList args;
    args << QScriptValue(value);
    args << QScriptValue(key.group);
    args << QScriptValue(key.item);
    // call() is not const in Qt; the copy shares the function.
    QScriptValue function = callback;
    const ScriptBudget::Run run(ScriptBudget::of(pEngine), chain);
    if (run.refused()) {
        return;
    }
    const QScriptValue result = pWatchdog
            ? pWatchdog->call(function,
                      thisObject,
                      args,
                      ScriptWhat(&describeConnection, nullptr, QScriptValue(), key.group, key.item))
            : function.call(thisObject, args);
    // A thrown value that is no Error object is an uncaught exception too.
    const bool thrown = pEngine && pEngine->hasUncaughtException();
    if (result.isError() || thrown) {
        // The text comes from the script: cut.
        const QString error = tarvo::cutText(
                thrown ? pEngine->uncaughtException().toString() : result.toString());
        qWarning() << "ControllerEngine: Invocation of connection " << idText()
                   << "connected to (" + key.group + ", " + key.item + ") failed:" << error;
        // Reported here; it must not surface later as the uncaught
        // exception of an unrelated evaluation.
        if (thrown) {
            pEngine->clearExceptions();
        }
    }
}
