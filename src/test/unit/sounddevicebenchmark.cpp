/*
 * Measures what the sound card callback costs on top of the engine run it contains. The set-up
 * builds an engine with prepared channel buffers, registers its outputs and two inputs with a
 * SoundManager, and opens a fake card through setConfig. The callback and the bare engine run are
 * then handed to timeAlternately as two lambdas, and their times become the counters.
 */
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "engine/channelhandle.h"
#include "soundio/devices/sounddeviceportaudio.h"
#include "soundio/devices/soundmanager.h"
#include "test/testenginemaster.h"
#include "test/unit/alternatetiming.h"
#include "test/unit/fakeportaudiobackend.h"
#include "test/unit/mockenginechannel.h"

namespace {

constexpr int kFrames = 512;
constexpr int kCardChannels = 4;

// Takes note of the input buffers; what a real consumer does with them is
// its own cost, not the callback's.
class SummingDestination : public AudioDestination {
  public:
    // Reads just the first and the last sample of the stereo buffer, index 1023 for 512 frames, so
    // its cost does not grow with the buffer size.
    void receiveBuffer(AudioInput, const CSAMPLE* pBuffer, unsigned int frames) override {
        m_sum += pBuffer[0] + pBuffer[2 * frames - 1];
    }
    CSAMPLE m_sum = 0;
};

// One clock-reference callback of a four-channel card with two outputs
// (master, headphones) and two inputs, which runs the master with n
// playing channels, against the master's process alone, alternating in
// one run. The iteration time is the callback's; "overhead" is the share
// the callback adds to the master's own time.
void BM_SoundDeviceClkRefCallback(benchmark::State& state) {
    const int numChannels = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const UserSettingsPointer pConfig(new UserSettings(dir.filePath("bench.cfg")));
    ChannelHandleFactory factory;
    auto pMaster = std::make_unique<TestEngineMaster>(pConfig, "[Master]", nullptr, &factory, false);
    for (int i = 0; i < numChannels; ++i) {
        const QString group = QStringLiteral("[Channel%1]").arg(i + 1);
        // The orientation cycles through three values, so with 4 channels the fourth shares that
        // of the first.
        auto* pChannel = new MockEngineChannel(pMaster->registerChannelGroup(group),
                static_cast<EngineChannel::Orientation>(i % 3));
        pChannel->m_fill = false;
        pChannel->setMaster(true);
        pChannel->setPfl(i == 0);
        pMaster->addChannel(pChannel);
        CSAMPLE* pBuffer = const_cast<CSAMPLE*>(pMaster->getChannelBuffer(group));
        for (int s = 0; s < 2 * kFrames; ++s) {
            // A sawtooth between -0.1 and 0.099 whose step depends on the channel: 3 for the
            // first, 4 for the second. The channels thus carry different signals, and none is
            // silent.
            pBuffer[s] = static_cast<CSAMPLE>((s * (i + 3)) % 200 - 100) * 0.001f;
        }
    }

    FakePortAudioBackend backend;
    const int api = backend.addHostApi("ALSA", paALSA);
    backend.addDevice("Card (hw:0,0)", api, kCardChannels, kCardChannels, 44100);
    SummingDestination aux;
    SummingDestination vinyl;
    auto pManager = std::make_unique<SoundManager>(pConfig, pMaster.get(), &backend);
    // The stereo pairs split the four card channels: the first pair starts at channel 0, the
    // second at channel 2. The inputs below are laid out the same way.
    const AudioOutput master(AudioPath::MASTER, 0, 2, 0);
    const AudioOutput headphones(AudioPath::HEADPHONES, 2, 2, 0);
    const AudioInput auxInput(AudioPath::AUXILIARY, 0, 2, 0);
    const AudioInput vinylInput(AudioPath::VINYLCONTROL, 2, 2, 0);
    pManager->registerOutput(master, pMaster.get());
    pManager->registerOutput(headphones, pMaster.get());
    pManager->registerInput(auxInput, &aux);
    pManager->registerInput(vinylInput, &vinyl);
    SoundManagerConfig config = pManager->getConfig();
    // Drops whatever the manager's configuration already holds, so that exactly the four paths
    // added below are opened.
    config.clearOutputs();
    config.clearInputs();
    config.setAudioBufferSizeIndex(4); // 512 frames at 44100 Hz
    const SoundDeviceId card = pManager->devices().first()->getDeviceId();
    config.addOutput(card, master);
    config.addOutput(card, headphones);
    config.addInput(card, auxInput);
    config.addInput(card, vinylInput);
    if (pManager->setConfig(config) != SOUNDDEVICE_ERROR_OK) {
        state.SkipWithError("the fake card did not open");
        return;
    }
    auto* pDevice = dynamic_cast<SoundDevicePortAudio*>(pManager->clockReferenceDevice().data());
    std::vector<CSAMPLE> cardIn(kCardChannels * kFrames);
    for (int i = 0; i < kCardChannels * kFrames; ++i) {
        // Interleaved input for the four channels, running from -0.5 to 0.46.
        cardIn[i] = static_cast<CSAMPLE>(i % 97) * 0.01f - 0.5f;
    }
    std::vector<CSAMPLE> cardOut(kCardChannels * kFrames);
    PaStreamCallbackTimeInfo timeInfo{};
    timeInfo.currentTime = 1.0;
    // The output is due 10 ms after the current time. Both stay fixed for the whole run.
    timeInfo.outputBufferDacTime = 1.01;
    // Warm-up: the thread set-up and every gain ramp.
    for (int i = 0; i < 10; ++i) {
        pDevice->callbackProcessClkRef(kFrames, cardOut.data(), cardIn.data(), &timeInfo, 0);
    }

    // The order of the lambdas matters: the first fills firstNs, the second secondNs. process
    // takes samples and not frames, hence 2 * 512 = 1024.
    const AlternateTimes times = timeAlternately(state,
            [&] {
                pDevice->callbackProcessClkRef(
                        kFrames, cardOut.data(), cardIn.data(), &timeInfo, 0);
            },
            [&] { pMaster->process(2 * kFrames); });
    state.counters["callback_ns"] = times.firstNs;
    state.counters["master_ns"] = times.secondNs;
    // A callback of 120 ns around a master of 100 ns gives 0.2. The test for zero avoids a
    // division by it when no time was measured.
    state.counters["overhead"] =
            times.secondNs > 0 ? (times.firstNs - times.secondNs) / times.secondNs : 0.0;
    // The manager holds a plain pointer to the master, so it has to go first. The early return
    // above gets the same order from the declarations.
    pManager.reset();
    pMaster.reset();
}
// Runs with 4 and with 16 channels. Manual time is needed because an iteration holds both lambdas,
// and the library's own timing would add them up.
BENCHMARK(BM_SoundDeviceClkRefCallback)->Arg(4)->Arg(16)->UseManualTime();

} // namespace
