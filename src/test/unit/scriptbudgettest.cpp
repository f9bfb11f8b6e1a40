/*
 * Checks that skin and controller scripts are stopped once they pass their limits on time, timers,
 * callback chains or nesting, and that scripts within the limits keep running. Skin tests parse a
 * generated skin and count the labels whose scripts ran. Controller tests write a script, apply it
 * as a preset and follow it through a control that the script counts up, the scriptsStopped signal
 * and the closing of the controller. The last fixture runs a whole ControllerManager and checks
 * that it can shut down while a script loops or blocks. Processor time is calibrated first, so
 * that the time limits mean the same on slow and fast machines.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <QScriptEngine>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "control/controlobject.h"
#include "controllers/controllerengine.h"
#include "controllers/controllerenumerator.h"
#include "controllers/manager/controllermanager.h"
#include "controllers/midicontrollerpreset.h"
#include "script/scriptwatchdog.h"
#include "skin/legacy/legacyskinparser.h"
#include "test/tarvotest.h"
#include "test/unit/eventwait.h"
#include "test/unit/messagecapture.h"
#include "test/unit/plainimageloaders.h"
#include "test/unit/recordingcontroller.h"
#include "test/unit/threadcputime.h"
#include "widget/wlabel.h"

namespace {

// Far beyond any limit below, yet a hang still ends the test.
constexpr qint64 kGenerousMillis = 60000;
// The limit of one run when another limit must stop the script: out of
// its way however slow the machine.
constexpr int kOutOfTheWayMillis = 600000;
// The script time the time cases allow in all, and what one of their runs
// takes of the thread's time. The run that passes the budget may end
// before its next check; the same loop takes a varying time on a busy
// machine (processors shared by their cores, their clocks), by up to half.
constexpr int kBudgetMillis = 300;
constexpr int kRunMillis = 30;
// 300 / 30 gives 10 runs within the budget. Doubled for loops that take just half their time, plus
// the run that passes the budget, that makes 21.
constexpr int kMostRuns = 2 * (kBudgetMillis / kRunMillis) + 1;

// A loop that takes about that much of the thread's time in a watched
// engine, not less: the turns that the fastest of a few rounds made in it.
QString busyFor(int millis) {
    // Measured on the first call and kept for the rest of the process, so all generated scripts
    // share one calibration.
    static const double turnsPerMilli = [] {
        QScriptEngine engine;
        // The loop is timed under a watchdog because the scripts it stands for are watched too,
        // and the checks slow each turn. The limits here are far above what five rounds need.
        ScriptWatchdog watchdog(&engine, {kOutOfTheWayMillis, qint64{1} << 40});
        const QScriptValue loop = watchdog.evaluate(
                "(function (n) { for (var i = 0; i < n; ++i) {} })", QString(), 1, "loop");
        constexpr int kTurns = 1 << 20;
        qint64 least = std::numeric_limits<qint64>::max();
        for (int round = 0; round < 5; ++round) {
            const qint64 before = threadCpuNanos();
            watchdog.call(loop, QScriptValue(), {QScriptValue(kTurns)}, "loop");
            // Interruptions and cold caches make a round longer, not shorter, so the least time is
            // nearest to the loop's real cost. Taking a slower round would give too few turns and
            // scripts that fall short of their millis.
            least = std::min(least, threadCpuNanos() - before);
        }
        // Turns per millisecond, from nanoseconds: 1048576 turns in 50000000 ns give about 20971
        // per ms, and busyFor(30) then loops 629145 times. The floor of 1 ns keeps a clock that
        // did not advance from causing a division by zero.
        return kTurns * 1e6 / static_cast<double>(std::max<qint64>(least, 1));
    }();
    // A complete statement with a closing semicolon and space, so that callers can put more code
    // right after it. It contains no quotes, which lets it stand inside an XML attribute or a
    // quoted eval() string; its '<' still needs escaping in XML.
    return QStringLiteral("(function () { for (var i = 0; i < %1; ++i) {} })(); ")
            .arg(static_cast<qint64>(turnsPerMilli * millis));
}


// Gives up after a minute and returns false, so a condition that is not met fails the caller's
// assertion instead of hanging the run.
bool waitFor(const std::function<bool()>& condition) {
    return waitForEvents(condition, static_cast<int>(kGenerousMillis));
}

// Writes skin files into a temporary folder and parses them under m_parent. The labels are found
// by searching that widget's children, so a test that parses several skins has to destroy one
// result before it counts the next.
class SkinBudgetTest : public TarvoTest, private PlainImageLoaders {
  protected:
    void write(const QString& name, const QString& content) {
        QFile file(m_skinDir.filePath(name));
        // A failed ASSERT returns from this helper alone; the calling test goes on and fails later
        // at the parse.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content.toUtf8());
    }
    QString skinFile() const {
        return m_skinDir.filePath(QStringLiteral("skin.xml"));
    }
    // The labels of the parsed skin of that object name.
    int labels(const QString& name) const {
        int count = 0;
        for (const WLabel* pLabel : m_parent.findChildren<WLabel*>()) {
            count += pLabel->objectName() == name ? 1 : 0;
        }
        return count;
    }

    QTemporaryDir m_skinDir;
    QWidget m_parent;
};

// A label named by the expression's value; when no script ran, its name
// keeps the default (empty).
QString label(const QString& expression) {
    // The expression is inserted as it is between double quotes, so callers must quote strings in
    // it with single quotes and write '<' as an entity.
    return QStringLiteral("<Label><ObjectName><Variable expression=\"%1\"/></ObjectName></Label>")
            .arg(expression);
}

QString repeated(const QString& text, int times) {
    QString all;
    for (int i = 0; i < times; ++i) {
        all += text;
    }
    return all;
}

// The cases reach the parser's script evaluation by different routes: directly, through template
// instances, through template variables and through eval(). All of them must draw on the one total
// of the skin. 40 runs of 30 ms ask for 1200 ms against a budget of 300, so even loops that take
// half their time pass it.
TEST_F(SkinBudgetTest, ManyRunsPastTheSkinsTotalAreStoppedAndTheSkinLoads) {
    constexpr int kRuns = 40;
    struct Case {
        const char* name;
        QString skin;
        QString templateFile; // t.xml, when the case has one
    };
    QString busy = busyFor(kRunMillis);
    // The loop goes into an XML attribute, where a bare '<' would make the skin malformed.
    busy.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    // The value of a script is that of its last statement, so a label is named "ran" just when its
    // loop was allowed to finish.
    const QString ran = busy + QStringLiteral("'ran'");
    const Case cases[] = {
            {"expressions", repeated(label(ran), kRuns), QString()},
            {"template instances", repeated(QStringLiteral("<Template src=\"skin:t.xml\"/>"), kRuns),
                    QStringLiteral("<Template>%1</Template>").arg(label(ran))},
            {"template variables", repeated(QStringLiteral("<Template src=\"skin:t.xml\"/>"), kRuns),
                    QStringLiteral("<Template><SetVariable name=\"v\" expression=\"%1\"/>"
                                   "<Label><ObjectName><Variable name=\"v\"/></ObjectName>"
                                   "</Label></Template>")
                            .arg(ran)},
            // Each run evaluates the next: one entry, however deep.
            {"nested evaluations",
                    repeated(label(QStringLiteral("eval('%1\\'ran\\'')").arg(busy)), kRuns),
                    QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(QStringLiteral("skin.xml"), QStringLiteral("<skin>%1</skin>").arg(c.skin));
        if (!c.templateFile.isEmpty()) {
            write(QStringLiteral("t.xml"), c.templateFile);
        }
        LegacySkinParser parser(
                config(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        // The limit for one run is ten minutes, so the 300 ms total is the limit that stops the
        // scripts.
        parser.setScriptLimits(SkinScriptLimits{kOutOfTheWayMillis, kBudgetMillis, qint64{1} << 40});
        MessageCapture capture;
        // Owned here although it has a parent: its destruction at the end of the round takes the
        // labels out of m_parent, so the next case counts from zero.
        std::unique_ptr<QWidget> pRoot(parser.parseSkin(m_skinDir.path(), &m_parent));
        // The skin loads, the labels whose scripts did not run keep the
        // default name.
        ASSERT_TRUE(pRoot);
        EXPECT_EQ(kRuns, m_parent.findChildren<WLabel*>().size());
        // Each label either ran or kept the empty name; a script stopped midway must not leave
        // some third name.
        EXPECT_EQ(kRuns, labels(QStringLiteral("ran")) + labels(QString()));
        const int ranLabels = labels(QStringLiteral("ran"));
        EXPECT_LE(ranLabels, kMostRuns);
        // The first bound shows that the stop came in time, this one that there was a stop at all.
        EXPECT_LT(ranLabels, kRuns);
        const QString message = parser.scriptStopMessage();
        EXPECT_TRUE(message.contains(QStringLiteral("after the scripts of the skin %1 took %2 ms "
                                                    "in all")
                                             .arg(skinFile())
                                             .arg(kBudgetMillis)))
                << message.toStdString();
        // Many labels are refused after the stop, yet the reason is to be logged once, not once
        // for each.
        EXPECT_EQ(1, capture.count(message)) << capture.messages().join('\n').toStdString();
    }
}

// Runs under the parser's default limits: 20 labels written directly and 20 through a template
// make the 40 expected names, with no stop message.
TEST_F(SkinBudgetTest, ScriptsWithinTheTotalAllRun) {
    write(QStringLiteral("t.xml"), QStringLiteral("<Template>%1</Template>").arg(label("'ran'")));
    write(QStringLiteral("skin.xml"),
            QStringLiteral("<skin>%1%2</skin>")
                    .arg(repeated(label("'ran'"), 20),
                            repeated(QStringLiteral("<Template src=\"skin:t.xml\"/>"), 20)));
    LegacySkinParser parser(config(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    std::unique_ptr<QWidget> pRoot(parser.parseSkin(m_skinDir.path(), &m_parent));
    ASSERT_TRUE(pRoot);
    EXPECT_EQ(40, labels(QStringLiteral("ran")));
    EXPECT_TRUE(parser.scriptStopMessage().isEmpty()) << parser.scriptStopMessage().toStdString();
}

// Provides the three controls that the scripts address by group and key. The scripts count their
// runs in "count" and not in a variable of their own, because the test must still read the number
// when the engine is gone.
class ControllerBudgetTest : public TarvoTest {
  protected:
    ControllerBudgetTest()
            : m_knob(ConfigKey(QStringLiteral("[Test]"), QStringLiteral("knob"))),
              m_other(ConfigKey(QStringLiteral("[Test]"), QStringLiteral("other"))),
              m_count(ConfigKey(QStringLiteral("[Test]"), QStringLiteral("count"))) {
    }

    // A controller whose preset is the one script (named that many times),
    // saved in a preset file.
    void setUp(OpeningController* pController,
            const QString& name,
            const QString& code,
            int files = 1) {
        // The script goes into m_dir, the folder that the tests pass to applyPreset().
        QFile file(QDir(m_dir.path()).filePath(name + QStringLiteral(".js")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(code.toUtf8());
        pController->setDeviceName(name);
        // The stop messages cite a preset by this path, so the expected texts are built from the
        // same function.
        pController->m_preset.setFilePath(presetFile(name));
        // Naming one script several times makes the preset run it as often, which lets a case
        // spend the budget while loading.
        for (int i = 0; i < files; ++i) {
            pController->m_preset.addScriptFile(name + QStringLiteral(".js"), QStringLiteral("P"));
        }
    }
    QString presetFile(const QString& name) const {
        return QDir(m_dir.path()).filePath(name + QStringLiteral(".midi.xml"));
    }
    static bool input(OpeningController* pController) {
        // Calls the script's P.input with five arguments, as an incoming message would. The engine
        // is null once the controller has closed, and the result is then false.
        ControllerEngine* pEngine = pController->getEngine();
        return pEngine &&
                pEngine->execute(pEngine->wrapCodeInFunction(QStringLiteral("P.input"), 5), 1, 2, 3,
                        0x90, QStringLiteral("[Channel1]"), tarvo::Duration());
    }

    QTemporaryDir m_dir;
    ControlObject m_knob;
    ControlObject m_other;
    ControlObject m_count;
};

// The counts are not raced against the time limits, nor the time against
// the counts.
ControllerScriptLimits countsOnly() {
    // Timers, chain length and nesting keep their default bounds; the three time limits go up to
    // ten minutes, so a slow machine cannot stop the script for its time first.
    ControllerScriptLimits limits;
    limits.runMillis = kOutOfTheWayMillis;
    limits.windowScriptMillis = kOutOfTheWayMillis;
    limits.windowMillis = kOutOfTheWayMillis;
    return limits;
}

ControllerScriptLimits timeOnly() {
    // The window is ten minutes long, so no script time drops out of it during a case and 300 ms
    // is in effect a total. A single run has the same ten minutes and cannot be what stops the
    // script.
    ControllerScriptLimits limits;
    limits.runMillis = kOutOfTheWayMillis;
    limits.windowScriptMillis = kBudgetMillis;
    limits.windowMillis = kOutOfTheWayMillis;
    return limits;
}

// For each case a hostile preset runs beside a well-behaved one. The hostile one must be stopped
// for the expected reason, close its controller and leave nothing running, while the other goes on
// taking input.
TEST_F(ControllerBudgetTest, HostileCallPatternsDisableTheirControllerOnly) {
    const ControllerScriptLimits defaults;
    const QString count = QStringLiteral(
            "function more() { engine.setValue('[Test]', 'count', "
            "engine.getValue('[Test]', 'count') + 1); } ");
    struct Case {
        const char* name;
        QString code;
        ControllerScriptLimits limits;
        QString stopped; // the reason in the message
        // The most that the count control may reach before the stop.
        int maxCount;
        // How often the preset names its script.
        int files = 1;
    };
    const QString timers = QStringLiteral("after the scripts of %1 started more than %2 timers "
                                          "that run at once")
                                   .arg(QStringLiteral("the preset ") + presetFile("Spinner"))
                                   .arg(defaults.maxTimers);
    const QString chain = QStringLiteral("after the callbacks of %1 caused one another %2 times "
                                         "in a row")
                                  .arg(QStringLiteral("the preset ") + presetFile("Spinner"))
                                  .arg(defaults.maxChain);
    // The last number of a case bounds the runs counted before the stop. Where each timer starts
    // two more, the pending timers double and soon meet the timer bound, so 1 << 20 is just a
    // loose ceiling. The chain cases count one run for each link, hence the bound plus one.
    const Case cases[] = {
            {"repeating timers",
                    count + "var P = { init: function () { for (var i = 0; i < 20000; ++i) {"
                            " if (engine.beginTimer(20, function () {}, false)) { more(); } } } };",
                    countsOnly(), timers, defaults.maxTimers},
            {"one-shot timers that start two more",
                    count + "function spawn() { more(); engine.beginTimer(20, spawn, true);"
                            " engine.beginTimer(20, spawn, true); }"
                            " var P = { init: function () { spawn(); } };",
                    countsOnly(), timers, 1 << 20},
            {"repeating timers that start two more",
                    count + "function spawn() { more(); engine.beginTimer(20, spawn, false);"
                            " engine.beginTimer(20, spawn, false); }"
                            " var P = { init: function () { spawn(); } };",
                    countsOnly(), timers, 1 << 20},
            {"a callback that sets its own control",
                    count + "var P = { init: function () {"
                            " engine.makeConnection('[Test]', 'knob', function (v) { more();"
                            " engine.setValue('[Test]', 'knob', v + 1); });"
                            " engine.setValue('[Test]', 'knob', 1); } };",
                    countsOnly(), chain, defaults.maxChain + 1},
            {"a callback that triggers its own control",
                    count + "var P = { init: function () {"
                            " engine.makeConnection('[Test]', 'knob', function () { more();"
                            " engine.trigger('[Test]', 'knob'); });"
                            " engine.trigger('[Test]', 'knob'); } };",
                    countsOnly(), chain, defaults.maxChain + 1},
            {"two callbacks that set each other's control",
                    count + "var P = { init: function () {"
                            " engine.makeConnection('[Test]', 'knob', function (v) { more();"
                            " engine.setValue('[Test]', 'other', v + 1); });"
                            " engine.makeConnection('[Test]', 'other', function (v) { more();"
                            " engine.setValue('[Test]', 'knob', v + 1); });"
                            " engine.setValue('[Test]', 'knob', 1); } };",
                    countsOnly(), chain, defaults.maxChain + 1},
            {"a callback that re-enters itself",
                    count + "var P = { init: function () {"
                            " var c = engine.makeConnection('[Test]', 'knob', function () {"
                            " more(); c.trigger(); c.trigger(); }); c.trigger(); } };",
                    countsOnly(),
                    QStringLiteral("after the calls of %1 nested %2 deep in one another")
                            .arg(QStringLiteral("the preset ") + presetFile("Spinner"))
                            .arg(defaults.maxDepth),
                    // The stop takes effect at the calls' next check.
                    defaults.maxDepth + ScriptWatchdog::kCallsPerCheck},
            {"timer callbacks each within the run's limit",
                    count + "var P = { init: function () { engine.beginTimer(20, function () {" +
                            busyFor(kRunMillis) + "more(); }, false); } };",
                    timeOnly(),
                    QStringLiteral("after the scripts of %1 took %2 ms within %3 s")
                            .arg(QStringLiteral("the preset ") + presetFile("Spinner"))
                            .arg(kBudgetMillis)
                            .arg(kOutOfTheWayMillis / 1000),
                    kMostRuns},
            {"connection callbacks each within the run's limit",
                    count + "var P = { init: function () {"
                            " engine.makeConnection('[Test]', 'knob', function (v) {" +
                            busyFor(kRunMillis) +
                            "more(); engine.setValue('[Test]', 'knob', v + 1); });"
                            " engine.setValue('[Test]', 'knob', 1); } };",
                    timeOnly(),
                    QStringLiteral("after the scripts of %1 took %2 ms within %3 s")
                            .arg(QStringLiteral("the preset ") + presetFile("Spinner"))
                            .arg(kBudgetMillis)
                            .arg(kOutOfTheWayMillis / 1000),
                    kMostRuns},
            {"a script that the preset names many times",
                    count + busyFor(kRunMillis) + "more(); var P = { init: function () {} };", timeOnly(),
                    QStringLiteral("after the scripts of %1 took %2 ms within %3 s")
                            .arg(QStringLiteral("the preset ") + presetFile("Spinner"))
                            .arg(kBudgetMillis)
                            .arg(kOutOfTheWayMillis / 1000),
                    kMostRuns, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The controls outlive the controllers of a round, so values left by the case before would
        // distort its counts and decide whether a set is a change.
        m_knob.set(0.0);
        m_other.set(0.0);
        m_count.set(0.0);
        OpeningController hostile;
        hostile.setScriptLimits(c.limits);
        setUp(&hostile, QStringLiteral("Spinner"), c.code, c.files);
        OpeningController other;
        setUp(&other,
                QStringLiteral("Other"),
                "var n = 0; var P = { init: function () {}, input: function () { ++n; },"
                " check: function () { if (n !== 3) { throw new Error('lost calls'); } } };");
        // The engine exists from open() on, and the spy below needs it. Both come before the
        // hostile preset is applied, because a script may pass its limit while it loads or in init
        // and the signal would be missed.
        hostile.open();
        other.open();
        other.applyPreset({m_dir.path()}, true);
        QSignalSpy stopped(hostile.getEngine(), &ControllerEngine::scriptsStopped);
        MessageCapture capture;
        hostile.applyPreset({m_dir.path()}, true);
        ASSERT_TRUE(waitFor([&] { return hostile.closes > 0; }));
        // Several callbacks may run into the limit, but the stop is announced once.
        ASSERT_EQ(1, stopped.count());
        const QString message = stopped.at(0).at(0).toString();
        EXPECT_TRUE(message.contains(c.stopped)) << message.toStdString();
        EXPECT_TRUE(message.startsWith(QLatin1String("Script"))) << message.toStdString();
        EXPECT_LE(m_count.get(), c.maxCount);
        // Without this lower bound a preset that failed to load would pass as one stopped in time.
        EXPECT_GE(m_count.get(), 1);
        EXPECT_FALSE(hostile.isOpen());
        EXPECT_EQ(nullptr, hostile.getEngine());
        // Nothing of the stopped preset runs any more.
        const double countAtStop = m_count.get();
        // A connection that survived would fire on this new value, and a surviving 20 ms timer
        // would be due after the 50 ms sleep. Either would raise the count.
        m_knob.set(m_knob.get() + 1000);
        QCoreApplication::processEvents();
        QThread::msleep(50);
        QCoreApplication::processEvents();
        EXPECT_EQ(countAtStop, m_count.get());
        // The other controller goes on.
        ASSERT_TRUE(other.isOpen());
        for (int i = 0; i < 3; ++i) {
            // Each call adds one to the script's own n. P.check throws unless n is exactly 3,
            // which makes the execute() below return false if a call was lost.
            EXPECT_TRUE(input(&other));
        }
        ControllerEngine* pOther = other.getEngine();
        EXPECT_TRUE(pOther->execute(pOther->wrapCodeInFunction(QStringLiteral("P.check"), 5), 1,
                2, 3, 0x90, QStringLiteral("[Channel1]"), tarvo::Duration()));
        other.close();
    }
}

// Neither script sets the control it listens to, so each looks harmless alone; the loop closes
// through the two controls. The bound has to follow the chain from one engine into the other.
TEST_F(ControllerBudgetTest, APingPongAcrossTwoControllersIsStoppedByTheChainBound) {
    const ControllerScriptLimits defaults;
    OpeningController ping;
    OpeningController pong;
    ping.setScriptLimits(countsOnly());
    pong.setScriptLimits(countsOnly());
    setUp(&ping,
            QStringLiteral("Ping"),
            "var P = { init: function () {"
            " engine.makeConnection('[Test]', 'knob', function (v) {"
            " engine.setValue('[Test]', 'count', engine.getValue('[Test]', 'count') + 1);"
            " engine.setValue('[Test]', 'other', v + 1); });"
            " engine.setValue('[Test]', 'knob', 1); } };");
    setUp(&pong,
            QStringLiteral("Pong"),
            "var P = { init: function () {"
            " engine.makeConnection('[Test]', 'other', function (v) {"
            " engine.setValue('[Test]', 'knob', v + 1); }); } };");
    pong.open();
    ping.open();
    QSignalSpy pingStopped(ping.getEngine(), &ControllerEngine::scriptsStopped);
    QSignalSpy pongStopped(pong.getEngine(), &ControllerEngine::scriptsStopped);
    // Pong goes first so that its connection to "other" exists when ping's init sets "knob" and
    // starts the chain. The other way round the first link would find no listener.
    pong.applyPreset({m_dir.path()}, true);
    ping.applyPreset({m_dir.path()}, true);
    ASSERT_TRUE(waitFor([&] { return ping.closes + pong.closes > 0; }));
    // The chain alternates: one link in two is ping's.
    EXPECT_LE(m_count.get(), defaults.maxChain / 2 + 1);
    EXPECT_GE(m_count.get(), defaults.maxChain / 2 - 1);
    // Exactly one of the two is stopped. Which one depends on whose callback makes the last link,
    // so the rest of the test works with either.
    ASSERT_EQ(1, pingStopped.count() + pongStopped.count());
    const bool pingWasStopped = pingStopped.count() == 1;
    const QString message = (pingWasStopped ? pingStopped : pongStopped).at(0).at(0).toString();
    const QString name = pingWasStopped ? QStringLiteral("Ping") : QStringLiteral("Pong");
    EXPECT_TRUE(message.contains(
            QStringLiteral("after the callbacks of the preset %1 caused one another %2 times "
                           "in a row")
                    .arg(presetFile(name))
                    .arg(defaults.maxChain)))
            << message.toStdString();
    // The other goes on; nothing of the stopped one runs any more.
    OpeningController& other = pingWasStopped ? pong : ping;
    EXPECT_TRUE(other.isOpen());
    EXPECT_EQ(0, other.closes);
    const double countAtStop = m_count.get();
    QCoreApplication::processEvents();
    QThread::msleep(50);
    QCoreApplication::processEvents();
    // A change already on its way when the chain broke may still reach the survivor once. If that
    // is ping it counts one more, and then nobody answers.
    EXPECT_LE(m_count.get(), countAtStop + 1);
    other.close();
}

// The limit is on memory, and here it is a thread without any script that allocates. The test
// checks that growth of the process as a whole is not held against the preset.
TEST_F(ControllerBudgetTest, AGoodPresetGoesOnWhileAnotherThreadGrowsTheProcess) {
    // 32 MiB in blocks of 1 MiB: the thread below allocates 64 blocks, 64 MiB in all.
    constexpr qint64 kLimitBytes = qint64{32} << 20;
    constexpr int kBlockBytes = 1 << 20;
    ControllerScriptLimits limits;
    limits.memoryBytes = kLimitBytes;
    OpeningController controller;
    controller.setScriptLimits(limits);
    // A meter's timer, as short as a preset may ask.
    setUp(&controller,
            QStringLiteral("Meter"),
            "var P = { init: function () { engine.beginTimer(5, function () {"
            " engine.setValue('[Test]', 'count', engine.getValue('[Test]', 'count') + 1);"
            " }, false); } };");
    controller.open();
    QSignalSpy stopped(controller.getEngine(), &ControllerEngine::scriptsStopped);
    controller.applyPreset({m_dir.path()}, true);
    // Twice the limit, a block at a time while the timer runs; every page
    // touched, so it is resident.
    std::atomic<int> blocks{0};
    std::atomic<bool> release{false};
    std::thread grower([&] {
        std::vector<std::unique_ptr<char[]>> held;
        // Also watches release, so that a test that gives up early does not wait for all the
        // blocks.
        while (held.size() < 2 * kLimitBytes / kBlockBytes && !release) {
            held.push_back(std::make_unique<char[]>(kBlockBytes));
            std::memset(held.back().get(), static_cast<int>(held.size()), kBlockBytes);
            ++blocks;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Keeps the blocks allocated until the test has seen enough ticks; returning here would
        // free them and take the pressure away.
        while (!release) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const double ticksBefore = m_count.get();
    const bool grown = waitFor([&] {
        // Both are needed: all 64 blocks are held, and the timer has fired 20 more times while the
        // process grew.
        return blocks == 2 * kLimitBytes / kBlockBytes && m_count.get() >= ticksBefore + 20;
    });
    // Let go and joined before the ASSERT, which returns from the test on failure: destroying a
    // thread that is still joinable ends the program.
    release = true;
    grower.join();
    ASSERT_TRUE(grown) << blocks << " blocks, " << m_count.get() - ticksBefore << " ticks";
    EXPECT_EQ(0, stopped.count()) << stopped.value(0).value(0).toString().toStdString();
    EXPECT_TRUE(controller.isOpen());
    // Its timer runs on.
    const double ticksAfter = m_count.get();
    EXPECT_TRUE(waitFor([&] { return m_count.get() >= ticksAfter + 3; }));
    controller.close();
}

// Checks that a preset is charged for the processor time it uses and not for the time it waits for
// a processor.
TEST_F(ControllerBudgetTest, APresetUsingAQuarterOfACoreGoesOnOnABusyMachine) {
    // 40% of the thread's time within a 2 s window; the preset takes 5 ms
    // of it every 20 ms, a quarter at most.
    ControllerScriptLimits limits;
    // 800 of 2000 ms is the 40%. A 5 ms loop every 20 ms comes to 500 ms in a full window, which
    // leaves room for calibration errors.
    limits.windowMillis = 2000;
    limits.windowScriptMillis = 800;
    OpeningController controller;
    controller.setScriptLimits(limits);
    setUp(&controller,
            QStringLiteral("Quarter"),
            "var P = { init: function () { engine.beginTimer(20, function () {" + busyFor(5) +
                    " engine.setValue('[Test]', 'count', engine.getValue('[Test]', 'count') + 1);"
                    " }, false); } };");
    // Threads that keep every processor busy until the test ends them
    // (or a minute has passed).
    std::atomic<bool> done{false};
    std::vector<std::thread> spinners;
    // hardware_concurrency() may return 0 when the number is unknown; the test then still runs
    // three spinners.
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    // With three spinners for each processor the script's thread gets about a quarter of one, so a
    // 5 ms callback can last some 20 ms by the clock. Charged by the clock, it would fill the
    // window far beyond 40%.
    for (unsigned i = 0; i < 3 * processors; ++i) {
        spinners.emplace_back([&done] {
            // This end is measured in the spinner's own processor time, which advances more slowly
            // than the clock when processors are shared.
            const qint64 end = threadCpuNanos() + qint64{60} * 1000 * 1000 * 1000;
            // Volatile, so that the compiler has to keep the loop.
            volatile unsigned sink = 0;
            while (!done && threadCpuNanos() < end) {
                for (int turn = 0; turn < 100000; ++turn) {
                    sink = sink + static_cast<unsigned>(turn);
                }
            }
        });
    }
    controller.open();
    QSignalSpy stopped(controller.getEngine(), &ControllerEngine::scriptsStopped);
    controller.applyPreset({m_dir.path()}, true);
    // 600 ms of the thread's time in callbacks, past what the window allows
    // were the waiting charged.
    const double ticksBefore = m_count.get();
    // A stop ends the wait too, so a failure shows at once and not after a minute. 120 ticks of 5
    // ms are the 600 ms.
    const bool ran = waitFor([&] { return !stopped.isEmpty() || m_count.get() >= ticksBefore + 120; });
    // The spinners are ended and joined before the first ASSERT, since leaving the test with
    // joinable threads would end the program.
    done = true;
    for (std::thread& spinner : spinners) {
        spinner.join();
    }
    ASSERT_TRUE(ran);
    EXPECT_EQ(0, stopped.count()) << stopped.value(0).value(0).toString().toStdString();
    EXPECT_TRUE(controller.isOpen());
    controller.close();
}

TEST_F(ControllerBudgetTest, APresetThatUsesTimersConnectionsAndTriggersWithinTheLimitsRuns) {
    // Ten timers, a chain of callbacks five long, a callback that triggers
    // another once and nested evaluations: what presets do.
    OpeningController controller;
    // Setting "knob" to 1 makes its callback count up to 5 and stop there, and "other" ends at 3
    // in the same way, with a trigger of its own connection at each step. The ten timers share
    // P.ticks, so "count" is the sum of all their runs. No limits are set, so the defaults apply.
    setUp(&controller,
            QStringLiteral("Busy"),
            "var P = { ticks: 0, init: function () {"
            " for (var i = 0; i < 10; ++i) { engine.beginTimer(20, function () {"
            " ++P.ticks; engine.setValue('[Test]', 'count', P.ticks); }, false); }"
            " engine.makeConnection('[Test]', 'knob', function (v) {"
            " if (v < 5) { engine.setValue('[Test]', 'knob', v + 1); } });"
            " var c = engine.makeConnection('[Test]', 'other', function (v) {"
            " if (v < 3) { engine.setValue('[Test]', 'other', v + 1); c.trigger(); } });"
            " engine.connectControl('[Test]', 'knob', '(function () {})');"
            " }, input: function () { engine.setValue('[Test]', 'knob', 1);"
            " engine.setValue('[Test]', 'other', 1); } };");
    controller.open();
    QSignalSpy stopped(controller.getEngine(), &ControllerEngine::scriptsStopped);
    controller.applyPreset({m_dir.path()}, true);
    // The chains start afresh with every input, so 20 of them in quick succession also show that
    // finished chains do not add up to the bound.
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(input(&controller));
        QCoreApplication::processEvents();
    }
    // 200 ticks are 20 rounds of the ten timers, about 400 ms at 20 ms a round.
    ASSERT_TRUE(waitFor([&] { return m_count.get() >= 200 && m_knob.get() == 5; }));
    EXPECT_TRUE(stopped.isEmpty()) << stopped.at(0).at(0).toString().toStdString();
    EXPECT_TRUE(controller.isOpen());
    EXPECT_EQ(3, m_other.get());
    controller.close();
}

// A controller without a device for the manager; its send blocks until
// the test lets it go, as a script stuck in a call that reaches no check.
class BlockingController : public OpeningController {
  public:
    // The promise belongs to the caller and must outlive the controller; the shared future is a
    // handle of its own to the release.
    BlockingController(std::promise<void>* pBlocked, std::shared_future<void> released)
            : m_pBlocked(pBlocked),
              m_released(std::move(released)) {
        // The preset file, the controller id in it and the config key in ControllerQuitTest carry
        // this name too, so they have to change together.
        setDeviceName(QStringLiteral("Blocker"));
        setInputDevice(true);
    }
    ~BlockingController() override {
        // Closes while this class is still whole: once the base destructor runs, virtual calls no
        // longer reach the overrides here.
        if (isOpen()) {
            close();
        }
    }
    bool isMappable() const override {
        return true;
    }

  protected:
    void send(const QByteArray&) override {
        // A promise can be set once and throws the second time, so a test's script may call send
        // just once. Setting it before the wait tells the test that the thread is held now.
        m_pBlocked->set_value();
        m_released.wait();
    }

  private:
    std::promise<void>* const m_pBlocked;
    std::shared_future<void> m_released;
};

// Drives a real ControllerManager through its shutdown with a script still busy on the controller
// thread. A test starts a script, waits until it is known to loop or block, then calls shutDown()
// and looks at the thread.
class ControllerQuitTest : public TarvoTest {
  protected:
    // A manager whose one controller runs the script at its opening; the
    // controller is made on the controller thread, as the device kinds'
    // are, and its send blocks until released.
    void start(const QString& code) {
        const QString directory = ControllerManager::userPresetDirectory(config());
        ASSERT_TRUE(QDir().mkpath(directory));
        QFile script(QDir(directory).filePath(QStringLiteral("hang.js")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(code.toUtf8());
        // Closing writes out the buffered text before the manager reads the script; the preset
        // below is closed for the same reason.
        script.close();
        QFile preset(QDir(directory).filePath(QStringLiteral("Blocker.midi.xml")));
        ASSERT_TRUE(preset.open(QIODevice::WriteOnly));
        preset.write("<?xml version=\"1.0\"?><TarvoControllerPreset schemaVersion=\"1\">"
                     "<info><name>Blocker</name></info><controller id=\"Blocker\"><scriptfiles>"
                     "<file filename=\"hang.js\" functionprefix=\"H\"/></scriptfiles>"
                     "<controls/><outputs/></controller></TarvoControllerPreset>");
        preset.close();
        config()->set(ConfigKey(QStringLiteral("[Controller]"), QStringLiteral("name:Blocker")),
                ConfigValue(1));
        // The function runs later and uses this fixture's promise and future, so the fixture has
        // to outlive the manager.
        m_pManager = std::make_unique<ControllerManager>(config(), [this] {
            return QList<ControllerEnumerator*>{new OneControllerEnumerator(
                    new BlockingController(&m_blocked, m_released))};
        });
        // The requests are handled on the controller thread, so start() may return before the
        // script has run. Tests have to wait for a sign from the script itself.
        emit m_pManager->requestInitialize();
        emit m_pManager->requestSetUpDevices();
    }

    ~ControllerQuitTest() override {
        // A thread still held in send() must be let go before the manager is destroyed, also when
        // a test left early through a failed ASSERT.
        release();
        m_pManager.reset();
    }
    void release() {
        // Both a test and the destructor call this, and setting the promise twice would throw.
        if (!m_releasedOnce) {
            m_releasedOnce = true;
            m_release.set_value();
        }
    }

    bool m_releasedOnce = false;
    std::promise<void> m_blocked;
    std::promise<void> m_release;
    // Initialised from m_release, so it must be declared after it. m_pManager comes last and is
    // thus destroyed before the promises that its controller uses.
    const std::shared_future<void> m_released = m_release.get_future().share();
    std::unique_ptr<ControllerManager> m_pManager;
};

TEST_F(ControllerQuitTest, AScriptThatLoopsStopsAndTheThreadEnds) {
    ControlObject count(ConfigKey(QStringLiteral("[Test]"), QStringLiteral("count")));
    start("var H = { init: function () { engine.beginTimer(20, function () {"
            " engine.setValue('[Test]', 'count', 1); while (true) {} }, false); } };");
    // The script sets the control right before its endless loop, so a count of 1 means the timer
    // callback is running and about to loop.
    ASSERT_TRUE(waitFor([&] { return count.get() == 1.0; }));
    MessageCapture capture;
    // Taken before the shutdown, so that the thread itself can be asked afterwards whether it
    // ended.
    QThread* pThread = m_pManager->thread();
    // However slow the machine: a script that loops meets its check.
    EXPECT_TRUE(m_pManager->shutDown(static_cast<int>(kGenerousMillis)));
    EXPECT_TRUE(pThread->isFinished());
    EXPECT_TRUE(capture.contains(QStringLiteral("Script stopped as the program quits: Blocker")))
            << capture.messages().join('\n').toStdString();
}

TEST_F(ControllerQuitTest, AScriptThatReachesNoCheckDoesNotHoldUpTheQuit) {
    // Fetched before the script starts. The future becomes ready when the controller's send is
    // entered, which is when the thread is held where no check can stop it.
    std::future<void> blocked = m_blocked.get_future();
    start("var H = { init: function () { controller.send([1, 2, 3]); while (true) {} } };");
    ASSERT_EQ(std::future_status::ready,
            blocked.wait_for(std::chrono::milliseconds(kGenerousMillis)));
    QThread* pThread = m_pManager->thread();
    QElapsedTimer timer;
    timer.start();
    // The thread is held: the wait ends at its bound, and says so.
    EXPECT_FALSE(m_pManager->shutDown(1000));
    // Compared with a minute and not with the 1000 ms bound, so that a slow machine does not fail
    // the test.
    EXPECT_LT(timer.elapsed(), kGenerousMillis);
    EXPECT_FALSE(pThread->isFinished());
    // Let go, the script is stopped at its next check and the thread ends.
    release();
    EXPECT_TRUE(m_pManager->shutDown(static_cast<int>(kGenerousMillis)));
    EXPECT_TRUE(pThread->isFinished());
    m_pManager.reset();
}

} // namespace
