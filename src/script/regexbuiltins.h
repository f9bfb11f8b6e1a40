#pragma once

class QScriptEngine;
class QScriptValue;

// Puts the matcher of regexsteps.h in place of the engine's own in the
// searches a script starts through the built-ins: RegExp.prototype.exec and
// test, String.prototype.match, replace, search and split, with the RegExp
// constructor's last-match properties ($1 … $9, lastMatch, input and the
// others) of whichever searched last. Each operand is converted to a string
// once, and the search that gives the result is the one that is bounded:
// past its steps it calls refuse(what) and stops, as the sizes past
// maxLength characters or maxElements parts do. exec and test leave a
// short text to the engine's own matcher where its search certainly ends
// soon (see regexEngineSafeLength): a call of another matcher would cost
// more than the engine's whole search. The RegExp constructor and compile()
// refuse groups nested deeper than kMaxRegexNesting before the engine
// compiles them. Not covered: a RegExp object called as a function (the
// engine's extension, /re/(text)) runs the engine's matcher, which nothing
// reaches. Before any other script runs in the engine.
void boundRegexBuiltIns(QScriptEngine* pEngine,
        const QScriptValue& refuse,
        int maxElements,
        int maxLength);

// Whether a program's text can hold a regular expression literal nested
// deeper than kMaxRegexNesting (which the engine would compile with the
// program): counted line by line, as a literal ends on its line.
bool regexLiteralsTooDeep(const QString& program);
