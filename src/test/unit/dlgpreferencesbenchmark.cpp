/*
 * Measures how long the preferences dialog takes to show all its settings pages, using a fake
 * sound backend in place of real devices. The benchmark first builds what the pages read: player
 * controls, a sound manager with devices and paths, and an effects manager with a rack entry per
 * deck. The dialog is built once before the loop, so an iteration times showing it and handling
 * the events that follow, not its construction.
 */
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "effects/effectrack.h"
#include "effects/effectsmanager.h"
#include "engine/channelhandle.h"
#include "preferences/dialog/dlgpreferences.h"
#include "soundio/devices/soundmanager.h"
#include "test/testenginemaster.h"
#include "test/unit/effectstesthelpers.h"
#include "test/unit/fakeportaudiobackend.h"

namespace {

constexpr int kDecks = 4;
constexpr int kSamplers = 64;

// The controls of the players that the deck page keeps proxies on.
std::vector<std::unique_ptr<ControlObject>> makePlayerControls() {
    std::vector<std::unique_ptr<ControlObject>> controls;
    const char* const items[] = {
            "rate", "rateRange", "rate_dir", "cue_mode", "keylockMode", "keyunlockMode"};
    auto add = [&controls, &items](const QString& group) {
        for (const char* item : items) {
            controls.push_back(std::make_unique<ControlObject>(ConfigKey(group, item)));
        }
    };
    for (int i = 1; i <= kDecks; ++i) {
        add(QStringLiteral("[Channel%1]").arg(i));
    }
    for (int i = 1; i <= kSamplers; ++i) {
        add(QStringLiteral("[Sampler%1]").arg(i));
    }
    controls.push_back(std::make_unique<ControlObject>(ConfigKey("[Master]", "num_decks")));
    controls.back()->set(kDecks);
    controls.push_back(std::make_unique<ControlObject>(ConfigKey("[Master]", "num_samplers")));
    controls.back()->set(kSamplers);
    return controls;
}

// Opening the preferences with 4 decks and 64 samplers: every page shows
// and re-reads its settings (the sound page its devices and all its path
// rows, the equaliser page a row per deck) and the dialog lays out and
// paints once. GUI thread.
void BM_PreferencesOpen(benchmark::State& state) {
    // The settings live in a temporary directory. It is declared first, so it is removed after
    // everything that uses the settings is gone.
    QTemporaryDir dir;
    const UserSettingsPointer pConfig(new UserSettings(dir.filePath("bench.cfg")));
    ChannelHandleFactory factory;
    auto pMaster = std::make_unique<TestEngineMaster>(pConfig, "[Master]", nullptr, &factory, false);
    const auto players = makePlayerControls();

    FakePortAudioBackend backend;
    const int api = backend.addHostApi("ALSA", paALSA);
    backend.addDevice("Card (hw:0,0)", api, 4, 8, 44100);
    backend.addDevice("Mic (hw:1,0)", api, 2, 0, 48000);
    auto pManager = std::make_unique<SoundManager>(pConfig, pMaster.get(), &backend);
    for (auto type : {AudioPath::MASTER, AudioPath::HEADPHONES, AudioPath::BOOTH}) {
        pManager->registerOutput(AudioOutput(type, 0, 2), nullptr);
    }
    // With the three outputs above this makes 15 paths: 7 outputs and 8 inputs. Two outputs or
    // inputs of one type are told apart by the index i.
    for (unsigned char i = 0; i < kDecks; ++i) {
        pManager->registerOutput(AudioOutput(AudioPath::DECK, 0, 2, i), nullptr);
        pManager->registerInput(AudioInput(AudioPath::VINYLCONTROL, 0, 2, i), nullptr);
        pManager->registerInput(AudioInput(AudioPath::MICROPHONE, 0, 1, i), nullptr);
    }
    SoundManagerConfig setup = pManager->getConfig();
    setup.loadDefaults(pManager.get(), SoundManagerConfig::ALL);
    pManager->setConfig(setup);

    EffectsManager effects(nullptr, pConfig, &factory);
    effects.addEffectsBackend(new InvertingBackend());
    const EqualizerRackPointer pEqRack = effects.addEqualizerEffectRack();
    const QuickEffectRackPointer pQuickRack = effects.addQuickEffectRack();
    // The racks get their groups before the dialog is built, as the equaliser page loads effects
    // into the chains of the decks counted by num_decks.
    for (int i = 0; i < kDecks; ++i) {
        pEqRack->setupForGroup(QStringLiteral("[Channel%1]").arg(i + 1));
        pQuickRack->setupForGroup(QStringLiteral("[Channel%1]").arg(i + 1));
    }

    DlgPreferences::Managers managers;
    managers.pSoundManager = pManager.get();
    managers.pEffectsManager = &effects;
    managers.settingsPages = true;
    // Declared last and so destroyed first, while the managers and controls its pages use still
    // exist.
    DlgPreferences dialog(nullptr, pConfig, managers);
    for (auto _ : state) {
        dialog.show();
        // show() alone leaves work queued. Handling the events inside the timed part counts the
        // layout and the painting too.
        QCoreApplication::processEvents();
        // Hiding is needed for the next show() to do its work again, but is kept out of the
        // measured time, together with its events.
        state.PauseTiming();
        dialog.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    dialog.hide();
    pManager->closeDevices();
}
BENCHMARK(BM_PreferencesOpen)->Unit(benchmark::kMillisecond);

} // namespace
