#include <gtest/gtest.h>

#include <QThread>
#include <memory>

#include "control/controlobject.h"
#include "controllers/manager/controllermanager.h"
#include "test/tarvotest.h"
#include "test/unit/eventwait.h"
#include "test/unit/heldcontrollers.h"

namespace {

using namespace heldcontrollers; // NOLINT(google-build-using-namespace)

class ControllerHeldThreadTest : public TarvoTest {
  protected:
    ControllerHeldThreadTest() {
        EXPECT_TRUE(writeEnabledPreset(config(), QStringLiteral("Stuck"),
                "var P = { init: function () {"
                " engine.makeConnection('[Test]', 'hold', function () {"
                " controller.send([1]); engine.setValue('[Test]', 'after', 1); }); } };"));
        EXPECT_TRUE(writeEnabledPreset(config(), QStringLiteral("Steady"),
                "var P = { init: function () {"
                " engine.makeConnection('[Test]', 'input', function (value) {"
                " engine.setValue('[Test]', 'echo', value); });"
                " engine.setValue('[Test]', 'ready', 1); } };"));
    }
    ~ControllerHeldThreadTest() override {
        m_gate.open();
        // The left thread, let go, stops its script and shuts down.
        EXPECT_TRUE(waitForEvents(
                [] {
                    ControllerManager::reapFinished();
                    return !ControllerManager::anyLeftRunning();
                },
                kGenerousMillis));
        m_pManager.reset();
    }

    void start() {
        m_pManager = std::make_unique<ControllerManager>(config(), [this] {
            return QList<ControllerEnumerator*>{new TwoControllersEnumerator(&m_gate)};
        });
        emit m_pManager->requestInitialize();
        emit m_pManager->requestSetUpDevices();
    }

    // Whether the steady preset's script, once its init ran (on whichever
    // thread), sees the input change and sets the echo.
    bool echoes(double value) {
        if (!waitForEvents([&] { return m_ready.get() == 1.0; }, kGenerousMillis)) {
            return false;
        }
        m_input.set(value);
        return waitForEvents([&] { return m_echo.get() == value; }, kGenerousMillis);
    }
    // Makes a new manager for the held one; the steady preset's init runs
    // anew.
    QStringList replaceHeld() {
        m_ready.set(0);
        QStringList closed;
        m_pManager = ControllerManager::replaceHeld(std::move(m_pManager), &closed);
        return closed;
    }

    Controller* controller(const QString& name) const {
        for (Controller* pController : m_pManager->getControllerList(false, true)) {
            if (pController->getName() == name) {
                return pController;
            }
        }
        return nullptr;
    }

    ControlObject m_hold{ConfigKey(QStringLiteral("[Test]"), QStringLiteral("hold"))};
    ControlObject m_after{ConfigKey(QStringLiteral("[Test]"), QStringLiteral("after"))};
    ControlObject m_input{ConfigKey(QStringLiteral("[Test]"), QStringLiteral("input"))};
    ControlObject m_echo{ConfigKey(QStringLiteral("[Test]"), QStringLiteral("echo"))};
    ControlObject m_ready{ConfigKey(QStringLiteral("[Test]"), QStringLiteral("ready"))};
    Gate m_gate;
    std::unique_ptr<ControllerManager> m_pManager;
};

TEST_F(ControllerHeldThreadTest, AnAnsweringThreadIsNeverCountedHeld) {
    start();
    ASSERT_TRUE(echoes(1));
    // Checks in a row without a beat come close to the limit; one beat
    // between them starts the count afresh.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < ControllerManager::kHeldChecks - 1; ++i) {
            ASSERT_TRUE(m_pManager->checkAnswering()) << round << " " << i;
        }
        const quint64 beats = m_pManager->heartbeats();
        ASSERT_TRUE(waitForEvents(
                [&] { return m_pManager->heartbeats() > beats; }, kGenerousMillis));
    }
    EXPECT_FALSE(ControllerManager::anyLeftRunning());
}

TEST_F(ControllerHeldThreadTest, AHeldThreadIsLeftItsPresetClosedAndTheOthersGoOnAnew) {
    start();
    ASSERT_TRUE(echoes(1));
    QThread* const pHeldThread = m_pManager->thread();
    Controller* const pHeldStuck = controller(QStringLiteral("Stuck"));
    ASSERT_TRUE(pHeldStuck && pHeldStuck->isOpen());

    m_hold.set(1);
    ASSERT_TRUE(m_gate.waitEntered());
    EXPECT_TRUE(pHeldStuck->isScriptRunning());
    EXPECT_FALSE(controller(QStringLiteral("Steady"))->isScriptRunning());
    // However fast the checks come: the held thread beats no more.
    int answered = 0;
    while (m_pManager->checkAnswering()) {
        ++answered;
        ASSERT_LE(answered, ControllerManager::kHeldChecks);
    }
    EXPECT_GE(answered, ControllerManager::kHeldChecks - 1);

    EXPECT_EQ(QStringList{QStringLiteral("Stuck (Stuck.midi.xml)")}, replaceHeld());
    EXPECT_EQ(QStringLiteral("0"), config()->getValueString(enabledKey(QStringLiteral("Stuck"))));
    EXPECT_EQ(QStringLiteral("1"), config()->getValueString(enabledKey(QStringLiteral("Steady"))));
    EXPECT_TRUE(ControllerManager::anyLeftRunning());
    EXPECT_FALSE(pHeldThread->isFinished());

    // The steady preset answers on a thread of its own, many times over.
    EXPECT_NE(pHeldThread, m_pManager->thread());
    for (double value : {2.0, 3.0, 4.0}) {
        EXPECT_TRUE(echoes(value)) << value;
    }
    ASSERT_TRUE(waitForEvents(
            [&] { return controller(QStringLiteral("Steady")) != nullptr; }, kGenerousMillis));
    EXPECT_TRUE(controller(QStringLiteral("Steady"))->isOpen());
    EXPECT_FALSE(controller(QStringLiteral("Stuck"))->isOpen());
}

TEST_F(ControllerHeldThreadTest, AHeldThreadLetGoStopsItsScriptAndEndsUnderNoFreedObject) {
    start();
    ASSERT_TRUE(echoes(1));
    QThread* const pHeldThread = m_pManager->thread();
    m_hold.set(1);
    ASSERT_TRUE(m_gate.waitEntered());
    replaceHeld();
    ASSERT_TRUE(echoes(2));

    // Let go, its script runs on over controls and a controller that are
    // all still there, then it shuts down; nothing it polls reaches it.
    m_gate.open();
    EXPECT_TRUE(waitForEvents([&] { return pHeldThread->isFinished(); }, kGenerousMillis));
    EXPECT_EQ(1, ControllerManager::reapFinished());
    EXPECT_FALSE(ControllerManager::anyLeftRunning());
    EXPECT_TRUE(echoes(3));
}

} // namespace
