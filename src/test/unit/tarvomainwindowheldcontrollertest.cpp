#include <QThread>

#include "control/controlobject.h"
#include "controllers/manager/controllermanager.h"
#include "mixer/playermanager.h"
#include "test/unit/eventwait.h"
#include "test/unit/heldcontrollers.h"
#include "test/unit/tarvomainwindowfixture.h"

namespace {

using namespace heldcontrollers; // NOLINT(google-build-using-namespace)

class TarvoMainWindowHeldControllerTest : public TarvoMainWindowFixture {
  protected:
    ~TarvoMainWindowHeldControllerTest() override {
        m_gate.open();
    }

    ControlObject m_hold{ConfigKey(QStringLiteral("[Test]"), QStringLiteral("hold"))};
    ControlObject m_input{ConfigKey(QStringLiteral("[Test]"), QStringLiteral("input"))};
    ControlObject m_echo{ConfigKey(QStringLiteral("[Test]"), QStringLiteral("echo"))};
    ControlObject m_ready{ConfigKey(QStringLiteral("[Test]"), QStringLiteral("ready"))};
    Gate m_gate;
};

// A preset held in a step that returns to no check while the program
// runs: the window names it in a box, the other preset answers on a new
// thread, and a later quit keeps the settings and frees nothing the held
// thread reaches when it is let go (the decks' controls).
TEST_F(TarvoMainWindowHeldControllerTest, AHeldPresetIsClosedAndNamedTheOtherGoesOnAndTheQuitKeepsAll) {
    ASSERT_TRUE(writeEnabledPreset(config(), QStringLiteral("Stuck"),
            "var P = { init: function () {"
            " engine.makeConnection('[Test]', 'hold', function () {"
            " controller.send([1]); engine.setValue('[Channel1]', 'rate', 0.5);"
            " engine.setValue('[Channel2]', 'pitch', 1); }); } };"));
    ASSERT_TRUE(writeEnabledPreset(config(), QStringLiteral("Steady"),
            "var P = { init: function () {"
            " engine.makeConnection('[Test]', 'input', function (value) {"
            " engine.setValue('[Test]', 'echo', value); });"
            " engine.setValue('[Test]', 'ready', 1); } };"));
    TarvoMainWindow::Seams seams;
    seams.pSoundBackend = &m_backend;
    seams.pDialogs = &m_dialogs;
    Gate* const pGate = &m_gate;
    seams.controllerEnumerators = [pGate] {
        return QList<ControllerEnumerator*>{new TwoControllersEnumerator(pGate)};
    };
    m_pWindow = std::make_unique<TarvoMainWindow>(config(), seams);
    m_pWindow->popupTimer()->stop();
    // Once the steady preset's init ran, on whichever thread.
    const auto echoes = [this](double value) {
        if (!waitForEvents([&] { return m_ready.get() == 1.0; }, kGenerousMillis)) {
            return false;
        }
        m_input.set(value);
        return waitForEvents([&] { return m_echo.get() == value; }, kGenerousMillis);
    };
    ASSERT_TRUE(echoes(1));
    ControllerManager* const pHeldManager = m_pWindow->controllerManager();
    QThread* const pHeldThread = pHeldManager->thread();

    m_hold.set(1);
    ASSERT_TRUE(m_gate.waitEntered());
    m_ready.set(0);
    for (int i = 0; i <= ControllerManager::kHeldChecks && m_dialogs.m_boxes.isEmpty(); ++i) {
        m_pWindow->checkControllerThread();
    }
    ASSERT_EQ(1, m_dialogs.m_boxes.size());
    EXPECT_EQ(QStringLiteral("Controller stopped answering"), m_dialogs.m_boxes.at(0).title);
    EXPECT_TRUE(m_dialogs.m_boxes.at(0).text.startsWith(
            QStringLiteral("Stuck (Stuck.midi.xml) stopped answering and was closed")))
            << m_dialogs.m_boxes.at(0).text.toStdString();
    EXPECT_NE(pHeldManager, m_pWindow->controllerManager());
    EXPECT_TRUE(echoes(2));
    EXPECT_TRUE(echoes(3));
    // Checked on, the new thread answers: no second box.
    m_pWindow->checkControllerThread();
    EXPECT_EQ(1, m_dialogs.m_boxes.size());

    const ConfigKey kept(QStringLiteral("[Test]"), QStringLiteral("kept"));
    config()->set(kept, ConfigValue(QStringLiteral("yes")));
    m_pWindow.reset();
    EXPECT_TRUE(ControllerManager::anyLeftRunning());
    EXPECT_FALSE(pHeldThread->isFinished());
    ASSERT_TRUE(config()->save());
    QFile written(config()->getFileName());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("kept yes")));
    EXPECT_TRUE(text.contains(QStringLiteral("name:Stuck 0"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("name:Steady 1"))) << text.toStdString();

    // Let go, the held script sets the decks' controls: they are still
    // there. Then its thread ends, and all that was left can go.
    m_gate.open();
    EXPECT_TRUE(waitForEvents([&] { return pHeldThread->isFinished(); }, kGenerousMillis));
    EXPECT_TRUE(waitForEvents(
            [] {
                ControllerManager::reapFinished();
                return !ControllerManager::anyLeftRunning();
            },
            kGenerousMillis));
}

} // namespace
