/*
 * Gives an engine a print function that turns its arguments to text and logs them as one shortened
 * debug line.
 */
#include "script/scriptprint.h"

#include <QMessageLogger>
#include <QScriptContext>
#include <QScriptEngine>
#include <QScriptValue>

#include "util/cuttext.h"

namespace {

QScriptValue cutPrint(QScriptContext* pContext, QScriptEngine* pEngine) {
    QStringList parts;
    for (int i = 0; i < pContext->argumentCount(); ++i) {
        parts.append(pContext->argument(i).toString());
        // Converting an object can run a script's own toString, which may throw; the error is then
        // returned and nothing is logged.
        if (pEngine->hasUncaughtException()) {
            return pEngine->uncaughtException();
        }
    }
    QMessageLogger(__FILE__, __LINE__, Q_FUNC_INFO, "default").debug().noquote()
            << tarvo::cutJoinedText(parts);
    return pEngine->undefinedValue();
}

} // namespace

void installCutPrint(QScriptEngine* pEngine) {
    if (!pEngine) {
        return;
    }
    pEngine->globalObject().setProperty(QStringLiteral("print"), pEngine->newFunction(cutPrint));
}
