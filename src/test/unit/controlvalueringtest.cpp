#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "control/atomicring.h"
#include "control/atomicvaluering.h"
#include "control/control.h"
#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "test/tarvotest.h"

namespace {

// Writers store whole numbers n * kWriters + id with n rising, so every
// value that was written is an integer of a known writer and no larger
// than that writer's last value. A torn or stale-slot read shows up as a
// fraction, a foreign id or a value from the future.
constexpr int kWriters = 2;
constexpr int kWritesPerWriter = 200000;

double valueOf(int writer, int n) {
    return static_cast<double>(n) * kWriters + writer;
}

struct RingStress {
    AtomicValueRing ring;
    std::atomic<int> lastWritten[kWriters];
    std::atomic<int> writersDone{0};
    std::atomic<bool> start{false};

    RingStress() {
        for (auto& last : lastWritten) {
            last.store(-1);
        }
        ring.setValue(-1.0);
    }

    void write(int writer) {
        while (!start.load()) {
        }
        for (int n = 0; n < kWritesPerWriter; ++n) {
            // Announce before storing, so a reader never sees a value
            // that is newer than the announced one.
            lastWritten[writer].store(n);
            ring.setValue(valueOf(writer, n));
        }
        writersDone.fetch_add(1);
    }

    // Returns the number of failed checks (0 on success).
    int read(int* pReads) {
        while (!start.load()) {
        }
        int failures = 0;
        int reads = 0;
        do {
            const double value = ring.getValue();
            ++reads;
            if (value == -1.0) {
                continue;
            }
            const double whole = std::floor(value);
            const int writer = static_cast<int>(std::fmod(whole, kWriters));
            const int n = static_cast<int>(whole / kWriters);
            if (whole != value || value < 0 || n > lastWritten[writer].load()) {
                ++failures;
            }
        } while (writersDone.load() < kWriters);
        *pReads = reads;
        return failures;
    }
};

TEST(ControlValueRingTest, ConcurrentReadsSeeOnlyWrittenValues) {
    RingStress stress;
    std::vector<std::thread> threads;
    int failures[2] = {0, 0};
    int reads[2] = {0, 0};
    for (int writer = 0; writer < kWriters; ++writer) {
        threads.emplace_back([&stress, writer] { stress.write(writer); });
    }
    for (int reader = 0; reader < 2; ++reader) {
        threads.emplace_back([&stress, &failures, &reads, reader] {
            failures[reader] = stress.read(&reads[reader]);
        });
    }
    stress.start.store(true);
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(0, failures[0]);
    EXPECT_EQ(0, failures[1]);
    EXPECT_GT(reads[0], 0);
    // After both writers finished, the last published value is one of
    // their final values.
    const double last = stress.ring.getValue();
    EXPECT_TRUE(last == valueOf(0, kWritesPerWriter - 1) ||
            last == valueOf(1, kWritesPerWriter - 1))
            << last;
}

TEST(ControlValueRingTest, SingleThreadReadsTheLatestValue) {
    AtomicValueRing ring;
    EXPECT_DOUBLE_EQ(0.0, ring.getValue());
    for (int i = 0; i < 20; ++i) { // several laps around the eight slots
        ring.setValue(i * 0.5);
        EXPECT_DOUBLE_EQ(i * 0.5, ring.getValue());
    }
}

// A value wider than a word, as the engine keeps in AtomicRing: a reader
// must get all of one write, never halves of two.
struct WideValue {
    double value;
    double negated;
    int writer;
};

TEST(ControlValueRingTest, WideValuesAreReadWhole) {
    AtomicRing<WideValue> ring(WideValue{-1.0, 1.0, -1});
    std::atomic<int> lastWritten[kWriters];
    for (auto& last : lastWritten) {
        last.store(-1);
    }
    std::atomic<int> writersDone{0};
    std::atomic<bool> start{false};
    std::atomic<int> failures{0};
    std::atomic<int> reads{0};
    std::vector<std::thread> threads;
    for (int writer = 0; writer < kWriters; ++writer) {
        threads.emplace_back([&, writer] {
            while (!start.load()) {
            }
            for (int n = 0; n < kWritesPerWriter / 4; ++n) {
                lastWritten[writer].store(n);
                const double value = valueOf(writer, n);
                ring.setValue(WideValue{value, -value, writer});
            }
            writersDone.fetch_add(1);
        });
    }
    for (int reader = 0; reader < 2; ++reader) {
        threads.emplace_back([&] {
            while (!start.load()) {
            }
            do {
                const WideValue read = ring.getValue();
                reads.fetch_add(1, std::memory_order_relaxed);
                if (read.writer < 0) {
                    continue;
                }
                const int n = static_cast<int>(read.value / kWriters);
                if (read.negated != -read.value || read.writer >= kWriters ||
                        read.value != valueOf(read.writer, n) ||
                        n > lastWritten[read.writer].load()) {
                    failures.fetch_add(1);
                }
            } while (writersDone.load() < kWriters);
        });
    }
    start.store(true);
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(0, failures.load());
    EXPECT_GT(reads.load(), 0);
}

class ControlRegistryStressTest : public TarvoTest {};

// Lookups and proxies from other threads while the owner lives and writes:
// the registry never loses the live control.
TEST_F(ControlRegistryStressTest, LookupsFromOtherThreadsFindTheLiveControl) {
    const ConfigKey key("[Channel1]", "stress");
    ControlObject control(key);
    std::atomic<bool> stop{false};
    std::atomic<int> misses{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            while (!stop.load()) {
                ControlProxy proxy(key);
                if (!proxy.valid()) {
                    misses.fetch_add(1);
                }
                proxy.set(proxy.get() + 1.0);
                // A short-lived second name for the same control.
                ControlProxy other(key);
                if (!other.valid()) {
                    misses.fetch_add(1);
                }
            }
        });
    }
    for (int i = 0; i < 20000; ++i) {
        control.set(static_cast<double>(i));
        if (ControlObject::getControl(key) != &control) {
            misses.fetch_add(1);
        }
    }
    stop.store(true);
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(0, misses.load());
}

} // namespace
