/*
 * Checks how EngineNetworkStream hands out worker slots, reads its input and derives its time.
 * Workers are added to a stream, get their output FIFO and sample rate from it, and are let go
 * again by removeWorker. The reading tests use a stream with input channels, and one of them
 * replaces the clock with a fake so that the frame counts are exact. The last two tests run real
 * threads against the clock and against the slots.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <memory>
#include <thread>

#include "engine/sidechain/enginenetworkstream.h"
#include "engine/sidechain/networkoutputstreamworker.h"
#include "test/unit/messagecapture.h"
#include "test/unit/testnetworkworker.h"
#include "util/performancetimer.h"

namespace {

TEST(EngineNetworkStreamTest, AWorkerGetsItsFifoAndStarts) {
    EngineNetworkStream stream(2, 0);
    stream.startStream(48000);
    auto pWorker = std::make_shared<TestNetworkWorker>();
    stream.addWorker(pWorker);
    ASSERT_TRUE(pWorker->getOutputFifo());
    EXPECT_EQ(65536, pWorker->getOutputFifo()->writeAvailable());
    EXPECT_EQ(48000.0, pWorker->getSampleRate());
    EXPECT_EQ(2, pWorker->getNumOutputChannels());
    const auto workers = stream.getWorkers();
    // The list has an entry for each slot, used or not; free slots are null.
    ASSERT_EQ(static_cast<size_t>(EngineNetworkStream::kWorkerSlots), workers.size());
    EXPECT_EQ(pWorker, workers[0]);
    EXPECT_EQ(nullptr, workers[1]);
    stream.stopStream();
    EXPECT_EQ(0.0, pWorker->getSampleRate());
}

TEST(EngineNetworkStreamTest, SlotRules) {
    EngineNetworkStream stream(2, 0);
    std::vector<std::shared_ptr<TestNetworkWorker>> workers;
    for (int i = 0; i < EngineNetworkStream::kWorkerSlots; ++i) {
        workers.push_back(std::make_shared<TestNetworkWorker>());
        stream.addWorker(workers.back());
    }
    // Created once the slots are full, so the counts below start with the worker that finds no
    // room.
    MessageCapture capture;
    auto pExtra = std::make_shared<TestNetworkWorker>();
    stream.addWorker(pExtra);
    EXPECT_EQ(1, capture.count("addWorker: can't add worker: no free slot left in internal list"));
    EXPECT_FALSE(pExtra->getOutputFifo());

    stream.removeWorker(workers[3]);
    EXPECT_FALSE(capture.contains("worker not found"));
    EXPECT_EQ(nullptr, stream.getWorkers()[3]);
    // The slot is already empty, so a second removal finds nothing and logs the error.
    stream.removeWorker(workers[3]);
    EXPECT_EQ(1, capture.count("removeWorker: ERROR: worker not found"));

    // A null worker, or a stream without outputs: nothing, no message.
    const int messages = capture.messages().size();
    // Slot 3 is free at this point, so a full list cannot be what turns the null worker away.
    stream.addWorker(nullptr);
    EngineNetworkStream silent(0, 0);
    auto pQuiet = std::make_shared<TestNetworkWorker>();
    silent.addWorker(pQuiet);
    EXPECT_EQ(messages, capture.messages().size());
    EXPECT_FALSE(pQuiet->getOutputFifo());
    EXPECT_EQ(nullptr, stream.getWorkers()[3]);
}

TEST(EngineNetworkStreamTest, ReadingZeroFillsAShortfall) {
    EngineNetworkStream stream(2, 2);
    ASSERT_NE(nullptr, stream.inputFifo());
    // The FIFO counts samples while read counts frames: 512 frames of two channels ask for 1024
    // samples, and only 1000 are waiting.
    std::vector<CSAMPLE> waiting(1000, 0.5f);
    stream.inputFifo()->write(waiting.data(), 1000);
    // Prefilled with 9 so that the zeros from sample 1000 on must have been written by read.
    std::vector<CSAMPLE> buffer(1024, 9);
    LogLevelScope level(3);
    MessageCapture capture;
    stream.read(buffer.data(), 512);
    EXPECT_EQ(0.5f, buffer[999]);
    EXPECT_EQ(0.0f, buffer[1000]);
    EXPECT_EQ(0.0f, buffer[1023]);
    // The message gives the whole request of 1024 samples, not the 24 that were short.
    EXPECT_EQ(1, capture.count("write: flushed 1024 samples"));
}

TEST(EngineNetworkStreamTest, ReadExpectedKeepsPaceWithTheClock) {
    // Must exist before startStream, so that the start of the stream is taken from the fake clock
    // too.
    FakeNetworkClock clock;
    EngineNetworkStream stream(2, 2);
    stream.startStream(44100);
    FakeNetworkClock::advance(1000000);
    EXPECT_EQ(1000000, stream.getStreamTimeUs());
    EXPECT_EQ(44100, stream.getReadExpected());
    std::vector<CSAMPLE> buffer(2 * 44100);
    // One second at 44100 Hz expects 44100 frames. Nothing was written to the input, yet the 44000
    // requested frames count as read, which leaves 100.
    stream.read(buffer.data(), 44000);
    EXPECT_EQ(100, stream.getReadExpected());
}

TEST(EngineNetworkStreamTest, TheClockAddsTheTimerBetweenSystemTimeSteps) {
    // The caller keeps the last system time and the timer between calls. Starting at -1 makes 5000
    // a new step, so the first result is the system time itself.
    qint64 last = -1;
    PerformanceTimer timer;
    EXPECT_EQ(5000, EngineNetworkStream::networkTimeUs(5000, &last, &timer));
    QThread::usleep(3000);
    const qint64 within = EngineNetworkStream::networkTimeUs(5000, &last, &timer);
    // The sleep sets the lower bound; the upper one is a full second wide, to leave room for a
    // slow machine.
    EXPECT_LE(5000 + 3000, within);
    EXPECT_GT(5000 + 1000000, within);
    // A new step of the system time restarts from it.
    EXPECT_EQ(7000, EngineNetworkStream::networkTimeUs(7000, &last, &timer));
    // The timer restarted with the step to 7000; had it run on, it would still contain the 3000
    // microseconds slept above.
    EXPECT_GT(100, EngineNetworkStream::networkTimeUs(7000, &last, &timer) - 7000);
}

TEST(EngineNetworkStreamTest, TheClockIsUsableFromManyThreads) {
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&failed] {
            // Each thread compares its own readings only; no order between threads is assumed.
            qint64 previous = EngineNetworkStream::getNetworkTimeUs();
            for (int i = 0; i < 2000; ++i) {
                const qint64 now = EngineNetworkStream::getNetworkTimeUs();
                // The system clock may be set back; a reading never jumps
                // by more than that.
                if (now < previous - 1000000) {
                    failed = true;
                }
                previous = now;
            }
        });
    }
    // Joined before the flag is read and goes out of scope, as the threads hold a reference to it.
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_FALSE(failed.load());
}

// The engine thread reads the slots while the GUI thread adds and removes
// workers; a removed worker is never used after removeWorker returned.
TEST(EngineNetworkStreamTest, WorkersComeAndGoWhileTheEngineRuns) {
    EngineNetworkStream stream(2, 0);
    std::atomic<bool> stop{false};
    std::thread engine([&] {
        while (!stop.load()) {
            // Opened anew for each pass, so it is released between passes; the plain worker
            // pointers are used only while it is open.
            const EngineNetworkStream::WorkerAccess access(stream);
            for (int i = 0; i < access.size(); ++i) {
                NetworkOutputStreamWorker* pWorker = access.at(i);
                if (pWorker) {
                    pWorker->addFramesWritten(1);
                }
            }
        }
    });
    for (int round = 0; round < 200; ++round) {
        auto pWorker = std::make_shared<TestNetworkWorker>();
        stream.addWorker(pWorker);
        stream.removeWorker(pWorker);
        // The stream let go, the worker dies here with the last owner.
        EXPECT_EQ(1, pWorker.use_count());
    }
    stop = true;
    // The engine thread uses the stream by reference, so it has to end before the stream is
    // destroyed.
    engine.join();
}

} // namespace
