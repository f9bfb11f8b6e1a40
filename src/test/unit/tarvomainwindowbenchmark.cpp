/*
 * Measures how long the main window takes to replace its skin view, splitting each reload at the
 * moment the old view is destroyed. Signal handlers store three time points, and the loop adds up
 * the two gaps between them. Settings shared by the whole process are pointed at a temporary
 * folder first and set back at the end, after the window is gone.
 */
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <memory>

#include "control/control.h"
#include "tarvomainwindow.h"
#include "test/unit/fakeportaudiobackend.h"
#include "widget/wmainmenubar.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisSince(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// A reload of the project skin in a shown window over the real managers.
// The old view's teardown runs from the menu bar's about-to-load notice
// to the old view's destruction; the parse and build of the new one from
// there to newSkinLoaded. Counters: both in milliseconds per reload.
void BM_RebootTarvoView(benchmark::State& state) {
    QTemporaryDir dir;
    const UserSettingsPointer pConfig(
            new UserSettings(dir.filePath(QStringLiteral("settings.cfg"))));
    ControlDoublePrivate::setUserConfig(pConfig);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    {
        // Declared before the window, which holds a pointer to it, and so destroyed after it.
        FakePortAudioBackend backend;
        TarvoMainWindow::Seams seams;
        seams.pSoundBackend = &backend;
        seams.controllerEnumerators = [] { return QList<ControllerEnumerator*>(); };
        TarvoMainWindow window(pConfig, seams);
        window.popupTimer()->stop();
        window.resize(1280, 800);
        window.show();
        QCoreApplication::processEvents();
        // The loop connects to the view, so it cannot run without one.
        if (!window.skinView()) {
            state.SkipWithError("the project skin did not load");
        } else {
            Clock::time_point aboutToLoad;
            Clock::time_point oldViewGone;
            Clock::time_point loaded;
            QObject::connect(window.mainMenuBar(), &WMainMenuBar::internalOnNewSkinAboutToLoad,
                    [&aboutToLoad] { aboutToLoad = Clock::now(); });
            QObject::connect(&window, &TarvoMainWindow::newSkinLoaded,
                    [&loaded] { loaded = Clock::now(); });
            double teardown = 0.0;
            double parse = 0.0;
            for (auto _ : state) {
                // Each reload brings a new view, so the connection is made anew every round; the
                // old one ends with its view.
                QObject::connect(window.skinView(), &QObject::destroyed,
                        [&oldViewGone] { oldViewGone = Clock::now(); });
                // All three signals must have come by the time this returns. A view destroyed
                // later would leave oldViewGone at the time of the round before.
                window.rebootTarvoView();
                teardown += millisSince(aboutToLoad, oldViewGone);
                parse += millisSince(oldViewGone, loaded);
                // Events left over from the reload are handled off the clock and do not run into
                // the next round.
                state.PauseTiming();
                QCoreApplication::processEvents();
                state.ResumeTiming();
            }
            // Turns the sums into means: 200 ms over 10 reloads gives 20.
            const double iterations = static_cast<double>(state.iterations());
            state.counters["teardown_ms"] = teardown / iterations;
            state.counters["parse_ms"] = parse / iterations;
        }
    }
    // Without a running event loop, objects given to deleteLater go only when asked for; this
    // happens before the settings are reset.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    ControlDoublePrivate::setUserConfig(UserSettingsPointer());
}
BENCHMARK(BM_RebootTarvoView)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
