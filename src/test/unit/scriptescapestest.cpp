#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScriptEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "controllers/controllerengine.h"
#include "script/scriptchecks.h"
#include "script/scriptwatchdog.h"
#include "skin/legacy/legacyskinparser.h"
#include "skin/skincontext.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"
#include "test/unit/plainimageloaders.h"
#include "test/unit/recordingcontroller.h"
#include "test/unit/residentmemory.h"

namespace {

// Far beyond any limit below, yet a hang still ends the test.
constexpr qint64 kGenerousMillis = 30000;
// Out of the way of the limit that is to stop a run.
constexpr int kOutOfTheWayMillis = 600000;
constexpr qint64 kOutOfTheWayBytes = qint64{1} << 40;

[[maybe_unused]] bool waitFor(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < kGenerousMillis) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return condition();
}

// A recursion that catches its own overflows, each time written so that
// a scanner that reads the text as words and quotes misses its functions.
struct Hostile {
    const char* name;
    QString script;
    // Stopped by the count of overflows rather than by the time limit.
    bool byOverflows;
};

const QString kRecursion = QStringLiteral(
        "function f() { try { f(); } catch (e) { f(); } } f();");

std::vector<Hostile> hostileScripts() {
    const QString inText = QStringLiteral("'") + kRecursion + QStringLiteral("'");
    return {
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
}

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
        QSignalSpy stopped(&watchdog, &ScriptWatchdog::stopped);
        QElapsedTimer timer;
        timer.start();
        watchdog.evaluate(hostile.script, QStringLiteral("hostile.js"), 1, "hostile.js");
        EXPECT_LT(timer.elapsed(), kGenerousMillis);
        ASSERT_EQ(1, stopped.count());
        const QString message = stopped.at(0).at(0).toString();
        EXPECT_TRUE(message.startsWith(expectedReason(hostile, kTimeMillis) + ": hostile.js"))
                << message.toStdString();
        EXPECT_FALSE(engine.hasUncaughtException());
        EXPECT_FALSE(watchdog.evaluate("6 * 7", QString(), 1, "later").isValid());
    }
}

} // namespace
