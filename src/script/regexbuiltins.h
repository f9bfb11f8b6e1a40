#pragma once

class QScriptEngine;
class QScriptValue;
class QString;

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
// more than the engine's whole search. Such a search is charged the most
// steps it may take (regexEngineSteps). The string methods search for a
// string pattern longer than kEngineSearchPatternLength (textsearch.h)
// in linear time themselves.
//
// The engine's RegExp objects can be called as functions (/re/(text)),
// which runs the engine's matcher that no limit reaches; so no script gets
// one. The RegExp constructor, compile() and the literals that
// regexLiteralExpression stands in for make objects of ours instead, which
// are not callable (typeof "object") and otherwise act as the engine's:
// instanceof RegExp, read-only source, global, ignoreCase and multiline,
// a writable lastIndex that is 0 in each new object, toString, constructor,
// "[object RegExp]" to Object.prototype.toString. The engine's RegExp
// constructor and prototype stay inside the built-ins. The constructor and
// compile() refuse groups nested deeper than kMaxRegexNesting before the
// engine compiles them. Before any other script runs in the engine.
void boundRegexBuiltIns(QScriptEngine* pEngine,
        const QScriptValue& refuse,
        int maxElements,
        int maxLength);

// Counts every search from now on towards the engine's next check: a
// call and its text, the steps of a bounded search (see chargeScriptWork).
void countRegexSearchesOn(QScriptEngine* pEngine, const QScriptValue& counter);

// What a program run in an engine of boundRegexBuiltIns has in place of a
// regular expression literal (its text between the slashes, its flags): a
// call that makes a new object of ours at each evaluation, with the
// engine's SyntaxError, when evaluated, of a pattern or flags it refuses.
// The literals are kept by the engine for its lifetime, one per text.
QString regexLiteralExpression(QScriptEngine* pEngine, const QString& body, const QString& flags);

// Whether a program's text can hold a regular expression literal nested
// deeper than kMaxRegexNesting (which the engine would compile with the
// program): counted line by line, as a literal ends on its line.
bool regexLiteralsTooDeep(const QString& program);
