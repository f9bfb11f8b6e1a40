#pragma once

class QScriptEngine;
class QScriptValue;

// Puts the matcher of regexsteps.h in place of the engine's own in every
// search a script starts through the built-ins: RegExp.prototype.exec and
// test, String.prototype.match, replace, search and split, and the RegExp
// constructor's last-match properties ($1 … $9, lastMatch, input and the
// others). Each operand is converted to a string once, and the search that
// gives the result is the one that is bounded: past its steps it calls
// refuse(what) and stops, as the sizes past maxLength characters or
// maxElements parts do. The RegExp constructor and compile() refuse groups
// nested deeper than kMaxRegexNesting before the engine compiles them.
// Before any other script runs in the engine.
void boundRegexBuiltIns(QScriptEngine* pEngine,
        const QScriptValue& refuse,
        int maxElements,
        int maxLength);

// Whether a program's text can hold a regular expression literal nested
// deeper than kMaxRegexNesting (which the engine would compile with the
// program): counted line by line, as a literal ends on its line.
bool regexLiteralsTooDeep(const QString& program);
