#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

class QScriptEngine;
class QScriptValue;

// The program with the statement inserted at the start of the body of
// every function (declared, an expression, a getter or a setter), so that
// calls check as loops do. The program is read token by token as the
// engine reads it. The text that a call of eval by its name is given is
// passed through "".__tarvoScriptEvalText(eval, text), and the object of
// every for-in loop through "".__tarvoScriptNames((object)) (see
// boundBuiltIns). Given regexLiteral, each regular expression literal
// is replaced by what regexLiteral makes of its text between the slashes
// and its flags: an expression that binds as tightly as the literal (a
// call on a string literal, parenthesised here after "new"). Lines and
// the text around each insertion stay as they were.
// Given loopCheck, an expression, every loop evaluates it on each turn
// too: a while or for loop before its condition, a for-in loop before its
// body (see loopCondition), so that a loop with no call in it checks.
using RegexLiteralExpression = std::function<QString(const QString& body, const QString& flags)>;
QString insertScriptChecks(const QString& program,
        const QString& statement,
        const RegexLiteralExpression& regexLiteral = RegexLiteralExpression(),
        const QString& loopCheck = QString());

// Where insertScriptChecks puts a loop's check, and what it puts there.
enum class LoopCondition { BeforeCondition, InsteadOfCondition, BeforeBody };
QString loopCondition(LoopCondition where, const QString& loopCheck);

struct BuiltInBounds {
    int maxElements;   // of an array a call works on
    int maxLength;     // of a string, in characters
    int maxNames;      // listed at once from a string's or an array's indexes
    int callsPerCheck; // function calls between two runs of the check
};

// Replaces the engine's built-ins that a single call could keep busy or
// grow without bound (joins, sorts and scans of arrays, string methods,
// JSON, listings of property names, the Function constructor, the
// argument lists of Function.prototype.apply) by ones that first check
// the sizes: past the bounds they call refuse(what) and stop. Each call
// counts towards the next check as a function call does, and more for
// the work it is given (see chargeScriptWork). JSON.stringify reads each
// value once and makes its text of what it read, measuring it as it
// grows; JSON.parse is refused a text that nests too deep or would make
// too many values. instrument(text) is insertScriptChecks for the
// text of a new function. checkedEval becomes the global eval: it runs
// its text checked, in the caller's scope when given what evalText(eval,
// text) made of it, else in the global scope. check runs every
// callsPerCheck runs of scriptCheckStatement(checkName), the statement
// for insertScriptChecks; checkName, an identifier, is to be one that no
// script can know: no listing of names shows it and no function's text
// holds the statement. The searches by regular expressions are left to
// boundRegexBuiltIns (script/regexbuiltins.h), which comes first. Before
// any other script runs in the engine.
void boundBuiltIns(QScriptEngine* pEngine,
        const QScriptValue& refuse,
        const QScriptValue& instrument,
        const QScriptValue& checkedEval,
        const QScriptValue& evalText,
        const QScriptValue& check,
        const QString& checkName,
        const BuiltInBounds& bounds);

// What a function runs on entry in an engine given checkName.
QString scriptCheckStatement(const QString& checkName);

// What a loop evaluates on each turn in an engine given checkName: a turn
// counts as kCallsPerLoopTurn calls towards the next check, so a loop
// whose turns are slow without a call (operators on long strings) checks
// within a hundred turns or so. Each turn costs some nanoseconds more.
constexpr int kCallsPerLoopTurn = 2;
QString scriptLoopCheck(const QString& checkName);

// The longest text that eval or the Function constructor compiles: some
// 0.1 s and 30 MB; past it the call is refused.
constexpr int kMaxScriptProgramLength = 1 << 18;

// Work (elements, characters, steps of a search) that counts as one
// function call towards the next check.
constexpr int kWorkPerCall = 512;

// Counts the work of a native step towards the next check of an engine of
// boundBuiltIns, as the bounded built-ins count theirs: every call counts
// one, and the check runs once callsPerCheck of them add up, so the clock
// and the memory are read within their interval whatever a loop's body
// calls. Nothing in another engine.
void chargeScriptWork(QScriptEngine* pEngine, qint64 work);
