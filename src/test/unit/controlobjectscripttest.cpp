/*
 * Connects script callbacks to a control through a ControlObjectScript and checks which of them
 * run, with what arguments and in what order. The fixture's engine holds a "runs" array that
 * callbacks append to, and runs() reads it back as one string. A test sets the control or
 * announces its value, then has to process events before it looks for results, because delivery is
 * queued. The last test uses a native callback that changes the connection list during a run.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScriptEngine>
#include <memory>

#include "control/controlobject.h"
#include "control/controlobjectscript.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"

namespace {

// Connections whose callbacks count their runs in the script's "runs".
class ControlObjectScriptTest : public TarvoTest {
  protected:
    ControlObjectScriptTest() {
        // Adding strings to a number concatenates in script, so value 2 of ([Test], co) is stored
        // as "2[Test]co" and one entry shows all three arguments.
        m_engine.evaluate("var runs = []; function cb(v, g, i) { runs.push(v + g + i); }");
    }

    ScriptConnection makeConnection(const ConfigKey& key, const QScriptValue& callback) {
        ScriptConnection conn;
        conn.key = key;
        // A fresh id per call keeps two connections with the same callback apart; a duplicate id
        // arises only when one ScriptConnection is passed twice.
        conn.id = QUuid::createUuid();
        conn.callback = callback;
        conn.thisObject = m_engine.globalObject();
        return conn;
    }
    QString runs() {
        // Reading does not clear the array, so later expectations in a test include the earlier
        // runs.
        return m_engine.evaluate("runs.join(';')").toString();
    }

    QScriptEngine m_engine;
    const ConfigKey m_key{"[Test]", "co"};
};

TEST_F(ControlObjectScriptTest, ChangesRunEveryConnectionQueuedInOrder) {
    ControlObject co(m_key);
    ControlObjectScript handle(m_key);
    const QScriptValue cb = m_engine.globalObject().property("cb");
    const ScriptConnection first = makeConnection(m_key, cb);
    ASSERT_TRUE(handle.addScriptConnection(first));
    ASSERT_TRUE(handle.addScriptConnection(
            makeConnection(m_key, m_engine.evaluate("(function (v) { runs.push('second' + v); })"))));

    co.set(2.0);
    EXPECT_EQ(QString(), runs()); // queued
    QCoreApplication::processEvents();
    EXPECT_EQ(QString("2[Test]co;second2"), runs());

    // Announces the value without a change, so both callbacks receive 2 a second time.
    handle.emitValueChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(QString("2[Test]co;second2;2[Test]co;second2"), runs());
    EXPECT_EQ(first.id, handle.firstConnection().id);
}

TEST_F(ControlObjectScriptTest, DuplicateIdsAndMissingConnectionsAreRefused) {
    MessageCapture capture;
    ControlObject co(m_key);
    ControlObjectScript handle(m_key);
    const ScriptConnection conn = makeConnection(m_key, m_engine.globalObject().property("cb"));
    EXPECT_TRUE(handle.addScriptConnection(conn));
    EXPECT_FALSE(handle.addScriptConnection(conn));
    EXPECT_TRUE(capture.contains("Ignoring attempt to connect again."));
    EXPECT_EQ(1, handle.countConnections());

    handle.removeScriptConnection(conn);
    // The second removal finds no such id, which leaves the count at 0 and logs the message
    // checked below.
    handle.removeScriptConnection(conn);
    EXPECT_TRUE(capture.contains("Failed to disconnect ([Test], co) from connection"));
    EXPECT_EQ(0, handle.countConnections());
    // Without connections the handle no longer listens.
    co.set(5.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(QString(), runs());
}

TEST_F(ControlObjectScriptTest, RemovingByFunctionTakesOnlyStrictlyEqualCallbacks) {
    ControlObject co(m_key);
    ControlObjectScript handle(m_key);
    const QScriptValue cb = m_engine.globalObject().property("cb");
    const QScriptValue other = m_engine.evaluate("(function (v) { runs.push('other'); })");
    handle.addScriptConnection(makeConnection(m_key, cb));
    handle.addScriptConnection(makeConnection(m_key, other));
    handle.addScriptConnection(makeConnection(m_key, cb));
    // Removal goes by callback and not by id: both cb connections leave in one call, although
    // their ids differ.
    handle.removeConnectionsToFunction(cb);
    ASSERT_EQ(1, handle.countConnections());
    co.set(1.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(QString("other"), runs());
}

TEST_F(ControlObjectScriptTest, AHandleWithoutControlRunsOnlyOnItsOwnAnnouncement) {
    ControlObjectScript handle(ConfigKey("[Nothing]", "nothing"));
    EXPECT_FALSE(handle.valid());
    EXPECT_TRUE(handle.addScriptConnection(
            makeConnection(handle.getKey(), m_engine.globalObject().property("cb"))));
    // With no control behind the handle the callback still gets a value, 0, along with the
    // handle's own key.
    handle.emitValueChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(QString("0[Nothing]nothing"), runs());
}

ControlObjectScript* s_pHandle = nullptr;
ScriptConnection s_second;

// newFunction() takes a plain function pointer, which cannot capture the test's locals, so the
// handle and the connection to remove reach this callback through the two statics above.
QScriptValue removeSecond(QScriptContext*, QScriptEngine* pEngine) {
    pEngine->evaluate("runs.push('first')");
    s_pHandle->removeScriptConnection(s_second);
    return QScriptValue();
}

TEST_F(ControlObjectScriptTest, CallbacksMayRemoveConnectionsWhileTheyRun) {
    ControlObject co(m_key);
    ControlObjectScript handle(m_key);
    s_pHandle = &handle;
    s_second = makeConnection(m_key, m_engine.evaluate("(function (v) { runs.push('second'); })"));
    handle.addScriptConnection(makeConnection(m_key, m_engine.newFunction(removeSecond)));
    handle.addScriptConnection(s_second);

    // The run that removes the second connection still runs it once.
    co.set(1.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(QString("first;second"), runs());
    EXPECT_EQ(1, handle.countConnections());
    co.set(2.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(QString("first;second;first"), runs());
    // The handle is a local of this test, so the static pointer must not outlive it; the stored
    // connection likewise lets go of its script values before the engine is destroyed.
    s_pHandle = nullptr;
    s_second = ScriptConnection();
}

} // namespace
