#include "skin/scriptplugin/scriptextensions.h"

#include <QDebug>
#include <QMessageLogger>
#include <QScriptContext>
#include <QScriptEngine>
#include <QScriptValue>

#include "util/cuttext.h"

namespace {

// A message of the default category with the name in front, as the
// program's own loggers write it. The program's message handler receives it
// and applies the program's log level.
QDebug message(QtMsgType type) {
    const QMessageLogger logger(__FILE__, __LINE__, Q_FUNC_INFO, "default");
    QDebug stream = type == QtWarningMsg ? logger.warning() : logger.debug();
    stream << "SkinScript -";
    return stream;
}

// Cut as any outside text in a log line.
QString joinedArguments(QScriptContext* pContext) {
    QStringList parts;
    for (int i = 0; i < pContext->argumentCount(); ++i) {
        parts.append(pContext->argument(i).toString());
    }
    return tarvo::cutJoinedText(parts);
}

QScriptValue consoleLog(QScriptContext* pContext, QScriptEngine*) {
    message(QtDebugMsg) << joinedArguments(pContext);
    return QScriptValue();
}

QScriptValue consoleWarn(QScriptContext* pContext, QScriptEngine*) {
    message(QtWarningMsg) << joinedArguments(pContext);
    return QScriptValue();
}

// A skin variable as the calling expression sees it: set in one of the
// contexts it runs in, else a property of the current global object.
QScriptValue templateVariable(QScriptContext* pContext, QScriptEngine* pEngine) {
    const QString name = pContext->argument(0).toString();
    for (QScriptContext* pScope = pContext->parentContext(); pScope;
            pScope = pScope->parentContext()) {
        const QScriptValue value = pScope->activationObject().property(name);
        if (value.isValid() && !value.isUndefined()) {
            return value.toString();
        }
    }
    const QScriptValue value = pEngine->globalObject().property(name);
    if (!value.isValid() || value.isUndefined() || value.isNull()) {
        return QString();
    }
    return value.toString();
}

QScriptValue hooksPattern(QScriptContext*, QScriptEngine*) {
    return QStringLiteral("variable\\('[A-Za-z_][A-Za-z0-9_]*'\\)");
}

} // namespace

QStringList SkinScriptExtensions::keys() const {
    return {QStringLiteral("console"), QStringLiteral("svg")};
}

void SkinScriptExtensions::initialize(const QString& key, QScriptEngine* pEngine) {
    QScriptValue global = pEngine->globalObject();
    if (key == QStringLiteral("console")) {
        QScriptValue console = pEngine->newObject();
        for (const char* name : {"log", "debug", "info"}) {
            console.setProperty(QString::fromLatin1(name), pEngine->newFunction(consoleLog));
        }
        for (const char* name : {"warn", "error"}) {
            console.setProperty(QString::fromLatin1(name), pEngine->newFunction(consoleWarn));
        }
        global.setProperty(QStringLiteral("console"), console);
    } else if (key == QStringLiteral("svg")) {
        QScriptValue hooks = pEngine->newObject();
        hooks.setProperty(QStringLiteral("variable"), pEngine->newFunction(templateVariable, 1));
        QScriptValue svg = pEngine->newObject();
        svg.setProperty(QStringLiteral("getHooksPattern"), pEngine->newFunction(hooksPattern));
        svg.setProperty(QStringLiteral("templateHooks"), hooks);
        global.setProperty(QStringLiteral("svg"), svg);
    }
}
