#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "control/controlobject.h"
#include "engine/enginebuffer.h"
#include "engine/engineworkerscheduler.h"
#include "test/tarvotest.h"
#include "test/unit/allocationcounter.h"
#include "test/unit/lockcounter.h"
#include "test/unit/playingdecks.h"
#include "test/unit/signalcounter.h"

// The master mixer's callback, run on a thread marked as the sound
// callback's, allocates nothing and takes no lock on the common paths of
// a set: decks playing with beat maps, listeners on another thread,
// sync, loops and a change of the sample rate.
namespace {

struct Counts {
    long allocations = 0;
    long locks = 0;
};

std::ostream& operator<<(std::ostream& out, const Counts& counts) {
    return out << counts.allocations << " allocations and " << counts.locks << " locks";
}

void set(const QString& group, const char* item, double value) {
    ControlObject::set(ConfigKey(group, item), value);
}

double get(const QString& group, const char* item) {
    return ControlObject::get(ConfigKey(group, item));
}

class EngineRealtimeProofTest : public TarvoTest {
  protected:
    EngineRealtimeProofTest()
            : m_pDecks(std::make_unique<PlayingDecks>(config())) {
    }

    // Plays the decks; false (with the reason) when they do not play.
    bool start(PlayingDecks::Keylock keylock = PlayingDecks::Keylock::Off, int decks = 4) {
        PlayingDecks::Options options;
        options.decks = decks;
        options.keylock = keylock;
        const QString error = m_pDecks->start(options);
        if (!error.isEmpty()) {
            ADD_FAILURE() << error.toStdString();
            return false;
        }
        return true;
    }

    // Callbacks on the main thread, which is not marked: what a setting
    // changed there needs to settle.
    void settle(int callbacks = 20) {
        for (int i = 0; i < callbacks; ++i) {
            m_pDecks->process();
            QCoreApplication::processEvents();
        }
    }

    // The callbacks on the engine thread, counting what they allocate and
    // lock there, while this thread runs its event loop. They come apart,
    // as a device's do, and each waits (uncounted) until the readers hold
    // what it plays, however busy the machine.
    // No signal is emitted there either: one emitted outside its sender's
    // thread locks each receiver's connection mutex.
    Counts countCallbacks(int callbacks) {
        Counts counts;
        bool readersKeptUp = true;
        long emissions = 0;
        std::string emitters;
        const std::function<void()> job = [&] {
            t_allocations = 0;
            t_locks = 0;
            t_signals = 0;
            for (int i = 0; i < callbacks; ++i) {
                readersKeptUp = m_pDecks->waitForReaders() && readersKeptUp;
                t_countAllocations = true;
                t_countLocks = true;
                t_countSignals = true;
                m_pDecks->process();
                t_countSignals = false;
                t_countLocks = false;
                t_countAllocations = false;
                std::this_thread::sleep_for(PlayingDecks::kCallbackGap);
            }
            counts = Counts{t_allocations, t_locks};
            emissions = t_signals;
            for (long i = 0; i < std::min<long>(emissions, kKeptSignalEmissions); ++i) {
                emitters += " " + signalName(t_signalEmissions[static_cast<std::size_t>(i)]);
            }
        };
        m_engine.run(job);
        EXPECT_TRUE(readersKeptUp) << "a reader did not serve its deck";
        EXPECT_EQ(0, emissions) << emitters;
        return counts;
    }

    // The engine thread's first callback sets up what Qt keeps per thread
    // (a new thread's first signal makes its thread data); that happens
    // once per sound device start, so it is shown, not judged.
    void firstCallbackOnTheEngineThread() {
        const Counts first = countCallbacks(1);
        std::printf("the engine thread's first callback: %ld allocations, %ld locks\n",
                first.allocations,
                first.locks);
    }

    const SignalCounter m_signalCounter;
    std::unique_ptr<PlayingDecks> m_pDecks;
    RealtimeEngineThread m_engine;
};

TEST_F(EngineRealtimeProofTest, FourDecksWithBeatMapsPlay) {
    struct Case {
        const char* name;
        PlayingDecks::Keylock keylock;
    };
    for (const Case& c : {Case{"linear", PlayingDecks::Keylock::Off},
                 Case{"SoundTouch keylock", PlayingDecks::Keylock::SoundTouch},
                 Case{"Rubber Band keylock", PlayingDecks::Keylock::RubberBand}}) {
        SCOPED_TRACE(c.name);
        m_pDecks = std::make_unique<PlayingDecks>(config());
        ASSERT_TRUE(start(c.keylock));
        firstCallbackOnTheEngineThread();
        const Counts counts = countCallbacks(300);
        EXPECT_EQ(0, counts.allocations) << counts;
        EXPECT_EQ(0, counts.locks) << counts;
        EXPECT_TRUE(m_pDecks->audible());
        for (int i = 0; i < 4; ++i) {
            const QString deck = PlayingDecks::group(i);
            EXPECT_NEAR(PlayingDecks::tempo(i), get(deck, "local_bpm"), 0.5)
                    << "the deck plays with its beat map";
            EXPECT_NEAR(get(deck, "local_bpm") * 1.02, get(deck, "bpm"), 1e-6);
        }
    }
}

// A proxy on the main thread in automatic mode, and one queued, on every
// control of the decks, the master and the internal clock: the engine's
// writes (positions, beat_active, meters, the clock's beat distance) reach
// them without the callback allocating or locking. (The test tone's meters
// hardly move, so hearing them is not asked.)
TEST_F(EngineRealtimeProofTest, ListenersOnAnotherThreadCostTheCallbackNothing) {
    ASSERT_TRUE(start());
    const QStringList groups = {PlayingDecks::group(0),
            PlayingDecks::group(1),
            PlayingDecks::group(2),
            PlayingDecks::group(3),
            QStringLiteral("[Master]"),
            QStringLiteral("[InternalClock]")};
    ControlListeners autoListeners(groups, Qt::AutoConnection);
    ControlListeners queuedListeners(groups, Qt::QueuedConnection);
    ASSERT_GT(autoListeners.size(), 400) << "every control of the groups";
    firstCallbackOnTheEngineThread();
    const Counts counts = countCallbacks(300);
    EXPECT_EQ(0, counts.allocations) << counts;
    EXPECT_EQ(0, counts.locks) << counts;

    // The listeners hear the engine from their own thread.
    // A limit only against a hang: on a busy machine delivery can be slow.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto heard = [&](const ControlListeners& listeners) {
        for (int i = 0; i < 4; ++i) {
            if (listeners.changesOf(PlayingDecks::group(i), "playposition") <= 0 ||
                    listeners.changesOf(PlayingDecks::group(i), "beat_active") <= 0) {
                return false;
            }
        }
        return listeners.changesOf("[InternalClock]", "beat_distance") > 0;
    };
    while (!(heard(autoListeners) && heard(queuedListeners)) &&
            std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(heard(autoListeners));
    EXPECT_TRUE(heard(queuedListeners));
}

// A synced follower with keylock off and a pitch adjust runs through
// SoundTouch, whose pitch follows the synced rate every callback.
TEST_F(EngineRealtimeProofTest, ASyncedFollowerWithAPitchAdjustPlays) {
    ASSERT_TRUE(start(PlayingDecks::Keylock::Off, 2));
    const QString master = PlayingDecks::group(0);
    const QString follower = PlayingDecks::group(1);
    set(master, "sync_master", 1.0);
    set(follower, "sync_enabled", 1.0);
    set(follower, "keylock", 0.0);
    set(follower, "pitch_adjust", 1.0);
    settle();
    ASSERT_NEAR(get(master, "bpm"), get(follower, "bpm"), 0.01) << "the follower is synced";
    firstCallbackOnTheEngineThread();
    const Counts counts = countCallbacks(300);
    EXPECT_EQ(0, counts.allocations) << counts;
    EXPECT_EQ(0, counts.locks) << counts;
    EXPECT_NEAR(get(master, "bpm"), get(follower, "bpm"), 0.01);
    EXPECT_NE(PlayingDecks::tempo(1), get(follower, "bpm"));
}

// Beat loops of one beat jump back several times during the run.
TEST_F(EngineRealtimeProofTest, BeatLoopsJump) {
    ASSERT_TRUE(start());
    for (int i = 0; i < 4; ++i) {
        set(PlayingDecks::group(i), "beatloop_size", 1.0);
        set(PlayingDecks::group(i), "beatloop_activate", 1.0);
    }
    settle();
    ASSERT_EQ(1.0, get(PlayingDecks::group(0), "loop_enabled"));
    const double loopStart = get(PlayingDecks::group(0), "loop_start_position");
    const double loopEnd = get(PlayingDecks::group(0), "loop_end_position");
    firstCallbackOnTheEngineThread();
    const Counts counts = countCallbacks(300);
    EXPECT_EQ(0, counts.allocations) << counts;
    EXPECT_EQ(0, counts.locks) << counts;
    // 300 callbacks of 512 frames are seven beats at 120 bpm: the deck is
    // still inside its loop.
    const double position = get(PlayingDecks::group(0), "playposition") *
            get(PlayingDecks::group(0), "track_samples");
    EXPECT_GE(position, loopStart - 4096);
    EXPECT_LE(position, loopEnd + 4096);
}

// Rubber Band keylock decks with the key shifted are seeked: each takes a
// stretcher prepared for it on another thread and plays on through it.
TEST_F(EngineRealtimeProofTest, RubberBandDecksSeekedWithTheKeyShifted) {
    ASSERT_TRUE(start(PlayingDecks::Keylock::RubberBand));
    for (int i = 0; i < 4; ++i) {
        set(PlayingDecks::group(i), "pitch_adjust", i % 2 ? 2.0 : -1.5);
    }
    settle();
    firstCallbackOnTheEngineThread();
    EngineWorkerScheduler* pScheduler = m_pDecks->master()->getWorkerScheduler();
    const auto allPrepared = [this] {
        for (const EngineBuffer* pBuffer : m_pDecks->buffers()) {
            if (!pBuffer->rubberBandPreparedForTest()) {
                return false;
            }
        }
        return true;
    };
    for (const double target : {0.5, 0.1, 0.3, 0.6}) {
        SCOPED_TRACE(target);
        // A hang guard only: the preparing threads are woken as a callback
        // would wake them.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!allPrepared() && std::chrono::steady_clock::now() < deadline) {
            pScheduler->runWorkers();
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(allPrepared()) << "no stretcher was prepared";
        for (int i = 0; i < 4; ++i) {
            set(PlayingDecks::group(i), "playposition", target);
        }
        const Counts counts = countCallbacks(60);
        EXPECT_EQ(0, counts.allocations) << counts;
        EXPECT_EQ(0, counts.locks) << counts;
        EXPECT_TRUE(m_pDecks->audible());
        for (int i = 0; i < 4; ++i) {
            // 60 callbacks of 512 frames at 1.02 are 0.071 of the 10 s track.
            const double position = get(PlayingDecks::group(i), "playposition");
            EXPECT_GT(position, target + 0.05);
            EXPECT_LT(position, target + 0.08);
        }
    }
}

// The sound device changes the sample rate while the decks play.
TEST_F(EngineRealtimeProofTest, ASampleRateChangeWhilePlaying) {
    ASSERT_TRUE(start(PlayingDecks::Keylock::SoundTouch));
    firstCallbackOnTheEngineThread();
    for (const double sampleRate : {48000.0, 96000.0, 44100.0}) {
        SCOPED_TRACE(sampleRate);
        set("[Master]", "samplerate", sampleRate);
        const Counts counts = countCallbacks(50);
        EXPECT_EQ(0, counts.allocations) << counts;
        EXPECT_EQ(0, counts.locks) << counts;
        EXPECT_TRUE(m_pDecks->audible());
    }
}

} // namespace
