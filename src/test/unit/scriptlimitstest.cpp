/*
 * Runs scripts that loop, recurse, swell memory or call costly built-ins, and checks that each is
 * stopped with one message naming the run, while ordinary scripts give the results they should.
 * The lower tests use a bare script engine with its watchdog: a QSignalSpy is set up first, then a
 * script is evaluated or a function called, and message, exception state and memory growth are
 * read afterwards. A second group compares the text that insertScriptChecks makes of a program
 * with the text expected. The last groups go through controllers and skins, where a stop must
 * close the one controller concerned or leave the rest of the skin loading. Time bounds are wide,
 * so that a slow machine passes and a hang still fails.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScriptContext>
#include <QScriptEngine>
#include <QScriptValueIterator>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "controllers/controllerengine.h"
#include "script/scriptchecks.h"
#include "script/scriptwatchdog.h"
#include "skin/legacy/legacyskinparser.h"
#include "skin/skincontext.h"
#include "test/tarvotest.h"
#include "test/unit/manylocals.h"
#include "test/unit/messagecapture.h"
#include "test/unit/plainengineresults.h"
#include "test/unit/plainimageloaders.h"
#include "test/unit/recordingcontroller.h"
#include "test/unit/residentmemory.h"

namespace {

// Far beyond any limit below, yet a hang still ends the test.
constexpr qint64 kGenerousMillis = 20000;
// The time limit of a run that another limit must stop: out of that
// limit's way however slow the machine, yet a hang still ends the test.
constexpr int kOutOfTheWayMillis = 600000;

// Runs events until the condition holds or the generous time passed.
bool waitFor(const std::function<bool()>& condition) {
    // The condition is tested before any event is handled, so one that already holds returns at
    // once without running the event loop. Each pass handles events for at most about 10 ms, then
    // looks at the condition and the clock again.
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < kGenerousMillis) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Asked once more, not taken from the loop: a condition that came true in the last pass counts
    // even when the time ran out in that same pass. After a timeout this gives false, which the
    // caller turns into a failure.
    return condition();
}

// An engine whose natives reach its watchdog as the program's do: a
// script that evaluates a script, a native that calls a script function.
struct WatchedEngine {
    // The two natives are static functions, so they hold no pointer to this struct; they find the
    // watchdog through the engine they are called with. As properties of the global object,
    // scripts call them by plain name, as in nested('2 + 3').
    explicit WatchedEngine(ScriptWatchdog::Limits limits)
            : watchdog(&engine, limits) {
        QScriptValue global = engine.globalObject();
        global.setProperty(QStringLiteral("nested"), engine.newFunction(nested));
        global.setProperty(QStringLiteral("callBack"), engine.newFunction(callBack));
    }
    // Starts a second evaluation while the outer one is still running. The inner run has the name
    // "inner", but the tests expect the message of a stop to carry the name of the outermost run.
    static QScriptValue nested(QScriptContext* pContext, QScriptEngine* pEngine) {
        return ScriptWatchdog::of(pEngine)->evaluate(
                pContext->argument(0).toString(), QStringLiteral("inner.js"), 1, "inner");
    }
    // Calls the function that the script handed in, with an invalid value as its "this" and with
    // no arguments. The path is then script, native, script, so a stop has to get through a native
    // frame as well.
    static QScriptValue callBack(QScriptContext* pContext, QScriptEngine* pEngine) {
        return ScriptWatchdog::of(pEngine)->call(
                pContext->argument(0), QScriptValue(), {}, QStringLiteral("callback"));
    }

    // Must stay declared before the watchdog: members are constructed in this order and destroyed
    // in reverse, and the watchdog is built with the address of this engine.
    QScriptEngine engine;
    ScriptWatchdog watchdog;
};

// A function of that many locals, whose frame reaches the engine's own
// stack limit long before the checks' depth.
QString withLocals(int count, const QString& name, const QString& body) {
    // An empty name gives a function expression, as the method in a later case needs:
    // withLocals(120, "", "return 1;") becomes "function () { ...120 locals... return 1; }". The
    // three texts are filled in by one call of arg, so a percent sign inside one of them is not
    // taken for a place marker.
    return QStringLiteral("function %1() { %2 %3 }").arg(name, manyLocals(count), body);
}

TEST(ScriptWatchdogTest, RunawayScriptsStopAtEveryDepth) {
    // One program with the start of the message its stop must give. The default is the stop by
    // time; the cases that end by stack overflows name the other text.
    struct Case {
        QString script;
        bool inPushedScope; // as a skin template's scope is
        const char* stopped = "Script stopped after 300 ms: loop.js:1";
    };
    const char* const overflows = "Script stopped after 100 stack overflows: loop.js:1";
    // Some cases run long without a loop or great depth. For example, f(60) calls f(59) twice and
    // so on, about 2^61 calls in all, yet never more than 61 frames deep, so only the time limit
    // can end it. The functions that call themselves again from a catch block meet the stack limit
    // over and over; those are ended by the count of overflows. Where "while (true) {}" follows a
    // catch, it proves that the stop cannot be caught: if it could, the script would go on into
    // that loop.
    std::vector<Case> cases = {Case{"while (true) {}", false},
                 Case{"for (;;);", false},
                 Case{"while (true) {}", true},
                 Case{"try { while (true) {} } catch (e) {} while (true) {}", false},
                 Case{"nested('while (true) {}'); while (true) {}", false},
                 Case{"callBack(function () { for (;;) {} }); for (;;) {}", false},
                 // Recursion without loops, also catching its own overflows.
                 Case{"function f() { try { f(); } catch (e) { f(); } } f();", false, overflows},
                 Case{"function f() { try { f(); } catch (e) { f(); } } f();", true, overflows},
                 Case{"var f = function (n) { return n ? f(n - 1) + f(n - 1) : 0; }; f(60);", false},
                 Case{"var o = { m: function (n) { try { return o.m(n + 1); }"
                      " catch (e) { return o.m(n) + o.m(n); } } };"
                      " try { o.m(0); } catch (e) {} while (true) {}",
                         false, overflows},
                 Case{"callBack(function f() { try { f(); } catch (e) { f(); } });", false,
                         overflows},
                 Case{"Function('function f() { try { f(); } catch (e) { f(); } } f();')();", false,
                         overflows},
                 Case{"var g = Function('n', 'try { return g(n + 1); }"
                      " catch (e) { return g(n) + g(n); }'); g(0);",
                         false, overflows},
                 // Functions made by eval, however it is reached.
                 Case{"eval('function f(n) { if (n > 0) { f(n - 1); f(n - 1); } } f(40);');",
                         false},
                 Case{"(function () { eval('eval(\"function f(n) { if (n > 0) { f(n - 1);"
                      " f(n - 1); } } f(40);\")'); })();",
                         false},
                 Case{"var e = eval; e('function f(n) { if (n > 0) { f(n - 1); f(n - 1); } } f(40);');",
                         false},
                 Case{"eval.call(null, 'var f = function (n) { if (n > 0) { f(n - 1);"
                      " f(n - 1); } }; f(40);');",
                         false},
                 Case{"[eval][0]('function f() { try { f(); } catch (e) { f(); } } f();');", false,
                         overflows},
                 Case{"eval('var g = Function(\"n\", \"if (n > 0) { g(n - 1); g(n - 1); }\");"
                      " g(40);');",
                         false},
                 // The check taken away, as far as a script can: whatever a
                 // listing of names or a function's text shows is replaced,
                 // deleted and, when it holds an object, set on.
                 Case{"var names = Object.getOwnPropertyNames(String.prototype)"
                      " .concat(String(function g() { return 1; }).match(/[\\w$]+/g));"
                      " for (var i = 0; i < names.length; ++i) { var k = names[i];"
                      " try { if (typeof ''[k] === 'object') { ''[k].n = 1e300; ''[k].c = null; } }"
                      " catch (e) {} try { Object.defineProperty(String.prototype, k,"
                      " {value: Math.max}); } catch (e) {} try { delete String.prototype[k]; }"
                      " catch (e) {} }"
                      " function f() { try { f(); } catch (e) { f(); } } f();",
                         false, overflows},
                 // Names a script can bind do not reach the check.
                 Case{"var String = null; function f() { try { f(); } catch (e) { f(); } } f();",
                         false, overflows},
                 Case{"function f(__tarvoCheck) { try { f(); }"
                      " catch (__tarvoCheck) { f(); } } f();",
                         false, overflows},
                 Case{"with ({__tarvoCheck: null, String: null}) {"
                      " (function f() { try { f(); } catch (e) { f(); } })(); }",
                         false, overflows},
                 Case{"Object.prototype.__tarvoCheck = null;"
                      " try { String.prototype.__proto__ = null; } catch (e) {}"
                      " function f() { try { f(); } catch (e) { f(); } } f();",
                         false, overflows},
                 // Its own error handler replaced: the stop is still no error.
                 Case{"Error = function () {}; function f() { try { f(); } catch (e) { f(); } } f();",
                         false, overflows}};
    // Frames large enough that the engine's own limit comes first.
    for (const int locals : {120, 500, 2000}) {
        // Each number of locals adds five cases: the catching function with and without a pushed
        // scope, then one with finally, one with both catch and finally, and a method. Three sizes
        // make fifteen more cases.
        for (const bool inPushedScope : {false, true}) {
            cases.push_back({withLocals(locals, "f", "try { f(); } catch (e) { f(); }") + " f();",
                    inPushedScope, overflows});
        }
        // Here nothing catches the overflow. The finally block starts the next descent while the
        // error of the last one is still on its way out, so the count must also grow when no catch
        // block is ever entered.
        cases.push_back(
                {withLocals(locals, "f", "try { f(); } finally { f(); }") + " f();", false, overflows});
        cases.push_back({withLocals(locals, "f", "try { f(); } catch (e) { f(); } finally { f(); }") +
                        " f();",
                false, overflows});
        // The function has no name of its own and calls itself through the object. The outer try
        // and the endless loop after it show that the stop ends the whole program, not just the
        // expression inside the try.
        cases.push_back({"var o = { m: " +
                        withLocals(locals, "",
                                "try { return o.m(); } catch (e) { return o.m() + o.m(); }") +
                        " }; try { o.m(); } catch (e) {} while (true) {}",
                false, overflows});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        // The overflow count is not raced against the time limit.
        const bool byTime = c.stopped != overflows;
        // The second limit is the memory growth in bytes. At 2^40 bytes, one tebibyte, it is out
        // of reach, which leaves the time and the overflow count as the limits that can act here.
        WatchedEngine watched({byTime ? 300 : kOutOfTheWayMillis, qint64{1} << 40});
        // Connected before the script starts, because the signal comes while evaluate is still
        // running. A spy made afterwards would count nothing.
        QSignalSpy stopped(&watched.watchdog, &ScriptWatchdog::stopped);
        if (c.inPushedScope) {
            // The script then runs in the pushed context and not in the global one. The popContext
            // at the end of the case balances this call.
            watched.engine.pushContext();
        }
        QElapsedTimer timer;
        timer.start();
        // The second and third arguments give the file and line of the program; the last one is
        // the name of the run, and it is this text that the message repeats.
        watched.watchdog.evaluate(c.script, QStringLiteral("loop.js"), 1, "loop.js:1");
        if (byTime) {
            EXPECT_LT(timer.elapsed(), kGenerousMillis);
        }
        // Exactly one, although several runs may be nested at the time of the stop: the inner ones
        // must not report it again. It is an ASSERT because the next line reads the first entry,
        // which would not exist if nothing was stopped.
        ASSERT_EQ(1, stopped.count());
        const QString message = stopped.at(0).at(0).toString();
        EXPECT_TRUE(message.contains("loop.js:1")) << message.toStdString();
        EXPECT_TRUE(message.startsWith(QLatin1String(c.stopped))) << message.toStdString();
        // A stop is reported by the signal alone. If it were left behind as an exception, callers
        // that look for script errors would report it a second time as the script's own mistake.
        EXPECT_FALSE(watched.engine.hasUncaughtException());
        EXPECT_FALSE(watched.watchdog.isRunning());
        // A stopped engine runs nothing more.
        EXPECT_FALSE(watched.watchdog.evaluate("6 * 7", QString(), 1, "later").isValid());
        if (c.inPushedScope) {
            watched.engine.popContext();
        }
    }
}

// A call from the program, as a controller's input and timers make, is no
// evaluation of the engine's; it stops at every depth all the same, also
// when the stop comes from a slot run between two of its loop steps.
TEST(ScriptWatchdogTest, RunawayCallsFromTheProgramStop) {
    // A function to call from the program, the start of its message and its time limit. The limit
    // is 300 ms unless the case has to end in another way, in which case it is set far higher.
    struct Case {
        const char* function;
        const char* stopped;
        int timeMillis = 300;
    };
    const char* const byTime = "Script stopped after 300 ms: handler";
    const char* const overflows = "Script stopped after 100 stack overflows: handler";
    const char* const asked = "Script stopped as asked: handler";
    // The functions are called with the argument 60, which the first ones without a parameter
    // ignore. In the third case f counts down from 60 to 0 and only then loops, so its stop has to
    // unwind 61 frames; in the second the two calls per level never end within the time.
    for (const Case c : {Case{"(function () { while (true) {} })", byTime},
                 Case{"(function f(n) { return n ? f(n - 1) + f(n - 1) : 0; })", byTime},
                 Case{"(function f(n) { if (n) { return f(n - 1); } while (true) {} })", byTime},
                 Case{"(function () { nested('for (;;) {}'); })", byTime},
                 Case{"(function () { callBack(function () { for (;;) {} }); })", byTime},
                 Case{"(function f() { try { f(); } catch (e) { f(); } })", overflows,
                         kOutOfTheWayMillis},
                 Case{"(function () { for (;;) {} })", asked, kOutOfTheWayMillis}}) {
        SCOPED_TRACE(c.function);
        WatchedEngine watched({c.timeMillis, qint64{1} << 40});
        QSignalSpy stopped(&watched.watchdog, &ScriptWatchdog::stopped);
        // Nothing in this test runs an event loop, so the slot can fire during the script only if
        // events are handled while it runs. The timer is started for every case but asks for a
        // stop in one. The watchdog is its context object, so it is dropped together with the
        // objects that the lambda refers to.
        QTimer::singleShot(50, &watched.watchdog, [&] {
            // Pointers are compared again, so the case must have been given this variable. Here
            // the time limit is ten minutes, and the request after 50 ms is what has to end the
            // loop.
            if (c.stopped == asked) {
                ScriptWatchdog::stopRunningScripts(QStringLiteral("as asked"));
            }
        });
        // Fails the case rather than hanging the test.
        bool hung = false;
        // Fires after 20 seconds, long before the ten minutes of the cases that time must not end.
        // Aborting lets the call return, and the flag then fails the case even if everything after
        // it looks as it should.
        QTimer::singleShot(kGenerousMillis, &watched.watchdog, [&] {
            hung = true;
            watched.engine.pushContext();
            watched.engine.abortEvaluation();
            watched.engine.popContext();
        });
        // The source is a function in parentheses, so evaluating it runs nothing of the body and
        // gives the function itself as the value. The loop starts only with the call below.
        const QScriptValue function = watched.watchdog.evaluate(
                QString::fromLatin1(c.function), QStringLiteral("handler.js"), 1, "handler.js");
        watched.watchdog.call(function, QScriptValue(), {QScriptValue(60)}, "handler");
        EXPECT_FALSE(hung);
        ASSERT_EQ(1, stopped.count());
        const QString message = stopped.at(0).at(0).toString();
        EXPECT_TRUE(message.startsWith(QLatin1String(c.stopped))) << message.toStdString();
        EXPECT_FALSE(watched.engine.hasUncaughtException());
        EXPECT_FALSE(watched.watchdog.isRunning());
        // The same function that was stopped is tried again. An invalid value shows that it was
        // not entered; had it been, the case would loop once more.
        EXPECT_FALSE(watched.watchdog.call(function, QScriptValue(), {}, "later").isValid());
    }
}

TEST(ScriptWatchdogTest, ScriptsWithinTheLimitsRunAsBefore) {
    WatchedEngine watched({1000, qint64{256} << 20});
    EXPECT_EQ(42, watched.watchdog.evaluate("6 * 7", QString(), 1, "product").toInt32());
    // A function taken out of one run can be called in a later one: with 2 as its argument it
    // gives 2 + 1, that is 3.
    const QScriptValue function =
            watched.watchdog.evaluate("(function (a) { return a + 1; })", QString(), 1, "f");
    EXPECT_EQ(3, watched.watchdog.call(function, QScriptValue(), {QScriptValue(2)}, "f").toInt32());
    // The value of the inner evaluation comes back through the native to the outer script, so
    // running one evaluation inside another costs nothing but the nesting.
    EXPECT_EQ(5, watched.watchdog.evaluate("nested('2 + 3')", QString(), 1, "n").toInt32());
    // Errors of the script stay the script's.
    watched.watchdog.evaluate("throw new Error('mine')", QString(), 1, "thrower");
    // The counterpart of a stop: an error the script throws itself stays in the engine for the
    // caller to read and clear, and the engine can still run scripts afterwards.
    EXPECT_TRUE(watched.engine.hasUncaughtException());
    watched.engine.clearExceptions();
    EXPECT_FALSE(watched.watchdog.isStopped());
    // An engine pointer that is null gives a null watchdog, so a caller can pass on what it has
    // and test only the result.
    EXPECT_EQ(nullptr, ScriptWatchdog::of(nullptr));
}

// A string of 2^n characters, made by "+" alone: cheap until it is read.
QString doubled(int n) {
    // Each turn appends s to itself: after 3 turns it has 8 characters, after 20 it has 1048576,
    // after 30 it has 1073741824. The text ends in a blank and leaves s set, ready for the
    // statement that a case appends.
    return QStringLiteral("var s = 'x'; for (var i = 0; i < %1; ++i) { s += s; } ").arg(n);
}

TEST(ScriptWatchdogTest, BuiltInCallsPastTheirSizesAreStopped) {
    struct Case {
        QString script;
        const char* stopped; // what the message names
    };
    // Setting the length adds no elements, so the array itself takes next to no memory. What the
    // calls are refused for is the length they would have to walk through.
    const QString sparse = QStringLiteral("var a = []; a.length = 100000000; ");
    // The numbers lie past a limit by a clear margin. doubled(23) is 8388608 characters, and
    // s.concat(s, s) would give 25165824, more than 16777216; doubled(21) split into single
    // characters gives 2097152 parts, more than 1048576. Nested arrays of 30 levels are only about
    // 30 objects, but since each holds the one below twice, writing them out would visit 2^30
    // leaves. Array(3001).join('x') is 3000 characters, short enough to pass every size check, so
    // there only the pattern can be the reason for the stop.
    const Case cases[] = {
            {"new Array(1e9).join('x');",
                    "Array.prototype.join on 1000000000 elements (more than 1048576)"},
            {sparse + "a.sort();", "Array.prototype.sort on 100000000 elements"},
            {sparse + "a.reverse();", "Array.prototype.reverse on 100000000 elements"},
            {sparse + "a.indexOf(1);", "Array.prototype.indexOf on 100000000 elements"},
            {sparse + "a.forEach(function () {});", "Array.prototype.forEach on 100000000"},
            {sparse + "a.slice();", "Array.prototype.slice on 100000000"},
            {sparse + "[].concat(a, a);", "Array.prototype.concat on 100000000"},
            {sparse + "String(a);", "Array.prototype.toString on 100000000"},
            {sparse + "a.toLocaleString();", "Array.prototype.toLocaleString on 100000000"},
            {"Array.prototype.join.call({length: 4294967295});",
                    "Array.prototype.join on 4294967295 elements"},
            {"Array.prototype.reverse.call({get length() { return 1; }});",
                    "Array.prototype.reverse on an object whose length is computed"},
            // Each part small, the whole past the limit.
            {doubled(20) + "var p = []; for (var k = 0; k < 100; ++k) { p.push(s); } p.join('');",
                    "Array.prototype.join of more than 16777216 characters"},
            {doubled(20) + "var p = []; for (var k = 0; k < 100; ++k) { p.push(s); } '' + p;",
                    "Array.prototype.toString of more than 16777216 characters"},
            {doubled(30) + "s.indexOf('y');",
                    "String.prototype.indexOf of more than 16777216 characters"},
            {doubled(30) + "s.charAt(0);", "String.prototype.charAt of more than"},
            {doubled(30) + "'a'.concat(s);", "String.prototype.concat of more than"},
            {doubled(23) + "s.concat(s, s);", "String.prototype.concat of more than"},
            {doubled(21) + "s.split('');", "String.prototype.split into more than 1048576 parts"},
            {doubled(20) + "s.replace(/x/g, 'yyyyyyyyyyyyyyyyyyyy');",
                    "String.prototype.replace of more than"},
            {doubled(20) + "s.replace(/x/g, '$&$&$&$&$&$&$&$&$&$&$&$&$&$&$&$&$&');",
                    "String.prototype.replace of more than"},
            {doubled(16) + "var t = s; s.replace(/x/g, function () { return t; });",
                    "String.prototype.replace of more than"},
            {doubled(30) + "/y/.test(s);", "RegExp.prototype.test of more than"},
            {doubled(30) + "escape(s);", "escape of more than"},
            {doubled(30) + "JSON.parse(s);", "JSON.parse of more than"},
            {"var a = [1]; for (var i = 0; i < 30; ++i) { a = [a, a]; } JSON.stringify(a);",
                    "JSON.stringify of more than 1048576 values"},
            {"var o = {}; for (var i = 0; i < 30; ++i) { o = {left: o, right: o}; }"
             " JSON.stringify(o, null, 4);",
                    "JSON.stringify of more than"},
            {doubled(20) + "var p = []; for (var k = 0; k < 20; ++k) { p.push(s); }"
                           " JSON.stringify(p);",
                    "JSON.stringify of more than 16777216 characters"},
            // Searches that would backtrack for minutes inside one call.
            {"/x*x*x*x*x*y/.test(Array(3001).join('x'));",
                    "RegExp.prototype.test of a pattern that backtracks past 10048000 steps"},
            {"var re = /x*x*x*x*x*y/g; re.lastIndex = 1; re.exec(Array(3001).join('x'));",
                    "RegExp.prototype.exec of a pattern that backtracks past"},
            {"Array(3001).join('x').match(/(x+x+)+y/g);", "String.prototype.match of a pattern"},
            {"Array(3001).join('x').search('x*x*x*x*x*y');", "String.prototype.search of a pattern"},
            {"Array(3001).join('x').replace(/x*x*x*x*x*y/g, '');",
                    "String.prototype.replace of a pattern"},
            {"Array(3001).join('x').split(/x*x*x*x*x*y/);", "String.prototype.split of a pattern"},
            {"RegExp.input = Array(3001).join('x'); /x*x*x*x*x*y/.exec();",
                    "RegExp.prototype.exec of a pattern"},
            {"try { /x*x*x*x*x*y/.test(Array(3001).join('x')); } catch (e) {} while (true) {}",
                    "RegExp.prototype.test of a pattern"},
            {"/(?:ab){30000}/.test('ab');",
                    "RegExp.prototype.test of a pattern too large to run"},
            // Not undone by the script: caught, tricked or taken apart.
            {"try { new Array(1e9).join('x'); } catch (e) {} while (true) {}",
                    "Array.prototype.join on 1000000000"},
            {"Function.prototype.call = function () {}; Function.prototype.apply ="
             " function () {}; new Array(1e9).join('x');",
                    "Array.prototype.join on 1000000000"},
            {"delete Array.prototype.join; new Array(1e9).toString();",
                    "Array.prototype.toString on 1000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        // The size checks are not raced against the time limit.
        WatchedEngine watched({kOutOfTheWayMillis, qint64{1} << 40});
        // A new engine and spy for each case, since a stopped engine runs nothing more and would
        // turn the cases after it into failures.
        QSignalSpy stopped(&watched.watchdog, &ScriptWatchdog::stopped);
        // Taken after the engine was made, so that the difference below holds what the script
        // caused and not what an engine costs by itself.
        const qint64 before = residentBytes();
        watched.watchdog.evaluate(c.script, QStringLiteral("big.js"), 1, "big.js");
        // Refused before the call, not stopped at the time limit.
        ASSERT_EQ(1, stopped.count());
        const QString message = stopped.at(0).at(0).toString();
        // The table holds only what comes after the common start. For the first case the message
        // begins "Script stopped at Array.prototype.join on 1000000000 elements (more than
        // 1048576)".
        EXPECT_TRUE(message.startsWith(QStringLiteral("Script stopped at ") + c.stopped))
                << message.toStdString();
        // The name of the run comes after the reason, and the message tells the reader that the
        // engine is finished, not just this one script.
        EXPECT_TRUE(message.contains(": big.js; its engine runs no more scripts."))
                << message.toStdString();
        EXPECT_FALSE(watched.engine.hasUncaughtException());
        // Shows that the work was refused and not merely cut short. Joining 1e9 empty elements
        // with 'x' would need 999999999 characters, close to 2 GB at two bytes each, against the
        // 256 MB allowed here.
        EXPECT_LT(residentBytes() - before, qint64{256} << 20);
    }
}

TEST(ScriptWatchdogTest, BoundedBuiltInsGiveWhatTheOriginalsGave) {
    struct Case {
        const char* script;
        const char* result;
    };
    // The values are compared as text. In "eval(42) + typeof eval(undefined) + eval() +
    // eval('1;;') + ..." the parts are 42, undefined, undefined, 1 and 42, which join to
    // "42undefinedundefined142". In the case with re.source, 6 / 2 / 3 gives the 1 at the end, so
    // its slashes were not read as a regular expression, while the function inside the real one
    // kept its text. JSON.parse gives 2, parseInt adds 42, and escape(' ') appends "%20" to 44.
    const Case cases[] = {
            {"[1, null, undefined, 'a', [2, [3]]].join('-')", "1---a-2,3"},
            {"[1, 2].join()", "1,2"},
            {"var a = [1, 2]; a.push(a); a.join(';')", "1;2;"},
            {"String([1, [2, 3]]) + [4]", "1,2,34"},
            {"Array.prototype.join.call('abc', '.')", "a.b.c"},
            {"Array.prototype.slice.call((function () { return arguments; })(1, 2), 1)"
             ".concat([3], 4).join()",
                    "2,3,4"},
            {"[3, 1, 2].sort().reverse().map(function (x) { return x * 2; }).join()", "6,4,2"},
            {"[3, 1, 10].sort(function (a, b) { return a - b; }).join()", "1,3,10"},
            {"'a,b,,c'.split(',').length + ':' + 'a,b,c'.split(',', 2).join('|')", "4:a|b"},
            {"'aXbX'.replace(/X/g, '[$&]') + 'ab'.replace('b', function (m) { return m + m; })",
                    "a[X]b[X]abb"},
            {"'Tarvo'.toUpperCase() + 'ab'.concat('c', 1) + ' x '.trim() + 'abc'.charAt(1)",
                    "TARVOabc1xb"},
            {"JSON.stringify({b: [1, 'two', null], a: {c: true}}, ['a', 'b', 'c'])",
                    "{\"a\":{\"c\":true},\"b\":[1,\"two\",null]}"},
            {"JSON.stringify({a: 1, b: [2]}, null, 2)", "{\n  \"a\": 1,\n  \"b\": [\n    2\n  ]\n}"},
            {"JSON.stringify({a: 1, b: 2}, function (k, v) { return k === 'a' ? undefined : v; })",
                    "{\"b\":2}"},
            {"var o = {}; o.self = o; try { JSON.stringify(o); 'none'; } catch (e) { e.name; }",
                    "TypeError"},
            {"JSON.parse('{\"a\": [1, 2]}').a[1] + parseInt('42') + escape(' ')", "44%20"},
            {"/b/.test('abc') + ':' + /(b)/.exec('abc')[1]", "true:b"},
            {"Function('a', 'b', 'return a + b')(2, 3) + new Function('return 4')()", "9"},
            {"(function () {}) instanceof Function && Function.prototype.constructor === Function",
                    "true"},
            {"try { null.x; } catch (e) { e instanceof TypeError }", "true"},
            {"function f(n) { return n ? f(n - 1) + 1 : 0; } f(500)", "500"},
            {"var re = /function (a) { return a; }/; re.source + (6 / 2 / 3)",
                    "function (a) { return a; }1"},
            // eval called by its name sees the caller's variables, taken as
            // a value it runs in the global scope, as before.
            {"(function () { var x = 5; return eval('x + 1', 'unused'); })()", "6"},
            {"(function () { eval('var w = 2; function v() { return w; }'); return v(); })()"
             " + typeof w + typeof v",
                    "2undefinedundefined"},
            {"(function () { var x = 3; return eval('(function () { return x * 2; })')(); })()",
                    "6"},
            {"var x = 'global'; (function () { var x = 'local'; var e = eval; return e('x'); })()",
                    "global"},
            {"(function () { var local = 1; return eval.call(null, 'typeof local'); })()",
                    "undefined"},
            {"eval(42) + typeof eval(undefined) + eval() + eval('1;;') + eval('eval(\"6 * 7\")')",
                    "42undefinedundefined142"},
            {"var s = new String('1 + 1'); eval(s) === s", "true"},
            {"try { eval('}'); } catch (e) { e.name }", "SyntaxError"},
            {"(function (eval) { return eval('x', 'y'); })(function (a, b) { return a + b; })",
                    "xy"},
            {"var o = {eval: 1}; o.eval + String(eval === eval) + typeof eval + (this.eval === eval)",
                    "1truefunctiontrue"},
    };
    // One engine serves the whole table, so variables set by a case are still there in later ones;
    // a new case must set what it reads. It also means that one wrongful stop makes the rest of
    // the table fail.
    WatchedEngine watched({10000, qint64{1} << 40});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const QScriptValue result = watched.watchdog.evaluate(
                QString::fromUtf8(c.script), QStringLiteral("fine.js"), 1, "fine.js");
        // Prints the script's own error on failure, which says more than the result that differs
        // below.
        EXPECT_FALSE(watched.engine.hasUncaughtException())
                << watched.engine.uncaughtException().toString().toStdString();
        // A case that failed with an error must not hand that error on to the next one.
        watched.engine.clearExceptions();
        EXPECT_EQ(QString::fromUtf8(c.result), result.toString()) << result.toString().toStdString();
    }
    EXPECT_FALSE(watched.watchdog.isStopped());
    // The check is on a name of String.prototype that no script lists,
    // reads in a function's text, replaces or removes; each engine has
    // its own.
    const auto checkNames = [](QScriptEngine* pEngine) {
        // Looks from the native side: QScriptValueIterator does not skip properties that are
        // hidden from enumeration, so it finds a name that the script functions below do not show.
        // The prototype is fetched from the engine directly, not through the watchdog.
        QStringList names;
        QScriptValueIterator it(pEngine->evaluate(QStringLiteral("String.prototype")));
        while (it.hasNext()) {
            it.next();
            if (it.name().startsWith(QLatin1String("__tarvoCheck"))) {
                names.append(it.name());
            }
        }
        return names;
    };
    const QStringList names = checkNames(&watched.engine);
    // One name only, as the check is a single property. An ASSERT, because the tests below build
    // their scripts from the first entry.
    ASSERT_EQ(1, names.size());
    const QString name = names.at(0);
    // The first half searches the list of property names for the check's name and must be false.
    // The second half turns a function into text, which must read as it was written, with no check
    // at the start of its body.
    EXPECT_EQ("false,function f(a) { return a; }",
            watched.watchdog
                    .evaluate(QStringLiteral("(Object.getOwnPropertyNames(String.prototype)"
                                             ".indexOf('%1') >= 0) + ','"
                                             " + function f(a) { return a; }")
                                      .arg(name),
                            QString(),
                            1,
                            "lister")
                    .toString());
    // Tries the three ways a script has once it knows the name: overwriting the property, deleting
    // it, and replacing the global String.
    watched.watchdog.evaluate(QStringLiteral("String.prototype.%1 = null;"
                                             " delete String.prototype.%1; String = null;")
                                      .arg(name),
            QString(),
            1,
            "taker");
    // The property must still hold its object. A string literal finds its methods on the built-in
    // prototype even when the global String is null, so this lookup does not depend on the name
    // just overwritten.
    EXPECT_EQ("object",
            watched.engine.evaluate(QStringLiteral("typeof ''.%1").arg(name)).toString());
    WatchedEngine other({10000, qint64{1} << 40});
    const QStringList otherNames = checkNames(&other.engine);
    ASSERT_EQ(1, otherNames.size());
    // The name found in one engine is not the name used in another, even while both are alive in
    // the same process.
    EXPECT_NE(name, otherNames.at(0));
}

TEST(ScriptWatchdogTest, MeasuredSearchesGiveWhatTheEngineGives) {
    // No results are written down, because a plain engine supplies them. By hand, the first gives
    // "bbbtruetrue"; the one with lastIndex 5 on 'aaa' gives "false:0", since a start past the end
    // fails and sets the index back. The state a search leaves behind, such as lastIndex and
    // RegExp.input, is part of what is compared.
    const char* const cases[] = {
            "/b+/.exec('aabbbc').join('|') + /b/.test('abc') + /B/i.test('abc')",
            "var m = /(\\d+)-(\\d+)?/.exec('x 12- y'); m.index + m.join('|') + m.length",
            "var re = /o/g; var at = []; while (re.exec('foo boo')) { at.push(re.lastIndex); }"
            " at.join()",
            "var re = /a/g; re.lastIndex = 5; re.test('aaa') + ':' + re.lastIndex",
            "'a1b22c333'.match(/\\d+/g).join() + 'abc'.match(/(b)(c)/).join() + 'x'.match(/y/)",
            "'aXbxc'.replace(/x/gi, '[$&]') + 'john smith'.replace(/(\\w+)\\s(\\w+)/, '$2, $1')",
            "'a.b.c'.replace(/\\./g, function (m, at) { return at; }) + 'aaa'.replace(/a*?/g, '-')",
            "'a, b,c'.split(/\\s*,\\s*/).join('|') + 'a1b2'.split(/(\\d)/).join('|') +"
            " 'abc'.split(/(?:)/).length + 'a,b,c'.split(/,/, 2).join('|')",
            "'one two'.search(/t/) + 'one'.search('n') + 'x'.search(/y/) + 'a+b'.search('\\\\+')",
            "'line1\\nline2'.match(/^l\\w+$/gm).join() + /^\\s*$/.test('  ')",
            "/(a)|b/.exec('b')[1] + '|' + /(?=(\\w+))\\w/.exec('abc')[1] + /x(?!y)/.exec('xyxz').index",
            "var r = 'a1'.match('\\\\d'); r.index + r[0]",
            "try { 'a'.match('(') + 'a'.search(')'); } catch (e) { e.name }",
            "RegExp.input = 'zzz'; /z/.exec() + ''",
    };
    WatchedEngine watched({10000, qint64{1} << 40});
    // The helper gets the programs, the engine and this way of running one. The lambda refers to
    // the watched engine, which outlives the call.
    expectWhatAPlainEngineGives(cases, &watched.engine, [&watched](const QString& program) {
        return watched.watchdog.evaluate(program, QStringLiteral("search.js"), 1, "search.js");
    });
    // An engine stopped on the way would have given invalid values from then on. This tells such a
    // stop apart from a search with a wrong result.
    EXPECT_FALSE(watched.watchdog.isStopped());
}

TEST(ScriptChecksTest, ChecksGoAtTheStartOfEveryFunctionBodyOnly) {
    // A program and the same program with the marker "C;" put in. The marker is not meant to run:
    // the two texts are only compared.
    struct Case {
        const char* program;
        const char* checked;
    };
    // Apart from the additions the text stays as it was, comments and line breaks included, so the
    // lines of errors still match the script. A slash decides much: in "a / b / function () {}"
    // both are divisions and the function is code, while after "=" the slash opens a regular
    // expression whose "function" is only text. A call of eval keeps its form "eval(", because
    // only a call by that name sees the caller's variables; just its first argument is wrapped,
    // and the value eval has at that place is passed along with it.
    const Case cases[] = {
            {"function f(a, b) { return a; }", "function f(a, b) {C; return a; }"},
            {"var g = function(){}, h = function /* c */ named (x) /* c */ {};",
                    "var g = function(){C;}, h = function /* c */ named (x) /* c */ {C;};"},
            {"o = { m: function () { return function () {}; } };",
                    "o = { m: function () {C; return function () {C;}; } };"},
            {"'function f() {}'; \"function () {}\"; // function () {}\n/* function(){} */",
                    "'function f() {}'; \"function () {}\"; // function () {}\n/* function(){} */"},
            {"var r = /function () {}/g; x = a / b / function () {};",
                    "var r = /function () {}/g; x = a / b / function () {C;};"},
            {"if (x) /[/]function(){}/.test(y); return /a/;",
                    "if (x) /[/]function(){}/.test(y); return /a/;"},
            {"while ((a)) /function(){}/.exec(b); (f)(1) / function(){}",
                    "while ((a)) /function(){}/.exec(b); (f)(1) / function(){C;}"},
            {"'it\\'s' + function () {}", "'it\\'s' + function () {C;}"},
            {"functions(); myfunction() {}; a.function = 1;",
                    "functions(); myfunction() {}; a.function = 1;"},
            {"x = 1e+5 / 2; function\nf\n(\n)\n{\n}", "x = 1e+5 / 2; function\nf\n(\n)\n{C;\n}"},
            // An object after a "?" at the program's own level, as inside one.
            {"var p = a ? 0 : { get x() { return 1; } }; b ? {set y(v) {}} : c;",
                    "var p = a ? 0 : { get x() {C; return 1; } }; b ? {set y(v) {C;}} : c;"},
            {"l: { get(); } q = r ? s : t; { get(); }", "l: { get(); } q = r ? s : t; { get(); }"},
            // Only the text that eval runs, wherever eval is called.
            {"eval(s); eval(); eval /* c */ (f(a, b), [c, d], {e: 1}, g) + eval(eval(s));",
                    "eval(\"\".__tarvoScriptEvalText(eval, s)); eval(\"\".__tarvoScriptEvalText(eval));"
                    " eval /* c */ (\"\".__tarvoScriptEvalText(eval, f(a, b)), [c, d], {e: 1}, g) +"
                    " eval(\"\".__tarvoScriptEvalText(eval, eval(\"\".__tarvoScriptEvalText(eval, s))));"},
            // Read as a value, eval is the engine's checked one already.
            {"var e = eval; c ? eval : eval == d; new eval(s);",
                    "var e = eval; c ? eval : eval == d; new eval(s);"},
            {"a.eval(s); o = {eval: 1, b: 2}; eval = 1; var eval; function eval(eval) {}",
                    "a.eval(s); o = {eval: 1, b: 2}; eval = 1; var eval; function eval(eval) {C;}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        // Compared as std::string, which the test library prints as readable text when the two
        // differ.
        EXPECT_EQ(QString::fromUtf8(c.checked).toStdString(),
                insertScriptChecks(QString::fromUtf8(c.program), QStringLiteral("C;"))
                        .toStdString());
    }
}

// Given an expression for them, the literals are replaced whole, and
// nothing else is: not a division, a string or a comment.
TEST(ScriptChecksTest, RegexLiteralsAreReplacedWhole) {
    struct Case {
        const char* program;
        const char* checked;
    };
    // The first case gives the body a\/b[/]c and the flags gi: neither the escaped slash nor the
    // one in brackets ends the literal. After "(a)" a slash divides, but after "if (x)" it starts
    // a literal, so the closing bracket alone does not decide. After "new" the replacement stands
    // in parentheses; without them, new would take the method R as the constructor instead of the
    // value the call returns.
    const Case cases[] = {
            {"var r = /a\\/b[/]c/gi; x = a / b / c; y = (a) /b/ c;",
                    "var r = \"\".R(a\\/b[/]c|gi); x = a / b / c; y = (a) /b/ c;"},
            {"s.replace(/'/g, '\"/x/\"'); // /y/\n/* /z/ */ return/w/",
                    "s.replace(\"\".R('|g), '\"/x/\"'); // /y/\n/* /z/ */ return\"\".R(w|)"},
            {"new /a/; new/b/(c); /d/(e); typeof /f/m.source",
                    "new (\"\".R(a|)); new(\"\".R(b|))(c); \"\".R(d|)(e); typeof \"\".R(f|m).source"},
            {"for (k in /a/) {} if (x) /[/]function(){}/.test(y);",
                    "for (k in \"\".__tarvoScriptNames((\"\".R(a|)))) {} if (x) \"\".R([/]function(){}|)"
                    ".test(y);"},
            {"if (a) {}\n/a/.test(s)", "if (a) {}\n\"\".R(a|).test(s)"},
    };
    // Writes body and flags with a bar between them, so that the expected texts show where the
    // literal was divided. The bar stays even when there are no flags: /y/ becomes "".R(y|).
    const RegexLiteralExpression literal = [](const QString& body, const QString& flags) {
        return "\"\".R(" + body + "|" + flags + ")";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(QString::fromUtf8(c.checked).toStdString(),
                insertScriptChecks(QString::fromUtf8(c.program), QStringLiteral("C;"), literal)
                        .toStdString());
    }
}

// Given a loop check, every loop evaluates it on each turn: before the
// condition of a while or for loop (in place of an empty one), before the
// body of a for-in loop, where the body stays one statement (an "else"
// after it still finds its "if").
TEST(ScriptChecksTest, LoopsCheckOnEveryTurn) {
    struct Case {
        const char* program;
        const char* checked;
    };
    // "L, a" evaluates the check and then yields a, so the condition keeps its value. An empty
    // condition means true, so it becomes "L || 1", which holds whatever L gives. In a for-in
    // loop, "if (L, 0) ; else" goes before the body: the 0 always selects the else branch. In "if
    // (c) for (...) if (L, 0) ; else x(k); else y();" the first else belongs to the added "if",
    // and the second still finds "if (c)". Property names such as x.while are left alone.
    const Case cases[] = {
            {"while (a) b(); do x(); while (c)",
                    "while (L, a) b(); do x(); while (L, c)"},
            {"for (;;) {} for (var i = 0, n = 2; i < n; ++i) f(i); for (x; /* c */ ; ) {}",
                    "for (;L || 1;) {} for (var i = 0, n = 2; L, i < n; ++i) f(i);"
                    " for (x; /* c */ L || 1; ) {}"},
            {"if (c) for (k in o) x(k); else y();",
                    "if (c) for (k in \"\".__tarvoScriptNames((o))) if (L, 0) ; else x(k); else y();"},
            {"for (var k in f(o)) { for (j in p) {} }",
                    "for (var k in \"\".__tarvoScriptNames((f(o)))) if (L, 0) ; else"
                    " { for (j in \"\".__tarvoScriptNames((p))) if (L, 0) ; else {} }"},
            {"if (a) {} with (o) {} switch (s) {} try {} catch (e) {} x.while = 1; o = {for: 1};",
                    "if (a) {} with (o) {} switch (s) {} try {} catch (e) {} x.while = 1; o = {for: 1};"},
            {"function f() { while (a) {} }", "function f() {C; while (L, a) {} }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        // The expression for regular expressions is passed empty here, since the loop check is the
        // parameter after it. Function bodies get their own check as well, as the last case shows.
        EXPECT_EQ(QString::fromUtf8(c.checked).toStdString(),
                insertScriptChecks(QString::fromUtf8(c.program), QStringLiteral("C;"),
                        RegexLiteralExpression(), QStringLiteral("L"))
                        .toStdString());
    }
}

// Loops with their checks run as before, and a function's text shows
// none of them.
TEST(ScriptChecksTest, LoopsWithChecksGiveWhatTheEngineGives) {
    // Worked by hand, the first gives "012...": three digits, then dots until the length passes 5.
    // The second counts two steps of j for i = 0, 1 and 2 and leaves at i = 3, so 6. The for-in
    // with else gives "-bc". The long one gives "12497500,3000,4000", the first number being the
    // sum of 0 to 4999; one turn too many or too few would change it. The last compares the text
    // of a function, in which no check may appear.
    const char* const cases[] = {
            "var s = ''; for (var i = 0; i < 3; ++i) { s += i; } for (;;) { if (s.length > 5) break;"
            " s += '.'; } s",
            "var n = 0; outer: for (var i = 0; i < 4; ++i) { for (var j = 0; j < 4; ++j) {"
            " if (j === 2) continue outer; if (i === 3) break outer; ++n; } } n",
            "var n = 0; do { ++n; } while (n < 5); var m = 0; while (m < 1000) ++m; n + ',' + m",
            "var o = {a: 1, b: 2, c: 3}; var s = ''; for (var k in o) if (o[k] > 1) s += k;"
            " else s += '-'; s",
            // Past many checks: no turn is lost or added.
            "var o = {}; for (var i = 0; i < 5000; ++i) { o['k' + i] = i; } var n = 0; var sum = 0;"
            " for (var k in o) sum += o[k]; for (i = 0; ; ++i) { if (i >= 3000) break; ++n; }"
            " var m = 0; do { ++m; } while (m < 4000); sum + ',' + n + ',' + m",
            "var t = true; var s = ''; if (!t) for (var k in {a: 1}) s += k; else s = 'else'; s",
            "var s = ''; for (var k in 'xyz') s += k; s",
            "(function f(o) { for (;;) { break; } while (false) {} do {} while (false);"
            " for (var i = 0; i < 1; ++i) {} return 1; }).toString()",
    };
    WatchedEngine watched({10000, qint64{1} << 40});
    // All loops run in one engine, one after the other, so the checks are also passed with what
    // earlier programs left behind.
    expectWhatAPlainEngineGives(cases, &watched.engine, [&watched](const QString& program) {
        return watched.watchdog.evaluate(program, QStringLiteral("loops.js"), 1, "loops.js");
    });
    EXPECT_FALSE(watched.watchdog.isStopped());
}

TEST(ScriptWatchdogTest, AScriptThatGrowsMemoryIsStopped) {
    constexpr qint64 kLimit = qint64{64} << 20;
    // Ten minutes for the time, so that the 64 MB are what stops the script. The loop has no other
    // end.
    WatchedEngine watched({600000, kLimit});
    QSignalSpy stopped(&watched.watchdog, &ScriptWatchdog::stopped);
    const qint64 before = residentBytes();
    // Each turn keeps a new string of 10000 characters and a few digits, about 20 KB at two bytes
    // a character. Some 3400 turns reach 64 MB, so many checks pass before the limit does.
    watched.watchdog.evaluate(
            "var a = []; while (true) { a.push(new Array(10001).join('x') + a.length); }",
            QString(),
            1,
            "hoarder");
    // Measured while the engine still exists, so that the strings it holds are counted.
    const qint64 grown = residentBytes() - before;
    ASSERT_EQ(1, stopped.count());
    EXPECT_TRUE(stopped.at(0).at(0).toString().contains("memory by more than 64 MB: hoarder"))
            << stopped.at(0).at(0).toString().toStdString();
    // The limit plus what the engine adds between two checks.
    EXPECT_LT(grown, 4 * kLimit);
}

// Calls run (32 KB of text each time) until the watchdog stops the engine
// or kRuns calls are made: the calls made, the stop's message, and whether
// a call after the stop still ran.
constexpr int kRuns = 4096;
// The outcome in plain values, since the engine and its watchdog are gone when runUntilStopped
// returns.
struct RunsResult {
    // Counts the call that was stopped too, so kRuns here with an empty message means that every
    // call went through.
    int runs = 0;
    QString message;
    bool ranAfterStop = false;
};
// Takes the body of the function to call and the limit for memory growth in bytes. Memory that was
// freed earlier but is still held is given back first; otherwise the new engine could fill it
// again without the process growing, and the limit would seem to come late.
RunsResult runUntilStopped(const char* run, qint64 limit) {
    releaseFreedMemory();
    WatchedEngine watched({10000, limit});
    QSignalSpy stopped(&watched.watchdog, &ScriptWatchdog::stopped);
    // Leaves two globals that the body may use: the list kept, and s with 2^14 = 16384 characters,
    // which is 32 KB at two bytes each.
    watched.watchdog.evaluate(
            "var kept = []; var s = 'x'; for (var i = 0; i < 14; ++i) { s += s; }",
            QString(),
            1,
            "setup");
    const QScriptValue function = watched.watchdog.evaluate(
            QStringLiteral("(function () { %1 })").arg(QLatin1String(run)), QString(), 1, "setup");
    RunsResult result;
    // The signal comes from inside a call, so the loop sees it as soon as that call has returned.
    // The count of runs is the bound that ends it when no stop comes.
    while (stopped.isEmpty() && result.runs < kRuns) {
        watched.watchdog.call(function, QScriptValue(), {}, QStringLiteral("run"));
        ++result.runs;
    }
    // One more call is made only after a stop. A valid result would mean that the function still
    // ran, which ranAfterStop then reports.
    if (!stopped.isEmpty()) {
        result.message = stopped.at(0).at(0).toString();
        result.ranAfterStop =
                watched.watchdog.call(function, QScriptValue(), {}, QStringLiteral("run"))
                        .isValid();
    }
    return result;
}

// Each run adds only 32 KB, far below the limit, so measuring each run by itself would never stop
// anything: the growth has to be carried from one run to the next. 4096 runs would keep 128 MB,
// four times the limit, which leaves ample room for the stop to come late and still be seen.
TEST(ScriptWatchdogTest, MemoryKeptOverManyShortRunsIsBounded) {
    // 32 MB at 32 KB a run: about 1024 runs.
    constexpr qint64 kLimit = qint64{32} << 20;
#if !defined(__SANITIZE_ADDRESS__)
    {
        // Freed memory stays resident in the address sanitizer's quarantine.
        SCOPED_TRACE("drops");
        // Makes as much text as the other half but keeps none of it. All 4096 calls have to go
        // through, which shows that the limit is on what stays and not on the sum of what was ever
        // made.
        const RunsResult dropping =
                runUntilStopped("var t = (s + kept.length).toUpperCase();", kLimit);
        EXPECT_TRUE(dropping.message.isEmpty()) << dropping.message.toStdString();
        EXPECT_EQ(kRuns, dropping.runs);
    }
#endif
#if !defined(__SANITIZE_THREAD__)
    // The growth is the program's memory, and the script engine keeps what
    // earlier engines freed to hand it out again unseen: in a process of
    // its own there is none. (The thread sanitizer's allocator does the
    // same in any process.)
    SCOPED_TRACE("keeps");
    // With this style the child process starts the test program anew instead of going on from a
    // copy of this process, and so does not begin with the memory this one has gathered.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // What happens in the child does not reach this process as test results. The verdict therefore
    // travels in the exit code, and the number of runs and the message go to stderr, where the
    // pattern at the end is matched against them. std::_Exit ends the child at once, without
    // running destructors or exit handlers.
    EXPECT_EXIT(
            {
                const RunsResult keeping =
                        runUntilStopped("kept.push((s + kept.length).toUpperCase());", kLimit);
                std::fprintf(stderr,
                        "stopped after %d runs: %s\n",
                        keeping.runs,
                        qPrintable(keeping.message));
                const bool bounded = keeping.runs < kRuns && !keeping.ranAfterStop &&
                        keeping.message.contains(
                                QStringLiteral("memory by more than 32 MB: run"));
                std::_Exit(bounded ? 0 : 1);
            },
            testing::ExitedWithCode(0),
            "stopped after [0-9]+ runs: Script stopped after growing");
#endif
}

TEST(ScriptWatchdogTest, WorkWaitsWhileAScriptRunsAndQuittingStopsIt) {
    WatchedEngine watched({600000, qint64{1} << 40});
    QSignalSpy stopped(&watched.watchdog, &ScriptWatchdog::stopped);
    QObject context;
    bool deferredRan = false;
    bool ranInsideScript = false;
    // Work that would change the script's objects, as the slots do it.
    std::function<void()> work = [&] {
        // While a script runs, this gives true and the work is to be called again later; the
        // caller must then leave without doing anything. The function passes itself on and
        // captures itself by reference, so it has to live until the deferred call was made, which
        // the wait further down ensures.
        if (ScriptWatchdog::deferWhileScriptRuns(&context, work)) {
            return;
        }
        deferredRan = true;
        // Recorded when the work is really done, so that the test can tell afterwards whether a
        // script was running at that moment.
        ranInsideScript = ScriptWatchdog::isScriptRunning();
    };
    // Handled from inside the script by its checks, as a quit request is.
    QTimer::singleShot(50, &context, [&] {
        // Called from within the script, so it has to be put off. The stop is asked for only after
        // it, so a deferral is already waiting when the script ends.
        work();
        ScriptWatchdog::stopRunningScripts(QStringLiteral("as the program quits"));
    });
    QElapsedTimer timer;
    timer.start();
    watched.watchdog.evaluate("while (true) {}", QString(), 1, "spinner");
    EXPECT_LT(timer.elapsed(), kGenerousMillis);
    ASSERT_EQ(1, stopped.count());
    EXPECT_TRUE(stopped.at(0).at(0).toString().contains("stopped as the program quits: spinner"));
    // Even after evaluate has returned, the work has not been done: it is not run on the way out
    // of the script but waits for the event loop, which the next line runs.
    EXPECT_FALSE(deferredRan);
    EXPECT_TRUE(waitFor([&] { return deferredRan; }));
    EXPECT_FALSE(ranInsideScript);
    // With no script running the answer is false and nothing is put off; the caller goes on and
    // does the work itself.
    EXPECT_FALSE(ScriptWatchdog::deferWhileScriptRuns(&context, [] {}));
}

// Gives each test a temporary directory of its own and a way to put script files in it.
class ControllerScriptLimitsTest : public TarvoTest {
  protected:
    // Returns the name without its directory, as a preset takes it together with a list of
    // directories to search. A caller that needs the full path has to build it. The check is an
    // EXPECT because an ASSERT can only be used in functions that return nothing.
    QString writeScript(const QString& name, const QString& code) {
        QFile file(QDir(m_dir.path()).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(code.toUtf8());
        return name;
    }

    // Removed with its files when the test object is destroyed, so scripts have to be loaded
    // before the test ends.
    QTemporaryDir m_dir;
};

TEST_F(ControllerScriptLimitsTest, ALoopingScriptDisablesItsControllerOnly) {
    // The controller's time limit stops every run that nothing else stops
    // first; on a slow machine it may also come before the others.
    static constexpr const char* kByTime = "Script stopped after 2000 ms";
    // One script and what it takes to start its endless part. The named text must occur in the
    // message, and the start of the message is that of the time limit unless the case gives
    // another.
    struct Case {
        const char* name;
        const char* code;
        // Runs whatever the preset's load left to run.
        std::function<void(OpeningController*)> trigger;
        const char* named; // in the message
        const char* stopped = kByTime;
    };
    const auto midi = [](OpeningController* pController) {
        ControllerEngine* pEngine = pController->getEngine();
        // Wraps the name of the handler into a function of five parameters and calls it with five
        // values, the way an input message arrives. The group "[Channel1]" shows up again in the
        // message, as "Spin.input for [Channel1]".
        pEngine->execute(pEngine->wrapCodeInFunction("Spin.input", 5), 1, 2, 3, 0x90, "[Channel1]",
                tarvo::Duration());
    };
    // For scripts that need no push: they loop while the preset loads, or from a timer that fires
    // when waitFor handles events.
    const auto nothing = [](OpeningController*) {};
    // Has to exist before the connection script runs, since that script connects to it by group
    // and name. It outlives the controllers of all the cases.
    ControlObject knob(ConfigKey(QStringLiteral("[Test]"), QStringLiteral("knob")));
    const auto turn = [&knob](OpeningController*) { knob.set(0.5); };
    const Case cases[] = {
            {"top", "var Spin = {}; while (true) {}", nothing, "top.js"},
            {"init", "var Spin = { init: function () { for (;;) {} } };", nothing, "Spin.init"},
            {"midi", "var Spin = { init: function () {}, input: function () { while (true) {} } };",
                    midi, "Spin.input for [Channel1]"},
            {"timer",
                    "var Spin = { init: function () {"
                    " engine.beginTimer(20, function () { while (true) {} }, true); } };",
                    nothing, "Spinner"},
            {"connection",
                    "var Spin = { init: function () { engine.makeConnection('[Test]', 'knob',"
                    " function () { while (true) {} }); } };",
                    turn, "connection to ([Test], knob)"},
            {"recursion",
                    "var Spin = { init: function () {"
                    " (function f() { try { f(); } catch (e) { f(); } })(); } };",
                    nothing, "Spin.init", "Script stopped after 100 stack overflows"},
            {"builtin",
                    "var Spin = { init: function () {},"
                    " input: function () { try { new Array(1e9).join(); } catch (e) {} } };",
                    midi, "Spin.input for [Channel1]", "Script stopped at Array.prototype.join"},
            {"regex",
                    "var Spin = { init: function () {},"
                    " input: function () { /x*x*x*x*x*y/.test(Array(3001).join('x')); } };",
                    midi, "Spin.input for [Channel1]", "Script stopped at RegExp.prototype.test"},
            {"eval",
                    "var Spin = { init: function () {"
                    " eval('function f(n) { if (n > 0) { f(n - 1); f(n - 1); } } f(40);'); } };",
                    nothing, "Spin.init"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpeningController controller;
        controller.setDeviceName(QStringLiteral("Spinner"));
        controller.m_preset.addScriptFile(
                writeScript(QString::fromLatin1(c.name) + ".js", QString::fromLatin1(c.code)),
                QStringLiteral("Spin"));
        // Opened before the spy is made, because the spy needs the engine. The preset comes after
        // the spy, as the first scripts are stopped while it is still being applied.
        controller.open();
        QSignalSpy stopped(controller.getEngine(), &ControllerEngine::scriptsStopped);
        QElapsedTimer timer;
        timer.start();
        controller.applyPreset({m_dir.path()}, true);
        c.trigger(&controller);
        // Waits on the event loop for the controller to be closed, which need not have happened
        // when the trigger returns. An ASSERT, since a controller still open would make the checks
        // below meaningless.
        ASSERT_TRUE(waitFor([&] { return controller.closes > 0; }));
        EXPECT_LT(timer.elapsed(), kGenerousMillis);
        // The spy keeps its own copy of the message, so it can still be read although the engine
        // that sent it is gone by now.
        ASSERT_EQ(1, stopped.count());
        const QString message = stopped.at(0).at(0).toString();
        EXPECT_TRUE(message.contains(QLatin1String(c.named))) << message.toStdString();
        EXPECT_TRUE(message.startsWith(QLatin1String(c.stopped)) ||
                message.startsWith(QLatin1String(kByTime)))
                << message.toStdString();
        EXPECT_FALSE(controller.isOpen());
        EXPECT_EQ(nullptr, controller.getEngine());
        // Enabled again, it gets a new engine that runs scripts.
        controller.open();
        // Checked with ASSERT, as the next line uses the pointer. The new engine has to run a
        // script, so the stop belonged to the old engine and not to the controller.
        ASSERT_NE(nullptr, controller.getEngine());
        EXPECT_TRUE(controller.getEngine()->evaluate(writeScript("ok.js", "var ok = 1;"),
                {m_dir.path()}));
        controller.close();
    }
}

TEST_F(ControllerScriptLimitsTest, MemoryKeptOverManyShortCallbacksDisablesItsControllerOnly) {
    // Each call keeps 128 KB and returns at once: no run reaches a check.
    releaseFreedMemory();
    OpeningController hoarder;
    hoarder.setDeviceName(QStringLiteral("Hoarder"));
    // On a slow machine these calls could use up the window's script time first.
    ControllerScriptLimits limits;
    // Script time in a window cannot come near ten times the length of that window, so this limit
    // never acts here and the memory limit is the one left to stop the calls.
    limits.windowScriptMillis = 10 * limits.windowMillis;
    hoarder.setScriptLimits(limits);
    // The string s has 2^16 = 65536 characters, 128 KB at two bytes each. Every input call makes a
    // new copy in capitals and puts it in the list, so nothing can be freed in between.
    hoarder.m_preset.addScriptFile(writeScript("hoard.js",
                                           "var s = 'x'; for (var i = 0; i < 16; ++i) { s += s; }"
                                           " var Hoard = { kept: [], init: function () {},"
                                           " input: function () {"
                                           " Hoard.kept.push((s + Hoard.kept.length).toUpperCase());"
                                           " } };"),
            QStringLiteral("Hoard"));
    // A second controller with a script that counts its calls. It is opened and loaded beside the
    // first, so that a stop reaching too far would be noticed.
    OpeningController other;
    other.setDeviceName(QStringLiteral("Other"));
    other.m_preset.addScriptFile(writeScript("other.js",
                                         "var Other = { count: 0, init: function () {},"
                                         " input: function () { ++Other.count; } };"),
            QStringLiteral("Other"));
    hoarder.open();
    other.open();
    QSignalSpy stopped(hoarder.getEngine(), &ControllerEngine::scriptsStopped);
    hoarder.applyPreset({m_dir.path()}, true);
    other.applyPreset({m_dir.path()}, true);
    // The code may be the name of a handler or the text of a whole function; the last check of
    // this test uses the second form. The engine is used without a test for null, so the caller
    // has to make sure that it exists.
    const auto input = [](OpeningController* pController, const char* code) {
        ControllerEngine* pEngine = pController->getEngine();
        return pEngine->execute(pEngine->wrapCodeInFunction(QString::fromLatin1(code), 5), 1, 2, 3,
                0x90, "[Channel1]", tarvo::Duration());
    };
    // 256 MB at 128 KB a call: about 2048 calls, and what the engine adds.
    constexpr int kMaxCalls = 3 * 2048;
    int calls = 0;
    // The engine is looked at first, because a stop may already have taken it away and the call in
    // the body would use it. The count ends the loop at 6144 calls, three times what the limit
    // should allow.
    while (hoarder.getEngine() && stopped.isEmpty() && calls < kMaxCalls) {
        input(&hoarder, "Hoard.input");
        ++calls;
    }
    ASSERT_EQ(1, stopped.count()) << calls;
    EXPECT_LT(calls, kMaxCalls);
    const QString message = stopped.at(0).at(0).toString();
    EXPECT_TRUE(message.startsWith("Script stopped after growing its memory by more "
                                   "than 256 MB: Hoarder: Hoard.input for [Channel1]"))
            << message.toStdString();
    ASSERT_TRUE(waitFor([&] { return hoarder.closes > 0; }));
    EXPECT_EQ(nullptr, hoarder.getEngine());
    // The other goes on.
    EXPECT_TRUE(other.isOpen());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(input(&other, "Other.input"));
    }
    // Throws unless exactly three calls were counted, and then execute reports failure. It thus
    // shows both that the other controller still runs scripts and that none of its calls were lost
    // or repeated.
    EXPECT_TRUE(input(&other,
            "function () { if (Other.count !== 3) { throw new Error('lost calls'); } }"));
    other.close();
}

TEST_F(ControllerScriptLimitsTest, ByteArraysCannotGrowPastTheirLimit) {
    // An engine without a controller is enough here, as the scripts only use ByteArray and no
    // device.
    ControllerEngine engine(nullptr);
    const qint64 before = residentBytes();
    struct Case {
        const char* code;
        bool ok;
    };
    // The first three ask for 1 to 2 GB in the three ways an array gets its size: writing far past
    // the end, setting the length, and constructing it. The last is ordinary growth: writing index
    // 99 of an array of 4 must give the length 100 and keep the value.
    for (const Case c : {Case{"var b = new ByteArray(4); b[1500000000] = 1;", false},
                 Case{"var b = new ByteArray(4); b.length = 2000000000;", false},
                 Case{"var b = new ByteArray(1000000000);", false},
                 Case{"var b = new ByteArray(4); b[99] = 7; if (b.length !== 100 || b[99] !== 7)"
                      " throw new Error('grown wrong');",
                         true}}) {
        SCOPED_TRACE(c.code);
        // Each case writes the same file again, and opening it for writing discards the script
        // before it. All cases run in one engine, so a refused array must leave it able to run the
        // next script.
        const QString name = writeScript("bytes.js", QString::fromLatin1(c.code));
        EXPECT_EQ(c.ok, engine.evaluate(QDir(m_dir.path()).filePath(name)));
    }
    // The sizes asked for add up to 4.5 GB. Growth below 256 MB shows that they were refused
    // before the memory was taken.
    EXPECT_LT(residentBytes() - before, qint64{256} << 20);
    engine.gracefulShutdown();
}

TEST(SkinScriptLimitsTest, ATemplateScriptIsStoppedAndLaterScriptsDoNotRun) {
    SkinContext root(UserSettingsPointer(), QStringLiteral("skin.xml"));
    // A template's scope, as the parser makes one.
    SkinContext templateScope(root);
    // Gives the template's scope a variable of its own before the script runs, so that the loop is
    // evaluated in a scope that differs from the root's.
    templateScope.setVariable(QStringLiteral("x"), QStringLiteral("1"));
    QElapsedTimer timer;
    timer.start();
    const QScriptValue result =
            templateScope.evaluateScript("while (true) {}", QStringLiteral("deck.xml"), 7);
    EXPECT_LT(timer.elapsed(), kGenerousMillis);
    EXPECT_FALSE(result.isValid());
    // The root context is refused too, although the loop ran in the template's scope: the stop
    // holds for the script engine behind both of them.
    EXPECT_FALSE(root.evaluateScript("6 * 7", QStringLiteral("skin.xml"), 1).isValid());
    EXPECT_FALSE(templateScope.getScriptEngine()->hasUncaughtException());
}

// Writes small skins to a temporary directory and parses them with the real parser. The widgets
// get m_parent as their parent, so a test can look there for what was made or left over.
class SkinLimitsTest : public TarvoTest, private PlainImageLoaders {
  protected:
    // An ASSERT that fails here leaves only this function, not the test that called it; the
    // failure is recorded all the same.
    void write(const QString& name, const QByteArray& content) {
        QFile file(m_skinDir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Wraps the elements into a skin file and parses it. The parser gets null for everything but
    // the configuration and is gone when this returns; the widget lives on under m_parent. The
    // result is null when the skin is refused.
    QWidget* parse(const QByteArray& elements) {
        write(QStringLiteral("skin.xml"), "<skin>" + elements + "</skin>");
        LegacySkinParser parser(
                config(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        return parser.parseSkin(m_skinDir.path(), &m_parent);
    }

    QTemporaryDir m_skinDir;
    QWidget m_parent;
};

TEST_F(SkinLimitsTest, TemplatesThatFanOutAreRefused) {
    // Each level instantiates the next twice: half a million labels.
    constexpr int kLevels = 19;
    // Each file holds one label and names the next file twice, so the number of uses doubles at
    // every level: t1 is used 2 times, t2 4 times, and t19 2^19 = 524288 times. Twenty small files
    // are enough for that.
    for (int level = 0; level < kLevels; ++level) {
        const QByteArray next = "<Template src=\"skin:t" + QByteArray::number(level + 1) + ".xml\"/>";
        write(QStringLiteral("t%1.xml").arg(level),
                "<Template><Label><ObjectName>l</ObjectName></Label>" + next + next +
                        "</Template>");
    }
    write(QStringLiteral("t%1.xml").arg(kLevels), "<Template><Label/></Template>");
    // Made before parsing, so that the messages of the parser are caught.
    MessageCapture capture;
    const qint64 before = residentBytes();
    QElapsedTimer timer;
    timer.start();
    // A skin that is too large is given up as a whole; the caller gets null and not a part of it.
    EXPECT_EQ(nullptr, parse("<Template src=\"skin:t0.xml\"/>"));
    EXPECT_LT(timer.elapsed(), kGenerousMillis);
    EXPECT_LT(residentBytes() - before, qint64{256} << 20);
    // Said once, although thousands of template uses are still being unwound when the limit is
    // met.
    EXPECT_EQ(1, capture.count(QStringLiteral("Skin has more than")))
            << capture.messages().join('\n').toStdString();
    // The widgets made before the limit was reached must be gone as well, since the caller has no
    // pointer by which to delete them.
    EXPECT_TRUE(m_parent.findChildren<QWidget*>().isEmpty());
}

TEST_F(SkinLimitsTest, ALoopingTemplateScriptIsStoppedAndTheSkinLoads) {
    // The label stands after the looping expression in the same template, so it is made only if
    // parsing goes on past the stopped script.
    write(QStringLiteral("loop.xml"),
            "<Template><SetVariable name=\"v\" expression=\"while (true) {}\"/>"
            "<Label><ObjectName>afterLoop</ObjectName></Label></Template>");
    MessageCapture capture;
    QElapsedTimer timer;
    timer.start();
    // The pointer is destroyed before the fixture's m_parent. A widget takes itself off its parent
    // when deleted, so the parent does not delete it a second time.
    std::unique_ptr<QWidget> pRoot(parse("<Template src=\"skin:loop.xml\"/>"
                                         "<Template src=\"skin:loop.xml\"/>"
                                         "<Label><ObjectName>root</ObjectName></Label>"));
    EXPECT_LT(timer.elapsed(), kGenerousMillis);
    ASSERT_TRUE(pRoot);
    // One label from each use of the template: the first after its script was stopped, the second
    // after its script was refused.
    EXPECT_EQ(2, m_parent.findChildren<QWidget*>(QStringLiteral("afterLoop")).size());
    EXPECT_TRUE(m_parent.findChild<QWidget*>(QStringLiteral("root")));
    // The first stop names its file; the second template runs no script.
    EXPECT_EQ(1, capture.count(QStringLiteral("Script stopped")))
            << capture.messages().join('\n').toStdString();
    // Together with the count above, this shows that the one message there is comes from the first
    // use, with the limit of 1000 ms and the file and line of the expression.
    EXPECT_EQ(1, capture.count(QStringLiteral("Script stopped after 1000 ms: skin:loop.xml:1")))
            << capture.messages().join('\n').toStdString();
}

} // namespace
