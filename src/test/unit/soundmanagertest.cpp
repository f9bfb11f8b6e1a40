/*
 * Runs the sound manager and its PortAudio devices on a fake PortAudio backend, so no sound card
 * is involved. The fixture fills the backend with devices, a test adjusts the backend, and only
 * then makes the manager, which lists the devices as it is constructed. Configurations go in
 * through the manager, and the tests then play the driver by calling the stream callbacks
 * themselves, while the network device runs the engine from its own thread. A counting channel
 * shows how often and with what size the engine ran, and a recording destination shows which input
 * samples arrived. The manager holds plain pointers to the master, the backend and the
 * destinations, so it has to go before them.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "control/controlobject.h"
#include "engine/channelhandle.h"
#include "engine/enginechannel.h"
#include "soundio/devices/sounddevicenetwork.h"
#include "soundio/devices/sounddeviceportaudio.h"
#include "soundio/devices/soundmanager.h"
#include "test/tarvotest.h"
#include "test/testenginemaster.h"
#include "test/unit/allocationcounter.h"
#include "test/unit/fakeportaudiobackend.h"
#include "test/unit/messagecapture.h"
#include "test/unit/sounddevicetesthelpers.h"

namespace {

const QString kAlsa = QStringLiteral("ALSA");

// A channel of the master that notes the sample count of every process
// call and plays a constant.
class CountingChannel : public EngineChannel {
  public:
    CountingChannel(const ChannelHandleAndGroup& handleGroup, CSAMPLE value)
            : EngineChannel(handleGroup, EngineChannel::CENTER, nullptr),
              m_value(value) {
        // Reserved up front so that push_back in process() stays free of allocations; the
        // allocation test runs through this channel and would count them.
        m_sizes.reserve(4096);
    }
    // The size counts samples, not frames: a stereo callback of 512 frames arrives here as 1024.
    void process(CSAMPLE* pOut, const int iBufferSize) override {
        // Once the reserved room is full, further sizes are dropped while m_calls goes on
        // counting.
        if (m_sizes.size() < m_sizes.capacity()) {
            m_sizes.push_back(iBufferSize);
        }
        m_calls.fetch_add(1);
        for (int i = 0; i < iBufferSize; ++i) {
            pOut[i] = m_value;
        }
    }
    void collectFeatures(GroupFeatureState*) const override {
    }
    // Active without condition, so the number of process calls depends on the engine's runs alone
    // and not on a play state.
    bool isActive() override {
        return true;
    }
    void postProcess(const int) override {
    }

    // Where the test thread makes the callback itself, it is the engine thread and may read this
    // at once.
    std::vector<int> m_sizes; // engine thread; read after it stopped
    // Atomic because tests poll it while the network clock's thread is still running the engine.
    std::atomic<int> m_calls{0};

  private:
    const CSAMPLE m_value;
};

// An input consumer that keeps what it got.
class RecordingDestination : public AudioDestination {
  public:
    // The buffer is interleaved stereo, so it holds 2 * frames samples. The counters are set
    // before the size check, so a buffer too large to keep still counts as delivered.
    void receiveBuffer(AudioInput input, const CSAMPLE* pBuffer, unsigned int frames) override {
        ++m_buffers;
        m_lastFrames = frames;
        m_lastType = input.getType();
        if (m_last.size() < 2 * frames) {
            return; // sized by the test; the callback never allocates
        }
        std::copy(pBuffer, pBuffer + 2 * frames, m_last.begin());
    }
    void onInputConfigured(AudioInput) override {
        ++m_configured;
    }
    void onInputUnconfigured(AudioInput) override {
        ++m_unconfigured;
    }

    // A plain int: tests with a callback thread read it only after joining that thread.
    int m_buffers = 0;
    unsigned int m_lastFrames = 0;
    AudioPath::AudioPathType m_lastType = AudioPath::INVALID;
    // Counts instead of flags, so that a second notification for the same input would show.
    int m_configured = 0;
    int m_unconfigured = 0;
    // Room for 4096 stereo frames; the largest callback played in these tests is 512 frames, 1024
    // samples.
    std::vector<CSAMPLE> m_last = std::vector<CSAMPLE>(8192);
};

// The backend is filled in the constructor but the manager is not made there, so each test can
// still change what the backend lists or returns.
class SoundManagerTest : public TarvoTest {
  protected:
    SoundManagerTest() {
        // Most tests pass no master, and nothing else would then make the "[Master]" controls that
        // the manager writes.
        createSoundControls();
        m_alsa = m_backend.addHostApi("ALSA", paALSA);
        // Gets no device, and the query test expects the manager's API list to leave it out.
        m_skeleton = m_backend.addHostApi("skeleton implementation", paInDevelopment);
        m_jack = m_backend.addHostApi("JACK Audio Connection Kit", paJACK);
        m_backend.addDevice("HDA Intel PCH: ALC892 Analog (hw:0,0)", m_alsa, 2, 2, 44100);
        m_backend.addDevice("USB Mic (hw:1,0)", m_alsa, 1, 0, 48000);
        m_backend.addDevice("USB Card (hw:2,0)", m_alsa, 4, 4, 48000);
        m_backend.addDevice("system", m_jack, 2, 2, 96000);
    }
    // The manager goes first because it was given the master's raw pointer, and both go before the
    // base fixture cleans up the controls.
    ~SoundManagerTest() override {
        m_pManager.reset();
        m_pMaster.reset();
    }

    // Without the flag a master made earlier is kept and handed to the new manager, which is how a
    // test plays two starts in a row. Pass true at most once per test: a second time, the controls
    // deleted here would be those of the first master.
    void makeManager(bool withMaster = false) {
        if (withMaster) {
            deleteSoundControls();
            m_pMaster = std::make_unique<TestEngineMaster>(
                    config(), "[Master]", nullptr, &m_factory, false);
        }
        m_pManager = std::make_unique<SoundManager>(config(), m_pMaster.get(), &m_backend);
    }

    // Compares the name without the ALSA hardware part: "USB Card" finds "USB Card (hw:2,0)".
    // Needs a manager, and returns null for an unknown name, which most callers dereference
    // unchecked.
    SoundDevicePointer device(const QString& name) const {
        for (const SoundDevicePointer& pDevice : m_pManager->devices()) {
            if (pDevice->getDeviceId().name == name) {
                return pDevice;
            }
        }
        return SoundDevicePointer();
    }

    // Calls the stream callback of a device opened on the fake backend.
    static void callStream(const SoundDevicePointer& pDevice,
            unsigned long frames,
            float* pOutput,
            const float* pInput) {
        // The network device is no PortAudio device, so the cast gives null for it. The assertion
        // then leaves only this helper, and the calling test runs on.
        auto* pPortAudio = dynamic_cast<SoundDevicePortAudio*>(pDevice.data());
        ASSERT_NE(nullptr, pPortAudio);
        PaStreamCallbackTimeInfo timeInfo{};
        // The output is due 10 ms after the current time, and the status flags passed below are 0,
        // so the callback sees neither an underflow nor an overflow.
        timeInfo.currentTime = 1.0;
        timeInfo.outputBufferDacTime = 1.01;
        pPortAudio->callbackProcessClkRef(frames, pOutput, pInput, &timeInfo, 0);
    }

    // Declared before the manager and the master, so it is destroyed after them; the manager keeps
    // its address.
    FakePortAudioBackend m_backend;
    int m_alsa = 0;
    int m_skeleton = 0;
    int m_jack = 0;
    // The master is given its address, so it too must be declared ahead of the master.
    ChannelHandleFactory m_factory;
    std::unique_ptr<TestEngineMaster> m_pMaster;
    std::unique_ptr<SoundManager> m_pManager;
};

TEST_F(SoundManagerTest, QueryListsEveryDeviceAndTheNetworkDevice) {
    makeManager();
    EXPECT_EQ(QList<QString>({"ALSA", "JACK Audio Connection Kit"}), m_pManager->getHostAPIList());
    // Three ALSA devices, one JACK device and the network device. The network device comes last,
    // which other tests rely on when they take devices().last().
    ASSERT_EQ(5, m_pManager->devices().size());
    EXPECT_QSTRING_EQ("Network stream", m_pManager->devices().last()->getHostAPI());
    EXPECT_EQ(3, m_pManager->getDeviceList(kAlsa, true, false).size());
    EXPECT_EQ(3, m_pManager->getDeviceList(kAlsa, false, true).size());
    EXPECT_EQ(1, m_pManager->getDeviceList("JACK Audio Connection Kit", true, true).size());
    EXPECT_TRUE(m_pManager->getDeviceList("None", true, true).isEmpty());
    // A JACK server runs at one rate for all its clients, so only the device's own 96000 is
    // offered.
    EXPECT_EQ(QList<unsigned int>({96000}),
            m_pManager->getSampleRates("JACK Audio Connection Kit"));
    EXPECT_EQ(QList<unsigned int>({44100, 48000, 96000}), m_pManager->getSampleRates(kAlsa));

    // Created after the first query, so it counts the signal of the second one only.
    QSignalSpy updated(m_pManager.get(), &SoundManager::devicesUpdated);
    m_pManager->clearAndQueryDevices();
    EXPECT_EQ(1, updated.count());
    EXPECT_EQ(5, m_pManager->devices().size());
    // The second query ended PortAudio once before listing again, and the list was replaced: it
    // still has five entries, not ten.
    EXPECT_EQ(1, m_backend.m_terminateCount);
}

TEST_F(SoundManagerTest, AFailedInitialisationLeavesOnlyTheNetworkDevice) {
    // Must be set before makeManager(), since the manager initialises PortAudio while it is
    // constructed.
    m_backend.m_initializeResult = paNotInitialized;
    makeManager();
    ASSERT_EQ(1, m_pManager->devices().size());
    EXPECT_TRUE(m_pManager->getHostAPIList().isEmpty());
}

TEST_F(SoundManagerTest, WithoutAFileTheLinuxDefaultsAreLoaded) {
    makeManager();
    const SoundManagerConfig config = m_pManager->getConfig();
    EXPECT_QSTRING_EQ("ALSA", config.getAPI());
    // The first output device with two channels carries the master; its
    // default rate is offered.
    const auto outputs = config.getOutputs();
    ASSERT_EQ(1, outputs.size());
    EXPECT_QSTRING_EQ("HDA Intel PCH: ALC892 Analog", outputs.begin().key().name);
    EXPECT_QSTRING_EQ("hw:0,0", outputs.begin().key().alsaHwDevice);
    EXPECT_EQ(AudioPath::MASTER, outputs.begin().value().getType());
    EXPECT_EQ(44100u, config.getSampleRate());
    // At 44100 Hz the tests below get 64 frames for index 1 and 512 for index 4, a doubling with
    // each step.
    EXPECT_EQ(5u, config.getAudioBufferSizeIndex());
    EXPECT_EQ(2u, config.getSyncBuffers());
    EXPECT_FALSE(config.getForceNetworkClock());
    EXPECT_TRUE(config.checkAPI());
}

TEST_F(SoundManagerTest, CheckConfigRepairsTheApiAndTheSampleRate) {
    makeManager();
    SoundManagerConfig config = m_pManager->getConfig();
    config.setAPI("Windows DirectSound");
    config.setSampleRate(22050);
    config.setForceNetworkClock(true);
    config.setCorrectDeckCount(2);
    // Puts a deck output on a device that is not listed, so a single output afterwards shows that
    // the old ones were dropped and not merely added to.
    config.addOutput(SoundDeviceId("x", "", 9), AudioOutput(AudioPath::DECK, 0, 2, 3));
    m_pManager->setConfig(config);
    const SoundManagerConfig repaired = m_pManager->getConfig();
    EXPECT_QSTRING_EQ("ALSA", repaired.getAPI());
    // A rate the API does not offer becomes 48000.
    EXPECT_EQ(48000u, repaired.getSampleRate());
    // The devices were reset with the API; no deck output is left.
    EXPECT_EQ(1, repaired.getOutputs().size());
    // The deck count is no part of the reset and keeps the 2 set above.
    EXPECT_EQ(2, repaired.getDeckCount());
    // It was written.
    SoundManagerConfig read(m_pManager.get());
    // A second object on the same file, so the values come from disk and not from the manager's
    // memory.
    read.setConfigFile(repaired.getConfigFile());
    ASSERT_TRUE(read.readFromDisk());
    EXPECT_QSTRING_EQ("ALSA", read.getAPI());
    EXPECT_EQ(48000u, read.getSampleRate());
}

TEST_F(SoundManagerTest, TheApiNoneIsAcceptedAndListsNoDevices) {
    makeManager();
    SoundManagerConfig config(m_pManager.get());
    // No host API of the backend has this name, yet the check accepts it as the choice of no
    // sound.
    config.setAPI("None");
    EXPECT_TRUE(config.checkAPI());
    // Made without a manager and with no API set, a configuration fails the check.
    EXPECT_FALSE(SoundManagerConfig().checkAPI());
    config.setAPI("ASIO");
    EXPECT_FALSE(config.checkAPI());
}

TEST_F(SoundManagerTest, RegistrationWarnsOnceAndDeliversToEveryDestination) {
    makeManager();
    LogLevelScope level(3);
    MessageCapture capture;
    RecordingDestination first;
    RecordingDestination second;
    const AudioInput mic(AudioPath::MICROPHONE, 0, 2, 0);
    m_pManager->registerInput(mic, &first);
    // Same type and index as the first input but on channels 2 and 3. The one warning shows that
    // the channels do not make it a different input, and the push below for channels 0 and 1
    // reaches both destinations.
    m_pManager->registerInput(AudioInput(AudioPath::MICROPHONE, 2, 2, 0), &second);
    EXPECT_EQ(1, capture.count("WARNING: AudioInput already registered!"));

    std::vector<CSAMPLE> buffer(64, 0.5f);
    // The auxiliary input in the second entry has no destination, so the push has to pass over it.
    const QList<AudioInputBuffer> inputs{AudioInputBuffer(mic, buffer.data()),
            AudioInputBuffer(AudioInput(AudioPath::AUXILIARY, 0, 2, 0), buffer.data())};
    m_pManager->pushInputBuffers(inputs, 32);
    EXPECT_EQ(1, first.m_buffers);
    EXPECT_EQ(1, second.m_buffers);
    EXPECT_EQ(32u, second.m_lastFrames);
    // 32 stereo frames are 64 samples, so index 63 is the last one and shows that the whole buffer
    // came over.
    EXPECT_EQ(0.5f, second.m_last[63]);

    QSignalSpy registered(m_pManager.get(), &SoundManager::outputRegistered);
    const AudioOutput out(AudioPath::MASTER, 0, 2, 0);
    // No master was made, so both registrations carry a null source; only the table and the signal
    // matter here.
    m_pManager->registerOutput(out, m_pMaster.get());
    m_pManager->registerOutput(out, nullptr);
    EXPECT_EQ(1, capture.count("WARNING: AudioOutput already registered!"));
    // The signal is sent for the repeated registration as well, although that one also warns.
    EXPECT_EQ(2, registered.count());
}

TEST_F(SoundManagerTest, AnUnderflowKeepsTheOverloadOnForHalfASecond) {
    makeManager();
    SoundManagerConfig config = m_pManager->getConfig();
    // The hold time is counted in callbacks, so the rate and the buffer size are fixed to make its
    // length known.
    config.setSampleRate(48000);
    config.setAudioBufferSizeIndex(5); // 1024 frames
    config.clearOutputs();
    m_pManager->setConfig(config);
    ASSERT_EQ(1024u, m_pManager->getConfig().getFramesPerBuffer());
    const ConfigKey overload("[Master]", "audio_latency_overload");
    const ConfigKey count("[Master]", "audio_latency_overload_count");

    // With no underflow reported, a callback leaves the overload control at 0.
    m_pManager->processUnderflowHappened();
    EXPECT_EQ(0.0, ControlObject::get(overload));
    m_pManager->underflowHappened(4);
    m_pManager->processUnderflowHappened();
    EXPECT_EQ(1.0, ControlObject::get(overload));
    EXPECT_EQ(1.0, ControlObject::get(count));
    // 48000 * 500 / 1024 / 1000 = 23 callbacks keep it on, whatever
    // happens meanwhile.
    for (int i = 0; i < 23; ++i) {
        // Reports keep coming during the hold. They neither lengthen it nor raise the count, but
        // one stays pending for the first call after it.
        m_pManager->underflowHappened(5);
        m_pManager->processUnderflowHappened();
        EXPECT_EQ(1.0, ControlObject::get(overload)) << i;
    }
    EXPECT_EQ(1.0, ControlObject::get(count));
    // The underflows of the hold time make one more event.
    m_pManager->processUnderflowHappened();
    EXPECT_EQ(2.0, ControlObject::get(count));
    for (int i = 0; i < 23; ++i) {
        m_pManager->processUnderflowHappened();
    }
    // No new report came in: the 23 calls above use up the second hold, and this one, the 24th,
    // switches the control off.
    m_pManager->processUnderflowHappened();
    EXPECT_EQ(0.0, ControlObject::get(overload));
    EXPECT_EQ(2.0, ControlObject::get(count));
}

// The clock reference with two outputs (master and headphones on a
// four-channel card) and two inputs.
class ClockReferenceTest : public SoundManagerTest {
  protected:
    // Leaves the card open with the engine idle: nothing runs until a test calls the stream
    // callback.
    void SetUp() override {
        makeManager(true);
        m_pChannel = new CountingChannel(m_pMaster->registerChannelGroup("[Channel1]"), 0.25f);
        // Sent to both the master and the headphones, so that both output pairs of the card carry
        // a signal.
        m_pChannel->setMaster(true);
        m_pChannel->setPfl(true);
        m_pMaster->addChannel(m_pChannel);
        // The master takes channels 0 and 1 of the card, the headphones 2 and 3; the two inputs
        // below are split the same way.
        const AudioOutput master(AudioPath::MASTER, 0, 2, 0);
        const AudioOutput headphones(AudioPath::HEADPHONES, 2, 2, 0);
        m_pManager->registerOutput(master, m_pMaster.get());
        m_pManager->registerOutput(headphones, m_pMaster.get());
        const AudioInput aux(AudioPath::AUXILIARY, 0, 2, 0);
        const AudioInput vinyl(AudioPath::VINYLCONTROL, 2, 2, 0);
        // Registered before setConfig(), because opening the device is what tells the destinations
        // that their input is configured.
        m_pManager->registerInput(aux, &m_aux);
        m_pManager->registerInput(vinyl, &m_vinyl);

        SoundManagerConfig config = m_pManager->getConfig();
        config.clearOutputs();
        config.clearInputs();
        // The rate stays at the 44100 of the loaded defaults, although this card was added with
        // 48000.
        config.setAudioBufferSizeIndex(4); // 44100 Hz: 512 frames
        m_card = device("USB Card")->getDeviceId();
        config.addOutput(m_card, master);
        config.addOutput(m_card, headphones);
        config.addInput(m_card, aux);
        config.addInput(m_card, vinyl);
        QSignalSpy setup(m_pManager.get(), &SoundManager::devicesSetup);
        ASSERT_EQ(SOUNDDEVICE_ERROR_OK, m_pManager->setConfig(config));
        EXPECT_EQ(1, setup.count());
        ASSERT_EQ(device("USB Card"), m_pManager->clockReferenceDevice());
        m_frames = static_cast<int>(m_pManager->getConfig().getFramesPerBuffer());
        ASSERT_EQ(512, m_frames);
        m_cardIn.assign(4 * m_frames, 0);
        for (int i = 0; i < 4 * m_frames; ++i) {
            // Each of the four channels has its own value, 0.001 to 0.004, the same in every
            // frame, so a sample tells which channel it came from.
            m_cardIn[i] = 0.001f * (i % 4 + 1);
        }
        // Starts at 9, so a sample the callback failed to write would not match the master's
        // buffer later.
        m_cardOut.assign(4 * m_frames, 9);
    }
    // The base destructor resets the manager too, but it runs after this class's own members are
    // destroyed. Closing the devices calls back into m_aux and m_vinyl, so the manager has to go
    // while they still exist.
    void TearDown() override {
        // Before the destinations go.
        m_pManager.reset();
    }

    SoundDeviceId m_card;
    CountingChannel* m_pChannel = nullptr; // owned by the master
    RecordingDestination m_aux;
    RecordingDestination m_vinyl;
    int m_frames = 0;
    std::vector<CSAMPLE> m_cardIn;
    std::vector<CSAMPLE> m_cardOut;
};

TEST_F(ClockReferenceTest, EachCallbackRunsTheMasterOnceWithItsSampleCount) {
    EXPECT_EQ(1, m_aux.m_configured);
    EXPECT_EQ(1, m_vinyl.m_configured);
    // The configured 512 frames, then fewer, down to a single one, then 512 again: the callback
    // has to follow the size it is given, not the one it was opened with.
    for (const int frames : {m_frames, 256, 1, m_frames}) {
        SCOPED_TRACE(frames);
        const int calls = m_pChannel->m_calls.load();
        callStream(device("USB Card"), frames, m_cardOut.data(), m_cardIn.data());
        EXPECT_EQ(calls + 1, m_pChannel->m_calls.load());
        // The engine works in stereo: 256 frames must show up as 512 samples and 1 frame as 2.
        EXPECT_EQ(2 * frames, m_pChannel->m_sizes.back());
        // The inputs arrive before the engine runs, with this callback's
        // frames.
        EXPECT_EQ(static_cast<unsigned int>(frames), m_aux.m_lastFrames);
        // The auxiliary input gets card channels 0 and 1, the vinyl input 2 and 3, each pair
        // repacked as stereo from index 0.
        EXPECT_FLOAT_EQ(0.001f, m_aux.m_last[0]);
        EXPECT_FLOAT_EQ(0.002f, m_aux.m_last[1]);
        EXPECT_FLOAT_EQ(0.003f, m_vinyl.m_last[0]);
        EXPECT_FLOAT_EQ(0.004f, m_vinyl.m_last[1]);
    }
    // After the gain ramps, the master and headphones carry the channel.
    for (int i = 0; i < 5; ++i) {
        callStream(device("USB Card"), m_frames, m_cardOut.data(), m_cardIn.data());
    }
    // First sample of the last frame: 4 * 511 = 2044. The headphones start two samples on, at
    // 2046, and both match index 1022 in the master's stereo buffers.
    const int last = 4 * (m_frames - 1);
    EXPECT_NE(0.0f, m_cardOut[last]);
    EXPECT_NE(0.0f, m_cardOut[last + 2]);
    EXPECT_EQ(m_pMaster->getMasterBuffer()[2 * (m_frames - 1)], m_cardOut[last]);
    EXPECT_EQ(m_pMaster->getHeadphoneBuffer()[2 * (m_frames - 1)], m_cardOut[last + 2]);

    m_pManager->closeDevices();
    EXPECT_EQ(1, m_aux.m_unconfigured);
    EXPECT_FALSE(device("USB Card")->isOpen());
}

TEST_F(ClockReferenceTest, TheCallbackPathAllocatesNothing) {
    // Warm-up: the first callback sets the thread up.
    for (int i = 0; i < 5; ++i) {
        callStream(device("USB Card"), m_frames, m_cardOut.data(), m_cardIn.data());
    }
    // Looked up and cast once, outside the counted stretch: device() and callStream() would bring
    // QString and gtest work into it.
    auto* pDevice = dynamic_cast<SoundDevicePortAudio*>(device("USB Card").data());
    PaStreamCallbackTimeInfo timeInfo{};
    timeInfo.currentTime = 1.0;
    timeInfo.outputBufferDacTime = 1.01;
    t_allocations = 0;
    for (int i = 0; i < 200; ++i) {
        t_countAllocations = true;
        // Every third call, starting with the first, has 100 frames and the others 512, so a
        // change of size must not allocate either.
        pDevice->callbackProcessClkRef(
                i % 3 ? m_frames : 100, m_cardOut.data(), m_cardIn.data(), &timeInfo, 0);
        t_countAllocations = false;
    }
    EXPECT_EQ(0, t_allocations);
}

TEST_F(SoundManagerTest, OnlyNetworkOutputsRunTheEngineFromTheNetworkClock) {
    makeManager(true);
    auto* pChannel = new CountingChannel(m_pMaster->registerChannelGroup("[Channel1]"), 0.5f);
    pChannel->setMaster(true);
    m_pMaster->addChannel(pChannel);
    const AudioOutput record(AudioPath::RECORD_BROADCAST, 0, 2, 0);
    m_pManager->registerOutput(record, m_pMaster.get());
    SoundManagerConfig config = m_pManager->getConfig();
    config.clearOutputs();
    config.setAudioBufferSizeIndex(1); // 64 frames at 44100 Hz: 1.45 ms
    const SoundDevicePointer pNetwork = m_pManager->devices().last();
    config.addOutput(pNetwork->getDeviceId(), record);
    ASSERT_EQ(SOUNDDEVICE_ERROR_OK, m_pManager->setConfig(config));
    ASSERT_EQ(pNetwork, m_pManager->clockReferenceDevice());
    // The clock thread runs the engine on its own.
    for (int i = 0; i < 2000 && pChannel->m_calls.load() < 5; ++i) {
        QThread::msleep(1);
    }
    // Stops the clock thread, which has to happen before the vector of sizes is read here.
    m_pManager->closeDevices();
    EXPECT_LE(5, pChannel->m_calls.load());
    for (const int size : pChannel->m_sizes) {
        // 64 stereo frames per run, so 128 samples.
        EXPECT_EQ(128, size);
    }
}

// A second card in its own callback thread exchanges its samples with
// the clock reference's thread through the FIFOs of sync buffers 1 and 2.
TEST_F(SoundManagerTest, ASecondCardRunsBesideTheClockReference) {
    makeManager(true);
    auto* pChannel = new CountingChannel(m_pMaster->registerChannelGroup("[Channel1]"), 0.25f);
    pChannel->setMaster(true);
    pChannel->setPfl(true);
    m_pMaster->addChannel(pChannel);
    const AudioOutput master(AudioPath::MASTER, 0, 2, 0);
    const AudioOutput headphones(AudioPath::HEADPHONES, 0, 2, 0);
    const AudioInput aux(AudioPath::AUXILIARY, 0, 2, 0);
    RecordingDestination destination;
    m_pManager->registerOutput(master, m_pMaster.get());
    m_pManager->registerOutput(headphones, m_pMaster.get());
    m_pManager->registerInput(aux, &destination);

    for (const unsigned int syncBuffers : {1u, 2u}) {
        SCOPED_TRACE(syncBuffers);
        SoundManagerConfig config = m_pManager->getConfig();
        config.clearOutputs();
        config.clearInputs();
        config.setAudioBufferSizeIndex(1); // 64 frames
        config.setSyncBuffers(syncBuffers);
        // The first card of the list with an output is the clock.
        config.addOutput(device("HDA Intel PCH: ALC892 Analog")->getDeviceId(), master);
        config.addOutput(device("USB Card")->getDeviceId(), headphones);
        config.addInput(device("USB Card")->getDeviceId(), aux);
        ASSERT_EQ(SOUNDDEVICE_ERROR_OK, m_pManager->setConfig(config));
        const SoundDevicePointer pClock = m_pManager->clockReferenceDevice();
        const SoundDevicePointer pSecond = device("USB Card");
        ASSERT_EQ(device("HDA Intel PCH: ALC892 Analog"), pClock);
        ASSERT_TRUE(pSecond->isOpen());
        auto* pSecondCard = dynamic_cast<SoundDevicePortAudio*>(pSecond.data());
        const int frames = 64;

        std::atomic<bool> badSample{false};
        std::atomic<long> heard{0};
        std::atomic<bool> clockDone{false};
        std::thread second([&] {
            std::vector<CSAMPLE> in(2 * frames, 0.125f);
            std::vector<CSAMPLE> out(2 * frames);
            // Until the clock has stopped, then a few more to empty the FIFO.
            for (int after = 0; after < 4; after += clockDone.load() ? 1 : 0) {
                // With two sync buffers the second card is driven through the drift callback, with
                // one through the plain one. It is not the clock, so it gets null for the time
                // info.
                if (syncBuffers == 2) {
                    pSecondCard->callbackProcessDrift(frames, out.data(), in.data(), nullptr, 0);
                } else {
                    pSecondCard->callbackProcess(frames, out.data(), in.data(), nullptr, 0);
                }
                for (const CSAMPLE sample : out) {
                    // Written as a negated range so that NaN is caught as well: every comparison
                    // with NaN is false.
                    if (!(sample >= 0.0f && sample <= 1.0f)) {
                        badSample = true;
                    }
                    // The engine's channel plays a positive constant, while silence from the FIFO
                    // is 0, so samples above 0 prove that sound crossed between the threads.
                    heard += sample > 0.0f ? 1 : 0;
                }
                std::this_thread::yield();
            }
        });
        std::thread clock([&] {
            std::vector<CSAMPLE> in(4 * frames, 0.0f);
            std::vector<CSAMPLE> out(4 * frames);
            // 400 callbacks of 64 frames are 25600 frames, about 0.58 s of sound, played without
            // waiting for real time; the yield lets the two threads interleave.
            for (int i = 0; i < 400; ++i) {
                callStream(pClock, frames, out.data(), in.data());
                std::this_thread::yield();
            }
            clockDone = true;
        });
        // The second thread ends only after the clock thread has set clockDone, so this join waits
        // for both.
        second.join();
        clock.join();
        // Closes the devices before the next pass configures them anew and, after the last pass,
        // before the local destination leaves scope.
        m_pManager->closeDevices();
        EXPECT_FALSE(badSample.load());
        EXPECT_LT(0, heard.load());
        // The second card's input reached its destination on the clock
        // reference's thread.
        EXPECT_LT(0, destination.m_buffers);
    }
}

// Players register their inputs while the callback delivers the inputs
// of the running devices.
TEST_F(SoundManagerTest, InputsRegisteredWhileTheCallbackDeliversAreSafeAndReachIt) {
    makeManager();
    RecordingDestination mic;
    const AudioInput micInput(AudioPath::MICROPHONE, 0, 2, 0);
    m_pManager->registerInput(micInput, &mic);
    constexpr int kDecks = 200;
    // Sized once and never grown, so the element addresses handed to the manager stay valid.
    std::vector<RecordingDestination> decks(kDecks);
    std::vector<CSAMPLE> buffer(64, 0.25f);
    // Pushed from the first delivery on, though it is registered last; until then the manager
    // finds no destination for it.
    const AudioInput lastDeck(AudioPath::VINYLCONTROL, 0, 2, kDecks - 1);
    const QList<AudioInputBuffer> inputs{AudioInputBuffer(micInput, buffer.data()),
            AudioInputBuffer(lastDeck, buffer.data())};
    std::atomic<bool> done{false};
    std::atomic<int> deliveries{0};
    std::thread callback([&] {
        while (!done.load()) {
            m_pManager->pushInputBuffers(inputs, 32);
            deliveries.fetch_add(1);
        }
    });
    // Each registration grows the table; some rebuild it whole.
    for (int i = 0; i < kDecks; ++i) {
        m_pManager->registerInput(AudioInput(AudioPath::VINYLCONTROL, 0, 2, i), &decks[i]);
        const int seen = deliveries.load();
        // Two more deliveries, not one: the push under way when the counter was read may have
        // begun before the registration, but the one after it began later and sees the new entry.
        while (deliveries.load() < seen + 2) {
            std::this_thread::yield();
        }
    }
    done.store(true);
    callback.join();
    // Every push reached the microphone exactly once, also those that ran while the table was
    // being changed.
    EXPECT_EQ(deliveries.load(), mic.m_buffers);
    // The last one registered reached the deliveries after it.
    EXPECT_GT(decks[kDecks - 1].m_buffers, 0);
    EXPECT_EQ(0.25f, decks[kDecks - 1].m_last[63]);
    // These decks were registered but never pushed, so a count above 0 would mean a buffer went to
    // the wrong destination.
    for (int i = 0; i < kDecks - 1; ++i) {
        EXPECT_EQ(0, decks[i].m_buffers) << i;
    }
}

TEST_F(SoundManagerTest, AnInputWithTwoDestinationsCountsAsOneMicrophone) {
    makeManager(true);
    RecordingDestination first;
    RecordingDestination second;
    const AudioInput mic(AudioPath::MICROPHONE, 0, 2, 0);
    m_pManager->registerInput(mic, &first);
    m_pManager->registerInput(mic, &second);
    SoundManagerConfig config = m_pManager->getConfig();
    config.addInput(device("USB Card")->getDeviceId(), mic);
    ASSERT_EQ(SOUNDDEVICE_ERROR_OK, m_pManager->setConfig(config));
    const ConfigKey mics("[Master]", "num_mics_configured");
    // Counted per configured input, not per destination: one microphone with two listeners is 1,
    // while both listeners are told.
    EXPECT_EQ(1.0, ControlObject::get(mics));
    EXPECT_EQ(1, first.m_configured);
    EXPECT_EQ(1, second.m_configured);
    m_pManager->closeDevices();
    EXPECT_EQ(0.0, ControlObject::get(mics));
    EXPECT_EQ(1, first.m_unconfigured);
    EXPECT_EQ(1, second.m_unconfigured);
    // The destinations are locals of this test, so the manager that points to them goes before
    // they leave scope.
    m_pManager.reset();
}

} // namespace

// What the program opens at start: the first start's choice, stored and
// opened again by the next start, and the network clock when nothing
// opens.
TEST_F(SoundManagerTest, AFirstStartTakesJackWhenItsServerRunsAndTheNextStartOpensTheSame) {
    makeManager(true);
    m_pMaster->registerAudioPaths(m_pManager.get());
    EXPECT_FALSE(m_pManager->hasStoredConfig());
    EXPECT_EQ(SOUNDDEVICE_ERROR_OK, m_pManager->openAtStart());
    EXPECT_FALSE(m_pManager->runsOnFallbackClock());
    const SoundManagerConfig first = m_pManager->getConfig();
    EXPECT_QSTRING_EQ("JACK Audio Connection Kit", first.getAPI());
    ASSERT_EQ(1, first.getOutputs().size());
    EXPECT_QSTRING_EQ("system", first.getOutputs().begin().key().name);
    EXPECT_EQ(AudioOutput(AudioPath::MASTER, 0, 2, 0), first.getOutputs().begin().value());
    EXPECT_EQ(96000u, first.getSampleRate());
    EXPECT_EQ(5u, first.getAudioBufferSizeIndex());
    // The first manager is gone before the second is made, so what the second knows of the setup
    // comes from the stored file.
    m_pManager.reset();

    // Called without the flag, so the same master is used again. The paths were registered with
    // the old manager and have to be registered again.
    makeManager();
    m_pMaster->registerAudioPaths(m_pManager.get());
    EXPECT_TRUE(m_pManager->hasStoredConfig());
    EXPECT_EQ(SOUNDDEVICE_ERROR_OK, m_pManager->openAtStart());
    const SoundManagerConfig second = m_pManager->getConfig();
    EXPECT_EQ(first.getAPI(), second.getAPI());
    EXPECT_EQ(first.getOutputs(), second.getOutputs());
    EXPECT_EQ(first.getSampleRate(), second.getSampleRate());
    ASSERT_TRUE(m_pManager->clockReferenceDevice());
    EXPECT_QSTRING_EQ("system", m_pManager->clockReferenceDevice()->getDeviceId().name);
}

TEST_F(SoundManagerTest, WithoutJackAFirstStartTakesTheApisDefaultOutputDevice) {
    // The JACK device is not listed: no server runs.
    m_backend.m_deviceCountOverride = 3;
    // Devices count from 0 in the order they were added, so 2 is the USB Card. Without this choice
    // the loaded defaults would take the first card, as in the defaults test above.
    m_backend.setDefaultOutputDevice(m_alsa, 2);
    makeManager();
    const SoundManagerConfig config = m_pManager->firstStartConfig();
    EXPECT_QSTRING_EQ("ALSA", config.getAPI());
    ASSERT_EQ(1, config.getOutputs().size());
    EXPECT_QSTRING_EQ("USB Card", config.getOutputs().begin().key().name);
    EXPECT_EQ(48000u, config.getSampleRate());
}

TEST_F(SoundManagerTest, WhenNoDeviceOpensTheNetworkClockRunsTheEngineAndTheChoiceStays) {
    // Makes the backend refuse to open streams while still listing its devices, so a choice can be
    // made but not played.
    m_backend.m_openResult = paInvalidDevice;
    makeManager(true);
    m_pMaster->registerAudioPaths(m_pManager.get());
    QList<AudioOutput> outputs = m_pManager->registeredOutputs();
    // Sorted by type, then index, so the comparison does not depend on the order in which the
    // manager returns them; the expected list follows the order of the type values.
    std::sort(outputs.begin(), outputs.end(), [](const AudioOutput& a, const AudioOutput& b) {
        return std::make_pair(a.getType(), a.getIndex()) <
                std::make_pair(b.getType(), b.getIndex());
    });
    EXPECT_EQ((QList<AudioOutput>{AudioOutput(AudioPath::MASTER, 0, 2),
                      AudioOutput(AudioPath::HEADPHONES, 0, 2),
                      AudioOutput(AudioPath::BOOTH, 0, 2),
                      AudioOutput(AudioPath::BUS, 0, 2, 0),
                      AudioOutput(AudioPath::BUS, 0, 2, 1),
                      AudioOutput(AudioPath::BUS, 0, 2, 2),
                      AudioOutput(AudioPath::RECORD_BROADCAST, 0, 2)}),
            outputs);
    auto* pChannel = new CountingChannel(m_pMaster->registerChannelGroup("[Channel1]"), 0.5f);
    pChannel->setMaster(true);
    m_pMaster->addChannel(pChannel);

    // An error is returned although the engine runs: it reports that the chosen device did not
    // open, not that nothing plays.
    EXPECT_EQ(SOUNDDEVICE_ERROR_ERR, m_pManager->openAtStart());
    EXPECT_TRUE(m_pManager->runsOnFallbackClock());
    ASSERT_EQ(m_pManager->devices().last(), m_pManager->clockReferenceDevice());
    EXPECT_FALSE(m_pManager->getLastErrorMessage().isEmpty());
    EXPECT_EQ(1.0, ControlObject::get(ConfigKey("[Master]", "enabled")));
    // The buffers are not set to 64 frames as in the network test above, so the wait allows for
    // longer runs.
    for (int i = 0; i < 5000 && pChannel->m_calls.load() < 5; ++i) {
        QThread::msleep(1);
    }
    EXPECT_LE(5, pChannel->m_calls.load());
    m_pManager->closeDevices();
    EXPECT_FALSE(m_pManager->runsOnFallbackClock());

    // The stored choice is the card's, to be opened once it can be.
    SoundManagerConfig stored(m_pManager.get());
    // Read from disk: the fallback to the network clock must not have replaced the stored JACK
    // device.
    stored.setConfigFile(m_pManager->getConfig().getConfigFile());
    ASSERT_TRUE(stored.readFromDisk());
    EXPECT_QSTRING_EQ("JACK Audio Connection Kit", stored.getAPI());
    ASSERT_EQ(1, stored.getOutputs().size());
    EXPECT_QSTRING_EQ("system", stored.getOutputs().begin().key().name);
}
