#include <QDir>
#include <QFile>
#include <future>
#include <mutex>

#include "controllers/controllerenumerator.h"
#include "controllers/manager/controllermanager.h"
#include "test/unit/recordingcontroller.h"
#include "test/unit/tarvomainwindowfixture.h"
#include "util/loadmark.h"

namespace {

constexpr qint64 kGenerousMillis = 60000;

// A controller without a device whose send blocks until the test lets it
// go: a script stuck in a call that reaches no check.
class BlockingController : public OpeningController {
  public:
    BlockingController(std::promise<void>* pBlocked, std::shared_future<void> released)
            : m_pBlocked(pBlocked),
              m_released(std::move(released)) {
        setDeviceName(QStringLiteral("Blocker"));
        setInputDevice(true);
    }
    ~BlockingController() override {
        if (isOpen()) {
            close();
        }
    }
    // The preferences read the preset on the GUI thread while the
    // controller thread loads it.
    ControllerPresetPointer getPreset() const override {
        const std::lock_guard<std::mutex> lock(m_presetMutex);
        return RecordingController::getPreset();
    }
    void visit(const MidiControllerPreset* pPreset) override {
        const std::lock_guard<std::mutex> lock(m_presetMutex);
        RecordingController::visit(pPreset);
    }
    using RecordingController::visit;

  protected:
    void send(const QByteArray&) override {
        m_pBlocked->set_value();
        m_released.wait();
    }

  private:
    mutable std::mutex m_presetMutex;
    std::promise<void>* const m_pBlocked;
    std::shared_future<void> m_released;
};

class TarvoMainWindowScriptBudgetTest : public TarvoMainWindowFixture {};

// The window goes while the controller thread is held in a script's call:
// it waits a second at most, leaves the thread, its controllers and the
// decks whose controls the script sets alone, and the settings are
// written after it as the program writes them. Let go later, the script
// sets the decks' controls (which must still be there) and the thread
// ends by itself; then what was left can go.
TEST_F(TarvoMainWindowScriptBudgetTest, AControllerScriptThatReachesNoCheckDoesNotHoldUpTheQuit) {
    const QString directory = ControllerManager::userPresetDirectory(config());
    ASSERT_TRUE(QDir().mkpath(directory));
    {
        QFile script(QDir(directory).filePath(QStringLiteral("hang.js")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Let go, it sets deck controls before its next check: they must
        // still be there.
        script.write("var H = { init: function () { controller.send([1, 2, 3]); "
                     "engine.setValue('[Channel1]', 'rate', 0.5); "
                     "engine.setValue('[Channel1]', 'pitch', 1); "
                     "engine.setValue('[Channel2]', 'rate', -0.5); while (true) {} } };");
        QFile preset(QDir(directory).filePath(QStringLiteral("Blocker.midi.xml")));
        ASSERT_TRUE(preset.open(QIODevice::WriteOnly));
        preset.write("<?xml version=\"1.0\"?><TarvoControllerPreset schemaVersion=\"1\">"
                     "<info><name>Blocker</name></info><controller id=\"Blocker\"><scriptfiles>"
                     "<file filename=\"hang.js\" functionprefix=\"H\"/></scriptfiles>"
                     "<controls/><outputs/></controller></TarvoControllerPreset>");
    }
    config()->set(ConfigKey(QStringLiteral("[Controller]"), QStringLiteral("name:Blocker")),
            ConfigValue(1));
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::promise<void> block;
    std::future<void> blocked = block.get_future();
    // Made on the controller thread, as the device kinds' are; read once
    // it blocked.
    BlockingController* pController = nullptr;

    TarvoMainWindow::Seams seams;
    seams.pSoundBackend = &m_backend;
    seams.pDialogs = &m_dialogs;
    seams.controllerEnumerators = [&pController, &block, released] {
        pController = new BlockingController(&block, released);
        return QList<ControllerEnumerator*>{new OneControllerEnumerator(pController)};
    };
    m_pWindow = std::make_unique<TarvoMainWindow>(config(), seams);
    m_pWindow->popupTimer()->stop();
    ASSERT_EQ(std::future_status::ready,
            blocked.wait_for(std::chrono::milliseconds(kGenerousMillis)));
    // The preset is marked while its init runs: a crash here leaves the
    // mark for the next start.
    EXPECT_EQ(QDir(directory).filePath(QStringLiteral("Blocker.midi.xml")),
            tarvo::LoadMark(config()->getSettingsPath(), tarvo::LoadMark::Kind::Preset).found());
    QThread* pThread = pController->thread();
    ASSERT_NE(QThread::currentThread(), pThread);
    const ConfigKey kept(QStringLiteral("[Test]"), QStringLiteral("kept"));
    config()->set(kept, ConfigValue(QStringLiteral("yes")));

    // A deck that goes while the script is held lets it go and gives it
    // time to set the decks' controls meanwhile, as a script that returns
    // from a long call during the quit would.
    bool releasedEarly = false;
    const QMetaObject::Connection deckGone = QObject::connect(
            m_pWindow->playerManager()->getPlayer(QStringLiteral("[Channel1]")),
            &QObject::destroyed, [&release, &releasedEarly] {
                if (!releasedEarly) {
                    releasedEarly = true;
                    release.set_value();
                    QThread::msleep(500);
                }
            });
    QElapsedTimer timer;
    timer.start();
    m_pWindow.reset();
    EXPECT_LT(timer.elapsed(), kGenerousMillis);
    EXPECT_TRUE(ControllerManager::anyLeftRunning());
    EXPECT_FALSE(pThread->isFinished());
    ASSERT_TRUE(config()->save());
    QFile written(config()->getFileName());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << written.fileName().toStdString();
    EXPECT_TRUE(QString::fromUtf8(written.readAll()).contains(QStringLiteral("kept yes")));

    // Let go: the script sets the decks' controls and is stopped at its
    // next check, the controllers go with the thread's own shut-down and
    // the thread ends.
    EXPECT_FALSE(releasedEarly) << "the decks went while the script could still set them";
    QObject::disconnect(deckGone);
    if (!releasedEarly) {
        release.set_value();
    }
    QElapsedTimer guard;
    guard.start();
    while (!pThread->isFinished() && guard.elapsed() < kGenerousMillis) {
        QThread::msleep(10);
    }
    ASSERT_TRUE(pThread->isFinished());
    EXPECT_EQ(1, ControllerManager::reapFinished());
    EXPECT_FALSE(ControllerManager::anyLeftRunning());
}

} // namespace
