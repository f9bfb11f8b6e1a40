/*
 * Provokes engine warnings on a thread marked as the sound callback's and checks that giving them
 * neither allocates nor locks, and that their text is logged only later. In the table test each
 * case is built on the unmarked thread, provoked and counted on the marked one, and then logged by
 * the scheduler after runWorkers wakes it. The other two tests call logPending themselves, to
 * check how repeats are merged into one line and that no count is lost or doubled while other
 * threads keep warning.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "engine/cachingreader.h"
#include "engine/engineworkerscheduler.h"
#include "engine/loopingcontrol.h"
#include "engine/ratecontrol.h"
#include "engine/readaheadmanager.h"
#include "engine/sync/enginesync.h"
#include "engine/sync/internalclock.h"
#include "test/tarvotest.h"
#include "test/unit/allocationcounter.h"
#include "test/unit/fixedsyncable.h"
#include "test/unit/lockcounter.h"
#include "test/unit/messagecapture.h"
#include "util/logger.h"
#include "util/realtimethread.h"
#include "util/realtimewarning.h"

// A warning given on the sound callback thread is only counted there, and
// the engine's scheduler thread logs it after the callback.
namespace {

struct Counts {
    long allocations = 0;
    long locks = 0;
};

// Runs f on this thread marked as the sound callback's, counting.
Counts onRealtimeThread(const std::function<void()>& f) {
    // The mark lasts until the function returns, while the flags are up only around f. What
    // marking and unmarking the thread costs is therefore left out of the counts.
    tarvo::ScopedRealtimeThread realtime;
    t_allocations = 0;
    t_locks = 0;
    t_countAllocations = true;
    t_countLocks = true;
    f();
    t_countLocks = false;
    t_countAllocations = false;
    return Counts{t_allocations, t_locks};
}

// Waits (spinning the event loop) until the capture holds the text.
bool waitForMessage(const MessageCapture& capture, const QString& text) {
    // A message that never comes fails the test after five seconds instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!capture.contains(text)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A loop whose end is always inside the next read, jumping back to 0.
class EndlessLoopControl : public LoopingControl {
  public:
    EndlessLoopControl()
            : LoopingControl("[Channel1]", UserSettingsPointer()) {
    }
    // The trigger moves along with the position, always 100 samples ahead, so a forward read of
    // 1024 samples meets it wherever it starts.
    double nextTrigger(bool, double currentSample, double* pTarget) override {
        *pTarget = 0.0;
        return currentSample + 100.0;
    }
};

// Starts a scheduler thread for every test, but it has warnings to log only when a test leaves
// them pending. The scheduler is declared last and so destroyed first, while the control and the
// buffer still exist.
class RealtimeWarningTest : public TarvoTest {
  protected:
    RealtimeWarningTest()
            : m_sampleRate(ConfigKey("[Master]", "samplerate")),
              m_buffer(4096) {
        m_sampleRate.set(44100);
        m_scheduler.start();
    }

    ControlObject m_sampleRate;
    std::vector<CSAMPLE> m_buffer;
    EngineWorkerScheduler m_scheduler;
};

// A case has two stages. setUp may allocate and lock as it likes, and the function it returns is
// the only part that is measured, so whatever the provocation needs must be built before that.
struct WarningCase {
    const char* name;
    // Off the real-time thread: builds what the provocation needs.
    std::function<std::function<void()>()> setUp;
    const char* text;
};

TEST_F(RealtimeWarningTest, EachEngineWarningIsCountedThereAndLoggedByTheScheduler) {
    // The returned functions refer to these holders, so the objects have to outlive setUp. They
    // are declared ahead of the table and emptied at the end of each round.
    std::unique_ptr<LoopingControl> pLoops;
    std::unique_ptr<ReadAheadManager> pReadAhead;
    std::vector<std::unique_ptr<ControlObject>> controls;
    std::unique_ptr<RateControl> pRateControl;
    std::unique_ptr<EngineSync> pSync;
    std::unique_ptr<ControlProxy> pBpm;
    FixedSyncable deck;
    CSAMPLE* const pBuffer = m_buffer.data();
    std::unique_ptr<CachingReader> pReader;
    const std::vector<WarningCase> cases = {
            {"a read of an odd sample",
                    [&] {
                        pReader = std::make_unique<CachingReader>("[Channel1]", config());
                        // The start sample 1 is odd and so not on a frame boundary, while the
                        // count of 2 is fine. The expected text repeats all three arguments, which
                        // also checks the order in which they are filled in.
                        return [&] { pReader->read(1, 2, false, pBuffer); };
                    },
                    "CachingReader - Invalid arguments for read(): startSample = 1 "
                    "numSamples = 2 reverse = 0"},
            {"an odd read ahead",
                    [&] {
                        pReadAhead = std::make_unique<ReadAheadManager>(nullptr, nullptr);
                        return [&] { pReadAhead->getNextSamples(1.0, pBuffer, 1023); };
                    },
                    "ERROR: Non-even requested_samples to ReadAheadManager::getNextSamples"},
            {"a negative read ahead",
                    [&] {
                        pReadAhead = std::make_unique<ReadAheadManager>(nullptr, nullptr);
                        // -2 is even, so this request is wrong only by its sign and does not
                        // repeat the case above.
                        return [&] { pReadAhead->getNextSamples(1.0, pBuffer, -2); };
                    },
                    "Need negative samples in ReadAheadManager::getNextSamples. Ignoring read"},
            {"a loop jump without audio to fade into",
                    [&] {
                        pLoops = std::make_unique<EndlessLoopControl>();
                        // The manager keeps using the loop control by its bare pointer, so pLoops
                        // has to stay alive as long as pReadAhead does.
                        pReadAhead = std::make_unique<ReadAheadManager>(nullptr, pLoops.get());
                        return [&] { pReadAhead->getNextSamples(1.0, pBuffer, 1024); };
                    },
                    "ERROR: Couldn't get all needed samples for crossfade."},
            {"a read log that nobody consumes",
                    [&] {
                        pReadAhead = std::make_unique<ReadAheadManager>(nullptr, nullptr);
                        return [&] {
                            // Alternating directions never merge.
                            for (int i = 0; i < 1100; ++i) {
                                // Even rounds read forwards and odd ones backwards, one frame
                                // each, which makes 1100 separate entries. That number has to stay
                                // above what the log can hold, or nothing is dropped and the case
                                // fails.
                                pReadAhead->getNextSamples(i % 2 ? -1.0 : 1.0, pBuffer, 2);
                            }
                        };
                    },
                    "Read log full: dropping the oldest entry"},
            {"a position asked before any read",
                    [&] {
                        pReadAhead = std::make_unique<ReadAheadManager>(nullptr, nullptr);
                        // 100 samples are reported as consumed although this new manager has read
                        // none, so its log is empty.
                        return [&] { pReadAhead->getFilePlaypositionFromLog(0.0, 100.0); };
                    },
                    "No read ahead log entries to read from. Case not currently handled."},
            {"a sync follower without a tempo control",
                    [&] {
                        for (const char* item : {"slip_enabled", "sync_mode"}) {
                            controls.emplace_back(new ControlObject(ConfigKey("[Channel1]", item)));
                        }
                        // The rate control is given no tempo control, which is the null the
                        // message speaks of. The sync mode is set only afterwards, still outside
                        // the measured part.
                        pRateControl = std::make_unique<RateControl>("[Channel1]", config());
                        ControlObject::set(ConfigKey("[Channel1]", "sync_mode"), 1.0);
                        return [&] {
                            bool scratching = false;
                            bool reverse = false;
                            pRateControl->calculateSpeed(
                                    1.0, 1.0, false, 1024, &scratching, &reverse);
                        };
                    },
                    "ERROR: calculateRate m_pBpmControl is null during master sync"},
            {"a master that does not know it",
                    [&] {
                        pSync = std::make_unique<EngineSync>(config());
                        pSync->addSyncableDeck(&deck);
                        pSync->requestSyncMode(&deck, SYNC_MASTER);
                        // Changes the deck's mode behind the back of EngineSync, which still holds
                        // it as master from the request above. The next request then finds a
                        // master whose own mode says follower.
                        deck.m_mode = SYNC_FOLLOWER;
                        return [&] { pSync->requestSyncMode(&deck, SYNC_MASTER); };
                    },
                    "m_pMasterSyncable is a syncable that does not think it is master."},
            {"a clock without a sample rate",
                    [&] {
                        pSync = std::make_unique<EngineSync>(config());
                        ControlObject::set(ConfigKey("[InternalClock]", "bpm"), 120.0);
                        // With a sample rate of 0 a beat at 120 bpm comes to 0 samples, whatever
                        // the buffer size.
                        return [&] { pSync->getInternalClock()->onCallbackEnd(0, 1024); };
                    },
                    "ERROR: Calculated <= 0 samples per beat which is impossible."},
            {"a clock tempo without a beat length",
                    [&] {
                        pSync = std::make_unique<EngineSync>(config());
                        ControlObject::set(ConfigKey("[InternalClock]", "bpm"), 120.0);
                        // The same provocation as in the case before: one callback gives both
                        // warnings, and this case looks for the second.
                        return [&] { pSync->getInternalClock()->onCallbackEnd(0, 1024); };
                    },
                    "WARNING: Tried to set samples per beat <=0"},
            {"a zero clock tempo set on the engine thread",
                    [&] {
                        pSync = std::make_unique<EngineSync>(config());
                        ControlObject::set(ConfigKey("[InternalClock]", "bpm"), 120.0);
                        // The proxy is created here because creating it is not part of what is
                        // measured. Only the set runs on the marked thread.
                        pBpm = std::make_unique<ControlProxy>("[InternalClock]", "bpm");
                        return [&] { pBpm->set(0.0); };
                    },
                    "WARNING: Master bpm reported to be zero, internal clock guessing 124bpm"},
            {"a clock whose beat has no length",
                    [&] {
                        pSync = std::make_unique<EngineSync>(config());
                        InternalClock* pClock = pSync->getInternalClock();
                        ControlObject::set(ConfigKey("[InternalClock]", "bpm"), 120.0);
                        // At no sample rate a new tempo leaves a beat of
                        // no length until the next callback.
                        pClock->onCallbackEnd(0, 1024);
                        ControlObject::set(ConfigKey("[InternalClock]", "bpm"), 130.0);
                        // pClock is a local of setUp and is therefore captured by value. A
                        // reference to it would dangle by the time the function runs.
                        return [pClock] { pClock->getBeatDistance(); };
                    },
                    "ERROR: InternalClock beat length should never be less than zero"},
    };
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QString::fromUtf8(c.text);
        // setUp comes before the capture on purpose of order: warnings given while building are
        // written at once on this unmarked thread, as in the last case, and must not pass for the
        // one provoked below.
        const std::function<void()> provoke = c.setUp();
        MessageCapture capture;
        const Counts counts = onRealtimeThread(provoke);
        EXPECT_EQ(0, counts.allocations);
        EXPECT_EQ(0, counts.locks);
        // The scheduler has not been woken for this warning yet, so the text must still be
        // missing. This check has to stay ahead of runWorkers.
        EXPECT_FALSE(capture.contains(text)) << "logged on the engine thread";
        // The end of the callback wakes the scheduler without waiting.
        const Counts wake = onRealtimeThread([&] { m_scheduler.runWorkers(); });
        EXPECT_EQ(0, wake.allocations);
        EXPECT_TRUE(waitForMessage(capture, text)) << "the warning was never logged";
        // Users go before what they use: the read ahead manager holds a bare pointer to the loop
        // control. Emptying everything also lets the next case create controls under the same keys
        // again.
        pBpm.reset();
        pSync.reset();
        pRateControl.reset();
        controls.clear();
        pReadAhead.reset();
        pLoops.reset();
        pReader.reset();
    }
}

// The name given here is the prefix of every line that the tests below search for.
const tarvo::Logger kLogger("RealtimeWarningTest");

// Repeats are one line with their number and the last value; what comes
// after the report is reported again.
TEST_F(RealtimeWarningTest, RepeatsAreReportedOnceWithTheLastValue) {
    // Static, so the lambdas can use it without capturing it.
    static tarvo::RealtimeWarning s_warning(kLogger, "Lost %1 frames");
    MessageCapture capture;
    const Counts counts = onRealtimeThread([] {
        for (int frames = 1; frames <= 5; ++frames) {
            // Gives 100, 200, 300, 400 and 500. The one line expected below carries the last
            // value, 500, and the number of calls, 5.
            s_warning.warn(frames * 100);
        }
    });
    EXPECT_EQ(0, counts.allocations);
    EXPECT_EQ(0, counts.locks);
    EXPECT_TRUE(tarvo::RealtimeWarning::pending());
    // Nothing in this test calls runWorkers, so the reporting is done here. The result is 1
    // although five warnings were given: repeats of one warning are reported together.
    EXPECT_EQ(1, tarvo::RealtimeWarning::logPending());
    EXPECT_EQ(1, capture.count("Lost")) << capture.messages().join('\n').toStdString();
    EXPECT_TRUE(capture.contains("RealtimeWarningTest - Lost 500 frames (5 times)"))
            << capture.messages().join('\n').toStdString();
    EXPECT_FALSE(tarvo::RealtimeWarning::pending());
    EXPECT_EQ(0, tarvo::RealtimeWarning::logPending()) << "nothing new";

    onRealtimeThread([] { s_warning.warn(7); });
    EXPECT_EQ(1, tarvo::RealtimeWarning::logPending());
    EXPECT_TRUE(capture.contains("RealtimeWarningTest - Lost 7 frames"));
    // The line from the first report and this one. A repeated report of the earlier five would
    // make it 3.
    EXPECT_EQ(2, capture.count("Lost"));

    // Off the real-time thread it is written at once.
    s_warning.warn(9);
    EXPECT_TRUE(capture.contains("RealtimeWarningTest - Lost 9 frames"));
    EXPECT_FALSE(tarvo::RealtimeWarning::pending());
}

// Two engine threads count one warning at once while a reporter logs:
// every count is logged exactly once.
TEST_F(RealtimeWarningTest, NoCountIsLostOrLoggedTwice) {
    // Each thread counts into a warning of its own, and both are emptied by the same logPending
    // calls.
    static tarvo::RealtimeWarning s_first(kLogger, "first %1");
    static tarvo::RealtimeWarning s_second(kLogger, "second %1");
    constexpr int kCounts = 20000;
    MessageCapture capture;
    std::atomic<int> running{2};
    auto engine = [&](tarvo::RealtimeWarning* pWarning) {
        // Each thread needs its own mark. Without it warn would write every line at once and there
        // would be no pending counts to test.
        tarvo::ScopedRealtimeThread realtime;
        for (int i = 0; i < kCounts; ++i) {
            pWarning->warn(i);
        }
        // Comes after the last warning, so once the loop below sees 0 all counts have been made.
        running.fetch_sub(1);
    };
    std::thread first(engine, &s_first);
    std::thread second(engine, &s_second);
    while (running.load() > 0) {
        // Runs while the threads are still counting, so a report can fall between any two
        // warnings. How the counts are split over the lines differs from run to run.
        tarvo::RealtimeWarning::logPending();
    }
    first.join();
    second.join();
    // Picks up what was counted after the last pass of the loop. Without it the totals could fall
    // short though nothing was lost.
    tarvo::RealtimeWarning::logPending();
    for (const char* name : {"first", "second"}) {
        SCOPED_TRACE(name);
        int total = 0;
        for (const QString& message : capture.messages()) {
            if (!message.contains(QStringLiteral("RealtimeWarningTest - %1 ").arg(name))) {
                continue;
            }
            const int open = message.indexOf(QStringLiteral(" ("));
            // A line ending in " (37 times)" leaves "37 times)" after the bracket, and its first
            // word gives 37. A line without a bracket stands for a single warning and adds 1.
            total += open < 0 ? 1 : message.mid(open + 2).section(' ', 0, 0).toInt();
        }
        // However the lines were split, they must add up to 20000 for each name. Less means a lost
        // count, more means one logged twice.
        EXPECT_EQ(kCounts, total);
    }
}

} // namespace
