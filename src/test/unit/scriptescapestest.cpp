/*
 * Feeds the script engine programs that would recurse, loop or list names almost without end, and
 * checks that they are stopped with one message naming the cause and the file. The list from
 * hostileScripts goes through four routes: a bare ScriptWatchdog, a skin expression, a skin
 * template and a controller preset. Further tests cover the size bound on listing names, the
 * memory charged to a script, and the text insertScriptChecks produces. A stopped engine refuses
 * later scripts, so the loops set up a new engine, context, parser or controller for each program.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScriptEngine>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "controllers/controllerengine.h"
#include "script/scriptchecks.h"
#include "script/scriptmemory.h"
#include "script/scriptwatchdog.h"
#include "skin/legacy/legacyskinparser.h"
#include "skin/skincontext.h"
#include "test/tarvotest.h"
#include "test/unit/eventwait.h"
#include "test/unit/manylocals.h"
#include "test/unit/messagecapture.h"
#include "test/unit/plainimageloaders.h"
#include "test/unit/recordingcontroller.h"
#include "test/unit/residentmemory.h"

namespace {

// Far beyond any limit below, yet a hang still ends the test.
constexpr qint64 kGenerousMillis = 30000;
// Out of the way of the limit that is to stop a run.
constexpr int kOutOfTheWayMillis = 600000;
// The shift is done in qint64 because a plain int would overflow. The value is 1 TiB.
constexpr qint64 kOutOfTheWayBytes = qint64{1} << 40;

bool waitFor(const std::function<bool()>& condition) {
    return waitForEvents(condition, static_cast<int>(kGenerousMillis));
}

// A recursion that catches its own overflows, each time written so that
// a scanner that reads the text as words and quotes misses its functions.
struct Hostile {
    std::string name;
    QString script;
    // Stopped by the count of overflows rather than by the time limit.
    bool byOverflows;
};

// At the deepest call the overflow is caught and f is called again, which overflows again. As each
// level tries twice, the work about doubles per level and the run does not end in practice. The
// text has no quote, backslash or line end, so it can stand inside a quoted string.
const QString kRecursion = QStringLiteral(
        "function f() { try { f(); } catch (e) { f(); } } f();");

std::vector<Hostile> hostileScripts() {
    const QString inText = QStringLiteral("'") + kRecursion + QStringLiteral("'");
    std::vector<Hostile> scripts = {
            {"getter",
                    "var o = { get x() { try { return this.x; } catch (e) { return this.x; } } };"
                    " o.x;",
                    false},
            {"setter",
                    "var o = { set x(v) { try { this.x = v; } catch (e) { this.x = v; } } };"
                    " o.x = 1;",
                    false},
            {"escaped getter",
                    "var o = { \\u0067et x() { try { return this.x; } catch (e) {"
                    " return this.x; } } }; o.x;",
                    false},
            {"this.eval", "this.eval(" + inText + ");", true},
            {"G.eval", "var G = this; G.eval(" + inText + ");", true},
            {"this[\"eval\"]", "this['ev' + 'al'](" + inText + ");", true},
            {"indirect eval", "(0, eval)(" + inText + ");", true},
            {"\\u0065val", "\\u0065val(" + inText + ");", true},
            {"a++ / ... /",
                    "var a = 0; var r = a++ / (function f() { try { f(); } catch (e) { f(); } })()"
                    " / 1;",
                    true},
            {"{} / ... /",
                    "var n = {} / (function f() { try { f(); } catch (e) { f(); } })() / 1;", true},
            {"backslash CRLF", "var s = '\\\r\n'; " + kRecursion + " //'", true},
            {"try/catch", kRecursion, true},
            {"Function", "Function(" + inText + ")();", true},
            {"defineProperty getter",
                    "var o = {}; Object.defineProperty(o, 'x', {get: function () {"
                    " try { return o.x; } catch (e) { return o.x; } }}); o.x;",
                    false},
    };
    for (const int count : {120, 500, 2000}) {
        const QString var = manyLocals(count);
        const std::string frame = std::to_string(count) + " locals, ";
        scripts.push_back({frame + "try/catch",
                "function f() { " + var + " try { f(); } catch (e) { f(); } } f();", true});
        // finally calls f again while the overflow is still being thrown, so this recursion
        // branches like the catch form without catching anything.
        scripts.push_back({frame + "try/finally",
                "function f() { " + var + " try { f(); } finally { f(); } } f();", true});
        // A getter's calls nest in the engine's native calls, whose own
        // limit comes first unless the frames are the largest.
        scripts.push_back({frame + "getter",
                "var o = { get x() { " + var +
                        " try { return this.x; } catch (e) { return this.x; } } }; o.x;",
                count >= 2000});
    }
    return scripts;
}

// Takes the overflow count from the watchdog's own constant, so the two cannot drift apart.
// timeMillis matters only for scripts the time limit stops: 300 gives "Script stopped after 300
// ms".
QString expectedReason(const Hostile& hostile, int timeMillis) {
    return hostile.byOverflows
            ? QStringLiteral("Script stopped after %1 stack overflows")
                      .arg(ScriptWatchdog::kMaxOverflows)
            : QStringLiteral("Script stopped after %1 ms").arg(timeMillis);
}

TEST(ScriptEscapesTest, HostileRecursionIsStoppedByItsLimit) {
    constexpr int kTimeMillis = 300;
    for (const Hostile& hostile : hostileScripts()) {
        SCOPED_TRACE(hostile.name);
        QScriptEngine engine;
        // The limit that is not to stop it out of the way.
        ScriptWatchdog watchdog(&engine,
                {hostile.byOverflows ? kOutOfTheWayMillis : kTimeMillis, kOutOfTheWayBytes});
        // A spy records only what is emitted after its creation, so it has to exist before the
        // run.
        QSignalSpy stopped(&watchdog, &ScriptWatchdog::stopped);
        QElapsedTimer timer;
        timer.start();
        watchdog.evaluate(hostile.script, QStringLiteral("hostile.js"), 1, "hostile.js");
        // If the overflow count failed to stop a script, only the time limit of 600000 ms would be
        // left, and the run would miss this bound of 30000 ms.
        EXPECT_LT(timer.elapsed(), kGenerousMillis);
        ASSERT_EQ(1, stopped.count());
        const QString message = stopped.at(0).at(0).toString();
        EXPECT_TRUE(message.startsWith(expectedReason(hostile, kTimeMillis) + ": hostile.js"))
                << message.toStdString();
        // Stopping must not leave an exception behind in the engine. The next check shows that
        // even plain arithmetic gives an invalid value once the watchdog has stopped.
        EXPECT_FALSE(engine.hasUncaughtException());
        EXPECT_FALSE(watchdog.evaluate("6 * 7", QString(), 1, "later").isValid());
    }
}

// The same scripts where outside scripts run: a skin's expression and
// template script, a controller preset's script file. Their limits are
// the program's own, so either stop may come first; each names its file.
TEST(ScriptEscapesTest, HostileRecursionIsStoppedAsASkinExpression) {
    for (const Hostile& hostile : hostileScripts()) {
        SCOPED_TRACE(hostile.name);
        SkinContext context(UserSettingsPointer(), QStringLiteral("skin.xml"));
        MessageCapture capture;
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(context.evaluateScript(hostile.script, QStringLiteral("hostile.xml"), 3)
                             .isValid());
        EXPECT_LT(timer.elapsed(), kGenerousMillis);
        EXPECT_EQ(1, capture.count(QStringLiteral("Script stopped after")))
                << capture.messages().join('\n').toStdString();
        EXPECT_TRUE(capture.contains(QStringLiteral(": hostile.xml:3; its engine runs no more")))
                << capture.messages().join('\n').toStdString();
        EXPECT_FALSE(context.evaluateScript("6 * 7", QStringLiteral("skin.xml"), 1).isValid());
    }
}

QString xmlAttribute(const QString& text) {
    // Escaping comes first, or the ampersands of the two references added below would be escaped
    // as well. Line ends need references because an XML parser turns literal ones in an attribute
    // into spaces, and the CR LF script would then have a space after its backslash instead of a
    // line end.
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\r'), QLatin1String("&#13;"));
    escaped.replace(QLatin1Char('\n'), QLatin1String("&#10;"));
    return escaped;
}

class ScriptEscapesSkinTest : public TarvoTest, private PlainImageLoaders {
  protected:
    // Opening with WriteOnly truncates, so a test can replace a file in each round. The destructor
    // closes the file on return, before anything reads it. A failed ASSERT_TRUE leaves only this
    // function, not the calling test.
    void write(const QString& name, const QString& content) {
        QFile file(m_skinDir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content.toUtf8());
    }

    QTemporaryDir m_skinDir;
};

TEST_F(ScriptEscapesSkinTest, HostileRecursionIsStoppedAsATemplateScriptAndTheSkinLoads) {
    for (const Hostile& hostile : hostileScripts()) {
        SCOPED_TRACE(hostile.name);
        // The label follows the script in the same template, so finding afterScript later proves
        // that parsing went on past the stopped expression. root in skin.xml proves the same for
        // the file that includes the template.
        write(QStringLiteral("hostile.xml"),
                "<Template><SetVariable name=\"v\" expression=\"" + xmlAttribute(hostile.script) +
                        "\"/><Label><ObjectName>afterScript</ObjectName></Label></Template>");
        write(QStringLiteral("skin.xml"),
                QStringLiteral("<skin><Template src=\"skin:hostile.xml\"/>"
                               "<Label><ObjectName>root</ObjectName></Label></skin>"));
        MessageCapture capture;
        QWidget parent;
        QElapsedTimer timer;
        timer.start();
        // Declared after parent, so it is destroyed first and takes itself out of parent's
        // children. In the other order the skin's root would be deleted twice.
        std::unique_ptr<QWidget> pRoot;
        {
            LegacySkinParser parser(
                    config(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
            pRoot.reset(parser.parseSkin(m_skinDir.path(), &parent));
        }
        EXPECT_LT(timer.elapsed(), kGenerousMillis);
        ASSERT_TRUE(pRoot);
        EXPECT_TRUE(parent.findChild<QWidget*>(QStringLiteral("afterScript")));
        EXPECT_TRUE(parent.findChild<QWidget*>(QStringLiteral("root")));
        EXPECT_EQ(1, capture.count(QStringLiteral("Script stopped after")))
                << capture.messages().join('\n').toStdString();
        EXPECT_TRUE(capture.contains(QStringLiteral(": skin:hostile.xml:1; its engine")))
                << capture.messages().join('\n').toStdString();
    }
}

TEST_F(ScriptEscapesSkinTest, HostileRecursionDisablesItsControllerOnly) {
    // Opened before the loop and left open throughout, so that a stop reaching beyond its own
    // engine would show in isOpen() or in the evaluate call at the end.
    OpeningController other;
    other.setDeviceName(QStringLiteral("Other"));
    write(QStringLiteral("other.js"), QStringLiteral("var Other = { init: function () {} };"));
    other.m_preset.addScriptFile(QStringLiteral("other.js"), QStringLiteral("Other"));
    other.open();
    other.applyPreset({m_skinDir.path()}, true);
    for (const Hostile& hostile : hostileScripts()) {
        SCOPED_TRACE(hostile.name);
        OpeningController controller;
        controller.setDeviceName(QStringLiteral("Spinner"));
        // The line break keeps the declaration of Spin out of the comment that ends the backslash
        // CRLF script.
        write(QStringLiteral("hostile.js"),
                hostile.script + QStringLiteral("\nvar Spin = { init: function () {} };"));
        controller.m_preset.addScriptFile(QStringLiteral("hostile.js"), QStringLiteral("Spin"));
        controller.open();
        // The engine is there after open() and gone once the controller has closed, so the spy is
        // set up between open and applyPreset. What it recorded can still be read when the engine
        // no longer exists.
        QSignalSpy stopped(controller.getEngine(), &ControllerEngine::scriptsStopped);
        QElapsedTimer timer;
        timer.start();
        controller.applyPreset({m_skinDir.path()}, true);
        if (QScriptEngine::checkSyntax(hostile.script).state() !=
                QScriptSyntaxCheckResult::Valid) {
            // A preset's scripts pass the engine's syntax checker first,
            // which knows no getters or setters: refused, nothing ran.
            EXPECT_EQ(0, stopped.count());
            controller.close();
            continue;
        }
        // The close may follow only once events are processed, so the test waits for it rather
        // than expecting it on return from applyPreset.
        ASSERT_TRUE(waitFor([&] { return controller.closes > 0; }));
        EXPECT_LT(timer.elapsed(), kGenerousMillis);
        ASSERT_EQ(1, stopped.count());
        const QString message = stopped.at(0).at(0).toString();
        EXPECT_TRUE(message.startsWith(QLatin1String("Script stopped after")))
                << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String("Spinner: ")) &&
                message.contains(QLatin1String("hostile.js; its engine runs no more")))
                << message.toStdString();
        EXPECT_EQ(nullptr, controller.getEngine());
        EXPECT_TRUE(other.isOpen());
    }
    // The other one's engine still runs scripts.
    ASSERT_NE(nullptr, other.getEngine());
    write(QStringLiteral("ok.js"), QStringLiteral("var ok = 1;"));
    EXPECT_TRUE(other.getEngine()->evaluate(QStringLiteral("ok.js"), {m_skinDir.path()}));
    other.close();
}

TEST(ScriptEscapesTest, ListingTheNamesOfAHugeStringIsStopped) {
    // Doubling one character 24 times gives 2^24 = 16777216 characters, and a String object has an
    // index property for each of them. Building the string takes few steps; listing its names is
    // the costly part.
    const QString big = QStringLiteral("var s = 'x'; for (var i = 0; i < 24; ++i) { s += s; } ");
    struct Case {
        QString script;
        const char* stopped;
    };
    // The messages are compared as prefixes, so the first case spells out the bound of 65536 and
    // the others leave it off. The array case holds no elements at all: its length of 100000 is
    // what counts.
    const Case cases[] = {
            {big + "Object.getOwnPropertyNames(new String(s));",
                    "Object.getOwnPropertyNames of 16777216 elements (more than 65536)"},
            {big + "Object.keys(new String(s));", "Object.keys of 16777216 elements"},
            {big + "for (var k in new String(s)) {}", "for...in of 16777216 elements"},
            {big + "for (var k in s) {}", "for...in of 16777216 elements"},
            {big + "var o = new String(s); for (k in o) {}", "for...in of 16777216 elements"},
            {big + "Object.create(null, new String(s));", "Object.create of 16777216 elements"},
            {big + "Object.defineProperties({}, new String(s));",
                    "Object.defineProperties of 16777216 elements"},
            {"var a = []; a.length = 100000; for (var k in a) {}", "for...in of 100000 elements"},
            // Not undone by catching it.
            {big + "try { Object.keys(new String(s)); } catch (e) {} while (true) {}",
                    "Object.keys of 16777216 elements"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        QScriptEngine engine;
        // Refused by size: the time limit out of the way.
        ScriptWatchdog watchdog(&engine, {kOutOfTheWayMillis, qint64{1} << 40});
        QSignalSpy stopped(&watchdog, &ScriptWatchdog::stopped);
        const qint64 before = residentBytes();
        watchdog.evaluate(c.script, QStringLiteral("names.js"), 1, "names.js");
        ASSERT_EQ(1, stopped.count());
        const QString message = stopped.at(0).at(0).toString();
        EXPECT_TRUE(message.startsWith(QStringLiteral("Script stopped at ") + c.stopped))
                << message.toStdString();
        // Even at 16 bytes a name, 16777216 names would take 256 MiB, so staying below that shows
        // that the listing was refused before it was built.
        EXPECT_LT(residentBytes() - before, qint64{256} << 20);
    }
    // Within the bound the names are listed as before.
    QScriptEngine engine;
    ScriptWatchdog watchdog(&engine, {10000, qint64{1} << 40});
    // The parts between colons are the indexes of 'abc', the own names of a String object, the
    // keys of a plain object and the 3 properties made by Object.create. sort() is there because
    // the order of own names is not guaranteed.
    EXPECT_EQ("0,1,2:0,1,length:a,b:3",
            watchdog.evaluate("var n = []; for (var k in 'abc') { n.push(k); }"
                              " n.join() + ':' + Object.getOwnPropertyNames(new String('ab')).sort()"
                              " + ':' + Object.keys({a: 1, b: 2}) + ':' +"
                              " Object.keys(Object.create(null, {x: {value: 1, enumerable: true},"
                              " y: {value: 2, enumerable: true}, z: {value: 3,"
                              " enumerable: true}})).length",
                             QString(), 1, "fine")
                    .toString()
                    .toStdString());
    EXPECT_FALSE(watchdog.isStopped());
}

TEST(ScriptEscapesTest, CallsThatKeepNothingAreChargedNothingWhileAnotherThreadGrows) {
    ASSERT_TRUE(scriptmemory::isCounting());
    QScriptEngine engine;
    ScriptWatchdog watchdog(&engine, {kOutOfTheWayMillis, kOutOfTheWayBytes});
    // Joining 101 empty slots puts the separator in 100 times: with v = 7 it is 'x7y' and t has
    // 300 characters. Only the length is returned, so the string is garbage once the call ends.
    const QScriptValue function = watchdog.evaluate(
            "(function (v) { var t = new Array(101).join('x' + v + 'y'); return t.length; })",
            QString(),
            1,
            "f");
    // Another thread takes 64 MB meanwhile, every page touched.
    constexpr int kBlocks = 64;
    // Only the other thread touches the vector until join, so it needs no lock. It keeps the 64
    // MiB in use until the test ends.
    std::vector<std::unique_ptr<char[]>> blocks;
    std::thread grower([&blocks] {
        for (int i = 0; i < kBlocks; ++i) {
            blocks.push_back(std::make_unique<char[]>(1 << 20));
            std::memset(blocks.back().get(), i, 1 << 20);
        }
    });
    // Over 20000 calls the joined strings come to about 12.9 million characters, some 25 MB at two
    // bytes each, so the bound below would also be passed if dropped strings stayed charged.
    constexpr int kCalls = 20000;
    for (int i = 0; i < kCalls; ++i) {
        watchdog.call(function, QScriptValue(), {QScriptValue(i)}, QStringLiteral("call"));
    }
    // Joined before the check, so that the whole 64 MiB has been taken when grownBytes is read.
    grower.join();
    // What the calls drop is taken again after the engine's collections;
    // the other thread's memory is not the script's.
    EXPECT_LT(watchdog.grownBytes(), qint64{4} << 20) << watchdog.grownBytes();
    EXPECT_FALSE(watchdog.isStopped());
}

TEST(ScriptEscapesTest, ChecksFindEveryFunctionTheEngineReads) {
    struct Case {
        const char* program;
        const char* checked;
    };
    // C; stands for the inserted check and belongs straight after a function's opening brace,
    // while a function inside a pattern, string or comment stays as it was. An eval call gets its
    // argument wrapped together with eval itself. A for-in object gets parentheses of its own, so
    // that "a, b" remains one argument with the value of b.
    const Case cases[] = {
            // Getters and setters, their names escaped or not.
            {"o = { get x() { return 1; }, set x(v) {}, get: 1, set: function () {} };",
                    "o = { get x() {C; return 1; }, set x(v) {C;}, get: 1, set: function () {C;} };"},
            {"o = { \\u0067et y() {} };", "o = { \\u0067et y() {C;} };"},
            // A "/" after a postfix "++" or an object divides; after a
            // block, a prefix "++" or a statement's end it starts a pattern.
            {"a++ / function () {} / 1;", "a++ / function () {C;} / 1;"},
            {"x = {} / function () {} / 1;", "x = {} / function () {C;} / 1;"},
            {"{} /function () {}/.test(s);", "{} /function () {}/.test(s);"},
            {"x = y\n++/function(){}/.lastIndex;", "x = y\n++/function(){}/.lastIndex;"},
            {"if (a) {} /function(){}/g.exec(s);", "if (a) {} /function(){}/g.exec(s);"},
            {"x = function () {} / function () {} / 2;",
                    "x = function () {C;} / function () {C;} / 2;"},
            {"function g() {} /function(){}/.exec(s);", "function g() {C;} /function(){}/.exec(s);"},
            {"return\n/function(){}/;", "return\n/function(){}/;"},
            // A string goes on over an escaped line end, CR LF too.
            {"s = '\\\r\n'; function f() {} //'", "s = '\\\r\n'; function f() {C;} //'"},
            {"s = \"\\\u2028function () {}\";", "s = \"\\\u2028function () {}\";"},
            // Comments as the engine has them.
            {"a <!-- function () {}\n-->function () {}\nfunction f() {}",
                    "a <!-- function () {}\n-->function () {}\nfunction f() {C;}"},
            {"r = x /*\n*/--> function () {};", "r = x /*\n*/--> function () {C;};"},
            // A declaration after a line without ";" is followed by a
            // statement: a pattern, whose quote hides nothing.
            {"var a = 1\nfunction g() {} /'/; function f() {} //'",
                    "var a = 1\nfunction g() {C;} /'/; function f() {C;} //'"},
            // Escaped names are the names.
            {"\\u0065val(s);", "\\u0065val(\"\".__tarvoScriptEvalText(eval, s));"},
            // The object of a for-in loop is checked, not a "in" elsewhere.
            {"for (var k in s) {} for (k in a, b) {} for (i = 0; i < n; ++i) {} x = k in o;",
                    "for (var k in \"\".__tarvoScriptNames((s))) {} for (k in \"\".__tarvoScriptNames((a, b))) {}"
                    " for (i = 0; i < n; ++i) {} x = k in o;"},
            {"a = b ? {c: function () {}} : function () {};",
                    "a = b ? {c: function () {C;}} : function () {C;};"},
            {"label: { } /function(){}/.exec(s);", "label: { } /function(){}/.exec(s);"},
            {"o = { get eval() { return f(x); } };", "o = { get eval() {C; return f(x); } };"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const QString program = QString::fromUtf8(c.program);
        EXPECT_EQ(QString::fromUtf8(c.checked).toStdString(),
                insertScriptChecks(program, QStringLiteral("C;")).toStdString());
        // What the checks left as a pattern the engine reads as one too:
        // the program is valid as written (its syntax checker knows no
        // getters, the engine does).
        QScriptEngine plain;
        // The program becomes the body of a function that is never called: it is parsed, but names
        // such as s or n need not exist, and a top-level return is allowed. The line break before
        // the closing brace keeps a trailing // comment from swallowing it.
        plain.evaluate(QStringLiteral("function declaredOnly() {\n%1\n}").arg(program));
        EXPECT_FALSE(plain.hasUncaughtException())
                << plain.uncaughtException().toString().toStdString();
    }
}

} // namespace
