#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScriptContext>
#include <QScriptEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "control/controlobject.h"
#include "controllers/controllerengine.h"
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
constexpr qint64 kGenerousMillis = 20000;

// Runs events until the condition holds or the generous time passed.
bool waitFor(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < kGenerousMillis) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return condition();
}

// An engine whose natives reach its watchdog as the program's do: a
// script that evaluates a script, a native that calls a script function.
struct WatchedEngine {
    explicit WatchedEngine(ScriptWatchdog::Limits limits)
            : watchdog(&engine, limits) {
        QScriptValue global = engine.globalObject();
        global.setProperty(QStringLiteral("nested"), engine.newFunction(nested));
        global.setProperty(QStringLiteral("callBack"), engine.newFunction(callBack));
    }
    static QScriptValue nested(QScriptContext* pContext, QScriptEngine* pEngine) {
        return ScriptWatchdog::of(pEngine)->evaluate(
                pContext->argument(0).toString(), QStringLiteral("inner.js"), 1, "inner");
    }
    static QScriptValue callBack(QScriptContext* pContext, QScriptEngine* pEngine) {
        return ScriptWatchdog::of(pEngine)->call(
                pContext->argument(0), QScriptValue(), {}, QStringLiteral("callback"));
    }

    QScriptEngine engine;
    ScriptWatchdog watchdog;
};

TEST(ScriptWatchdogTest, RunawayScriptsStopAtEveryDepth) {
    struct Case {
        const char* script;
        bool inPushedScope; // as a skin template's scope is
    };
    for (const Case c : {Case{"while (true) {}", false},
                 Case{"for (;;);", false},
                 Case{"while (true) {}", true},
                 Case{"try { while (true) {} } catch (e) {} while (true) {}", false},
                 Case{"nested('while (true) {}'); while (true) {}", false},
                 Case{"callBack(function () { for (;;) {} }); for (;;) {}", false}}) {
        SCOPED_TRACE(c.script);
        WatchedEngine watched({300, qint64{1} << 40});
        QSignalSpy stopped(&watched.watchdog, &ScriptWatchdog::stopped);
        if (c.inPushedScope) {
            watched.engine.pushContext();
        }
        QElapsedTimer timer;
        timer.start();
        watched.watchdog.evaluate(
                QString::fromLatin1(c.script), QStringLiteral("loop.js"), 1, "loop.js:1");
        EXPECT_LT(timer.elapsed(), kGenerousMillis);
        ASSERT_EQ(1, stopped.count());
        const QString message = stopped.at(0).at(0).toString();
        EXPECT_TRUE(message.contains("loop.js:1")) << message.toStdString();
        EXPECT_TRUE(message.startsWith("Script stopped after 300 ms: loop.js:1"))
                << message.toStdString();
        EXPECT_FALSE(watched.engine.hasUncaughtException());
        EXPECT_FALSE(watched.watchdog.isRunning());
        // A stopped engine runs nothing more.
        EXPECT_FALSE(watched.watchdog.evaluate("6 * 7", QString(), 1, "later").isValid());
        if (c.inPushedScope) {
            watched.engine.popContext();
        }
    }
}

TEST(ScriptWatchdogTest, ScriptsWithinTheLimitsRunAsBefore) {
    WatchedEngine watched({1000, qint64{256} << 20});
    EXPECT_EQ(42, watched.watchdog.evaluate("6 * 7", QString(), 1, "product").toInt32());
    const QScriptValue function =
            watched.watchdog.evaluate("(function (a) { return a + 1; })", QString(), 1, "f");
    EXPECT_EQ(3, watched.watchdog.call(function, QScriptValue(), {QScriptValue(2)}, "f").toInt32());
    EXPECT_EQ(5, watched.watchdog.evaluate("nested('2 + 3')", QString(), 1, "n").toInt32());
    // Errors of the script stay the script's.
    watched.watchdog.evaluate("throw new Error('mine')", QString(), 1, "thrower");
    EXPECT_TRUE(watched.engine.hasUncaughtException());
    watched.engine.clearExceptions();
    EXPECT_FALSE(watched.watchdog.isStopped());
    EXPECT_EQ(nullptr, ScriptWatchdog::of(nullptr));
}

TEST(ScriptWatchdogTest, AScriptThatGrowsMemoryIsStopped) {
    constexpr qint64 kLimit = qint64{64} << 20;
    WatchedEngine watched({600000, kLimit});
    QSignalSpy stopped(&watched.watchdog, &ScriptWatchdog::stopped);
    const qint64 before = residentBytes();
    watched.watchdog.evaluate(
            "var a = []; while (true) { a.push(new Array(10001).join('x') + a.length); }",
            QString(),
            1,
            "hoarder");
    const qint64 grown = residentBytes() - before;
    ASSERT_EQ(1, stopped.count());
    EXPECT_TRUE(stopped.at(0).at(0).toString().contains("memory by more than 64 MB: hoarder"))
            << stopped.at(0).at(0).toString().toStdString();
    // The limit plus what the engine adds between two checks.
    EXPECT_LT(grown, 4 * kLimit);
}

TEST(ScriptWatchdogTest, WorkWaitsWhileAScriptRunsAndQuittingStopsIt) {
    WatchedEngine watched({600000, qint64{1} << 40});
    QSignalSpy stopped(&watched.watchdog, &ScriptWatchdog::stopped);
    QObject context;
    bool deferredRan = false;
    bool ranInsideScript = false;
    // Work that would change the script's objects, as the slots do it.
    std::function<void()> work = [&] {
        if (ScriptWatchdog::deferWhileScriptRuns(&context, work)) {
            return;
        }
        deferredRan = true;
        ranInsideScript = ScriptWatchdog::isScriptRunning();
    };
    // Handled from inside the script by its checks, as a quit request is.
    QTimer::singleShot(50, &context, [&] {
        work();
        ScriptWatchdog::stopRunningScripts(QStringLiteral("as the program quits"));
    });
    QElapsedTimer timer;
    timer.start();
    watched.watchdog.evaluate("while (true) {}", QString(), 1, "spinner");
    EXPECT_LT(timer.elapsed(), kGenerousMillis);
    ASSERT_EQ(1, stopped.count());
    EXPECT_TRUE(stopped.at(0).at(0).toString().contains("stopped as the program quits: spinner"));
    EXPECT_FALSE(deferredRan);
    EXPECT_TRUE(waitFor([&] { return deferredRan; }));
    EXPECT_FALSE(ranInsideScript);
    EXPECT_FALSE(ScriptWatchdog::deferWhileScriptRuns(&context, [] {}));
}

// A controller that really opens and closes, as the device kinds do.
class OpeningController : public RecordingController {
  public:
    int open() override {
        startEngine();
        setOpen(true);
        return 0;
    }
    int close() override {
        if (getEngine()) {
            stopEngine();
        }
        setOpen(false);
        ++closes;
        return 0;
    }
    int closes = 0;
};

class ControllerScriptLimitsTest : public TarvoTest {
  protected:
    QString writeScript(const QString& name, const QString& code) {
        QFile file(QDir(m_dir.path()).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(code.toUtf8());
        return name;
    }

    QTemporaryDir m_dir;
};

TEST_F(ControllerScriptLimitsTest, ALoopingScriptDisablesItsControllerOnly) {
    struct Case {
        const char* name;
        const char* code;
        // Runs whatever the preset's load left to run.
        std::function<void(OpeningController*)> trigger;
        const char* named; // in the message
    };
    const auto midi = [](OpeningController* pController) {
        ControllerEngine* pEngine = pController->getEngine();
        pEngine->execute(pEngine->wrapCodeInFunction("Spin.input", 5), 1, 2, 3, 0x90, "[Channel1]",
                tarvo::Duration());
    };
    const auto nothing = [](OpeningController*) {};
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpeningController controller;
        controller.setDeviceName(QStringLiteral("Spinner"));
        controller.m_preset.addScriptFile(
                writeScript(QString::fromLatin1(c.name) + ".js", QString::fromLatin1(c.code)),
                QStringLiteral("Spin"));
        controller.open();
        QSignalSpy stopped(controller.getEngine(), &ControllerEngine::scriptsStopped);
        QElapsedTimer timer;
        timer.start();
        controller.applyPreset({m_dir.path()}, true);
        c.trigger(&controller);
        ASSERT_TRUE(waitFor([&] { return controller.closes > 0; }));
        EXPECT_LT(timer.elapsed(), kGenerousMillis);
        ASSERT_EQ(1, stopped.count());
        const QString message = stopped.at(0).at(0).toString();
        EXPECT_TRUE(message.contains(QLatin1String(c.named))) << message.toStdString();
        EXPECT_TRUE(message.startsWith("Script stopped after 2000 ms")) << message.toStdString();
        EXPECT_FALSE(controller.isOpen());
        EXPECT_EQ(nullptr, controller.getEngine());
        // Enabled again, it gets a new engine that runs scripts.
        controller.open();
        ASSERT_NE(nullptr, controller.getEngine());
        EXPECT_TRUE(controller.getEngine()->evaluate(writeScript("ok.js", "var ok = 1;"),
                {m_dir.path()}));
        controller.close();
    }
}

TEST_F(ControllerScriptLimitsTest, ByteArraysCannotGrowPastTheirLimit) {
    ControllerEngine engine(nullptr);
    const qint64 before = residentBytes();
    struct Case {
        const char* code;
        bool ok;
    };
    for (const Case c : {Case{"var b = new ByteArray(4); b[1500000000] = 1;", false},
                 Case{"var b = new ByteArray(4); b.length = 2000000000;", false},
                 Case{"var b = new ByteArray(1000000000);", false},
                 Case{"var b = new ByteArray(4); b[99] = 7; if (b.length !== 100 || b[99] !== 7)"
                      " throw new Error('grown wrong');",
                         true}}) {
        SCOPED_TRACE(c.code);
        const QString name = writeScript("bytes.js", QString::fromLatin1(c.code));
        EXPECT_EQ(c.ok, engine.evaluate(QDir(m_dir.path()).filePath(name)));
    }
    EXPECT_LT(residentBytes() - before, qint64{256} << 20);
    engine.gracefulShutdown();
}

TEST(SkinScriptLimitsTest, ATemplateScriptIsStoppedAndLaterScriptsDoNotRun) {
    SkinContext root(UserSettingsPointer(), QStringLiteral("skin.xml"));
    // A template's scope, as the parser makes one.
    SkinContext templateScope(root);
    templateScope.setVariable(QStringLiteral("x"), QStringLiteral("1"));
    QElapsedTimer timer;
    timer.start();
    const QScriptValue result =
            templateScope.evaluateScript("while (true) {}", QStringLiteral("deck.xml"), 7);
    EXPECT_LT(timer.elapsed(), kGenerousMillis);
    EXPECT_FALSE(result.isValid());
    EXPECT_FALSE(root.evaluateScript("6 * 7", QStringLiteral("skin.xml"), 1).isValid());
    EXPECT_FALSE(templateScope.getScriptEngine()->hasUncaughtException());
}

class SkinLimitsTest : public TarvoTest, private PlainImageLoaders {
  protected:
    void write(const QString& name, const QByteArray& content) {
        QFile file(m_skinDir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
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
    for (int level = 0; level < kLevels; ++level) {
        const QByteArray next = "<Template src=\"skin:t" + QByteArray::number(level + 1) + ".xml\"/>";
        write(QStringLiteral("t%1.xml").arg(level),
                "<Template><Label><ObjectName>l</ObjectName></Label>" + next + next +
                        "</Template>");
    }
    write(QStringLiteral("t%1.xml").arg(kLevels), "<Template><Label/></Template>");
    MessageCapture capture;
    const qint64 before = residentBytes();
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(nullptr, parse("<Template src=\"skin:t0.xml\"/>"));
    EXPECT_LT(timer.elapsed(), kGenerousMillis);
    EXPECT_LT(residentBytes() - before, qint64{256} << 20);
    EXPECT_EQ(1, capture.count(QStringLiteral("Skin has more than")))
            << capture.messages().join('\n').toStdString();
    EXPECT_TRUE(m_parent.findChildren<QWidget*>().isEmpty());
}

TEST_F(SkinLimitsTest, ALoopingTemplateScriptIsStoppedAndTheSkinLoads) {
    write(QStringLiteral("loop.xml"),
            "<Template><SetVariable name=\"v\" expression=\"while (true) {}\"/>"
            "<Label><ObjectName>afterLoop</ObjectName></Label></Template>");
    MessageCapture capture;
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<QWidget> pRoot(parse("<Template src=\"skin:loop.xml\"/>"
                                         "<Template src=\"skin:loop.xml\"/>"
                                         "<Label><ObjectName>root</ObjectName></Label>"));
    EXPECT_LT(timer.elapsed(), kGenerousMillis);
    ASSERT_TRUE(pRoot);
    EXPECT_EQ(2, m_parent.findChildren<QWidget*>(QStringLiteral("afterLoop")).size());
    EXPECT_TRUE(m_parent.findChild<QWidget*>(QStringLiteral("root")));
    // The first stop names its file; the second template runs no script.
    EXPECT_EQ(1, capture.count(QStringLiteral("Script stopped")))
            << capture.messages().join('\n').toStdString();
    EXPECT_EQ(1, capture.count(QStringLiteral("Script stopped after 1000 ms: skin:loop.xml:1")))
            << capture.messages().join('\n').toStdString();
}

} // namespace
