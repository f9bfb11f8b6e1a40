#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <memory>

#include "control/controlobject.h"
#include "engine/channelhandle.h"
#include "engine/enginechannel.h"
#include "soundio/devices/soundmanager.h"
#include "test/tarvotest.h"
#include "test/testenginemaster.h"
#include "test/unit/eventwait.h"
#include "test/unit/fakeportaudiobackend.h"

// The stored sound configuration against what a start finds: a missing API
// or device is repaired for the run only, the stored setup opens again
// once it is back, the start names what failed, and a device lost while
// playing hands the engine to the network clock.
namespace {

const QString kJack = QStringLiteral("JACK Audio Connection Kit");
const QString kAlsa = QStringLiteral("ALSA");

// What the fake PortAudio lists at a start.
struct System {
    bool alsa = true;
    // Of "HDA" (hw:0,0) and "USB Card" (hw:2,0), in that order.
    int alsaDevices = 2;
    // The JACK API and its device "system": listed only while the
    // server runs.
    bool jack = true;
    PaError openResult = paNoError;
};

// A channel of the master that counts its process calls.
class CountingChannel : public EngineChannel {
  public:
    explicit CountingChannel(const ChannelHandleAndGroup& handleGroup)
            : EngineChannel(handleGroup, EngineChannel::CENTER, nullptr) {
    }
    void process(CSAMPLE* pOut, const int iBufferSize) override {
        m_calls.fetch_add(1);
        std::fill(pOut, pOut + iBufferSize, 0.25f);
    }
    void collectFeatures(GroupFeatureState*) const override {
    }
    bool isActive() override {
        return true;
    }
    void postProcess(const int) override {
    }

    std::atomic<int> m_calls{0};
};

class SoundManagerStoredConfigTest : public TarvoTest {
  protected:
    ~SoundManagerStoredConfigTest() override {
        m_pManager.reset();
        m_pMaster.reset();
    }

    // A program start: the system's devices, the master's paths, the deck
    // count the players write and the devices opened.
    SoundDeviceError start(const System& system, int deckCount = 4) {
        m_pManager.reset();
        m_pMaster.reset();
        m_pBackend = std::make_unique<FakePortAudioBackend>();
        if (system.alsa) {
            const int alsa = m_pBackend->addHostApi("ALSA", paALSA);
            const char* names[] = {"HDA Intel PCH: ALC892 Analog (hw:0,0)", "USB Card (hw:2,0)"};
            for (int i = 0; i < system.alsaDevices; ++i) {
                m_pBackend->addDevice(names[i], alsa, 2, 2, 48000);
            }
        }
        if (system.jack) {
            const int jack = m_pBackend->addHostApi("JACK Audio Connection Kit", paJACK);
            m_pBackend->addDevice("system", jack, 2, 2, 44100);
        }
        m_pBackend->m_openResult = system.openResult;
        m_pMaster = std::make_unique<TestEngineMaster>(
                config(), "[Master]", nullptr, &m_factory, false);
        m_pManager = std::make_unique<SoundManager>(config(), m_pMaster.get(), m_pBackend.get());
        m_pMaster->registerAudioPaths(m_pManager.get());
        // The players add their decks one at a time.
        for (int count = 1; count <= deckCount; ++count) {
            m_pManager->setConfiguredDeckCount(count);
        }
        return m_pManager->openAtStart();
    }

    // What the program does at quit.
    void quit() {
        m_pManager->closeDevices();
        m_pManager->saveStoredConfig();
        m_pManager.reset();
        m_pMaster.reset();
    }

    QString configPath() const {
        return QDir(config()->getSettingsPath()).filePath(QStringLiteral("soundconfig.xml"));
    }

    QByteArray storedBytes() const {
        QFile file(configPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The file as the next start reads it.
    SoundManagerConfig readStored() const {
        SoundManagerConfig stored;
        stored.setConfigFile(QFileInfo(configPath()));
        EXPECT_TRUE(stored.readFromDisk());
        return stored;
    }

    // Stores a configuration with the master on one device.
    void store(const QString& api, const SoundDeviceId& master, bool withMaster = true) {
        SoundManagerConfig stored;
        stored.setConfigFile(QFileInfo(configPath()));
        stored.setAPI(api);
        stored.setSampleRate(44100);
        if (withMaster) {
            stored.addOutput(master, AudioOutput(AudioPath::MASTER, 0, 2, 0));
        }
        ASSERT_TRUE(stored.writeToDisk());
    }

    static QString outputDevice(const SoundManagerConfig& config) {
        return config.getOutputs().isEmpty() ? QString()
                                             : config.getOutputs().begin().key().name;
    }

    std::unique_ptr<FakePortAudioBackend> m_pBackend;
    ChannelHandleFactory m_factory;
    std::unique_ptr<TestEngineMaster> m_pMaster;
    std::unique_ptr<SoundManager> m_pManager;
};

} // namespace

TEST_F(SoundManagerStoredConfigTest, AStartWithoutTheServerStoresNothingAndTheNextOpensAsStored) {
    const System withJack;
    System serverDown;
    serverDown.jack = false;

    ASSERT_EQ(SOUNDDEVICE_ERROR_OK, start(withJack, 2));
    EXPECT_EQ(kJack, m_pManager->getConfig().getAPI());
    quit();
    const QByteArray first = storedBytes();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(kJack, readStored().getAPI());
    EXPECT_EQ(2, readStored().getDeckCount());

    // The server is down: the run plays on the ALSA defaults, the file is
    // not touched, neither by the deck count nor at quit.
    EXPECT_EQ(SOUNDDEVICE_ERROR_OK, start(serverDown, 2));
    EXPECT_EQ(kAlsa, m_pManager->getConfig().getAPI());
    EXPECT_EQ(SoundManager::StartProblem::ApiMissing, m_pManager->startProblem());
    EXPECT_EQ(kJack, m_pManager->storedConfig().getAPI());
    ASSERT_TRUE(m_pManager->clockReferenceDevice());
    EXPECT_EQ(kAlsa, m_pManager->clockReferenceDevice()->getHostAPI());
    EXPECT_EQ(first, storedBytes());
    quit();
    EXPECT_EQ(first, storedBytes());

    // A changed deck count is stored, on the user's setup.
    start(serverDown, 3);
    quit();
    EXPECT_EQ(kJack, readStored().getAPI());
    EXPECT_EQ(QStringLiteral("system"), outputDevice(readStored()));
    EXPECT_EQ(3, readStored().getDeckCount());

    // The server back: the stored setup opens.
    ASSERT_EQ(SOUNDDEVICE_ERROR_OK, start(withJack, 3));
    EXPECT_EQ(SoundManager::StartProblem::None, m_pManager->startProblem());
    EXPECT_TRUE(m_pManager->startProblemText().isEmpty());
    EXPECT_EQ(kJack, m_pManager->getConfig().getAPI());
    ASSERT_TRUE(m_pManager->clockReferenceDevice());
    EXPECT_EQ(QStringLiteral("system"), m_pManager->clockReferenceDevice()->getDisplayName());
    EXPECT_FALSE(m_pManager->runsOnFallbackClock());
    // A deck added while it runs is stored at once.
    m_pManager->setConfiguredDeckCount(4);
    EXPECT_EQ(4, readStored().getDeckCount());
    quit();
}

TEST_F(SoundManagerStoredConfigTest, WhatTheUserAppliesDuringARepairedRunIsStored) {
    store(kJack, SoundDeviceId(QStringLiteral("system"), QString(), 2));
    System serverDown;
    serverDown.jack = false;
    start(serverDown);
    ASSERT_EQ(kAlsa, m_pManager->getConfig().getAPI());
    // The page hands over what it shows: the repair, with a device chosen.
    SoundManagerConfig applied = m_pManager->getConfig();
    applied.clearOutputs();
    applied.addOutput(SoundDeviceId(QStringLiteral("USB Card"), QStringLiteral("hw:2,0"), 1),
            AudioOutput(AudioPath::MASTER, 0, 2, 0));
    ASSERT_EQ(SOUNDDEVICE_ERROR_OK, m_pManager->setConfig(applied));
    EXPECT_EQ(kAlsa, readStored().getAPI());
    EXPECT_EQ(QStringLiteral("USB Card"), outputDevice(readStored()));
    quit();
    EXPECT_EQ(QStringLiteral("USB Card"), outputDevice(readStored()));
}

// Each cause the start meets, the words it is named by, and whether the
// run still plays on a card.
TEST_F(SoundManagerStoredConfigTest, TheStartNamesWhatFailed) {
    const SoundDeviceId usbCard(QStringLiteral("USB Card"), QStringLiteral("hw:2,0"), 1);
    const SoundDeviceId jackSystem(QStringLiteral("system"), QString(), 2);
    struct Case {
        const char* name;
        QString api;
        SoundDeviceId master;
        bool withMaster;
        System system;
        SoundManager::StartProblem problem;
        QString text;
        bool playsOnACard;
    };
    System serverDown;
    serverDown.jack = false;
    System noAlsa;
    noAlsa.alsa = false;
    System cardUnplugged;
    cardUnplugged.alsaDevices = 1;
    System refuses;
    refuses.openResult = paInvalidDevice;
    const Case cases[] = {
            {"JACK server down", kJack, jackSystem, true, serverDown,
                    SoundManager::StartProblem::ApiMissing,
                    QStringLiteral("The JACK server is not running."), true},
            {"API missing", kAlsa, usbCard, true, noAlsa, SoundManager::StartProblem::ApiMissing,
                    QStringLiteral("The sound API \"ALSA\" of the sound configuration is not "
                                   "available."),
                    true},
            {"device missing", kAlsa, usbCard, true, cardUnplugged,
                    SoundManager::StartProblem::DeviceMissing,
                    QStringLiteral("The sound device \"USB Card (hw:2,0)\" named in the sound "
                                   "configuration is missing."),
                    false},
            {"device refuses", kAlsa, usbCard, true, refuses,
                    SoundManager::StartProblem::OpenFailed,
                    QStringLiteral("The sound device \"USB Card (hw:2,0)\" did not open: Fake "
                                   "PortAudio error"),
                    false},
            {"nothing configured", kAlsa, usbCard, false, System(),
                    SoundManager::StartProblem::NothingConfigured,
                    QStringLiteral("No sound output device is configured."), false},
            {"as stored", kAlsa, usbCard, true, System(), SoundManager::StartProblem::None,
                    QString(), true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        store(each.api, each.master, each.withMaster);
        const QByteArray stored = storedBytes();
        const SoundDeviceError err = start(each.system);
        EXPECT_EQ(each.problem, m_pManager->startProblem());
        EXPECT_EQ(each.text, m_pManager->startProblemText());
        EXPECT_EQ(each.playsOnACard, err == SOUNDDEVICE_ERROR_OK);
        EXPECT_EQ(!each.playsOnACard, m_pManager->runsOnFallbackClock());
        quit();
        EXPECT_EQ(stored, storedBytes());
    }
}

TEST_F(SoundManagerStoredConfigTest, ALostDeviceHandsTheEngineToTheNetworkClockOnce) {
    store(kAlsa, SoundDeviceId(QStringLiteral("USB Card"), QStringLiteral("hw:2,0"), 1));
    ASSERT_EQ(SOUNDDEVICE_ERROR_OK, start(System()));
    auto* pChannel = new CountingChannel(m_pMaster->registerChannelGroup("[Channel1]"));
    pChannel->setMaster(true);
    m_pMaster->addChannel(pChannel);
    FakePortAudioBackend::Stream* pStream = m_pBackend->lastStream();
    ASSERT_NE(nullptr, pStream);
    ASSERT_TRUE(pStream->started);
    QSignalSpy lost(m_pManager.get(), &SoundManager::deviceError);

    // The card goes away: its stream ends by itself, the watch finds it.
    pStream->ended = true;
    ASSERT_TRUE(waitForEvents([&] { return !lost.isEmpty(); }, 10000));
    EXPECT_TRUE(m_pManager->runsOnFallbackClock());
    ASSERT_TRUE(m_pManager->clockReferenceDevice());
    EXPECT_EQ(QStringLiteral("Network stream"), m_pManager->clockReferenceDevice()->getHostAPI());
    EXPECT_TRUE(m_pManager->needsRestartToReopen());
    const QString message = lost.first().first().toString();
    EXPECT_TRUE(message.contains(QStringLiteral("\"USB Card (hw:2,0)\""))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("restart"))) << message.toStdString();
    // The engine goes on, on the network clock's thread.
    const int calls = pChannel->m_calls.load();
    EXPECT_TRUE(waitForEvents([&] { return pChannel->m_calls.load() > calls + 10; }, 10000));
    runEventsFor(600);
    EXPECT_EQ(1, lost.count());

    // Applying again tries the devices: refused, the network clock stays.
    m_pBackend->m_openResult = paInternalError;
    EXPECT_EQ(SOUNDDEVICE_ERROR_ERR, m_pManager->setConfig(m_pManager->getConfig()));
    EXPECT_TRUE(m_pManager->runsOnFallbackClock());
    const int before = pChannel->m_calls.load();
    EXPECT_TRUE(waitForEvents([&] { return pChannel->m_calls.load() > before + 10; }, 10000));
    // Opened: the card drives the engine again.
    m_pBackend->m_openResult = paNoError;
    EXPECT_EQ(SOUNDDEVICE_ERROR_OK, m_pManager->setConfig(m_pManager->getConfig()));
    EXPECT_FALSE(m_pManager->runsOnFallbackClock());
    ASSERT_TRUE(m_pManager->clockReferenceDevice());
    EXPECT_EQ(kAlsa, m_pManager->clockReferenceDevice()->getHostAPI());
    EXPECT_EQ(1, lost.count());
    quit();
}
