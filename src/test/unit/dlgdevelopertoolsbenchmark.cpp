/*
 * Measures one refresh of the developer tools dialog while its table holds the controls of a large
 * player setup. Engine, effects, sound and players are built first on a fake audio backend, then
 * the dialog is shown and its own timer event is replayed in the timed loop. An event filter
 * supplies the timer id that the replayed event must carry.
 */
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimerEvent>
#include <chrono>
#include <memory>

#include "control/control.h"
#include "dialog/dlgdevelopertools.h"
#include "effects/effectsmanager.h"
#include "engine/channelhandle.h"
#include "mixer/playermanager.h"
#include "soundio/devices/soundmanager.h"
#include "test/testenginemaster.h"
#include "test/unit/fakeportaudiobackend.h"

namespace {

using Clock = std::chrono::steady_clock;

// Notes the id of the dialog's own refresh timer when it first fires.
class TimerIdCatcher : public QObject {
  public:
    // Returns the base class's false, so the event still reaches the dialog. An id of 0 means none
    // seen yet, as Qt gives no running timer that id.
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override {
        if (pEvent->type() == QEvent::Timer && m_timerId == 0) {
            m_timerId = static_cast<QTimerEvent*>(pEvent)->timerId();
        }
        return QObject::eventFilter(pWatched, pEvent);
    }
    int m_timerId = 0;
};

// The dialog's refresh on its controls tab with every control of 4 decks
// and 64 samplers: the timer's handler and the table repaint it asks for,
// both on the GUI thread. Counters: milliseconds per refresh and rows.
void BM_DeveloperToolsRefresh(benchmark::State& state) {
    QTemporaryDir settingsDir;
    const UserSettingsPointer pConfig(
            new UserSettings(settingsDir.filePath(QStringLiteral("settings.cfg"))));
    // Global state, set before any control is created and cleared after the inner block has
    // destroyed everything built on it.
    ControlDoublePrivate::setUserConfig(pConfig);
    {
        FakePortAudioBackend backend;
        ChannelHandleFactory factory;
        auto pEffects = std::make_unique<EffectsManager>(nullptr, pConfig, &factory);
        auto pMaster = std::make_unique<TestEngineMaster>(
                pConfig, "[Master]", pEffects.get(), &factory, false);
        auto pSound = std::make_unique<SoundManager>(pConfig, pMaster.get(), &backend);
        auto pPlayers = std::make_unique<PlayerManager>(
                pConfig, pSound.get(), pEffects.get(), pMaster.get(), nullptr);
        for (int i = 0; i < 4; ++i) {
            pPlayers->addDeck();
        }
        for (int i = 0; i < 64; ++i) {
            pPlayers->addSampler();
        }

        auto* pDialog = new DlgDeveloperTools(nullptr, pConfig);
        TimerIdCatcher catcher;
        pDialog->installEventFilter(&catcher);
        pDialog->resize(1000, 700);
        pDialog->show();
        if (!QTest::qWaitForWindowExposed(pDialog) ||
                !QTest::qWaitFor([&catcher]() { return catcher.m_timerId != 0; })) {
            state.SkipWithError("the dialog did not show or refresh");
        } else {
            double total = 0.0;
            for (auto _ : state) {
                const auto start = Clock::now();
                QTimerEvent refresh(catcher.m_timerId);
                // sendEvent() runs the handler before it returns; processEvents() then delivers
                // the repaint it posted, so the measured time covers both.
                QCoreApplication::sendEvent(pDialog, &refresh);
                QCoreApplication::processEvents();
                total += std::chrono::duration<double>(Clock::now() - start).count();
            }
            // The total is in seconds: 0.25 s over 50 iterations gives 5 ms.
            state.counters["refresh_ms"] =
                    1000.0 * total / static_cast<double>(state.iterations());
            state.counters["rows"] = pDialog->controlsTable->model()->rowCount();
        }
        // Reverse order of creation, since later objects were given raw pointers to earlier ones.
        delete pDialog;
        pPlayers.reset();
        pSound.reset();
        pMaster.reset();
        pEffects.reset();
    }
    ControlDoublePrivate::setUserConfig(UserSettingsPointer());
}
// A fixed count spares the library's trial runs, which would repeat the costly setup.
BENCHMARK(BM_DeveloperToolsRefresh)->Unit(benchmark::kMillisecond)->Iterations(50);

} // anonymous namespace
