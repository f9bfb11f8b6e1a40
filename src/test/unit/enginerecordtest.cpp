/*
 * Drives the engine's side of a FLAC recording and counts the locks and allocations made by its
 * writes alone. Sine blocks go from this thread into the side chain, whose own thread hands them
 * to the recorder, while a signal spy shows that recorded bytes are being reported. The counts are
 * taken per write and summed over the run.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <chrono>
#include <thread>

#include "control/controlobject.h"
#include "engine/sidechain/enginesidechain.h"
#include "recording/recordingmanager.h"
#include "test/tarvotest.h"
#include "test/unit/allocationcounter.h"
#include "test/unit/encodertesthelpers.h"
#include "test/unit/lockcounter.h"

namespace {

class EngineRecordTest : public TarvoTest {};

// The engine's side of a recording: while the recorder encodes on the side
// chain's thread, the engine's writes take no lock, allocate nothing and
// never wait.
TEST_F(EngineRecordTest, EngineWritesNeverLockOrAllocateWhileTheRecorderEncodes) {
    ControlObject samplerate(ConfigKey("[Master]", "samplerate"));
    samplerate.set(44100);
    config()->setValue(ConfigKey("[Recording]", "Directory"), testDataDir().filePath("recordings"));
    config()->setValue(ConfigKey("[Recording]", "Encoding"), QString("FLAC"));
    config()->setValue(ConfigKey("[Recording]", "FLAC_COMPRESSION"), 8);
    // The manager gets a raw pointer, so the side chain is declared first and, by reverse
    // destruction, outlives it.
    auto pSideChain = std::make_unique<EngineSideChain>(config());
    RecordingManager manager(config(), pSideChain.get());
    QSignalSpy bytes(&manager, &RecordingManager::bytesRecorded);
    manager.startRecording();

    constexpr int kFrames = 1024;
    const std::vector<float> block = encodertest::stereoSine(kFrames, 440.0, 44100, 0.5f);
    long locks = 0;
    long allocations = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 1500; ++i) {
        // Counting is open only around the write, so locks taken by the sleep or by event handling
        // do not enter the sum.
        t_locks = 0;
        t_countLocks = true;
        allocations += allocationsOf([&] { pSideChain->writeSamples(block.data(), kFrames); });
        t_countLocks = false;
        locks += t_locks;
        // About 40 times real time: the recorder keeps busy.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        if (i % 100 == 0) {
            QCoreApplication::processEvents();
        }
    }
    const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(0, locks);
    EXPECT_EQ(0, allocations);
    QCoreApplication::processEvents();
    // Allows up to 50 waits of 100 ms, five seconds in all, and stops early at the tenth signal.
    for (int i = 0; i < 50 && bytes.count() < 10; ++i) {
        bytes.wait(100);
    }
    // The recorder did encode meanwhile.
    EXPECT_GE(bytes.count(), 10) << seconds;
    manager.stopRecording();
}

} // namespace
