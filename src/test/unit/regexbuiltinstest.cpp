/*
 * Runs scripts full of regular expressions in an engine under a ScriptWatchdog and checks both
 * what they answer and how they are stopped. Ordinary programs must give the plain engine's
 * results, and backtracking that ends soon must still be answered. Searches past a limit must end
 * the script with a message naming that limit. WatchedEngine ties the engine to its watchdog; a
 * test hands it program text and then reads the returned value, the watchdog's stopped signal and
 * the script's global object. The benchmarks at the end time a short search in the plain and the
 * watched engine.
 */
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <QScriptEngine>
#include <QSignalSpy>
#include <QString>

#include "script/regexsteps.h"
#include "script/scriptwatchdog.h"
#include "test/unit/plainengineresults.h"
#include "test/unit/threadcputime.h"

namespace {

// The time limit of a run that another limit must stop: out of its way
// however slow the machine.
constexpr int kOutOfTheWayMillis = 600000;

// The result of a run is the value of the program's last expression. A stop does not show in that
// value alone, so tests also ask isStopped() or spy on the stopped signal. What a program leaves
// in the global object lasts as long as this object, so tests that need a fresh state make a new
// one for every script.
struct WatchedEngine {
    // The second limit is 2 to the 40th, 1099511627776. The shift has to start from a qint64,
    // since shifting a 32-bit int by 40 places is undefined.
    explicit WatchedEngine(int timeMillis = kOutOfTheWayMillis)
            : watchdog(&engine, {timeMillis, qint64{1} << 40}) {
    }
    // Programs have to go through the watchdog's evaluate. Calling engine.evaluate directly would
    // go past the very thing under test.
    QScriptValue run(const QString& script) {
        return watchdog.evaluate(script, QStringLiteral("regex.js"), 1, "regex.js");
    }
    // Must stay declared before the watchdog: members are built in the order of declaration and
    // destroyed in reverse, so the watchdog is given the address of a finished engine and is gone
    // before the engine is.
    QScriptEngine engine;
    ScriptWatchdog watchdog;
};

// Each script gives in a watched engine what it gives in a plain one.
TEST(RegexBuiltInsTest, SearchesGiveWhatTheEngineGives) {
    // Each entry is a whole program, and its last expression is what gets compared. No expected
    // values stand here, as the plain engine supplies them. For example, three calls of test('a')
    // on one /a/g give true,false,true: the first leaves lastIndex at 1, the second fails there
    // and sets it back to 0, the third matches again. Long programs are adjacent literals that the
    // compiler joins, so a comma lost between two entries merges them into one program without an
    // error. Backslashes are doubled for C++, so "\\d" reaches the script as \d.
    const char* const cases[] = {
            // exec and test, lastIndex, the result's properties.
            "var m = /(a)(b)?(c)/.exec('xacd'); m.index + '|' + m.input + '|' + m.length + '|' +"
            " m.join('/') + '|' + typeof m[2] + '|' + JSON.stringify(m)",
            "var m = /(a)(b)?/.exec('xab'); var k = []; for (var p in m) { k.push(p); } k.join()",
            "var re = /a*/g; var out = []; for (var i = 0; i < 4; ++i) {"
            " out.push(re.exec('baa') + ':' + re.lastIndex); } out.join()",
            "var re = /a/g; re.lastIndex = 5; re.exec('aaa') + ':' + re.lastIndex",
            "var re = /a/g; re.lastIndex = -1; re.test('aaa') + ':' + re.lastIndex",
            "var re = /a/g; re.lastIndex = 1.7; re.exec('aaa').index + ':' + re.lastIndex",
            "var re = /a/g; re.lastIndex = '2'; re.exec('aaa').index + ':' + typeof re.lastIndex",
            "var re = /a/; re.lastIndex = 2; re.exec('aaa').index + ':' + re.lastIndex",
            "var re = /a/g; re.test('a') + ',' + re.test('a') + ',' + re.test('a')",
            "/undefined/.test() + ',' + /undefined/.test(undefined) + ',' + /null/.test(null)",
            "/(\\d+)/.exec({toString: function () { return 'a42'; }})[1]",
            "try { RegExp.prototype.exec.call({}, 'a'); } catch (e) { e.name }",
            "try { RegExp.prototype.test.call('a', 'a'); } catch (e) { e.name }",
            // The last-match properties of the constructor.
            "RegExp.$1 + '|' + RegExp.input + '|' + RegExp.lastMatch + '|' + RegExp.multiline",
            "/(a)(b)/.test('xaby'); RegExp.$1 + RegExp.$2 + RegExp.$3 + '|' + RegExp.lastMatch +"
            " RegExp['$&'] + '|' + RegExp.leftContext + RegExp['$`'] + '|' + RegExp.rightContext +"
            " RegExp[\"$'\"] + '|' + RegExp.lastParen + RegExp['$+'] + '|' + RegExp.input +"
            " RegExp.$_",
            "/(a)/.test('a'); /q/.test('zz'); RegExp.input + RegExp.$1",
            "/(a)(z)?/.exec('a'); RegExp.lastParen + '|' + RegExp.$2 + '|'",
            "RegExp.input = 'zzz'; /z/.exec() + ':' + RegExp.input",
            "RegExp.$1 = 'x'; RegExp.multiline = true; typeof RegExp.$1 + RegExp.multiline",
            "'abc'.replace(/(b)/, function () { return RegExp.$1 + RegExp.leftContext; })",
            "'a1b2'.split(/(\\d)/); /x/.test('x'); RegExp.lastMatch",
            // Searches of either kind, one after the other: a short one the
            // engine runs, one of a repeated group or a long text here.
            "/(a)(b)/.test('ab'); /((x))+/.test('xx'); RegExp.$1 + RegExp.$2 + RegExp.$3 +"
            " RegExp.input + RegExp.lastMatch",
            "'x1'.match(/(\\d)/); /(b)/.test('ab'); RegExp.$1 + RegExp.input + RegExp.leftContext",
            "/(z)/.test('zz'); /z/.exec() + RegExp.input + /(y)+/.exec() + RegExp.$1",
            "var long = Array(3000).join('ab'); /(a)b$/.test(long) + RegExp.$1 +"
            " RegExp.rightContext.length + /^(a)/.exec(long).length + RegExp.leftContext.length",
            "RegExp.input = 'q1'; /(\\d)/.exec() + RegExp.$1 + /(q)+/.exec() + RegExp.$1",
            // The constructor.
            "var re = /a/g; (RegExp(re) === re) + ',' + (new RegExp(re) === re) + ',' +"
            " new RegExp(re).source + new RegExp(re).global",
            "try { new RegExp(/a/, 'g'); } catch (e) { e.name }",
            "try { new RegExp('('); } catch (e) { e.name }",
            "try { RegExp('a', 'q'); } catch (e) { e.name }",
            "new RegExp().source + '|' + RegExp(undefined).source + '|' + new RegExp('a', undefined)"
            " + new RegExp(null) + new RegExp(1, 'gi')",
            "(/a/ instanceof RegExp) + ',' + (new RegExp('a') instanceof RegExp) + ',' +"
            " (/a/.constructor === RegExp) + ',' + RegExp.length + ',' + typeof RegExp.prototype.exec",
            "Object.prototype.toString.call(new RegExp('a')) + String(/a\\/b/gim) + /x/i.ignoreCase",
            "var re = /a/; re.compile('b+', 'g'); re.source + re.global + re.exec('abbb')",
            // match.
            "'a1b22c333'.match(/\\d+/g).join() + 'abc'.match(/(b)(c)/).join() + 'x'.match(/y/)",
            "var m = 'abc'.match(/(z)?b/); m + ':' + m.index + ':' + m.input + ':' + m.length",
            "var re = /a/g; re.lastIndex = 3; 'aa'.match(re).length + ':' + re.lastIndex",
            "'aaa'.match(/a*?/g).length + ':' + 'abc'.match(/(?:)/g).length + ':' + ''.match(/x*/g)",
            "var r = 'a1'.match('\\\\d'); r.index + r[0] + 'undefined'.match() + 'x'.match(null)",
            "try { 'a'.match('(') + 'a'.search(')'); } catch (e) { e.name }",
            "'aBc'.match(/b/i) + 'a\\nb'.match(/^b/m) + 'a\\nb'.match(/^b/)",
            // search.
            "'one two'.search(/t/) + 'one'.search('n') + 'x'.search(/y/) + 'a+b'.search('\\\\+')",
            "var re = /a/g; re.lastIndex = 1; 'aab'.search(re) + ',' + re.lastIndex",
            // replace.
            "'abc'.replace(/(b)/, '[$1|$2|$0|$&|$`|$\\'|$$|$]')",
            "'abcdefghijkl'.replace(/(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)/, '$11-$10-$12-$01-$00')",
            "'aaa'.replace(/a/g, function () { return typeof this + arguments.length +"
            " arguments[1] + arguments[2]; })",
            "'x-y'.replace(/(\\w)(z)?/g, function (m, a, b, at, all) { return [m, a, typeof b, at,"
            " all].join('.'); })",
            "'aXbxc'.replace(/x/gi, '[$&]') + 'john smith'.replace(/(\\w+)\\s(\\w+)/, '$2, $1')",
            "'a.b.c'.replace(/\\./g, function (m, at) { return at; }) + 'aaa'.replace(/a*?/g, '-')",
            "'abc'.replace(/x*/g, '-') + 'abc'.replace(/$/g, '!') + ''.replace(/^/, 'e')",
            "var re = /a/g; re.lastIndex = 3; 'aa'.replace(re, 'b') + re.lastIndex",
            "'x'.replace(/x/, '$') + 'x'.replace(/x/, 'a$1b') + 'x'.replace('x', '$&$&') +"
            " 'xyx'.replace('x', function (m, at, s) { return at + s; })",
            "'abc'.replace(/b/, {toString: function () { return '$&$&'; }}) + 'a'.replace(/a/)",
            "'a'.replace(/a/, function () { return {toString: function () { return 'T'; }}; })",
            // split.
            "'a, b,c'.split(/\\s*,\\s*/).join('|') + 'a1b2'.split(/(\\d)/).join('|') +"
            " 'abc'.split(/(?:)/).length + 'a,b,c'.split(/,/, 2).join('|')",
            "'abc'.split(/(b)?/).join('|') + ':' + ''.split(/x/).length + ':' + ''.split(/(?:)/)"
            ".length + ':' + 'ab'.split(/a*?/).join('|') + ':' + 'abc'.split(/b/, 0).length",
            "'a1b2c3'.split(/(\\d)/, 3).join('|') + ':' + 'abc'.split(/c/).length +"
            " ':' + 'abc'.split(/$/).length + ':' + 'abc'.split(/^/).length",
            "'a,b'.split(',').join('|') + 'ab'.split('').join('|') + 'ab'.split().length",
            // On String objects and other values.
            "String.prototype.match.call(12345, /3(4)/).join() + new String('abc').replace(/b/, 'B')",
            "'line1\\nline2'.match(/^l\\w+$/gm).join() + /^\\s*$/.test('  ')",
            "/(a)|b/.exec('b')[1] + '|' + /(?=(\\w+))\\w/.exec('abc')[1] + /x(?!y)/.exec('xyxz').index",
            "/(a*)+?\\1/.exec('a\\nBA') + '|' + /(?:a|()){2,3}x\\1/.exec('aax')",
            // Literals and constructed objects alike; each evaluation of a
            // literal is a new object.
            "function f() { return /a/g; } var a = f(); a.lastIndex = 2; var b = f();"
            " (a === b) + ',' + b.lastIndex + ',' + a.lastIndex",
            "var out = []; for (var i = 0; i < 3; ++i) { var re = /a/g; out.push(re.test('aa') +"
            " ':' + re.lastIndex); } out.join()",
            "var s = '1-2 33-44 5-6'; var o = []; [/(\\d+)-(\\d+)/g,"
            " new RegExp('(\\\\d+)-(\\\\d+)', 'g')].forEach(function (r) { var m;"
            " while ((m = r.exec(s))) { o.push(m.index + m[0] + m[2] + r.lastIndex); } });"
            " o.join()",
            "var r = /a/g; var s = []; while (r.test('banana')) { s.push(r.lastIndex); }"
            " s.join() + '|' + r.lastIndex",
            "var r = /a(b)?/g; var t = Array(2000).join('ab'); r.lastIndex = 10; var m = r.exec(t);"
            " m.index + ',' + r.lastIndex + ',' + m[1] + r.test(t) + r.lastIndex",
            "[/a\\/b/, /[/]/, /\\\\/, /\\u0041\\x41/i, /'\"/m, /(?:)/g, /a/gim, /a/gg, /[\\]/]/,"
            " new RegExp(''), new RegExp('/'), new RegExp('a\\nb'), new RegExp('\\\\/'),"
            " new RegExp('\"\\'', 'mi'), RegExp(undefined)].map(function (r) { return r.source +"
            " '|' + String(r) + '|' + r.global + r.ignoreCase + r.multiline; }).join(' ')",
            "var o = []; [/b+/g, new RegExp('b+', 'g'), /B(c)?/i, RegExp('B(c)?', 'i')]"
            ".forEach(function (r) { o.push('abbcb'.match(r) + '|' + 'abbcb'.replace(r, '-$1') +"
            " '|' + 'abbcb'.search(r) + '|' + 'abbcb'.split(r) + '|' + r.test('xbx') +"
            " r.lastIndex + r.exec('bc')); }); o.join(' ')",
            "/(\\w)(\\d)/.exec('a1'); var s = RegExp.$1 + RegExp.$2 + RegExp.lastMatch;"
            " new RegExp('(z)').test('zz'); s + RegExp.$1 + RegExp.input + RegExp.leftContext",
            "var r = /a/g; r.source = 'b'; r.global = false; r.ignoreCase = true;"
            " r.multiline = true; r.lastIndex = 7; r.source + r.global + r.ignoreCase +"
            " r.multiline + r.lastIndex",
            "var r = /a/; (r instanceof RegExp) + ',' + (r.constructor === RegExp) + ',' +"
            " RegExp.prototype.isPrototypeOf(r) + ',' + Object.prototype.toString.call(r) + ',' +"
            " (new RegExp('a') instanceof RegExp) + (RegExp.prototype.constructor === RegExp) +"
            " (r.exec === RegExp.prototype.exec) + (r.toString === RegExp.prototype.toString)",
            "var o = []; try { (function () { return /(/; })(); } catch (e) { o.push(e.name + ':' +"
            " e.message); } try { eval('/[/'); } catch (e) { o.push(e.name); } try {"
            " new RegExp('a', 'q'); } catch (e) { o.push(e.name + ':' + e.message); }"
            " function never() { return /)/; } o.join()",
            "var r = /a/g; r.lastIndex = 1; var v = r.compile('b', 'i'); var o = [v, r.source,"
            " r.global, r.ignoreCase, r.lastIndex, r.test('B')]; r.compile(/c/m);"
            " o.concat([r.source, r.multiline, r.test('c'), String(r)]).join()",
            "var r = /a/g; (RegExp(r) === r) + ',' + (new RegExp(r) === r) + ',' +"
            " (new RegExp(r.source, 'g') === r)",
            "var o = []; try { new RegExp(/a/, 'g'); } catch (e) { o.push(e.name + ':' + e.message); }"
            " try { /a/.compile(/b/, 'g'); } catch (e) { o.push(e.name); } try {"
            " RegExp.prototype.exec.call({}, 'a'); } catch (e) { o.push(e.name); } o.join()",
            "var x = 4, y = 2, g = 1; [x / y / g, x /y/ g, (x) / 2 / (g)].join()",
            "var r = /a/; r.x = 1; var k = []; for (var p in r) { k.push(p); } k.join() + r.x",
    };
    // One engine serves the whole table, so the last-match properties of RegExp that one program
    // sets are still there when a later one runs.
    WatchedEngine watched;
    // The lambda is what sends the programs through the watchdog. It holds watched by reference,
    // which is enough as long as the helper calls it before returning.
    expectWhatAPlainEngineGives(cases, &watched.engine,
            [&watched](const QString& program) { return watched.run(program); });
    // Equal results do not suffice: ordinary searches must also leave the watchdog without a stop.
    EXPECT_FALSE(watched.watchdog.isStopped());
}

// What the engine answers in milliseconds is answered, here too in a
// fraction of a second of this thread's time, and the script goes on.
TEST(RegexBuiltInsTest, BacktrackingThatEndsSoonIsAnswered) {
    // A script with the answer it must give. The texts are short but the ways through them are
    // many: Array(25).join('a') is 24 characters, and (a|a)* can take each of them in two ways, so
    // a matcher that tries every way has 2 to the 24th, or 16777216, to go through from the first
    // character before it can say that no b follows.
    struct Case {
        const char* script;
        // The answer as toString() writes it, so a boolean is "false" and a number is "-1".
        const char* result;
    };
    // The answers follow from what does not match. Array(40).join('x') is 39 characters without a
    // y, so split finds no separator and returns the text as its one part, and search returns -1.
    // In the fourth script the text is 35 copies of 'a b ', which the group can consume to the
    // end, hence true.
    const Case cases[] = {
            {"/(a|a)*b/.test(Array(25).join('a'))", "false"},
            {"/^(\\w+\\s?)*$/.test(Array(26).join('a') + '!')", "false"},
            {"/^(\\w+\\s?)*$/.test(Array(36).join('a') + '!')", "false"},
            {"/^(\\w+\\s?)*$/.test(Array(36).join('a b '))", "true"},
            {"/(a|a)*[bc]/.test(Array(31).join('a'))", "false"},
            {"'x'.repeat ? 1 : Array(30).join('ab').replace(/(a|b|ab)*c/g, '-')",
                    "ababababababababababababababababababababababababababababab"},
            {"Array(40).join('x').split(/(x+x+)+y/).length", "1"},
            {"Array(40).join('x').search(/(?:x|xx)+y/)", "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // A new engine for each script keeps a stop or a last match from reaching the next one. It
        // is built before the clock is read, so its making is not counted.
        WatchedEngine watched;
        const qint64 before = threadCpuNanos();
        const QScriptValue result = watched.run(QString::fromUtf8(c.script));
        const qint64 spent = threadCpuNanos() - before;
        EXPECT_FALSE(watched.watchdog.isStopped()) << watched.watchdog.message().toStdString();
        // One side is a std::string, so this compares the characters and not two pointers.
        EXPECT_EQ(c.result, result.toString().toStdString());
        // Two seconds, far above the expected fraction of one, so that a slow machine or an
        // instrumented build does not fail the test.
        EXPECT_LT(spent, qint64{2} * 1000 * 1000 * 1000);
    }
}

// Searches that would not end, and patterns the engine cannot compile,
// stop the script with the limit they met; nothing after them runs.
TEST(RegexBuiltInsTest, HostileSearchesStopTheScriptWithTheirLimit) {
    // A script paired with the part of the stop message that must follow " stopped at ".
    struct Case {
        // A QString and not a literal, because some of the scripts are put together from the deep
        // patterns below.
        QString script;
        // May be just the beginning of the limit's description, since the test looks for it inside
        // the message. What comes after it, such as a number of steps, is then left unchecked.
        const char* stopped;
    };
    // A pattern of 40001 characters: 20000 opening brackets, an a and 20000 closing ones. Written
    // into a script as a literal it is in the text from the start, while the runtime form below
    // appears there only as calls of join. An array of length 20001 joined by '(' gives 20000 of
    // them, one fewer than its length.
    const QString deep = QString(20000, '(') + "a" + QString(20000, ')');
    // The same pattern made as the script runs.
    const QString runtimeDeep = "(function () { var o = []; var c = []; o.length = 20001;"
                                " c.length = 20001; return o.join('(') + 'a' +"
                                " c.join(')'); })()";
    const QString backtracks = "of a pattern that backtracks past";
    // The sizes are chosen so that the named limit is the one met. Doubling 'x' 30 times gives
    // 1073741824 characters, past the 16777216 allowed. Doubling it 21 times gives 2097152, which
    // is within that length but past 1048576 parts or matches. The 1001 nested groups are one more
    // than the 1000 allowed. For the five x* in a row, 3000 characters can be divided in about 2
    // times 10 to the 15th ways from the first position alone.
    const Case cases[] = {
            {"/x*x*x*x*x*y/.test(Array(3001).join('x'));",
                    "RegExp.prototype.test of a pattern that backtracks past 10048000 steps"},
            {"var re = /x*x*x*x*x*y/g; re.lastIndex = 1; re.exec(Array(3001).join('x'));",
                    "RegExp.prototype.exec of a pattern that backtracks past"},
            {"Array(3001).join('x').match(/(x+x+)+y/g);", "String.prototype.match of a pattern"},
            {"Array(3001).join('x').search('x*x*x*x*x*y');", "String.prototype.search of a pattern"},
            {"Array(3001).join('x').replace(/x*x*x*x*x*y/g, '');",
                    "String.prototype.replace of a pattern"},
            {"Array(3001).join('x').split(/x*x*x*x*x*y/);", "String.prototype.split of a pattern"},
            {"Array(3001).join('x').replace(/^(x*)(x*)(x*)\\1\\2\\3y/, '');",
                    "String.prototype.replace of a pattern"},
            {"RegExp.input = Array(3001).join('x'); /x*x*x*x*x*y/.exec();",
                    "RegExp.prototype.exec of a pattern"},
            {"try { /x*x*x*x*x*y/.test(Array(3001).join('x')); } catch (e) {} while (true) {}",
                    "RegExp.prototype.test of a pattern"},
            // Many short searches of one call share its steps.
            {"Array(200001).join('x').replace(/x*?x*?x*?y|x/g, '');",
                    "String.prototype.replace of a pattern"},
            // An operand that gives another text each time it is read is
            // read once: the text searched is the one bounded.
            {"var n = 0; var t = {toString: function () { return n++ ? 'y' :"
             " Array(3001).join('x'); }}; /x*x*x*x*x*y/.test(t);",
                    "RegExp.prototype.test of a pattern"},
            {"var n = 0; var t = {toString: function () { return n++ ? 'y' :"
             " Array(3001).join('x'); }}; String.prototype.replace.call(t, /x*x*x*x*x*y/, '');",
                    "String.prototype.replace of a pattern"},
            // Nesting the engine's compiler would overflow on: refused
            // before it compiles, in a text or at the constructor.
            {"/" + deep + "/;", "a regular expression of groups nested deeper than 1000"},
            {"/" + QString(1001, '(') + QString(1001, ')') + "/;",
                    "a regular expression of groups nested deeper than 1000"},
            {"eval('/' + " + runtimeDeep + " + '/');",
                    "a regular expression of groups nested deeper than 1000"},
            {"Function('return /' + " + runtimeDeep + " + '/;')();",
                    "a regular expression of groups nested deeper than 1000"},
            {"new RegExp(" + runtimeDeep + ");", "RegExp of groups nested deeper than 1000"},
            {"RegExp(" + runtimeDeep + ");", "RegExp of groups nested deeper than 1000"},
            {"'a'.match(" + runtimeDeep + ");", "RegExp of groups nested deeper than 1000"},
            {"'a'.search(" + runtimeDeep + ");", "RegExp of groups nested deeper than 1000"},
            {"/a/.compile(" + runtimeDeep + ");",
                    "RegExp.prototype.compile of groups nested deeper than 1000"},
            {"/(?:ab){30000}/.test('ab');", "RegExp.prototype.test of a pattern too large to run"},
            {"var s = 'x'; for (var i = 0; i < 30; ++i) { s += s; } /y/.test(s);",
                    "RegExp.prototype.test of more than 16777216 characters"},
            {"var s = 'x'; for (var i = 0; i < 30; ++i) { s += s; } 'a'.replace(/a/, s);",
                    "String.prototype.replace of more than 16777216 characters"},
            {"Array(20001).join('x').replace('x', Array(1001).join('$`'));",
                    "String.prototype.replace of more than 16777216 characters"},
            {"var s = 'x'; for (var i = 0; i < 21; ++i) { s += s; } s.split(/(?:)/);",
                    "String.prototype.split into more than 1048576 parts"},
            {"var s = 'x'; for (var i = 0; i < 21; ++i) { s += s; } s.match(/x/g);",
                    "String.prototype.match of more than 1048576 matches"},
    };
    for (const Case& c : cases) {
        // Cut to 120 characters because a script holding the deep literal is over 40000 long and
        // would bury the failure report.
        SCOPED_TRACE(c.script.left(120).toStdString());
        WatchedEngine watched;
        // Has to exist before the run, as a spy records only the signals sent after it was made.
        QSignalSpy stopped(&watched.watchdog, &ScriptWatchdog::stopped);
        const qint64 before = threadCpuNanos();
        // The added assignment is reached only if the script goes on after the search. The case
        // with a try block also shows that the stop cannot be caught: a script that got past its
        // catch would enter the endless loop and end at the time limit, with another message.
        watched.run(c.script + "; stoppedTooLate = true;");
        const qint64 spent = threadCpuNanos() - before;
        // Exactly one stop, and an ASSERT because the next line reads the first entry of the spy,
        // which does not exist when nothing was sent. A failure here leaves the whole test, so the
        // remaining cases do not run.
        ASSERT_EQ(1, stopped.count());
        const QString message = stopped.at(0).at(0).toString();
        // Joining the two pieces pins the place of the text as well: the built-in or the limit
        // must be named directly after " stopped at ", not merely somewhere in the message.
        EXPECT_TRUE(message.contains(QStringLiteral(" stopped at ") + c.stopped))
                << message.toStdString();
        // If the assignment never ran, the property does not exist, and the invalid value returned
        // for it converts to false.
        EXPECT_FALSE(watched.engine.globalObject()
                             .property(QStringLiteral("stoppedTooLate"))
                             .toBool());
        // Twenty seconds is 20000000000 nanoseconds, more than a 32-bit int can hold, so the
        // product must begin with a qint64.
        EXPECT_LT(spent, qint64{20} * 1000 * 1000 * 1000);
    }
}

// One search whose steps would take seconds ends with the run's time
// limit, whatever the step limit: the search asks the watchdog on the way.
// No processor does its quarter of a billion steps in 50 ms.
TEST(RegexBuiltInsTest, ALongSearchEndsAtTheTimeLimit) {
    // The scripts only read s, which the test puts into the engine beforehand, so none of the 50
    // ms goes into building the text.
    const char* const scripts[] = {
            "/x*x*x*x*x*y/.exec(s);",
            "s.replace(/x*x*x*x*x*y/, '');",
            "s.split(/x*x*x*x*x*y/);",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        WatchedEngine watched(50);
        // Sixteen million characters stay under the 16777216 that a search accepts. A longer text
        // would be refused for its length, and the time limit would never be tried.
        watched.engine.globalObject().setProperty(QStringLiteral("s"), QString(16000000, 'x'));
        QSignalSpy stopped(&watched.watchdog, &ScriptWatchdog::stopped);
        const qint64 before = threadCpuNanos();
        watched.run(QString::fromUtf8(script) + " stoppedTooLate = true;");
        const qint64 spent = threadCpuNanos() - before;
        ASSERT_EQ(1, stopped.count());
        const QString message = stopped.at(0).at(0).toString();
        // The number is the one given to the constructor above, so the two must be changed
        // together. Asking for this wording tells a stop by time from one by steps.
        EXPECT_TRUE(message.contains(QStringLiteral("stopped after 50 ms")))
                << message.toStdString();
        EXPECT_FALSE(watched.engine.globalObject()
                             .property(QStringLiteral("stoppedTooLate"))
                             .toBool());
        // A hang guard: the whole search takes a minute under the sanitizers.
        EXPECT_LT(spent, qint64{20} * 1000 * 1000 * 1000);
    }
}

// Both texts, the one counted and the one searched, are one: an operand
// is converted once.
TEST(RegexBuiltInsTest, OperandsAreConvertedOnce) {
    WatchedEngine watched;
    // After a call the script stores how many conversions it caused and sets n back to 0, so the
    // numbers do not add up from call to call.
    const QScriptValue result = watched.run(QStringLiteral(
            "var n = 0; var t = {toString: function () { ++n; return 'ab'; }};"
            " var counts = [];"
            " /b/.test(t); counts.push(n); n = 0; /b/.exec(t); counts.push(n); n = 0;"
            " String.prototype.match.call(t, /b/g); counts.push(n); n = 0;"
            " String.prototype.replace.call(t, /b/g, t); counts.push(n); n = 0;"
            " String.prototype.split.call(t, /b/); counts.push(n); n = 0;"
            " String.prototype.search.call(t, t); counts.push(n); n = 0;"
            " new RegExp(t, {toString: function () { ++n; return 'g'; }}); counts.push(n);"
            " counts.join()"));
    // The 2 of replace is the text and the replacement, that of search the text and the pattern,
    // and that of the constructor the pattern and the flags. In these calls t, or the object that
    // gives the flags, fills two operands, and each operand counts once. The other calls convert a
    // single object.
    EXPECT_EQ("1,1,1,2,1,2,2", result.toString().toStdString());
    EXPECT_FALSE(watched.watchdog.isStopped());
}

// Enough repetitions in one call that entering the function from C++ weighs little beside the
// searches.
constexpr int kShortTests = 20000;
// Evaluates to a function and does not call it, so parsing can be kept out of the timing. The
// literal stands inside the loop on purpose: its evaluation on every round is part of the measured
// cost. The pattern matches 'xxabbbc' at index 2, so the function returns n.
const char kShortTest[] =
        "(function (n) { var hits = 0; for (var i = 0; i < n; ++i) {"
        " if (/ab+c/.test('xxabbbc')) { ++hits; } } return hits; })";

// The function of n short tests, in a plain engine and as a watched
// program (whose literals are made ours).
QScriptValue shortTests(QScriptEngine* pEngine) {
    return pEngine->evaluate(QString::fromUtf8(kShortTest));
}
// Kept apart from the overload for a plain engine because the text must be evaluated through run
// to have its literals replaced. Passing &pWatched->engine to the other one would measure the
// wrong thing.
QScriptValue shortTests(WatchedEngine* pWatched) {
    return pWatched->run(QString::fromUtf8(kShortTest));
}

// The thread's time for n short tests of the function given.
qint64 shortTestsNanos(QScriptValue tests, int n) {
    const qint64 before = threadCpuNanos();
    // The function is called directly, not through the watchdog's evaluate. An invalid value as
    // the this object makes the engine use the global object.
    const QScriptValue hits = tests.call(QScriptValue(), QScriptValueList{n});
    const qint64 spent = threadCpuNanos() - before;
    // Checked after the clock has been read, so it costs nothing in the result. A wrong count
    // would mean that searches failed or the loop ended early, and the time would then not stand
    // for n tests.
    EXPECT_EQ(n, hits.toInt32());
    return spent;
}

// What a short test costs beside the engine's own, as "ratio": the
// limits add the making of their object and a call of their test, not a
// second search (about 1.6 times).
void BM_RegexShortTestWatchedOverPlain(benchmark::State& state) {
    // The engines are declared before the function values taken from them, so the values are
    // destroyed first.
    QScriptEngine plain;
    WatchedEngine watched;
    const QScriptValue plainTests = shortTests(&plain);
    const QScriptValue watchedTests = shortTests(&watched);
    qint64 plainNanos = 0;
    qint64 watchedNanos = 0;
    // Both engines are timed in the same iteration, one right after the other, so that a change in
    // the machine's speed affects both sums and largely cancels out in the ratio.
    for (auto _ : state) {
        plainNanos += shortTestsNanos(plainTests, kShortTests);
        watchedNanos += shortTestsNanos(watchedTests, kShortTests);
    }
    // The cast makes this a division of doubles; in integers 32 over 20 would give 1 and not 1.6.
    // The lower bound of 1 avoids dividing by zero, and max needs its type spelled out because 1
    // is an int and the sum a qint64.
    state.counters["ratio"] = static_cast<double>(watchedNanos) / std::max<qint64>(1, plainNanos);
}
// The time reported for an iteration covers both engines, 40000 short tests together. The figure
// to watch is the ratio counter.
BENCHMARK(BM_RegexShortTestWatchedOverPlain)->Unit(benchmark::kMillisecond);

void BM_RegexShortTestPlainEngine(benchmark::State& state) {
    QScriptEngine engine;
    // Taken before the loop, so the parsing of the program is not part of the time.
    const QScriptValue tests = shortTests(&engine);
    for (auto _ : state) {
        shortTestsNanos(tests, kShortTests);
    }
    // Turns the result into short tests per second: 100 iterations count as 2000000 items. It has
    // to follow the loop, when the number of iterations is final.
    state.SetItemsProcessed(state.iterations() * kShortTests);
}
BENCHMARK(BM_RegexShortTestPlainEngine)->Unit(benchmark::kMillisecond);

// Has the same loop and item count as the plain benchmark, so the two rates can be compared
// directly. Change one only together with the other.
void BM_RegexShortTestWatchedEngine(benchmark::State& state) {
    WatchedEngine watched;
    const QScriptValue tests = shortTests(&watched);
    for (auto _ : state) {
        shortTestsNanos(tests, kShortTests);
    }
    state.SetItemsProcessed(state.iterations() * kShortTests);
}
BENCHMARK(BM_RegexShortTestWatchedEngine)->Unit(benchmark::kMillisecond);

} // namespace
