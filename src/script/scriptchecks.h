#pragma once

#include <QString>

class QScriptEngine;
class QScriptValue;

// The program with the statement inserted at the start of the body of
// every function written with the `function` keyword, so that calls check
// as loops do. The text that a call of eval is given is passed through
// "".__tarvoScriptEvalText(eval, text) and eval read as a value through
// "".__tarvoScriptEvalValue(eval) (see boundBuiltIns). Strings, comments
// and regular expression literals are skipped; lines and the text around
// each insertion stay as they were.
QString insertScriptChecks(const QString& program, const QString& statement);

// Replaces the engine's built-ins that a single call could keep busy or
// grow without bound (joins, sorts and scans of arrays, string methods,
// JSON.stringify, the Function constructor) by ones that first check the
// sizes: past maxElements elements or maxLength characters they call
// refuse(what) and stop. instrument(text) is insertScriptChecks for the
// text of a new function, instrumentProgram(text) for a program that eval
// runs. check becomes "".__tarvoScriptCheck, which the statement of
// insertScriptChecks is to call. The searches by regular expressions are
// left to boundRegexBuiltIns (script/regexbuiltins.h), which comes first.
// Before any other script runs in the engine.
void boundBuiltIns(QScriptEngine* pEngine,
        const QScriptValue& refuse,
        const QScriptValue& instrument,
        const QScriptValue& instrumentProgram,
        const QScriptValue& check,
        int maxElements,
        int maxLength);
