#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScriptEngine>
#include <QSignalSpy>
#include <QString>
#include <QTemporaryDir>
#include <functional>

#include "control/controlobject.h"
#include "controllers/controllerengine.h"
#include "script/scriptwatchdog.h"
#include "skin/skincontext.h"
#include "test/tarvotest.h"
#include "test/unit/threadcputime.h"

namespace {

// The time limit of a run that another limit must stop: out of its way
// however slow the machine.
constexpr int kOutOfTheWayMillis = 600000;

// The engine's own matcher takes minutes on this pair (some 70 s at 200
// characters, and the fifth power of the length), the bounded one a few
// milliseconds; a search that reaches the engine's matcher overruns the
// guard below instead of being timed.
const char kHostile[] = "var text = Array(251).join('x'); var r = /x*x*x*x*x*y/;";
constexpr qint64 kHangGuardNanos = qint64{30} * 1000 * 1000 * 1000;

struct WatchedEngine {
    WatchedEngine()
            : watchdog(&engine, {kOutOfTheWayMillis, qint64{1} << 40}) {
    }
    QScriptValue run(const QString& script) {
        return watchdog.evaluate(script, QStringLiteral("regex.js"), 1, "regex.js");
    }
    QScriptEngine engine;
    ScriptWatchdog watchdog;
};

class RegexObjectsTest : public TarvoTest {
  protected:
    QTemporaryDir m_dir;
};

// However a script reaches a RegExp object to call it, no call runs the
// engine's matcher: a RegExp object is not callable (TypeError), and the
// searches it can start are the bounded ones; in a skin's scripts as in a
// controller's.
TEST_F(RegexObjectsTest, NoCallReachesTheEnginesMatcher) {
    struct Case {
        const char* attempt; // an expression
        const char* outcome; // its value as a string, or the error's name
    };
    const Case cases[] = {
            {"/x*x*x*x*x*y/(text)", "TypeError"},
            {"r(text)", "TypeError"},
            {"new /x*x*x*x*x*y/(text)", "TypeError"},
            {"Function.prototype.call.call(r, null, text)", "TypeError"},
            {"Function.prototype.apply.call(r, null, [text])", "TypeError"},
            {"Function.prototype.bind ? Function.prototype.bind.call(r)(text) : r(text)",
                    "TypeError"},
            {"[text].map(r)", "TypeError"},
            {"[text].forEach(r)", "TypeError"},
            {"[text].filter(r)", "TypeError"},
            {"[text].some(r)", "TypeError"},
            {"[text].reduce(r, text)", "TypeError"},
            {"[text, text + 'x'].sort(r).length", "2"},
            {"'a'.replace(/a/, r) === 'a' ? 'kept' : 'replaced'", "replaced"},
            {"'a'.replace(/a/, function () { return r(text); })", "TypeError"},
            {"'a'.replace('a', function () { return r(text); })", "TypeError"},
            {"[2, 1].sort(function () { return r(text); })", "TypeError"},
            {"eval('/x*x*x*x*x*y/')(text)", "TypeError"},
            {"eval('r')(text)", "TypeError"},
            {"(0, eval)('/x*x*x*x*x*y/')(text)", "TypeError"},
            {"Function('t', 'return /x*x*x*x*x*y/(t);')(text)", "TypeError"},
            {"new Function('return /x*x*x*x*x*y/;')()(text)", "TypeError"},
            {"RegExp('x*x*x*x*x*y')(text)", "TypeError"},
            {"new RegExp(r)(text)", "TypeError"},
            {"r.constructor('x*x*x*x*x*y')(text)", "TypeError"},
            {"Object.getPrototypeOf(r).constructor(r.source)(text)", "TypeError"},
            {"r.__proto__.__proto__.constructor(r)(text)", "TypeError"},
            {"Object.getPrototypeOf(r)(text)", "TypeError"},
            {"RegExp.prototype(text)", "TypeError"},
            {"(RegExp.prototype.compile.call(r, 'x*x*x*x*x*y'), r)(text)", "TypeError"},
            {"r.__tarvoRegExp()(text)", "TypeError"},
            {"''.__tarvoRegExpLiteral(0)(text)", "TypeError"},
            {"RegExp.prototype.test.call({__tarvoRegExp: function () { return r; }}, text)",
                    "TypeError"},
            // A function of the script that the built-ins call sees the
            // arguments of its callers (fn.caller): none is a RegExp of
            // the engine's or holds one.
            {"(function () { var got = []; function take(f) { for (var c = f.caller; c;"
             " c = c.caller) { got.push.apply(got, c.arguments); } } try {"
             " RegExp.prototype.test.call({__tarvoRegExp: function f() { take(f); }}, text); }"
             " catch (e) {} var r2 = /x*x*x*x*x*y/g; Object.defineProperty(r2, 'lastIndex',"
             " {get: function g() { take(g); return 0; }}); r2.test(text); text.replace(r2,"
             " function h() { take(h); }); return got.filter(function (v) { return typeof v ==="
             " 'function' || (v !== null && typeof v === 'object' && typeof v.engine ==="
             " 'function'); }).length; })()",
                    "0"},
            // What a script may start is bounded.
            {"r.test(text)", "false"},
            {"r.exec(text)", "null"},
            {"RegExp.prototype.test.call(Object.getPrototypeOf(r), text)", "false"},
            {"text.replace(r, '-') === text", "true"},
            {"text.split(r).length", "1"},
            {"text.search(r)", "-1"},
            {"text.match(r)", "null"},
    };
    // The outcome as a string: in the engine of a skin or of a watchdog
    // the value of the program, in a controller's a control's value.
    const auto program = [](const Case& c) {
        return QString::fromUtf8(kHostile) +
                " var outcome = (function () { try { return String(" + c.attempt +
                "); } catch (e) { return e.name; } })();";
    };
    ControlObject matched(ConfigKey(QStringLiteral("[Test]"), QStringLiteral("matched")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attempt);
        {
            SCOPED_TRACE("watchdog");
            WatchedEngine watched;
            const qint64 before = threadCpuNanos();
            const QScriptValue outcome = watched.run(program(c) + " outcome");
            EXPECT_LT(threadCpuNanos() - before, kHangGuardNanos);
            EXPECT_FALSE(watched.watchdog.isStopped()) << watched.watchdog.message().toStdString();
            EXPECT_EQ(c.outcome, outcome.toString().toStdString());
        }
        {
            SCOPED_TRACE("skin");
            SkinContext skin(UserSettingsPointer(), QStringLiteral("skin.xml"));
            const qint64 before = threadCpuNanos();
            const QScriptValue outcome =
                    skin.evaluateScript(program(c) + " outcome", QStringLiteral("skin.xml"), 1);
            EXPECT_LT(threadCpuNanos() - before, kHangGuardNanos);
            EXPECT_TRUE(skin.scriptStopMessage().isEmpty())
                    << skin.scriptStopMessage().toStdString();
            EXPECT_EQ(c.outcome, outcome.toString().toStdString());
        }
        {
            SCOPED_TRACE("controller");
            QFile file(QDir(m_dir.path()).filePath(QStringLiteral("bypass.js")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write((program(c) + " engine.setValue('[Test]', 'matched', outcome === '" +
                               c.outcome + "' ? 1 : -1);")
                               .toUtf8());
            file.close();
            matched.set(0);
            ControllerEngine controller(nullptr);
            QSignalSpy stopped(&controller, &ControllerEngine::scriptsStopped);
            const qint64 before = threadCpuNanos();
            EXPECT_TRUE(controller.evaluate(file.fileName()));
            EXPECT_LT(threadCpuNanos() - before, kHangGuardNanos);
            EXPECT_EQ(0, stopped.count());
            EXPECT_EQ(1, matched.get());
            controller.gracefulShutdown();
        }
    }
}

// Past its steps, a search that a script reaches by a way around is
// stopped as the direct search is.
TEST_F(RegexObjectsTest, SearchesReachedByAWayAroundAreStoppedPastTheirSteps) {
    const char* const attempts[] = {
            "/(x*)x*x*x*x*\\1y/.test(text)",
            "RegExp.prototype.exec.call(Object.getPrototypeOf(/(x*)x*x*x*x*\\1y/), text)",
            "[text].map(function (t) { return new RegExp('(x*)x*x*x*x*\\\\1y').test(t); })",
            "eval('/(x*)x*x*x*x*\\\\1y/g').exec(text)",
            "'a'.replace(/a/, function () { return text.search(/(x*)x*x*x*x*\\1y/); })",
    };
    for (const char* attempt : attempts) {
        SCOPED_TRACE(attempt);
        WatchedEngine watched;
        QSignalSpy stopped(&watched.watchdog, &ScriptWatchdog::stopped);
        watched.run(QStringLiteral("var text = Array(3001).join('x'); try { %1; } catch (e) {}"
                                   " stoppedTooLate = true;")
                            .arg(QString::fromUtf8(attempt)));
        ASSERT_EQ(1, stopped.count());
        EXPECT_TRUE(stopped.at(0).at(0).toString().contains(
                QStringLiteral("of a pattern that backtracks past")))
                << stopped.at(0).at(0).toString().toStdString();
        EXPECT_FALSE(watched.engine.globalObject()
                             .property(QStringLiteral("stoppedTooLate"))
                             .toBool());
    }
}

// Lists the callable values that have a lastIndex of their own (the
// engine's RegExp objects) among those reachable from the global object
// and a RegExp object, through properties and prototypes.
const char kFindCallableRegExps[] =
        "(function () {"
        "  var seen = [];"
        "  var found = [];"
        "  function walk(value, path, depth) {"
        "    if (value === null || (typeof value !== 'object' && typeof value !== 'function') ||"
        "        depth > 6 || seen.indexOf(value) >= 0) { return; }"
        "    seen.push(value);"
        "    if (typeof value === 'function' && Object.prototype.hasOwnProperty.call(value,"
        "        'lastIndex')) { found.push(path); }"
        "    Object.getOwnPropertyNames(value).forEach(function (key) {"
        "      var next;"
        "      try { next = value[key]; } catch (e) { return; }"
        "      walk(next, path + '.' + key, depth + 1);"
        "    });"
        "    walk(Object.getPrototypeOf(value), path + '.__proto__', depth + 1);"
        "  }"
        "  walk(this, 'global', 0);"
        "  walk(/a/g, '/a/g', 0);"
        "  walk(new RegExp('a'), 'new RegExp', 0);"
        "  walk(RegExp('a').compile('b'), 'compiled', 0);"
        "  return found.join(' ');"
        "})()";

TEST_F(RegexObjectsTest, NoEngineRegExpIsReachable) {
    // The walk finds the engine's own where they are reachable.
    QScriptEngine plain;
    EXPECT_NE("", plain.evaluate(QString::fromUtf8(kFindCallableRegExps)).toString().toStdString());
    WatchedEngine watched;
    EXPECT_EQ("", watched.run(QString::fromUtf8(kFindCallableRegExps)).toString().toStdString());
    EXPECT_FALSE(watched.watchdog.isStopped()) << watched.watchdog.message().toStdString();
}

// What differs from the engine's: a RegExp object is an object, as the
// language has it, not a function.
TEST_F(RegexObjectsTest, RegExpObjectsAreObjects) {
    WatchedEngine watched;
    EXPECT_EQ("object object object",
            watched.run(QStringLiteral("typeof /a/ + ' ' + typeof new RegExp('a') + ' ' +"
                                       " typeof RegExp('a', 'g')"))
                    .toString()
                    .toStdString());
}

} // namespace
