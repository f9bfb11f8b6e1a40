#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScriptEngine>
#include <QSignalSpy>
#include <QString>
#include <QTemporaryDir>
#include <functional>

#include "controllers/controllerengine.h"
#include "script/scriptwatchdog.h"
#include "skin/skincontext.h"
#include "test/tarvotest.h"
#include "test/unit/residentmemory.h"
#include "test/unit/threadcputime.h"

namespace {

// The limits of the program's scripts: a skin's expression or template
// script, a controller's script.
constexpr qint64 kSkinMillis = 1000;
constexpr qint64 kControllerMillis = 2000;
constexpr qint64 kMemoryBytes = qint64{256} << 20;
constexpr qint64 kNanosPerMilli = 1000 * 1000;

const char kByTime[] = "Script stopped after";
const char kByMemory[] = "Script stopped after growing the program's memory";
const char kOverflows[] = "Script stopped after 100 stack overflows";

enum class InAPresetFile { Yes, ThroughEval };

struct Case {
    const char* name;
    const char* script;
    const char* stopped; // how the message starts
    // A preset's file is refused getters by its syntax check; eval and
    // Function take them.
    InAPresetFile preset = InAPresetFile::Yes;
};

// Loops whose body is one slow built-in that is allowed, and the calls
// that a single step would make too large: each is stopped.
const Case kCases[] = {
        {"regex over a long text",
                "var t = Array(100001).join('ab'); for (;;) { /(a|b)*c/.test(t); }", kByTime},
        {"regex just under its steps",
                "var t = Array(1000).join('x'); for (;;) { /x*x*x*x*x*y/.test(t); }", kByTime},
        {"regex in a string method",
                "var t = Array(100001).join('ab'); for (;;) { t.replace(/(a|b)*c/, ''); }",
                kByTime},
        {"indexOf", "var p = []; for (var i = 0; i < 100000; ++i) { p.push(i); }"
                    " while (true) { p.indexOf(-1); }",
                kByTime},
        {"string method", "var s = Array(1 << 20).join('x'); for (;;) { s.toUpperCase(); }",
                kByTime},
        // A long pattern that matches all but its end at every other place:
        // compared place by place, one call would take seconds.
        {"indexOf of a long text",
                "var t = 'ab'; for (var i = 0; i < 22; ++i) { t += t; }"
                " var p = 'ab'; for (i = 0; i < 15; ++i) { p += p; } p += 'ba';"
                " for (;;) { t.indexOf(p); }",
                kByTime},
        {"lastIndexOf of a long text",
                "var t = 'ab'; for (var i = 0; i < 22; ++i) { t += t; }"
                " var p = 'ab'; for (i = 0; i < 15; ++i) { p += p; } p += 'ba';"
                " for (;;) { t.lastIndexOf(p, 1e9); }",
                kByTime},
        {"split by a long text",
                "var t = 'ab'; for (var i = 0; i < 22; ++i) { t += t; }"
                " var p = 'ab'; for (i = 0; i < 15; ++i) { p += p; } p += 'ba';"
                " for (;;) { t.split(p); }",
                kByTime},
        {"replace of a long text",
                "var t = 'ab'; for (var i = 0; i < 22; ++i) { t += t; }"
                " var p = 'ab'; for (i = 0; i < 15; ++i) { p += p; } p += 'ba';"
                " for (;;) { t.replace(p, ''); }",
                kByTime},
        // The engine's own search, on the longest text it is left.
        {"regex left to the engine",
                "var t = Array(900).join('a'); for (;;) { /a*b/.test(t); }", kByTime},
        // Operators on long strings in loops without a call.
        {"< on long strings",
                "var a = 'a'; for (var i = 0; i < 24; ++i) { a += a; } var b = a + 'c'; a += 'b';"
                " for (;;) { a < b; }",
                kByTime},
        // Two comparisons a turn, of strings half as long: the same work a
        // turn as above. The clock is read every 128 turns, so a turn of
        // twice that work (about 8 ms) runs about 1 s past the limit.
        {"=== on long strings in do-while",
                "var a = 'a'; for (var i = 0; i < 23; ++i) { a += a; } var b = a + 'c'; a += 'b';"
                " do { a === b; a < b; } while (true);",
                kByTime},
        {"< on long strings in for-in",
                "var a = 'a'; for (var i = 0; i < 24; ++i) { a += a; } var b = a + 'c'; a += 'b';"
                " var o = {}; for (i = 0; i < 5000; ++i) { o['k' + i] = i; }"
                " for (var k in o) a < b;",
                kByTime},
        {"sort", "var p = []; for (var i = 0; i < 100000; ++i) { p.push((i * 7919) % 100003); }"
                 " for (;;) { p.slice().sort(); }",
                kByTime},
        {"JSON.stringify", "var p = []; for (var i = 0; i < 100000; ++i) { p.push({v: i}); }"
                           " for (;;) { JSON.stringify(p); }",
                kByTime},
        {"JSON.parse", "var t = '[' + Array(100000).join('1,') + '1]'; for (;;) { JSON.parse(t); }",
                kByTime},
        {"JSON.parse kept",
                "var t = '[' + Array(10000).join('{\"a\": [1, 2, 3]},') + '1]'; var kept = [];"
                " for (;;) { kept.push(JSON.parse(t)); }",
                kByMemory},
        {"eval", "var s = 'var x = [' + Array(20000).join('1,') + '1];'; for (;;) { eval(s); }",
                kByTime},
        // A getter in an object after a "?" of the program's own level.
        {"getter after ?:",
                "var p = false ? 0 : { get x() { try { return this.x; }"
                " catch (e) { return this.x; } } }; p.x;",
                kOverflows, InAPresetFile::ThroughEval},
        {"getter after ?: in eval",
                "eval('var p = false ? 0 : { get x() { try { return this.x; }"
                " catch (e) { return this.x; } } }; p.x;');",
                kOverflows},
        {"getter after ?: in Function",
                "Function('var p = false ? 0 : { get x() { try { return this.x; }"
                " catch (e) { return this.x; } } }; p.x;')();",
                kOverflows},
        {"apply on a huge length",
                "var a = []; a.length = 4294967295; (function () {}).apply(null, a);",
                "Script stopped at Function.prototype.apply of more than 65536 arguments"},
        {"apply reached by call",
                "var a = []; a.length = 4294967295;"
                " Function.prototype.apply.call(function () {}, null, a);",
                "Script stopped at Function.prototype.apply of more than 65536 arguments"},
        {"toJSON", "JSON.stringify({toJSON: function () { var a = []; a.length = 4e8; return a; }});",
                "Script stopped at JSON.stringify on 400000000 elements"},
        // Read once: the measured value is the one serialised. Read twice,
        // the second would be refused, or crash the engine.
        {"getter read once by JSON.stringify",
                "var n = 0; var o = {get x() { if (++n > 1) { var a = []; a.length = 4e8;"
                " return a; } return 1; }};"
                " if (JSON.stringify(o) !== '{\"x\":1}' || n !== 1) { throw new Error('read twice'); }"
                " while (true) {}",
                kByTime, InAPresetFile::ThroughEval},
        {"eval of a big text", "eval(Array(300000).join(' ') + '1');",
                "Script stopped at eval of more than 262144 characters"},
        {"eval of a big text by another name", "var e = eval; e(Array(300000).join(' ') + '1');",
                "Script stopped at eval of more than 262144 characters"},
        {"Function of a big text", "Function('a', Array(300000).join(' '));",
                "Script stopped at Function of more than 262144 characters"},
        {"deep JSON.parse",
                "var o = '['; var c = ']'; for (var i = 0; i < 22; ++i) { o += o; c += c; }"
                " JSON.parse(o + c);",
                "Script stopped at JSON.parse of values nested deeper than 512 levels"},
        {"JSON.parse of many objects", "JSON.parse('[' + Array(100000).join('{},') + '{}]');",
                "Script stopped at JSON.parse of more than 65536 arrays and objects"},
        {"deep JSON.stringify",
                "var o = []; for (var i = 0; i < 600; ++i) { o = [o]; } JSON.stringify(o);",
                "Script stopped at JSON.stringify of values nested deeper than 512 levels"},
};

// What a run of one case showed: the stop's message, the thread's time
// and what the process grew by.
struct Outcome {
    QString message;
    qint64 cpuNanos = 0;
    qint64 grownBytes = 0;
};

Outcome measure(const std::function<QString()>& run) {
    releaseFreedMemory();
    Outcome result;
    const qint64 bytes = residentBytes();
    const qint64 nanos = threadCpuNanos();
    result.message = run();
    result.cpuNanos = threadCpuNanos() - nanos;
    result.grownBytes = residentBytes() - bytes;
    return result;
}

// The checks come after a count of work (calls, and characters or steps of
// the built-ins), not of time. The sanitizers slow the program's own code,
// the built-ins' searches and copies among it, and not the script library,
// so there a count takes longer and a stop comes later: the long string
// searches took 2.2-2.3 times the limit under AddressSanitizer and about
// 10 s under ThreadSanitizer, whatever the limit.
#if defined(__SANITIZE_THREAD__)
constexpr qint64 kTimesTheLimit = 12;
#elif defined(__SANITIZE_ADDRESS__)
constexpr qint64 kTimesTheLimit = 3;
#else
constexpr qint64 kTimesTheLimit = 2;
#endif

void expectStopped(const Case& c, const Outcome& run, qint64 limitMillis) {
    // Overflows and memory race the time limit.
    const bool byTimeToo = c.stopped == kOverflows || c.stopped == kByMemory;
    EXPECT_TRUE(run.message.startsWith(QLatin1String(c.stopped)) ||
            (byTimeToo && run.message.startsWith(QLatin1String(kByTime))))
            << run.message.toStdString();
    EXPECT_LT(run.cpuNanos, kTimesTheLimit * limitMillis * kNanosPerMilli);
    // A script stopped by its memory is over the limit by what one check
    // interval adds; the process's resident growth also holds what the
    // engine's collector has not given back yet, which the limit (the
    // script library's own allocations) does not count, and which depends
    // on what earlier tests left in its pool.
    EXPECT_LT(run.grownBytes, (c.stopped == kByMemory ? 3 : 1) * kMemoryBytes);
}

class BuiltInLimitsTest : public TarvoTest {
  protected:
    QTemporaryDir m_dir;
};

TEST_F(BuiltInLimitsTest, SlowBuiltInsInALoopAndOversizedCallsAreStoppedEverywhere) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString script = QString::fromUtf8(c.script);
        {
            SCOPED_TRACE("skin expression");
            SkinContext skin(UserSettingsPointer(), QStringLiteral("skin.xml"));
            const Outcome run = measure([&] {
                skin.evaluateScript(script, QStringLiteral("skin.xml"), 1);
                return skin.scriptStopMessage();
            });
            expectStopped(c, run, kSkinMillis);
        }
        {
            SCOPED_TRACE("template script");
            SkinContext root(UserSettingsPointer(), QStringLiteral("skin.xml"));
            SkinContext templateScope(root);
            templateScope.setVariable(QStringLiteral("x"), QStringLiteral("1"));
            const Outcome run = measure([&] {
                templateScope.evaluateScript(script, QStringLiteral("deck.xml"), 7);
                return templateScope.scriptStopMessage();
            });
            expectStopped(c, run, kSkinMillis);
        }
        {
            SCOPED_TRACE("controller script");
            QFile file(QDir(m_dir.path()).filePath(QStringLiteral("hostile.js")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QString code = script;
            if (c.preset == InAPresetFile::ThroughEval) {
                code.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
                code.replace(QLatin1Char('\''), QLatin1String("\\'"));
                code = "eval('" + code + "');";
            }
            file.write(code.toUtf8());
            file.close();
            ControllerEngine controller(nullptr);
            QSignalSpy stopped(&controller, &ControllerEngine::scriptsStopped);
            const Outcome run = measure([&] {
                controller.evaluate(file.fileName());
                return stopped.isEmpty() ? QString() : stopped.at(0).at(0).toString();
            });
            expectStopped(c, run, kControllerMillis);
            controller.gracefulShutdown();
        }
    }
}

// The limits charge nothing a good script notices: what these give is
// what the engine's own built-ins give.
TEST_F(BuiltInLimitsTest, BoundedCallsGiveWhatTheEnginesGive) {
    const char* const scripts[] = {
            "JSON.stringify({a: 1, b: [2, {}, [], {x: [1, {y: 'z\\n\"'}]}]}, null, 2)",
            "JSON.stringify({a: 1, b: [2, {}, []]}, null, '--') + JSON.stringify([[]], null, 2)",
            "JSON.stringify([undefined, function () {}, NaN, Infinity, -0, new Number(3),"
            " new String('s'), new Boolean(false), null, true])",
            "JSON.stringify({u: undefined, f: function () {}, d: new Date(0)})",
            "JSON.stringify('x') + JSON.stringify(5) + JSON.stringify(undefined) +"
            " JSON.stringify(null) + JSON.stringify(function () {})",
            "JSON.stringify({a: {toJSON: function (k) { return k + '!'; }}})",
            "JSON.stringify([1, [2, [3]]], function (k, v) {"
            " return typeof v === 'number' ? v * 2 : v; }, 1)",
            "JSON.stringify({1: 'one', b: 2}, [1, 'b', 'b']) + JSON.stringify({a: 1}, null, 20)",
            "JSON.stringify({a: 1}, null, 'abcdefghijklmn') + JSON.stringify('\\u2028\\u0007')",
            "JSON.stringify(Object.create({inherited: 1})) + JSON.stringify({k: [1, 2]}, ['k'])",
            "var o = {}; o.self = o; try { JSON.stringify(o); 'none'; } catch (e) { e.name; }",
            "var d = []; for (var i = 0; i < 500; ++i) { d = [d]; } JSON.stringify(d).length",
            "var j = JSON.parse('{\"a\": [1, {\"b\": \"c,]\"}], \"d\": null}'); j.a[1].b + j.d",
            "JSON.parse('[1, 2]', function (k, v) { return typeof v === 'number' ? v + 1 : v; })"
            ".join()",
            "Math.max.apply(null, [3, 9, 4]) + String.fromCharCode.apply(null, [104, 105])",
            "(function () { return arguments.length; })"
            ".apply(null, (function () { return arguments; })(1, 2, 3))",
            "var p = true ? { get x() { return 7; } } : 0; p.x + (false ? 1 : {y: 2}.y)",
            "eval('1 + 1') + Function('a', 'return a * 3')(2)",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        QScriptEngine plain;
        const QString expected = plain.evaluate(QString::fromUtf8(script)).toString();
        QScriptEngine engine;
        ScriptWatchdog watchdog(&engine, {10000, kMemoryBytes});
        const QString result =
                watchdog.evaluate(QString::fromUtf8(script), QStringLiteral("fine.js"), 1, "fine")
                        .toString();
        EXPECT_FALSE(watchdog.isStopped()) << watchdog.message().toStdString();
        EXPECT_EQ(expected.toStdString(), result.toStdString());
    }
}

} // namespace
