/*
 * Small scripts run in the controller script engine, and the tests judge them by what they leave
 * in native controls. Code reaches the engine in two ways: execute() runs a function expression or
 * the name of a global function, and loadScript() evaluates a whole file whose globals execute()
 * can then call. Callbacks caused by a control change or engine.trigger() are queued, so a test
 * must process events before it reads a counter. The controls are created before the script that
 * connects to them, and the clock is faked so that time moves only when a test sets it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryFile>
#include <QThread>
#include <memory>

#include "control/controlobject.h"
#include "control/controlpotmeter.h"
#include "controllers/controllerengine.h"
#include "controllers/softtakeover.h"
#include "test/tarvotest.h"
#include "util/controllerdebug.h"
#include "util/time.h"

class ControllerEngineTest : public TarvoTest {
  protected:
    // The clock is fixed at 10 ms before the engine exists, so no engine code sees real time.
    // checkSoftTakeover() relies on this starting point.
    void SetUp() override {
        tarvo::Time::setTestMode(true);
        tarvo::Time::setTestElapsedTime(tarvo::Duration::fromMillis(10));
        QThread::currentThread()->setObjectName("Main");
        cEngine = new ControllerEngine(nullptr);
        controllerDebugSwitch = true;
        cEngine->m_errorPopups = false;
    }

    // The engine is shut down while the object is still whole, and then deleted. Test mode is
    // static state of the clock, so it must be switched off or it would leak into later tests.
    void TearDown() override {
        cEngine->gracefulShutdown();
        delete cEngine;
        tarvo::Time::setTestMode(false);
    }

    // The text is wrapped as a function taking no arguments, so both "function() {...}" and the
    // bare name of a loaded function work. The result tells whether the call succeeded; a value
    // returned by the script is dropped.
    bool execute(const QString& functionName) {
        QScriptValue function = cEngine->wrapCodeInFunction(functionName, 0);
        return cEngine->internalExecute(QScriptValue(), function, QScriptValueList());
    }

    // The caller owns the returned object, and the file on disk is removed when that object is
    // destroyed. Closing it flushes the contents, so that the engine can read them by file name.
    static QTemporaryFile* createTemporaryFile(const QString& contents) {
        auto* pFile = new QTemporaryFile();
        if (pFile->open()) {
            pFile->write(contents.toLocal8Bit());
            pFile->close();
        }
        return pFile;
    }

    // Writes the script to a temporary file, evaluates it and checks that
    // it loaded without errors.
    std::unique_ptr<QTemporaryFile> loadScript(const QString& contents) {
        std::unique_ptr<QTemporaryFile> pScript(createTemporaryFile(contents));
        cEngine->evaluate(pScript->fileName());
        EXPECT_FALSE(cEngine->hasErrors(pScript->fileName()));
        // The caller keeps the pointer so that the script file stays on disk for as long as the
        // test uses it.
        return pScript;
    }

    // Runs the callbacks queued so far on the calling thread. Without this call a counter still
    // shows its old value.
    static void processEvents() {
        QCoreApplication::processEvents();
    }

    // The control can be found under its key only while the returned pointer lives. It starts at
    // 0, which the counting tests rely on.
    static std::unique_ptr<ControlObject> makeControl(const char* item) {
        return std::make_unique<ControlObject>(ConfigKey("[Test]", item));
    }
    // The range maps parameter p to -10 + 20 * p, so parameters 0.0, 0.5 and 1.0 are the values
    // -10, 0 and 10. A new control starts at 0, the middle.
    static std::unique_ptr<ControlPotmeter> makePotmeter() {
        return std::make_unique<ControlPotmeter>(ConfigKey("[Test]", "co"), -10.0, 10.0);
    }

    // From parameter 0.0: the first value after switching soft takeover
    // on is ignored; the next one (parameter 0.0) is taken inside the
    // movement window and ignored after it, when it is far from the
    // control's parameter 0.5.
    void checkSoftTakeover(ControlPotmeter* co, const QString& first, const QString& next) {
        co->setParameter(0.0);
        EXPECT_TRUE(execute(first));
        EXPECT_DOUBLE_EQ(-10.0, co->get());

        // The move to 0.5 comes from the native side. The clock has not advanced since the first
        // value, so the script's next value counts as part of the same movement and is taken,
        // although it is far from 0.5.
        co->setParameter(0.5);
        EXPECT_TRUE(execute(next));
        EXPECT_DOUBLE_EQ(-10.0, co->get());

        // This sets the clock rather than advancing it: the time passed is twice the window less
        // the initial 10 ms. The control must go back to 0.5 because the step before left it at
        // parameter 0.0, where the script's value would match.
        tarvo::Time::setTestElapsedTime(SoftTakeover::kMovementWindow * 2);
        co->setParameter(0.5);
        EXPECT_TRUE(execute(next));
        EXPECT_DOUBLE_EQ(0.0, co->get());
    }

    // With "[Test]" "co" and "[Test]" "passed": loads the script, lets its
    // queued callbacks run, then, when disconnectFunction is given, runs
    // it and the callbacks it queued; "passed" must read passes then.
    void expectPasses(const QString& scriptText,
            double passes,
            const QString& disconnectFunction = QString()) {
        auto co = makeControl("co");
        auto pass = makeControl("passed");
        auto script = loadScript(scriptText);
        // Callbacks queued while loading must run before the disconnect function does, or the
        // count could not tell a callback that ran from one that was cancelled.
        processEvents();
        if (!disconnectFunction.isEmpty()) {
            EXPECT_TRUE(execute(disconnectFunction));
            processEvents();
        }
        EXPECT_DOUBLE_EQ(passes, pass->get());
    }

    // Owned by the fixture: created in SetUp() and deleted in TearDown().
    ControllerEngine* cEngine = nullptr;
};

namespace {

// Adds one to "passed" on each run, so the control counts the calls. It writes to another control
// than the watched "co" and therefore does not trigger itself.
const QString kReaction = QStringLiteral(
        "var reaction = function(value) {   var pass = engine.getValue('[Test]', 'passed');"
        "  engine.setValue('[Test]', 'passed', pass + 1.0); };");
const QString kIncrementCounter = QStringLiteral(
        "var incrementCounterCO = function () {"
        "  var counter = engine.getValue('[Test]', 'counter');"
        "  engine.setValue('[Test]', 'counter', counter + 1);};");

} // namespace

TEST_F(ControllerEngineTest, commonScriptHasNoErrors) {
    // The path is relative, so the tests have to run from the directory that holds res.
    const QString commonScript = "./res/controllers/common-controller-scripts.js";
    EXPECT_TRUE(cEngine->evaluate(commonScript));
    EXPECT_FALSE(cEngine->hasErrors(commonScript));
}

TEST_F(ControllerEngineTest, setValue) {
    auto co = makeControl("co");
    EXPECT_TRUE(execute("function() { engine.setValue('[Test]', 'co', 1.0); }"));
    EXPECT_DOUBLE_EQ(1.0, co->get());
}

TEST_F(ControllerEngineTest, setValue_InvalidControl) {
    // A control that does not exist is no script error: the call is ignored and the script goes
    // on.
    EXPECT_TRUE(execute("function() { engine.setValue('[Nothing]', 'nothing', 1.0); }"));
}

TEST_F(ControllerEngineTest, getValue_InvalidControl) {
    EXPECT_TRUE(execute("function() { return engine.getValue('[Nothing]', 'nothing'); }"));
}

TEST_F(ControllerEngineTest, setValue_IgnoresNaN) {
    auto co = makeControl("co");
    // The control starts away from 0, so a NaN that reset it or was turned into 0 would be
    // noticed.
    co->set(10.0);
    EXPECT_TRUE(execute("function() { engine.setValue('[Test]', 'co', NaN); }"));
    EXPECT_DOUBLE_EQ(10.0, co->get());
}

TEST_F(ControllerEngineTest, getSetValue) {
    auto co = makeControl("co");
    EXPECT_TRUE(execute(
            "function() { engine.setValue('[Test]', 'co', engine.getValue('[Test]', 'co') + 1); }"));
    EXPECT_DOUBLE_EQ(1.0, co->get());
}

TEST_F(ControllerEngineTest, setParameter) {
    auto co = makePotmeter();
    EXPECT_TRUE(execute("function() { engine.setParameter('[Test]', 'co', 1.0); }"));
    EXPECT_DOUBLE_EQ(10.0, co->get());
    EXPECT_TRUE(execute("function() { engine.setParameter('[Test]', 'co', 0.0); }"));
    EXPECT_DOUBLE_EQ(-10.0, co->get());
    EXPECT_TRUE(execute("function() { engine.setParameter('[Test]', 'co', 0.5); }"));
    EXPECT_DOUBLE_EQ(0.0, co->get());
}

// Parameters outside 0 to 1 are clamped, not refused: 1000 acts as 1.0 and gives 10, -1000 acts as
// 0.0 and gives -10.
TEST_F(ControllerEngineTest, setParameter_OutOfRange) {
    auto co = makePotmeter();
    EXPECT_TRUE(execute("function () { engine.setParameter('[Test]', 'co', 1000); }"));
    EXPECT_DOUBLE_EQ(10.0, co->get());
    EXPECT_TRUE(execute("function () { engine.setParameter('[Test]', 'co', -1000); }"));
    EXPECT_DOUBLE_EQ(-10.0, co->get());
}

TEST_F(ControllerEngineTest, setParameter_NaN) {
    auto co = makePotmeter();
    EXPECT_TRUE(execute("function() { engine.setParameter('[Test]', 'co', NaN); }"));
    EXPECT_DOUBLE_EQ(0.0, co->get());
}

TEST_F(ControllerEngineTest, getSetParameter) {
    auto co = makePotmeter();
    EXPECT_TRUE(execute("function() { engine.setParameter('[Test]', 'co',   "
                        "engine.getParameter('[Test]', 'co') + 0.1); }"));
    // The control starts at parameter 0.5, so the script sets 0.6, and -10 + 20 * 0.6 is 2.
    EXPECT_DOUBLE_EQ(2.0, co->get());
}

// The first value 0.0 is parameter 0.5, away from the control's 0.0, and the next value -10.0 is
// parameter 0.0. Both scripts therefore fit the steps of checkSoftTakeover().
TEST_F(ControllerEngineTest, softTakeover_setValue) {
    auto co = makePotmeter();
    checkSoftTakeover(co.get(),
            "function() {  engine.softTakeover('[Test]', 'co', true);"
            "  engine.setValue('[Test]', 'co', 0.0); }",
            "function() { engine.setValue('[Test]', 'co', -10.0); }");
}

TEST_F(ControllerEngineTest, softTakeover_setParameter) {
    auto co = makePotmeter();
    checkSoftTakeover(co.get(),
            "function() {  engine.softTakeover('[Test]', 'co', true);"
            "  engine.setParameter('[Test]', 'co', 1.0); }",
            "function() { engine.setParameter('[Test]', 'co', 0.0); }");
}

TEST_F(ControllerEngineTest, softTakeover_ignoreNextValue) {
    auto co = makePotmeter();
    co->setParameter(0.0);
    EXPECT_TRUE(execute("function() {  engine.softTakeover('[Test]', 'co', true);"
                        "  engine.setParameter('[Test]', 'co', 1.0); }"));
    EXPECT_DOUBLE_EQ(-10.0, co->get());

    // The clock stands still, so the value sent below would normally be taken as part of the
    // running movement. The request to ignore the next value overrides that, and the control stays
    // at parameter 0.5, which is 0.0.
    co->setParameter(0.5);
    EXPECT_TRUE(execute("function() { engine.softTakeoverIgnoreNextValue('[Test]', 'co'); }"));
    EXPECT_TRUE(execute("function() { engine.setParameter('[Test]', 'co', 0.0); }"));
    EXPECT_DOUBLE_EQ(0.0, co->get());
}

TEST_F(ControllerEngineTest, reset) {
    auto co = makePotmeter();
    co->setParameter(1.0);
    EXPECT_TRUE(execute("function() { engine.reset('[Test]', 'co'); }"));
    EXPECT_DOUBLE_EQ(0.0, co->get());
}

TEST_F(ControllerEngineTest, log) {
    EXPECT_TRUE(execute("function() { engine.log('Test that logging works.'); }"));
}

// Nothing changes "co" here, so the single pass comes from the trigger alone.
TEST_F(ControllerEngineTest, trigger) {
    expectPasses(kReaction +
            "var connection = engine.connectControl('[Test]', 'co', reaction);"
            "engine.trigger('[Test]', 'co');",
            1.0);
}

// A fourth argument of 1 turns the same call into a disconnect. The second trigger then finds no
// callback, and the count stays at 1.
TEST_F(ControllerEngineTest, connectControl_ByString) {
    expectPasses(kReaction +
            "engine.connectControl('[Test]', 'co', 'reaction');"
            "engine.trigger('[Test]', 'co');"
            "function disconnect() { "
            "  engine.connectControl('[Test]', 'co', 'reaction', 1);"
            "  engine.trigger('[Test]', 'co'); }",
            1.0,
            "disconnect");
}

// Connecting the same function name twice leaves one connection, so one trigger gives one pass.
TEST_F(ControllerEngineTest, connectControl_ByStringForbidDuplicateConnections) {
    expectPasses(kReaction +
            "engine.connectControl('[Test]', 'co', 'reaction');"
            "engine.connectControl('[Test]', 'co', 'reaction');"
            "engine.trigger('[Test]', 'co');",
            1.0);
}

// Both variables stand for the one connection that the name allows, so disconnecting the second
// also ends the first. The control goes from 0 to 1 to 2, but only the first change is counted.
TEST_F(ControllerEngineTest, connectControl_ByStringRedundantConnectionObjectsAreNotIndependent) {
    auto co = makeControl("co");
    auto counter = makeControl("counter");
    auto script = loadScript(kIncrementCounter +
            "var connection1 = engine.connectControl('[Test]', 'co', 'incrementCounterCO');"
            "var connection2 = engine.connectControl('[Test]', 'co', 'incrementCounterCO');"
            "function changeTestCoValue() {"
            "  var testCoValue = engine.getValue('[Test]', 'co');"
            "  engine.setValue('[Test]', 'co', testCoValue + 1);};"
            "function disconnectConnection2() {"
            "  connection2.disconnect();};");
    execute("changeTestCoValue");
    processEvents();
    EXPECT_EQ(1.0, counter->get());

    execute("disconnectConnection2");
    execute("changeTestCoValue");
    processEvents();
    EXPECT_EQ(1.0, counter->get());
}

TEST_F(ControllerEngineTest, connectControl_ByFunction) {
    expectPasses(kReaction +
            "var connection = engine.connectControl('[Test]', 'co', reaction);"
            "connection.trigger();",
            1.0);
}

// Connecting by function object, unlike by name, does not filter duplicates: both connections run
// on one trigger.
TEST_F(ControllerEngineTest, connectControl_ByFunctionAllowDuplicateConnections) {
    expectPasses(kReaction +
            "engine.connectControl('[Test]', 'co', reaction);"
            "engine.connectControl('[Test]', 'co', reaction);"
            "engine.trigger('[Test]', 'co');",
            2.0);
}

// One disconnect call with the function removes both connections made with it. The first trigger
// gives 2 passes and the one after disconnecting adds none.
TEST_F(ControllerEngineTest, connectControl_toDisconnectRemovesAllConnections) {
    expectPasses(kReaction +
            "engine.connectControl('[Test]', 'co', reaction);"
            "engine.connectControl('[Test]', 'co', reaction);"
            "engine.trigger('[Test]', 'co');"
            "function disconnect() { "
            "  engine.connectControl('[Test]', 'co', reaction, 1);"
            "  engine.trigger('[Test]', 'co'); }",
            2.0,
            "disconnect");
}

// An anonymous function has no name to disconnect by, so the script keeps the returned connection
// object for that.
TEST_F(ControllerEngineTest, connectControl_ByLambda) {
    expectPasses(
            "var connection = engine.connectControl('[Test]', 'co', function(value) { "
            "  var pass = engine.getValue('[Test]', 'passed');"
            "  engine.setValue('[Test]', 'passed', pass + 1.0); });"
            "connection.trigger();"
            "function disconnect() { "
            "  connection.disconnect();"
            "  engine.trigger('[Test]', 'co'); }",
            1.0,
            "disconnect");
}

TEST_F(ControllerEngineTest, connectionObject_Disconnect) {
    expectPasses(kReaction +
            "var connection = engine.makeConnection('[Test]', 'co', reaction);"
            "connection.trigger();"
            "function disconnect() { "
            "  connection.disconnect();"
            "  engine.trigger('[Test]', 'co'); }",
            1.0,
            "disconnect");
}

// Passing a connection object in place of a callback disconnects it, with or without the fourth
// argument, and even though the key names "dummy" instead of "co". After the first disconnect the
// trigger reaches connection2 alone and gives 1; after the second it reaches nothing, and the
// count stays at 1.
TEST_F(ControllerEngineTest, connectionObject_DisconnectByPassingToConnectControl) {
    auto co = makeControl("co");
    auto pass = makeControl("passed");
    auto dummy = makeControl("dummy");
    auto script = loadScript(kReaction +
            "var connection1 = engine.connectControl('[Test]', 'co', reaction);"
            "var connection2 = engine.connectControl('[Test]', 'co', reaction);"
            "function disconnectConnection1() { "
            "  engine.connectControl('[Test]',"
            "                        'dummy',"
            "                        connection1);"
            "  engine.trigger('[Test]', 'co'); }"
            "function disconnectConnection2() { "
            "  engine.connectControl('[Test]',"
            "                        'dummy',"
            "                        connection2, true);"
            "  engine.trigger('[Test]', 'co'); }");
    processEvents();
    EXPECT_TRUE(execute("disconnectConnection1"));
    processEvents();
    EXPECT_DOUBLE_EQ(1.0, pass->get());
    EXPECT_TRUE(execute("disconnectConnection2"));
    processEvents();
    EXPECT_DOUBLE_EQ(1.0, pass->get());
}

// Each makeConnection() call gives a connection of its own, even for the same function. The first
// change runs both callbacks and gives 2; after connection1 is gone the next change adds only 1,
// which makes 3.
TEST_F(ControllerEngineTest, connectionObject_MakesIndependentConnection) {
    auto co = makeControl("co");
    auto counter = makeControl("counter");
    auto script = loadScript(kIncrementCounter +
            "var connection1 = engine.makeConnection('[Test]', 'co', incrementCounterCO);"
            "var connection2 = engine.makeConnection('[Test]', 'co', incrementCounterCO);"
            "function changeTestCoValue() {"
            "  var testCoValue = engine.getValue('[Test]', 'co');"
            "  engine.setValue('[Test]', 'co', testCoValue + 1);}"
            "function disconnectConnection1() {"
            "  connection1.disconnect();}");
    execute("changeTestCoValue");
    processEvents();
    EXPECT_EQ(2.0, counter->get());

    execute("disconnectConnection1");
    execute("changeTestCoValue");
    processEvents();
    EXPECT_EQ(3.0, counter->get());
}

TEST_F(ControllerEngineTest, connectionObject_trigger) {
    auto co = makeControl("co");
    auto counter = makeControl("counter");
    auto script = loadScript(kIncrementCounter +
            "var connection1 = engine.makeConnection('[Test]', 'co', incrementCounterCO);"
            "var connection2 = engine.makeConnection('[Test]', 'co', incrementCounterCO);"
            "connection1.trigger();");
    // Triggering a connection object runs its own callback and leaves connection2 alone. It runs
    // at once, so no events are processed before the check.
    EXPECT_DOUBLE_EQ(1.0, counter->get());
}

// The callback must run with the object that made the connection as its "this". With any other
// object executeTheCallback would be undefined, and "passed" would stay 0.
TEST_F(ControllerEngineTest, connectionExecutesWithCorrectThisObject) {
    expectPasses(
            "var TestObject = function () {"
            "  this.executeTheCallback = true;"
            "  this.connection = engine.makeConnection('[Test]', 'co', function () {"
            "    if (this.executeTheCallback) {"
            "      engine.setValue('[Test]', 'passed', 1);"
            "    }"
            "  });"
            "};"
            "var someObject = new TestObject();"
            "someObject.connection.trigger();",
            1.0);
}
