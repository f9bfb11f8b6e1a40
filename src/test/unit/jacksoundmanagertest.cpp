#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cmath>
#include <complex>
#include <memory>
#include <thread>
#include <vector>

#include "control/controlobject.h"
#include "effects/effectsmanager.h"
#include "engine/channelhandle.h"
#include "engine/enginebuffer.h"
#include "engine/enginedeck.h"
#include "mixer/basetrackplayer.h"
#include "mixer/playermanager.h"
#include "soundio/devices/sounddeviceportaudio.h"
#include "soundio/devices/soundmanager.h"
#include "test/tarvotest.h"
#include "test/testenginemaster.h"
#include "test/unit/allocationcounter.h"
#include "test/unit/jackserver.h"
#include "test/unit/lockcounter.h"
#include "track/track.h"

namespace {

const QString kJackApi = QStringLiteral("JACK Audio Connection Kit");
const QString kProgramOut[2] = {QStringLiteral("tarvo:out_0"),
        QStringLiteral("tarvo:out_1")};
const QString kProgramIn[2] = {QStringLiteral("tarvo:in_0"),
        QStringLiteral("tarvo:in_1")};

// The decks' tones: far enough apart that a Hann window of 2048 frames
// separates them, none a multiple of another.
constexpr double kDeckTone[4] = {300.0, 530.0, 770.0, 1130.0};
constexpr float kDeckAmplitude = 0.1f;
constexpr double kMicTone = 1800.0;
constexpr float kMicAmplitude = 0.2f;

// A mono 16-bit WAV file of a sine tone.
bool writeTone(const QString& path, double frequency, float amplitude, double seconds, int rate) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const quint32 frames = static_cast<quint32>(seconds * rate);
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + 2 * frames);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(2 * rate)
        << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(2 * frames);
    for (quint32 i = 0; i < frames; ++i) {
        const double value = amplitude * std::sin(2.0 * M_PI * frequency * i / rate);
        out << qint16(std::lround(value * 32767.0));
    }
    return out.status() == QDataStream::Ok;
}

// The amplitude and phase of one frequency in a Hann-windowed stretch.
std::complex<double> toneAt(const float* pSamples, int frames, double frequency, double rate) {
    std::complex<double> sum = 0.0;
    double weights = 0.0;
    for (int i = 0; i < frames; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / (frames - 1));
        sum += w * pSamples[i] * std::polar(1.0, -2.0 * M_PI * frequency * i / rate);
        weights += w;
    }
    return 2.0 * sum / weights;
}

void setControl(const QString& group, const char* item, double value) {
    ControlObject::set(ConfigKey(group, item), value);
}

double control(const QString& group, const char* item) {
    return ControlObject::get(ConfigKey(group, item));
}

// Runs the event loop until the condition holds or the time is up.
template<typename Condition>
bool waitFor(Condition condition, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds) {
            return false;
        }
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return true;
}

// Receives one input path on the callback thread.
class CountingDestination : public AudioDestination {
  public:
    void receiveBuffer(AudioInput, const CSAMPLE*, unsigned int frames) override {
        m_thread.store(QThread::currentThread());
        m_frames.store(frames);
        m_calls.fetch_add(1);
    }
    std::atomic<QThread*> m_thread{nullptr};
    std::atomic<unsigned int> m_frames{0};
    std::atomic<int> m_calls{0};
};

} // namespace

// The sound manager, the engine and players on PortAudio's JACK host API,
// on the dummy server of ctest's fixture.
class JackSoundManagerTest : public TarvoTest {
  protected:
    void SetUp() override {
        const QString reason = jackserver::unavailableReason();
        if (!reason.isEmpty()) {
            GTEST_SKIP() << reason.toStdString();
        }
        // Each test starts on the fixture's settings, also after one that
        // stopped or changed the server.
        ASSERT_TRUE(jackserver::isRunning() || jackserver::ensureDefault());
        build();
    }

    void TearDown() override {
        destroy();
        if (m_changedServer) {
            jackserver::ensureDefault();
        }
    }

    // The engine, players and sound manager; PortAudio meets the server
    // that runs now.
    void build() {
        m_pEffectsManager = std::make_unique<EffectsManager>(nullptr, config(), &m_factory);
        m_pMaster = std::make_unique<TestEngineMaster>(
                config(), "[Master]", m_pEffectsManager.get(), &m_factory, false);
        m_pSoundManager = std::make_unique<SoundManager>(config(), m_pMaster.get(), m_pBackend);
        m_pPlayerManager = std::make_unique<PlayerManager>(config(),
                m_pSoundManager.get(),
                m_pEffectsManager.get(),
                m_pMaster.get(),
                nullptr);
        m_pSoundManager->registerOutput(AudioOutput(AudioPath::MASTER, 0, 2), m_pMaster.get());
        m_pPlayerManager->addMicrophone();
    }

    // PortAudio lets its server go only when nothing of it is left: the
    // server is restarted between destroy and build.
    void destroy() {
        m_pProbe.reset();
        if (m_pSoundManager) {
            m_pSoundManager->closeDevices();
        }
        m_pPlayerManager.reset();
        m_pSoundManager.reset();
        m_pMaster.reset();
        m_pEffectsManager.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void restartServer(int rate, int period) {
        destroy();
        m_changedServer = true;
        ASSERT_TRUE(jackserver::restart(rate, period));
        build();
    }

    SoundDevicePointer jackDevice() const {
        const QList<SoundDevicePointer> devices =
                m_pSoundManager->getDeviceList(kJackApi, true, true);
        return devices.isEmpty() ? SoundDevicePointer() : devices.first();
    }

    // Master on the device's two outputs, a microphone on its first input.
    SoundManagerConfig jackConfig(unsigned int sampleRate, unsigned int bufferSizeIndex) const {
        SoundManagerConfig config = m_pSoundManager->getConfig();
        config.setAPI(kJackApi);
        config.setSampleRate(sampleRate);
        config.setAudioBufferSizeIndex(bufferSizeIndex);
        config.clearOutputs();
        config.clearInputs();
        const SoundDevicePointer pDevice = jackDevice();
        if (pDevice) {
            config.addOutput(pDevice->getDeviceId(), AudioOutput(AudioPath::MASTER, 0, 2));
            config.addInput(pDevice->getDeviceId(), AudioInput(AudioPath::MICROPHONE, 0, 1, 0));
        }
        return config;
    }

    // A probe that records the master and feeds the microphone.
    void openProbe(double seconds) {
        m_pProbe = std::make_unique<JackProbe>(static_cast<std::size_t>(seconds * 48000));
        const QString error = m_pProbe->open();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(m_pProbe->connect(kProgramOut[i], m_pProbe->portName(i ? "in_2" : "in_1")))
                    << m_pProbe->ports().toStdString();
        }
        ASSERT_TRUE(m_pProbe->disconnectAll(kProgramIn[0])) << m_pProbe->ports().toStdString();
        ASSERT_TRUE(m_pProbe->connect(m_pProbe->portName("out_1"), kProgramIn[0]));
    }

    // Records the master until it holds the frames (a busy machine's
    // server runs slower than the clock), or at most for the time.
    void recordFrames(std::size_t frames, int maxMilliseconds) {
        m_pProbe->startRecording();
        QElapsedTimer timer;
        timer.start();
        while (m_pProbe->recorded() < frames && timer.elapsed() < maxMilliseconds) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        m_pProbe->stopRecording();
    }

    // Records the master for a while, the event loop running.
    void record(int milliseconds) {
        m_pProbe->startRecording();
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        m_pProbe->stopRecording();
    }

    // Generated tones in four decks, loaded while the engine runs from the
    // device's callback.
    void loadDeckTones(double seconds) {
        for (int i = 0; i < 4; ++i) {
            m_pPlayerManager->addDeck();
        }
        for (int i = 0; i < 4; ++i) {
            const QString path = m_dir.filePath(QStringLiteral("tone%1.wav").arg(i));
            ASSERT_TRUE(writeTone(path, kDeckTone[i], kDeckAmplitude, seconds, 44100));
            const QString group = PlayerManager::deckGroupName(i);
            BaseTrackPlayer* pPlayer = m_pPlayerManager->getPlayer(group);
            ASSERT_NE(nullptr, pPlayer);
            QSignalSpy loaded(pPlayer, &BaseTrackPlayer::newTrackLoaded);
            m_pPlayerManager->slotLoadTrackToPlayer(
                    Track::createUncached(QFileInfo(path)), group);
            ASSERT_TRUE(waitFor([&] { return !loaded.isEmpty(); }, 10000)) << i;
            // Every deck in the middle, at unity rate and gain.
            setControl(group, "orientation", 1.0);
            setControl(group, "play", 1.0);
        }
    }

    double sampleRate() const {
        return control(QStringLiteral("[Master]"), "samplerate");
    }

    QTemporaryDir m_dir;
    ChannelHandleFactory m_factory;
    std::unique_ptr<EffectsManager> m_pEffectsManager;
    std::unique_ptr<TestEngineMaster> m_pMaster;
    std::unique_ptr<SoundManager> m_pSoundManager;
    std::unique_ptr<PlayerManager> m_pPlayerManager;
    std::unique_ptr<JackProbe> m_pProbe;
    bool m_changedServer = false;
    PortAudioBackend* m_pBackend = nullptr; // PortAudio itself
};

TEST_F(JackSoundManagerTest, OpensMasterAndMicrophoneAndRunsFromTheCallbackThread) {
    EXPECT_TRUE(m_pSoundManager->getHostAPIList().contains(kJackApi));
    const SoundDevicePointer pDevice = jackDevice();
    ASSERT_TRUE(pDevice);
    EXPECT_EQ(QStringLiteral("system"), pDevice->getDeviceId().name);
    EXPECT_EQ(2, pDevice->getNumOutputChannels());
    EXPECT_EQ(2, pDevice->getNumInputChannels());
    EXPECT_EQ(QList<unsigned int>{44100}, m_pSoundManager->getSampleRates(kJackApi));

    CountingDestination destination;
    m_pSoundManager->registerInput(AudioInput(AudioPath::AUXILIARY, 1, 1, 0), &destination);
    SoundManagerConfig config = jackConfig(44100, 4);
    config.addInput(pDevice->getDeviceId(), AudioInput(AudioPath::AUXILIARY, 1, 1, 0));
    // The configuration names the device by its id, as a saved one does.
    ASSERT_EQ(SOUNDDEVICE_ERROR_OK, m_pSoundManager->setConfig(config))
            << m_pSoundManager->getLastErrorMessage().toStdString();
    // The set-up opens PortAudio afresh: the device is listed anew.
    const SoundDevicePointer pOpened = m_pSoundManager->clockReferenceDevice();
    ASSERT_TRUE(pOpened);
    EXPECT_EQ(pDevice->getDeviceId(), pOpened->getDeviceId());
    EXPECT_TRUE(pOpened->isOpen());

    ASSERT_TRUE(waitFor([&] { return destination.m_calls.load() > 40; }, 5000));
    EXPECT_NE(QThread::currentThread(), destination.m_thread.load());
    EXPECT_EQ(512u, destination.m_frames.load());
    EXPECT_EQ(44100.0, sampleRate());
    EXPECT_GT(control(QStringLiteral("[Master]"), "latency"), 0.0);

    m_pSoundManager->closeDevices();
    EXPECT_FALSE(pOpened->isOpen());
    const int calls = destination.m_calls.load();
    QThread::msleep(100);
    EXPECT_EQ(calls, destination.m_calls.load());
}

TEST_F(JackSoundManagerTest, FourDecksPlayTheirTonesForAMinuteWithoutAGap) {
    ASSERT_EQ(SOUNDDEVICE_ERROR_OK, m_pSoundManager->setConfig(jackConfig(44100, 4)))
            << m_pSoundManager->getLastErrorMessage().toStdString();
    ASSERT_NO_FATAL_FAILURE(openProbe(62.0));
    ASSERT_NO_FATAL_FAILURE(loadDeckTones(75.0));
    // Until every deck is heard.
    QThread::msleep(500);
    const double overloads = control(QStringLiteral("[Master]"), "audio_latency_overload_count");
    const int xrunsBefore = m_pProbe->xruns();
    recordFrames(60 * 44100, 180000);
    const int xruns = m_pProbe->xruns() - xrunsBefore;
    std::printf("overloads in a minute: %.0f, cycles the server missed: %d\n",
            control(QStringLiteral("[Master]"), "audio_latency_overload_count") - overloads,
            xruns);
    const std::size_t frames = m_pProbe->recorded();
    ASSERT_GE(frames, static_cast<std::size_t>(60 * 44100));
    // A cycle the server missed (a machine too busy to run it) is a gap
    // the engine reports as an underflow; the deck plays on without one.
    if (xruns == 0) {
        EXPECT_EQ(overloads, control(QStringLiteral("[Master]"), "audio_latency_overload_count"));
        EXPECT_EQ(0.0, control(QStringLiteral("[Master]"), "audio_latency_overload"));
    }
    // Per period, every tone at its level, its phase where the last
    // period's leads: a gap, a repeated or a dropped block shifts it. The
    // windows around a missed cycle are left out.
    constexpr int kWindow = 2048;
    constexpr int kHop = 512;
    constexpr std::size_t kAroundXrun = 4 * kWindow;
    const std::vector<std::size_t> xrunFrames = m_pProbe->xrunRecordedFrames();
    ASSERT_EQ(std::min(m_pProbe->xruns(), JackProbe::kMaxXrunMarks),
            static_cast<int>(xrunFrames.size()));
    const auto nearXrun = [&](std::size_t start) {
        for (const std::size_t at : xrunFrames) {
            if (start < at + kAroundXrun && at < start + kWindow + kAroundXrun) {
                return true;
            }
        }
        return false;
    };
    int level = 0;
    int jumps = 0;
    for (int side = 0; side < 2; ++side) {
        const std::vector<float>& samples = side ? m_pProbe->right() : m_pProbe->left();
        for (int tone = 0; tone < 4; ++tone) {
            std::complex<double> last;
            bool lastCounts = false;
            for (std::size_t start = 0; start + kWindow <= frames; start += kHop) {
                const std::complex<double> now =
                        toneAt(samples.data() + start, kWindow, kDeckTone[tone], 44100.0);
                if (nearXrun(start)) {
                    lastCounts = false;
                    continue;
                }
                if (std::abs(std::abs(now) - kDeckAmplitude) > 0.1 * kDeckAmplitude) {
                    if (++level < 5) {
                        ADD_FAILURE() << "tone " << kDeckTone[tone] << " Hz at frame " << start
                                      << ": level " << std::abs(now);
                    }
                }
                if (lastCounts) {
                    const double expected = 2.0 * M_PI * kDeckTone[tone] * kHop / 44100.0;
                    const double turn = std::arg(now / last) - expected;
                    const double error = std::remainder(turn, 2.0 * M_PI);
                    if (std::fabs(error) > 0.2) {
                        if (++jumps < 5) {
                            ADD_FAILURE() << "tone " << kDeckTone[tone] << " Hz jumps at frame "
                                          << start << " by " << error;
                        }
                    }
                }
                last = now;
                lastCounts = true;
            }
        }
    }
    EXPECT_EQ(0, level);
    EXPECT_EQ(0, jumps);
    // Most of the minute was heard, however busy the machine.
    EXPECT_LT(xrunFrames.size() * 2 * (kAroundXrun + kWindow), frames / 2);
}

TEST_F(JackSoundManagerTest, TheMicrophoneReachesTheMasterWithTalkover) {
    ASSERT_EQ(SOUNDDEVICE_ERROR_OK, m_pSoundManager->setConfig(jackConfig(44100, 4)))
            << m_pSoundManager->getLastErrorMessage().toStdString();
    ASSERT_NO_FATAL_FAILURE(openProbe(2.0));
    m_pProbe->playTone(kMicTone, kMicAmplitude);
    const QString mic = PlayerManager::microphoneGroupName(0);
    EXPECT_EQ(1.0, control(mic, "input_configured"));
    for (const bool talkover : {false, true, false}) {
        SCOPED_TRACE(talkover);
        setControl(mic, "talkover", talkover ? 1.0 : 0.0);
        QThread::msleep(200);
        record(500);
        ASSERT_GT(m_pProbe->recorded(), 8192u);
        const double level = std::abs(
                toneAt(m_pProbe->left().data() + 4096, 4096, kMicTone, 44100.0));
        if (talkover) {
            EXPECT_NEAR(kMicAmplitude, level, 0.1 * kMicAmplitude);
        } else {
            EXPECT_LT(level, 0.001);
        }
    }
}

TEST_F(JackSoundManagerTest, AClickComesBackWithTheReportedLatency) {
    ASSERT_EQ(SOUNDDEVICE_ERROR_OK, m_pSoundManager->setConfig(jackConfig(44100, 4)))
            << m_pSoundManager->getLastErrorMessage().toStdString();
    ASSERT_NO_FATAL_FAILURE(openProbe(2.0));
    setControl(PlayerManager::microphoneGroupName(0), "talkover", 1.0);
    QThread::msleep(300);
    m_pProbe->startRecording();
    ASSERT_TRUE(waitFor([&] { return m_pProbe->recorded() > 4096; }, 2000));
    m_pProbe->playClick();
    ASSERT_TRUE(waitFor([&] { return m_pProbe->recorded() > 4096 + 16384; }, 2000));
    m_pProbe->stopRecording();
    const long clickFrame = m_pProbe->clickFrame();
    ASSERT_GE(clickFrame, 0);
    long heard = -1;
    for (std::size_t i = 0; i < m_pProbe->recorded(); ++i) {
        if (std::fabs(m_pProbe->left()[i]) > 0.5f) {
            heard = m_pProbe->recordingStartFrame() + static_cast<long>(i);
            break;
        }
    }
    ASSERT_GE(heard, clickFrame);
    const long delay = heard - clickFrame;
    const double reported = control(QStringLiteral("[Master]"), "latency") * sampleRate() / 1000.0;
    std::printf("round trip: %ld frames, reported output latency %.0f frames\n", delay, reported);
    EXPECT_NEAR(reported, static_cast<double>(delay), 512.0)
            << "delay " << delay << " frames, reported " << reported;
}

TEST_F(JackSoundManagerTest, EachServerBufferSizeAndRateOpensAndPlays) {
    struct Case {
        int rate;
        int period;
        unsigned int index; // the configuration's buffer size of the period
    };
    const Case cases[] = {{44100, 256, 3}, {44100, 512, 4}, {44100, 1024, 5}, {48000, 512, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.period << " frames");
        ASSERT_NO_FATAL_FAILURE(restartServer(c.rate, c.period));
        ASSERT_EQ(QList<unsigned int>{static_cast<unsigned int>(c.rate)},
                m_pSoundManager->getSampleRates(kJackApi));
        const SoundManagerConfig config = jackConfig(static_cast<unsigned int>(c.rate), c.index);
        ASSERT_EQ(static_cast<unsigned int>(c.period), config.getFramesPerBuffer());
        ASSERT_EQ(SOUNDDEVICE_ERROR_OK, m_pSoundManager->setConfig(config))
                << m_pSoundManager->getLastErrorMessage().toStdString();
        EXPECT_EQ(c.rate, sampleRate());
        ASSERT_NO_FATAL_FAILURE(openProbe(1.0));
        setControl(PlayerManager::microphoneGroupName(0), "talkover", 1.0);
        m_pProbe->playTone(kMicTone, kMicAmplitude);
        QThread::msleep(300);
        record(400);
        ASSERT_GT(m_pProbe->recorded(), 8192u);
        EXPECT_NEAR(kMicAmplitude,
                std::abs(toneAt(m_pProbe->left().data() + 4096, 4096, kMicTone, c.rate)),
                0.1 * kMicAmplitude);
    }
}

TEST_F(JackSoundManagerTest, TheServersTimeStampsHoldWhateverBufferSizeIsConfigured) {
    // JACK calls back with its own period (512 frames); the configuration
    // asks for less or more.
    for (const unsigned int index : {3u, 4u, 5u}) {
        SCOPED_TRACE(index);
        ASSERT_EQ(SOUNDDEVICE_ERROR_OK, m_pSoundManager->setConfig(jackConfig(44100, index)))
                << m_pSoundManager->getLastErrorMessage().toStdString();
        auto* pDevice = dynamic_cast<SoundDevicePortAudio*>(jackDevice().data());
        ASSERT_NE(nullptr, pDevice);
        QThread::msleep(2000);
        m_pSoundManager->closeDevices();
        // About 170 callbacks; a busy machine delays a few of them by more
        // than a tenth of a period.
        EXPECT_LT(pDevice->invalidTimeInfoCount(), 40);
    }
}

TEST_F(JackSoundManagerTest, ARateTheServerDoesNotRunIsRefused) {
    ASSERT_NO_FATAL_FAILURE(restartServer(48000, 512));
    const SoundDevicePointer pDevice = jackDevice();
    ASSERT_TRUE(pDevice);
    EXPECT_EQ(48000u, pDevice->getDefaultSampleRate());

    // The device asked for 44.1 kHz: refused, nothing left open.
    pDevice->setSampleRate(44100);
    pDevice->setFramesPerBuffer(512);
    const AudioOutput master(AudioPath::MASTER, 0, 2);
    pDevice->addOutput(AudioOutputBuffer(master, m_pMaster->buffer(master)));
    EXPECT_EQ(SOUNDDEVICE_ERROR_ERR, pDevice->open(true, 2));
    EXPECT_FALSE(pDevice->isOpen());
    EXPECT_FALSE(pDevice->getError().isEmpty());
    pDevice->clearOutputs();

    // The sound manager's configuration takes the server's rate instead.
    QSignalSpy setup(m_pSoundManager.get(), &SoundManager::devicesSetup);
    ASSERT_EQ(SOUNDDEVICE_ERROR_OK, m_pSoundManager->setConfig(jackConfig(44100, 4)))
            << m_pSoundManager->getLastErrorMessage().toStdString();
    EXPECT_EQ(48000u, m_pSoundManager->getConfig().getSampleRate());
    EXPECT_EQ(1, setup.count());
    EXPECT_EQ(48000.0, sampleRate());
}

TEST_F(JackSoundManagerTest, TheGuiWorksWhileTheCallbackThreadRunsTheEngine) {
    ASSERT_EQ(SOUNDDEVICE_ERROR_OK, m_pSoundManager->setConfig(jackConfig(44100, 4)))
            << m_pSoundManager->getLastErrorMessage().toStdString();
    ASSERT_NO_FATAL_FAILURE(openProbe(1.0));
    ASSERT_NO_FATAL_FAILURE(loadDeckTones(30.0));
    // The GUI side: controls, new tracks in the decks, a sampler added
    // and loaded, while PortAudio's thread runs the engine.
    QElapsedTimer timer;
    timer.start();
    int round = 0;
    while (timer.elapsed() < 4000) {
        for (int i = 0; i < 4; ++i) {
            const QString group = PlayerManager::deckGroupName(i);
            setControl(group, "volume", 0.5 + 0.1 * (round % 5));
            setControl(group, "rate", 0.01 * (round % 7));
            setControl(group, "keylock", round % 2);
        }
        setControl(QStringLiteral("[Master]"), "crossfader", -0.5 + 0.25 * (round % 5));
        if (round % 10 == 5) {
            const int deck = (round / 10) % 4;
            m_pPlayerManager->slotLoadTrackToPlayer(
                    Track::createUncached(QFileInfo(m_dir.filePath(
                            QStringLiteral("tone%1.wav").arg((deck + 1) % 4)))),
                    PlayerManager::deckGroupName(deck),
                    true);
        }
        if (round == 20) {
            m_pPlayerManager->addSampler();
            m_pPlayerManager->slotLoadTrackToPlayer(
                    Track::createUncached(QFileInfo(m_dir.filePath(QStringLiteral("tone0.wav")))),
                    PlayerManager::samplerGroupName(0),
                    true);
        }
        ++round;
        waitFor([] { return false; }, 20);
    }
    ASSERT_EQ(1u, m_pPlayerManager->numberOfSamplers());
    // Still playing: the master holds the decks' tones.
    record(500);
    ASSERT_GT(m_pProbe->recorded(), 8192u);
    double total = 0.0;
    for (const double tone : kDeckTone) {
        total += std::abs(toneAt(m_pProbe->left().data() + 4096, 4096, tone, 44100.0));
    }
    EXPECT_GT(total, kDeckAmplitude);
    EXPECT_TRUE(m_pSoundManager->clockReferenceDevice());
}

TEST_F(JackSoundManagerTest, TheCallbackThreadAllocatesNothingAndTakesNoLock) {
    destroy();
    MeasuringPortAudioBackend backend(20000);
    m_pBackend = &backend;
    build();
    ASSERT_EQ(SOUNDDEVICE_ERROR_OK, m_pSoundManager->setConfig(jackConfig(44100, 4)))
            << m_pSoundManager->getLastErrorMessage().toStdString();
    ASSERT_NO_FATAL_FAILURE(openProbe(1.0));
    ASSERT_NO_FATAL_FAILURE(loadDeckTones(30.0));
    for (int i = 0; i < 4; ++i) {
        setControl(PlayerManager::deckGroupName(i), "keylock", 1.0);
        setControl(PlayerManager::deckGroupName(i), "rate", 0.1);
    }
    setControl(PlayerManager::microphoneGroupName(0), "talkover", 1.0);
    m_pProbe->playTone(kMicTone, kMicAmplitude);
    // The first callbacks set the thread up (once per stream start).
    waitFor([] { return false; }, 500);
    backend.startMeasuring();
    waitFor([] { return false; }, 3000);
    backend.stopMeasuring();
    EXPECT_GT(backend.callbacks(), 200);
    EXPECT_EQ(512u, backend.lastFrames());
    EXPECT_EQ(0, backend.allocations());
    EXPECT_EQ(0, backend.locks());
    destroy();
    m_pBackend = nullptr;
}

// Debian's PortAudio keeps a stream whose JACK server went away for good
// (its close would wait ten minutes for a callback) and aborts when it is
// terminated after that: the process cannot meet another server. These
// tests run in a process of their own, after the others.
using JackServerLossTest = JackSoundManagerTest;

TEST_F(JackServerLossTest, AStoppedServerIsReportedOnceAndNothingHangs) {
    const SoundDevicePointer pDevice = jackDevice();
    ASSERT_TRUE(pDevice);
    CountingDestination destination;
    m_pSoundManager->registerInput(AudioInput(AudioPath::AUXILIARY, 1, 1, 0), &destination);
    SoundManagerConfig config = jackConfig(44100, 4);
    config.addInput(pDevice->getDeviceId(), AudioInput(AudioPath::AUXILIARY, 1, 1, 0));
    ASSERT_EQ(SOUNDDEVICE_ERROR_OK, m_pSoundManager->setConfig(config))
            << m_pSoundManager->getLastErrorMessage().toStdString();
    ASSERT_TRUE(waitFor([&] { return destination.m_calls.load() > 20; }, 5000));
    const SoundDevicePointer pOpened = jackDevice();
    ASSERT_TRUE(pOpened && pOpened->isOpen());
    QSignalSpy errors(m_pSoundManager.get(), &SoundManager::deviceError);
    m_changedServer = true;
    ASSERT_TRUE(jackserver::stop());
    ASSERT_TRUE(waitFor([&] { return !errors.isEmpty(); }, 5000));
    // Once, however long it is down.
    waitFor([] { return false; }, 1000);
    EXPECT_EQ(1, errors.count());
    EXPECT_FALSE(m_pSoundManager->getLastErrorMessage().isEmpty());
    EXPECT_FALSE(pOpened->isOpen());
    // The engine goes on, on the network clock.
    EXPECT_TRUE(m_pSoundManager->runsOnFallbackClock());
    ASSERT_TRUE(m_pSoundManager->clockReferenceDevice());
    EXPECT_QSTRING_EQ("Network stream", m_pSoundManager->clockReferenceDevice()->getHostAPI());
    EXPECT_TRUE(m_pSoundManager->needsRestartToReopen());
    EXPECT_EQ(0.0, control(PlayerManager::microphoneGroupName(0), "input_configured"));
    // The callback thread is gone.
    const int calls = destination.m_calls.load();
    QThread::msleep(100);
    EXPECT_EQ(calls, destination.m_calls.load());

    // The server back: the devices are listed again; opening them is
    // refused at once, with PortAudio's error, and leaves nothing open.
    ASSERT_TRUE(jackserver::ensureDefault());
    QElapsedTimer timer;
    timer.start();
    m_pSoundManager->clearAndQueryDevices();
    ASSERT_TRUE(jackDevice());
    const SoundDeviceError result = m_pSoundManager->setConfig(jackConfig(44100, 4));
    EXPECT_LT(timer.elapsed(), 5000);
    if (result != SOUNDDEVICE_ERROR_OK) {
        EXPECT_FALSE(m_pSoundManager->getLastErrorMessage().isEmpty());
        // Only the network clock runs.
        EXPECT_TRUE(m_pSoundManager->runsOnFallbackClock());
        for (const SoundDevicePointer& pEach : m_pSoundManager->devices()) {
            EXPECT_EQ(pEach == m_pSoundManager->clockReferenceDevice(), pEach->isOpen())
                    << pEach->getDisplayName().toStdString();
        }
    }
    m_pSoundManager->closeDevices();
    destroy();
    EXPECT_LT(timer.elapsed(), 5000);
}
