/*
 * Runs script code in a ControllerEngine that has no controller, and checks results, recorded
 * errors, timers and scratching. Scripts act on the program through the engine object, and the
 * tests look at the other end: control values, captured messages or the engine's own tables. The
 * program's clock is put into test mode and stands still unless a test moves it, while script
 * timers run in real time and need the event loop. Scratch tests do not wait for timers but call
 * the scratch step by hand, which makes the filter's results repeatable.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <memory>

#include "control/controlobject.h"
#include "controllers/controllerengine.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"
#include "util/controllerdebug.h"
#include "util/errordialoghandler.h"
#include "util/time.h"

// Holds the engine and the helpers that reach into its members, so the tests themselves need not
// touch them. It stands outside the unnamed namespace below: inside, it would be a different type
// from a ControllerEngineUnitTest named in another source file.
class ControllerEngineUnitTest : public TarvoTest {
  protected:
    ControllerEngineUnitTest() {
        // The test clock is set before the engine is built, so the engine never sees the real
        // time.
        tarvo::Time::setTestMode(true);
        tarvo::Time::setTestElapsedTime(tarvo::Duration::fromMillis(10));
        m_pEngine = std::make_unique<ControllerEngine>(nullptr);
    }
    ~ControllerEngineUnitTest() override {
        // Shutdown comes before destruction, and the real clock returns only once the engine is
        // gone. One test shuts the engine down itself, so a second shutdown has to be harmless.
        m_pEngine->gracefulShutdown();
        m_pEngine.reset();
        tarvo::Time::setTestMode(false);
    }

    // Wraps the code in a function without arguments and calls it. The code must therefore be
    // something callable, a function expression or a function's name.
    bool execute(const QString& code) {
        return m_pEngine->internalExecute(
                QScriptValue(), m_pEngine->wrapCodeInFunction(code, 0), QScriptValueList());
    }
    // Hands over the bare text, which the engine evaluates itself. The result is false if the text
    // does not yield a function, even when it ran.
    bool executeText(const QString& code) {
        return m_pEngine->internalExecute(QScriptValue(), code);
    }
    QScriptValue toScriptValue(const QByteArray& bytes) {
        return m_pEngine->m_pScriptEngine->toScriptValue(bytes);
    }
    // Evaluates directly in the script engine, past the execute functions of ControllerEngine, to
    // prepare globals or read values back.
    QScriptValue eval(const QString& code) {
        return m_pEngine->m_pScriptEngine->evaluate(code);
    }
    QString writeFile(const QString& dir, const QString& name, const QString& contents) {
        const QString path = QDir(dir).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents.toUtf8());
        // The file is closed, and so written out, when the QFile goes out of scope on return.
        return path;
    }
    bool hasErrorsInPassedCode() const {
        // Errors are recorded by file name; code that came as text goes under this fixed name.
        return m_pEngine->hasErrors("passed code");
    }
    // Runs events until the condition holds or two seconds passed.
    template<typename Condition>
    static bool waitFor(Condition condition) {
        // A real timer is needed, as the program's own clock stands still in these tests.
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < 2000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        // Asked once more, so a condition that came true in the last round still counts.
        return condition();
    }

    int scriptTimerCount() const {
        return m_pEngine->m_scriptTimers.size();
    }
    int scratchTimerCount() const {
        return m_pEngine->m_scratchTimerDecks.size();
    }
    // The table leads from timer id to deck, so this looks a deck up backwards. The result is 0 if
    // the deck has no timer.
    int scratchTimerOf(int deck) const {
        return m_pEngine->m_scratchTimerDecks.key(deck, 0);
    }
    // Does one filter step as if the deck's timer had fired. The deck needs a running scratch
    // timer, since the step is addressed by timer id.
    void scratchStep(int deck) {
        m_pEngine->scratchProcess(scratchTimerOf(deck));
    }
    const ScratchFilter& filter(int deck) const {
        return m_pEngine->m_scratchFilters[deck];
    }
    double secondsPerTick(int deck) const {
        return m_pEngine->m_secondsPerTick[deck];
    }

    std::unique_ptr<ControllerEngine> m_pEngine;
};

namespace {

// The control exists as long as the returned pointer, so the caller has to keep it for the whole
// test.
std::unique_ptr<ControlObject> makeControl(const QString& group, const QString& item) {
    return std::make_unique<ControlObject>(ConfigKey(group, item));
}

// The controls of one deck that scratching uses.
struct DeckControls {
    // A test's local DeckControls are destroyed before the fixture, so the engine outlives the
    // controls and has to cope with that.
    explicit DeckControls(const QString& group)
            : scratch2(makeControl(group, "scratch2")),
              scratch2Enable(makeControl(group, "scratch2_enable")),
              play(makeControl(group, "play")) {
    }
    std::unique_ptr<ControlObject> scratch2;
    std::unique_ptr<ControlObject> scratch2Enable;
    std::unique_ptr<ControlObject> play;
};

TEST_F(ControllerEngineUnitTest, ScriptFilesThatFailAreReportedAndRecorded) {
    QTemporaryDir dir;
    // A file is recorded as faulty if it ran and threw; one that does not parse fails without a
    // record. The second text ends in a comment without a newline, where anything added on the
    // same line would be swallowed.
    const struct {
        const char* contents;
        bool loads;
        bool recorded;
    } cases[] = {
            {"var fine = 1;", true, false},
            {"var noFinalNewline = 1 // comment", true, false},
            {"throw new Error('broken at load');", false, true},
            {"notDefinedAnywhere();", false, true},
            {"var x = {;", false, false},  // syntax error: not evaluated
            {"function open() {", false, false}, // incomplete
    };
    int i = 0;
    for (const auto& c : cases) {
        // A separate file for each case, because errors are looked up by path and an earlier
        // record would hide the result.
        const QString path = writeFile(dir.path(), QString("case%1.js").arg(i++), c.contents);
        EXPECT_EQ(c.loads, m_pEngine->evaluate(path)) << c.contents;
        EXPECT_EQ(c.recorded, m_pEngine->hasErrors(path)) << c.contents;
    }
    // A missing file fails without a record.
    const QString missing = dir.filePath("missing.js");
    EXPECT_FALSE(m_pEngine->evaluate(missing));
    EXPECT_FALSE(m_pEngine->hasErrors(missing));
}

TEST_F(ControllerEngineUnitTest, ThrowingOrMissingFunctionsFailWithoutStoppingTheEngine) {
    MessageCapture capture;
    EXPECT_FALSE(execute("noSuchFunction"));
    EXPECT_TRUE(hasErrorsInPassedCode());
    EXPECT_FALSE(execute("function() { throw new Error('thrown by a mapping'); }"));
    EXPECT_TRUE(capture.contains("thrown by a mapping"));
    EXPECT_TRUE(capture.contains("Uncaught exception at line"));
    // The engine goes on working.
    auto co = makeControl("[Test]", "co");
    // Writing a control from a script shows that the earlier exceptions left the engine usable.
    EXPECT_TRUE(execute("function() { engine.setValue('[Test]', 'co', 3); }"));
    EXPECT_DOUBLE_EQ(3.0, co->get());
    // A code text that is a statement runs but is no function.
    EXPECT_FALSE(executeText(QString("x = 1")));
    // The assignment took effect although the call above returned false.
    EXPECT_EQ(1, eval("x").toInt32());
    // A syntax error in a code text is reported, not run.
    EXPECT_FALSE(executeText(QString("function (")));
    EXPECT_TRUE(capture.contains("of script code:"));
}

TEST_F(ControllerEngineUnitTest, LoadingGoesOnAfterAFailedFile) {
    QTemporaryDir dir;
    writeFile(dir.path(), "first.js", "throw 'first fails';");
    writeFile(dir.path(), "second.js", "var secondLoaded = true;");
    QList<ControllerPreset::ScriptFileInfo> scripts;
    scripts.append({"first.js", QString(), false});
    scripts.append({"second.js", QString(), false});
    // One failing file makes the whole result false, but the files after it are still loaded.
    EXPECT_FALSE(m_pEngine->loadScriptFiles({dir.path()}, scripts));
    EXPECT_TRUE(eval("secondLoaded").toBool());
}

TEST_F(ControllerEngineUnitTest, ScriptFilesOutsideThePresetFoldersAreRefused) {
    QTemporaryDir dir;
    // The allowed folder lies beside outside.js, so "../outside.js" does name an existing file and
    // is not refused merely for being missing.
    QDir(dir.path()).mkdir("presets");
    const QString outside = writeFile(dir.path(), "outside.js", "var outsideLoaded = true;");
    const QString presets = dir.filePath("presets");
    // Two ways out of the folder are tried, a relative path and an absolute one.
    for (const QString& name : {QString("../outside.js"), outside}) {
        QList<ControllerPreset::ScriptFileInfo> scripts;
        scripts.append({name, QString(), false});
        EXPECT_FALSE(m_pEngine->loadScriptFiles({presets}, scripts)) << qPrintable(name);
        // A false result alone could also follow a script that ran; the undefined variable shows
        // that it did not.
        EXPECT_TRUE(eval("typeof outsideLoaded").toString() == "undefined") << qPrintable(name);
    }
}

TEST_F(ControllerEngineUnitTest, InitCallsEveryPrefixAndSkipsMissingOnes) {
    MessageCapture capture;
    // The objects are defined by hand because initializeScripts() loads no files. A has no init
    // and must be passed over without keeping B from its call.
    eval("var calls = []; var A = {}; var B = { init: function (id, debug) { "
         "calls.push('B:' + id + ':' + typeof debug); } };");
    QList<ControllerPreset::ScriptFileInfo> scripts;
    scripts.append({"common.js", QString(), true});
    scripts.append({"a.js", "A", false});
    scripts.append({"b.js", "B", false});
    m_pEngine->initializeScripts(scripts);
    // One entry, with an empty id between the colons and a boolean as the second argument.
    EXPECT_EQ(QString("B::boolean"), eval("calls.join(',')").toString());
    // The empty prefix of common.js is not listed, while A is, even without an init.
    EXPECT_EQ(QStringList({"A", "B"}), m_pEngine->getFunctionPrefixes());
    EXPECT_TRUE(capture.contains("has no"));
}

TEST_F(ControllerEngineUnitTest, ScriptErrorsRequestABoxWhoseRetryResetsTheController) {
    const QString previousName = QThread::currentThread()->objectName();
    // The thread's name and the dialog switch outlast the fixture, so the last lines of the test
    // put them back.
    QThread::currentThread()->setObjectName("Main");
    ErrorDialogHandler::setEnabled(true);
    QSignalSpy resets(m_pEngine.get(), &ControllerEngine::resetController);

    EXPECT_FALSE(execute("function() { throw 'needs a box'; }"));
    // The box is not looked for until events have been processed, as it is requested by execute()
    // and shown from the event loop.
    QCoreApplication::processEvents();
    QMessageBox* pBox = nullptr;
    // Nothing hands out a pointer to the box, so it is searched among the visible top-level
    // windows by the end of its title.
    for (QWidget* pWidget : QApplication::topLevelWidgets()) {
        auto* pCandidate = qobject_cast<QMessageBox*>(pWidget);
        if (pCandidate && pCandidate->isVisible() &&
                pCandidate->windowTitle().endsWith("Controller script error")) {
            pBox = pCandidate;
        }
    }
    ASSERT_NE(nullptr, pBox);
    EXPECT_TRUE(pBox->detailedText().contains("needs a box"));
    EXPECT_TRUE(pBox->text().contains("A control you just used is not working properly."));
    ASSERT_NE(nullptr, pBox->button(QMessageBox::Retry));
    pBox->button(QMessageBox::Retry)->click();
    // The click's answer also travels through the event loop; the spy is read after that.
    QCoreApplication::processEvents();
    EXPECT_EQ(1, resets.count());

    ErrorDialogHandler::setEnabled(false);
    QThread::currentThread()->setObjectName(previousName);
}

TEST_F(ControllerEngineUnitTest, AThrowingCallbackDoesNotStopTheOthers) {
    MessageCapture capture;
    auto co = makeControl("[Test]", "co");
    auto counter = makeControl("[Test]", "counter");
    // The throwing callback is connected first, so the counting one is at risk if a failure ends
    // the round. One trigger must raise the counter from 0 to exactly 1.
    EXPECT_TRUE(execute(
            "function() {"
            "  engine.makeConnection('[Test]', 'co', function () { throw 'callback fails'; });"
            "  engine.makeConnection('[Test]', 'co', function () {"
            "    engine.setValue('[Test]', 'counter', engine.getValue('[Test]', 'counter') + 1);"
            "  });"
            "  engine.trigger('[Test]', 'co'); }"));
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(1.0, counter->get());
    EXPECT_TRUE(capture.contains("Invocation of connection"));
    // The failure does not surface as an exception of the next call.
    EXPECT_TRUE(execute("function() { engine.setValue('[Test]', 'co', 1); }"));
}

TEST_F(ControllerEngineUnitTest, ConnectionsToMissingControlsOrWithBadCallbacksAreRefused) {
    // This control exists so that the cases naming it can fail only because of their callback.
    auto co = makeControl("[Test]", "co");
    const struct {
        const char* code;
        const char* expected;
    } cases[] = {
            {"String(engine.makeConnection('[Nothing]', 'nothing', function () {}))", "undefined"},
            {"String(engine.makeConnection('[Test]', 'co', 5))", "undefined"},
            {"String(engine.connectControl('[Test]', 'co', 5))", "undefined"},
            {"String(engine.connectControl('[Test]', 'co', 'notAFunction = 3'))", "false"},
            {"String(engine.connectControl('[Nothing]', 'nothing', 'x', true))", "undefined"},
            {"typeof engine.makeConnection('[Test]', 'co', function () {}).id", "string"},
    };
    // The refusals differ: a callback of the wrong type or a missing control gives undefined,
    // while a callback text that evaluates to something other than a function gives false. The
    // last case is accepted and returns an object with a text as its id.
    for (const auto& c : cases) {
        EXPECT_EQ(QString(c.expected), eval(c.code).toString()) << c.code;
    }
}

TEST_F(ControllerEngineUnitTest, DeckNumbersOutsideTheRangeAreRefused) {
    DeckControls deck0("[Channel0]");
    // Deck 16 gets real controls and is set playing, so a refusal cannot be put down to missing
    // controls and a wrongly accepted call would show.
    DeckControls deck16("[Channel16]");
    deck16.play->set(1);
    const char* calls[] = {
            "engine.scratchEnable(%1, 128, 33.3, 0.1, 0.001)",
            "engine.scratchTick(%1, 5)",
            "engine.scratchDisable(%1, false)",
            "engine.brake(%1, true)",
            "engine.spinback(%1, true)",
            "engine.softStart(%1, true)",
            "engine.isScratching(%1)",
    };
    for (int deck : {-1, 16, 100, 1000000}) {
        for (const char* call : calls) {
            // A new capture for each call, so a message from the previous call cannot stand in for
            // a missing one.
            MessageCapture capture;
            const QString code = QString("function() { %1; }").arg(QString(call).arg(deck));
            EXPECT_TRUE(execute(code)) << qPrintable(code);
            // The call itself succeeds, since a refused deck is a logged message and not a script
            // exception.
            EXPECT_TRUE(capture.contains("out of range")) << qPrintable(code);
            EXPECT_EQ(0, scratchTimerCount()) << qPrintable(code);
        }
        EXPECT_FALSE(eval(QString("engine.isScratching(%1)").arg(deck)).toBool());
    }
    EXPECT_DOUBLE_EQ(0.0, deck16.scratch2Enable->get());
    // Deck 0 is inside the range.
    EXPECT_TRUE(execute("function() { engine.scratchEnable(0, 128, 33.3, 0.1, 0.001); }"));
    EXPECT_EQ(1, scratchTimerCount());
    EXPECT_DOUBLE_EQ(1.0, deck0.scratch2Enable->get());
}

TEST_F(ControllerEngineUnitTest, TimersBelowTheMinimumIntervalRunAtTheMinimum) {
    MessageCapture capture;
    QElapsedTimer clock;
    clock.start();
    eval("var fired = 0; var firstAt = -1;");
    // Too short an interval is raised, not refused: the id is not 0 and the timer runs.
    const int id = eval("engine.beginTimer(5, function () { fired++; })").toInt32();
    EXPECT_NE(0, id);
    EXPECT_TRUE(capture.contains("ms is too short. Setting to the minimum of 20ms."));
    ASSERT_TRUE(waitFor([&] { return eval("fired").toInt32() >= 1; }));
    // Coarse timers may fire up to 5% early.
    EXPECT_GE(clock.elapsed(), 19);
    // The timer repeats, so it stays in the table until it is stopped.
    eval(QString("engine.stopTimer(%1)").arg(id));
    EXPECT_EQ(0, scriptTimerCount());
}

TEST_F(ControllerEngineUnitTest, TimerCallbacksMustBeTextsOrFunctions) {
    MessageCapture capture;
    for (const char* callback : {"5", "undefined", "({})"}) {
        // The id 0 means that no timer was started.
        EXPECT_EQ(0, eval(QString("engine.beginTimer(100, %1)").arg(callback)).toInt32());
    }
    EXPECT_EQ(3, capture.count("Invalid timer callback provided to beginTimer."));
    EXPECT_EQ(0, scriptTimerCount());
    eval("engine.stopTimer(12345)");
    EXPECT_TRUE(capture.contains("That timer does not exist!"));
}

TEST_F(ControllerEngineUnitTest, OneShotTimersAreGoneBeforeTheirCallbackRuns) {
    MessageCapture capture;
    // The callback stops its own timer. The resulting message about an unknown timer proves that a
    // one-shot timer leaves the table before its callback runs.
    eval("var runs = 0; var id = 0; function onTimer() { runs++; engine.stopTimer(id); }");
    // The id is stored before the timer can fire, because timers wait for the events processed by
    // waitFor().
    eval("id = engine.beginTimer(20, 'onTimer()', true)");
    ASSERT_TRUE(waitFor([&] { return eval("runs").toInt32() >= 1; }));
    EXPECT_TRUE(capture.contains("That timer does not exist!"));
    EXPECT_EQ(0, scriptTimerCount());
    // A repeating timer whose text evaluates to a function calls it.
    eval("var ticks = 0; var rid = engine.beginTimer(20, '(function () { ticks++; })')");
    ASSERT_TRUE(waitFor([&] { return eval("ticks").toInt32() >= 2; }));
    // Unlike the one-shot timer above, the repeating one is still in the table after it has fired.
    EXPECT_EQ(1, scriptTimerCount());
}

TEST_F(ControllerEngineUnitTest, ScratchTicksDriveTheFilter) {
    DeckControls deck("[Channel1]");
    EXPECT_TRUE(execute("function() { engine.scratchEnable(1, 128, 33.3333, 0.125, 0.004, false); }"));
    // 128 ticks per turn at 33.3333 turns per minute are about 71.1 ticks per second, so one tick
    // stands for about 0.0141 seconds.
    EXPECT_DOUBLE_EQ(1.0 / (128 * 33.3333 / 60), secondsPerTick(1));
    EXPECT_DOUBLE_EQ(1.0, deck.scratch2Enable->get());
    EXPECT_TRUE(eval("engine.isScratching(1)").toBool());

    // Ticks add up until the next step: 5 + 3 are seen by the filter as one movement of 8 ticks,
    // about 0.1125 seconds.
    eval("engine.scratchTick(1, 5); engine.scratchTick(1, 3);");
    // A second filter with the same settings is fed the same observations. Comparing with it
    // checks what the engine passes in, without repeating the filter's formula here.
    ScratchFilter expected;
    expected.init(0.001, 0.0, 0.125, 0.004);
    expected.observation(8 * secondsPerTick(1));
    scratchStep(1);
    EXPECT_DOUBLE_EQ(expected.v, deck.scratch2->get());
    // The ticks were used up.
    expected.observation(0.0);
    scratchStep(1);
    EXPECT_DOUBLE_EQ(expected.v, deck.scratch2->get());
}

TEST_F(ControllerEngineUnitTest, ScratchEnableDefaultsAndRefusals) {
    MessageCapture capture;
    DeckControls deck("[Channel1]");
    // An alpha of 0 brings in the defaults for both values, so the beta of 0.5 given here is
    // dropped too.
    eval("engine.scratchEnable(1, 128, 33.3, 0, 0.5)");
    EXPECT_DOUBLE_EQ(1.0 / 512, filter(1).alpha);
    EXPECT_DOUBLE_EQ(1.0 / 512 / 1024, filter(1).beta);
    EXPECT_EQ(1, scratchTimerCount());
    // rpm 0 stops the running timer and changes nothing else.
    eval("engine.scratchEnable(1, 128, 0, 0.1, 0.1)");
    EXPECT_TRUE(capture.contains("Invalid rpm or intervalsPerRev"));
    EXPECT_EQ(0, scratchTimerCount());
    EXPECT_DOUBLE_EQ(1.0 / 512, filter(1).alpha);
}

TEST_F(ControllerEngineUnitTest, SpinbackAndBrakeStartRates) {
    DeckControls deck("[Channel1]");
    deck.play->set(1);
    eval("engine.spinback(1, true)");
    // The start rate of -10 is in the filter and in the control right after the call, before any
    // step has run.
    EXPECT_DOUBLE_EQ(-10.0, filter(1).v);
    EXPECT_DOUBLE_EQ(1.08 / 512 / 1024, filter(1).beta);
    EXPECT_DOUBLE_EQ(-10.0, deck.scratch2->get());
    // Brake starts at the deck's playback rate (1.0 without rate controls).
    eval("engine.brake(1, true)");
    EXPECT_DOUBLE_EQ(1.0, filter(1).v);
    // The brake takes the place of the spinback's timer; two timers on one deck would both drive
    // the same filter.
    EXPECT_EQ(1, scratchTimerCount());
    // Braking ends once the deck stops playing.
    deck.play->set(0);
    // The engine notices the stopped deck in its next step, which removes the timer and clears
    // both scratch controls.
    scratchStep(1);
    EXPECT_EQ(0, scratchTimerCount());
    EXPECT_DOUBLE_EQ(0.0, deck.scratch2->get());
    EXPECT_DOUBLE_EQ(0.0, deck.scratch2Enable->get());
}

TEST_F(ControllerEngineUnitTest, ScratchDisableWithoutRampStopsAtOnceAndRampsToZero) {
    DeckControls deck("[Channel1]");
    // The 40 ticks and the step after them give the filter some speed, so there is something to
    // ramp down.
    eval("engine.scratchEnable(1, 128, 33.3, 0.5, 0.5, false); engine.scratchTick(1, 40);");
    scratchStep(1);
    eval("engine.scratchDisable(1, false)");
    EXPECT_DOUBLE_EQ(0.0, deck.scratch2Enable->get());
    // Scratching is switched off at once, but the timer stays until the filter has come to rest.
    EXPECT_EQ(1, scratchTimerCount());
    // Moves the test clock on from 10 to 20 ms; by itself it would stand still during the steps.
    tarvo::Time::setTestElapsedTime(tarvo::Duration::fromMillis(20));
    // The limit makes a filter that never settles fail the test instead of hanging it.
    for (int step = 0; step < 100000 && scratchTimerCount() > 0; ++step) {
        scratchStep(1);
    }
    EXPECT_EQ(0, scratchTimerCount());
    EXPECT_LE(std::fabs(deck.scratch2->get()), 0.00001);
    // The tick length is cleared at the end of the ramp, which leaves the deck as if it had never
    // scratched.
    EXPECT_DOUBLE_EQ(0.0, secondsPerTick(1));
}

TEST_F(ControllerEngineUnitTest, ByteArraysAfterShutdownAreRefusedSafely) {
    EXPECT_EQ(3, eval("new ByteArray(3).length").toInt32());
    // Wrapped while the engine still works, and called once with success, so the failure after
    // shutdown is not the function's doing.
    const QScriptValue function = m_pEngine->wrapCodeInFunction("function (d, n) {}", 2);
    EXPECT_TRUE(m_pEngine->execute(function, QByteArray("ab"), tarvo::Duration()));
    m_pEngine->gracefulShutdown();
    // Text can still be evaluated after the shutdown, but the constructor now yields undefined
    // instead of an array.
    EXPECT_TRUE(eval("ByteArray(3)").isUndefined());
    EXPECT_FALSE(m_pEngine->execute(function, QByteArray("ab"), tarvo::Duration()));
    // The conversion falls back to a plain value.
    EXPECT_TRUE(toScriptValue(QByteArray("ab")).isVariant());
}

} // namespace
