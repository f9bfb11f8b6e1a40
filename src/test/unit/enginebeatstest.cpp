#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/enginebeats.h"
#include "track/beatgrid.h"
#include "track/track.h"

namespace {

constexpr int kSampleRate = 44100;
constexpr int kPauseSignal = SIGUSR1;

// Spins for about the microseconds on the monotonic clock; signal safe.
void spinFor(long micros) {
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    timespec now = start;
    while ((now.tv_sec - start.tv_sec) * 1000000L + (now.tv_nsec - start.tv_nsec) / 1000 <
            micros) {
        clock_gettime(CLOCK_MONOTONIC, &now);
    }
}

// A reader that gets the signal stops where it is for a moment, as if the
// scheduler took its core: now and then in the middle of entering a section.
void pauseOnSignal(int) {
    spinFor(10);
}

class PauseSignalHandler {
  public:
    PauseSignalHandler() {
        struct sigaction action = {};
        action.sa_handler = pauseOnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(kPauseSignal, &action, &m_previous);
    }
    ~PauseSignalHandler() {
        sigaction(kPauseSignal, &m_previous, nullptr);
    }

  private:
    struct sigaction m_previous;
};

// Writers replace the beats while a reader reads them, and the reader is
// paused at random points. Within one reader section the beats never
// change; a writer that frees them while the reader holds them shows up
// under the address sanitizer, and without it as a tempo that changes
// mid-section once the memory is reused. One reader only: other readers
// would hold the writers up while the paused one finishes its section.
TEST(EngineBeatsTest, WritersNeverFreeBeatsAReaderHolds) {
    constexpr int kWriters = 2;
    const auto kDuration = std::chrono::milliseconds(1500);
    const TrackPointer pTrack = Track::createUncached(QFileInfo());
    const PauseSignalHandler pauseSignalHandler;
    EngineBeats beats;

    std::atomic<bool> writing{true};
    long sections = 0;
    long changedSections = 0;
    std::thread reader([&] {
        while (writing.load()) {
            const EngineBeats::Reader pBeats(beats);
            if (!pBeats) {
                continue;
            }
            // Long enough for a writer to come by meanwhile.
            const double bpm = pBeats->getBpm();
            bool changed = false;
            for (int i = 0; i < 2000; ++i) {
                changed = changed || pBeats->getBpm() != bpm;
            }
            changedSections += changed ? 1 : 0;
            ++sections;
        }
    });
    const auto end = std::chrono::steady_clock::now() + kDuration;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
                auto* pGrid = new BeatGrid(*pTrack, kSampleRate);
                // A tempo of its own for every grid.
                pGrid->setGrid(100 + w * 100 + (i % 10000) * 0.01, 0);
                // No other reference: the engine side alone keeps it.
                beats.set(BeatsPointer(pGrid));
            }
        });
    }
    std::atomic<bool> pausing{true};
    std::thread pauser([&] {
        while (pausing.load()) {
            pthread_kill(reader.native_handle(), kPauseSignal);
            spinFor(20);
        }
    });
    for (std::thread& writer : writers) {
        writer.join();
    }
    pausing.store(false);
    pauser.join();
    writing.store(false);
    reader.join();
    beats.set(BeatsPointer());

    EXPECT_EQ(0, changedSections);
    EXPECT_GT(sections, 0);
}

} // namespace
