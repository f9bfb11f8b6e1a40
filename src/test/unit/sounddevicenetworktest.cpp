/*
 * Tests the network sound device, which paces itself by a network clock and copies its output
 * buffer into the FIFOs of the workers on a stream. Most tests freeze that clock, move it with
 * advance and call processClkRefPass or writeProcess by hand, so sleep times and frame counts come
 * out exact. What a worker received is then read back from its FIFO and compared with the prepared
 * master buffer. The last test uses the real clock and lets the device, a draining thread and the
 * test thread run at the same time.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "engine/sidechain/enginenetworkstream.h"
#include "engine/sidechain/networkoutputstreamworker.h"
#include "soundio/devices/sounddevicenetwork.h"
#include "soundio/devices/soundmanager.h"
#include "test/tarvotest.h"
#include "test/testenginemaster.h"
#include "test/unit/fakeportaudiobackend.h"
#include "test/unit/messagecapture.h"
#include "test/unit/mockenginechannel.h"
#include "test/unit/sounddevicetesthelpers.h"
#include "test/unit/testnetworkworker.h"

namespace {

// A network device of its own on a stream of its own, with a frozen
// network clock that the test moves on. A sample rate of 1 MHz makes one
// frame one microsecond.
class SoundDeviceNetworkTest : public TarvoTest {
  protected:
    static constexpr int kFrames = 64;
    // A buffer of 64 stereo frames is 128 samples. The FIFOs count samples, while getFramesWritten
    // counts frames.
    static constexpr SINT kChunk = 2 * kFrames;

    SoundDeviceNetworkTest()
            : m_pStream(QSharedPointer<EngineNetworkStream>::create(2, 0)),
              m_master(2 * kFrames) {
        createSoundControls();
        m_pClock = std::make_unique<FakeNetworkClock>();
        m_pManager = std::make_unique<SoundManager>(config(), nullptr, &m_backend);
        m_pDevice = std::make_unique<SoundDeviceNetwork>(config(), m_pManager.get(), m_pStream);
        m_pDevice->setFramesPerBuffer(kFrames);
        for (int i = 0; i < 2 * kFrames; ++i) {
            // A ramp from 1/1024 to 128/1024, exact in binary and without a zero, so copies can be
            // compared for equality and no sample looks like inserted silence.
            m_master[i] = static_cast<CSAMPLE>(i + 1) / 1024;
        }
        m_pDevice->addOutput(AudioOutputBuffer(AudioOutput(AudioPath::MASTER, 0, 2, 0),
                m_master.data()));
    }
    // The device was given plain pointers to the manager and to m_master, so it goes first. The
    // fake clock goes last, after its users.
    ~SoundDeviceNetworkTest() override {
        m_pDevice.reset();
        m_pManager.reset();
        m_pClock.reset();
    }

    static void advance(qint64 us) {
        FakeNetworkClock::advance(us);
    }

    std::unique_ptr<FakeNetworkClock> m_pClock;

    FakePortAudioBackend m_backend;
    QSharedPointer<EngineNetworkStream> m_pStream;
    std::vector<CSAMPLE> m_master;
    std::unique_ptr<SoundManager> m_pManager;
    std::unique_ptr<SoundDeviceNetwork> m_pDevice;
};

TEST_F(SoundDeviceNetworkTest, DefaultsAndOpening) {
    EXPECT_QSTRING_EQ("Network stream", m_pDevice->getDeviceId().name);
    EXPECT_QSTRING_EQ("Network stream", m_pDevice->getHostAPI());
    EXPECT_QSTRING_EQ("Network stream", m_pDevice->getDisplayName());
    EXPECT_EQ(2, m_pDevice->getNumOutputChannels());
    EXPECT_EQ(0, m_pDevice->getNumInputChannels());
    // The default rate stays 44100 even after another rate has been set.
    m_pDevice->setSampleRate(96000);
    EXPECT_EQ(44100u, m_pDevice->getDefaultSampleRate());
    EXPECT_FALSE(m_pDevice->isOpen());
    ASSERT_EQ(SOUNDDEVICE_ERROR_OK, m_pDevice->open(false, 2));
    EXPECT_TRUE(m_pDevice->isOpen());
    // The stream time starts at 0 on opening and stays there, as the clock is frozen.
    EXPECT_EQ(0, m_pStream->getStreamTimeUs());
    EXPECT_EQ(SOUNDDEVICE_ERROR_OK, m_pDevice->close());
    EXPECT_FALSE(m_pDevice->isOpen());
}

TEST_F(SoundDeviceNetworkTest, TheClockAdvancesByTheBufferTimeAndSleepsTheRest) {
    DeveloperMode developer;
    m_pDevice->setSampleRate(44100);
    m_pDevice->setFramesPerBuffer(1024);
    ASSERT_EQ(SOUNDDEVICE_ERROR_OK, m_pDevice->open(false, 2));
    MessageCapture capture;
    // 1024 / 44100 s is 23219 whole microseconds.
    EXPECT_EQ(23219, m_pDevice->processClkRefPass());
    advance(30000);
    // The second target is 46438. At 30000 the pass still has 16438 microseconds to sleep, so
    // being past the first target alone is not late.
    EXPECT_EQ(2 * 23219 - 30000, m_pDevice->processClkRefPass());
    EXPECT_TRUE(underflowCodes(capture).isEmpty());
    // Late: code 22, no sleep, the next target counts from now.
    advance(70000);
    // The clock is now at 100000, past the third target of 69657.
    EXPECT_EQ(0, m_pDevice->processClkRefPass());
    EXPECT_EQ(QList<int>({22}), underflowCodes(capture));
    // The target has restarted from 100000 and is now 123219. Had it kept the old grid, 92876
    // would be late again and this pass would return 0.
    EXPECT_EQ(23219, m_pDevice->processClkRefPass());
}

TEST_F(SoundDeviceNetworkTest, WorkersGetTheFramesTheClockSaysAreDue) {
    DeveloperMode developer;
    m_pDevice->setSampleRate(1000000);
    auto pWorker = std::make_shared<TestNetworkWorker>();
    auto pIdle = std::make_shared<TestNetworkWorker>();
    // This worker does not wait for data, so it shows which steps are skipped for such a worker
    // and which are not.
    pIdle->m_waiting = false;
    m_pStream->addWorker(pWorker);
    m_pStream->addWorker(pIdle);
    ASSERT_EQ(SOUNDDEVICE_ERROR_OK, m_pDevice->open(false, 2));
    MessageCapture capture;
    const QSharedPointer<FIFO<CSAMPLE>> pFifo = pWorker->getOutputFifo();

    // One buffer is due: it is written as it is.
    advance(kFrames);
    m_pDevice->writeProcess();
    EXPECT_EQ(kFrames, pWorker->getFramesWritten());
    ASSERT_EQ(kChunk, pFifo->readAvailable());
    std::vector<CSAMPLE> got(kChunk);
    pFifo->read(got.data(), kChunk);
    EXPECT_EQ(m_master, got);
    EXPECT_FALSE(pWorker->outputDrift());
    // The idle worker only counts.
    EXPECT_EQ(kFrames, pIdle->getFramesWritten());
    EXPECT_EQ(0, pIdle->getOutputFifo()->readAvailable());

    // Five buffers are due: four become silence (code 24, for the idle
    // worker too), one is written.
    advance(5 * kFrames);
    m_pDevice->writeProcess();
    EXPECT_EQ(QList<int>({24, 24}), underflowCodes(capture));
    EXPECT_EQ(6 * kFrames, pWorker->getFramesWritten());
    std::vector<CSAMPLE> block(5 * kChunk);
    // Four silent buffers of 128 samples come first, then the real one: 512 zeros followed by the
    // 128 samples of m_master.
    ASSERT_EQ(5 * kChunk, pFifo->read(block.data(), 5 * kChunk));
    for (int i = 0; i < 4 * kChunk; ++i) {
        ASSERT_EQ(0.0f, block[i]) << i;
    }
    EXPECT_EQ(m_master, std::vector<CSAMPLE>(block.begin() + 4 * kChunk, block.end()));

    // Nothing due: nothing written.
    m_pDevice->writeProcess();
    EXPECT_EQ(0, pFifo->readAvailable());
    // The FIFO held at most 320 frames here, so the worker was not told that output is available.
    EXPECT_EQ(0, pWorker->m_outputAvailable.load());
}

TEST_F(SoundDeviceNetworkTest, AFullWorkerFifoLosesSamplesAndCountsIt) {
    m_pDevice->setSampleRate(1000000);
    auto pWorker = std::make_shared<TestNetworkWorker>();
    m_pStream->addWorker(pWorker);
    ASSERT_EQ(SOUNDDEVICE_ERROR_OK, m_pDevice->open(false, 2));
    const QSharedPointer<FIFO<CSAMPLE>> pFifo = pWorker->getOutputFifo();
    // Leaves room for 64 samples, whatever the capacity of the FIFO. The buffer written next has
    // 128, so half of it does not fit.
    const std::vector<CSAMPLE> filler(pFifo->writeAvailable() - kFrames, 0.1f);
    pFifo->write(filler.data(), static_cast<SINT>(filler.size()));
    LogLevelScope level(3);
    MessageCapture capture;
    advance(kFrames);
    m_pDevice->writeProcess();
    EXPECT_EQ(1, capture.count("write: worker buffer full, losing samples"));
    EXPECT_EQ(1, pWorker->getOverflowCount());
    EXPECT_EQ(0, pFifo->writeAvailable());
    // Just the frames that found room are counted: 64 samples are 32 frames.
    EXPECT_EQ(kFrames / 2, pWorker->getFramesWritten());
    // The FIFO holds far more than 8192 frames: the worker is told.
    EXPECT_EQ(1, pWorker->m_outputAvailable.load());
}

// The clock thread runs the engine and feeds a worker whose own thread
// drains its FIFO, while the GUI side adds and removes another worker.
TEST_F(SoundDeviceNetworkTest, TheClockThreadFeedsWorkersOnTheirThreads) {
    m_pClock.reset(); // the real clock
    ChannelHandleFactory factory;
    deleteSoundControls();
    auto pMaster = std::make_unique<TestEngineMaster>(config(), "[Master]", nullptr, &factory, false);
    auto* pChannel = new MockEngineChannel(pMaster->registerChannelGroup("[Channel1]"),
            EngineChannel::CENTER);
    pChannel->setMaster(true);
    pChannel->m_value = 0.5f;
    pMaster->addChannel(pChannel);
    // The fixture's device points to the fixture's first manager, so it has to go before that
    // manager is replaced.
    m_pDevice.reset();
    m_pManager = std::make_unique<SoundManager>(config(), pMaster.get(), &m_backend);
    const AudioOutput record(AudioPath::RECORD_BROADCAST, 0, 2, 0);
    m_pManager->registerOutput(record, pMaster.get());
    SoundManagerConfig soundConfig = m_pManager->getConfig();
    soundConfig.clearOutputs();
    soundConfig.setAudioBufferSizeIndex(1);
    // No card was added to the fake backend, so the last device in the list is the network device.
    soundConfig.addOutput(m_pManager->devices().last()->getDeviceId(), record);

    auto pWorker = std::make_shared<TestNetworkWorker>();
    // This is the manager's own stream, not m_pStream of the fixture. A worker added to the other
    // one would get nothing.
    const QSharedPointer<EngineNetworkStream> pStream = m_pManager->getNetworkStream();
    pStream->addWorker(pWorker);
    // These are shared between the draining thread and the test thread, hence atomic. The thread
    // just records what it sees, and the expectations are checked after it has been joined.
    std::atomic<bool> stop{false};
    std::atomic<long> drained{0};
    std::atomic<bool> wrongSample{false};
    const QSharedPointer<FIFO<CSAMPLE>> pFifo = pWorker->getOutputFifo();
    std::thread worker([&] {
        std::vector<CSAMPLE> buffer(4096);
        while (!stop.load()) {
            const SINT n = pFifo->read(buffer.data(), 4096);
            for (SINT i = 0; i < n; ++i) {
                // The channel plays 0.5 and inserted silence is 0, so a value outside 0 to 1 means
                // damaged samples.
                if (buffer[i] < 0.0f || buffer[i] > 1.0f) {
                    wrongSample = true;
                }
            }
            drained.fetch_add(n);
            // An empty FIFO returns 0 samples; the pause keeps the loop from spinning on it.
            QThread::usleep(200);
        }
    });

    ASSERT_EQ(SOUNDDEVICE_ERROR_OK, m_pManager->setConfig(soundConfig));
    // Changes the list of workers 20 times over roughly 40 ms while the clock thread is using the
    // stream.
    for (int round = 0; round < 20; ++round) {
        auto pOther = std::make_shared<TestNetworkWorker>();
        pStream->addWorker(pOther);
        QThread::msleep(2);
        pStream->removeWorker(pOther);
    }
    // Waits for 2048 samples, which are 1024 stereo frames, and gives up after about 2 seconds so
    // that a stalled stream ends in a failed expectation.
    for (int i = 0; i < 2000 && drained.load() < 2048; ++i) {
        QThread::msleep(1);
    }
    // The order matters: the devices close first so that no new samples arrive, then the reader is
    // stopped and joined, and after that the worker is removed and the results are read.
    m_pManager->closeDevices();
    stop = true;
    worker.join();
    pStream->removeWorker(pWorker);
    EXPECT_LE(2048, drained.load());
    EXPECT_FALSE(wrongSample.load());
    // Shows that the clock thread really ran the engine and did not merely feed silence to the
    // worker.
    EXPECT_LT(0, pChannel->m_calls.process);
    // The manager is a member of the fixture and would outlive pMaster, a local it points to, so
    // it is destroyed here.
    m_pManager.reset();
}

} // namespace
