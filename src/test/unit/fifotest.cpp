#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "test/unit/pagefaults.h"
#include "util/fifo.h"

namespace {

TEST(FifoCapacityTest, RoundsUpToPowerOfTwo) {
    struct Case {
        SINT requested;
        SINT capacity;
    };
    for (const Case c : {Case{-5, 1},
                 Case{0, 1},
                 Case{1, 1},
                 Case{2, 2},
                 Case{3, 4},
                 Case{1000, 1024},
                 Case{1024, 1024},
                 Case{1025, 2048}}) {
        SCOPED_TRACE(c.requested);
        FIFO<int> fifo(c.requested);
        EXPECT_EQ(c.capacity, fifo.writeAvailable());
        EXPECT_EQ(0, fifo.readAvailable());
    }
    EXPECT_EQ(SINT(1) << 30, FIFO<char>::roundUpCapacity(SINT(1) << 30));
    EXPECT_EQ(0, FIFO<char>::roundUpCapacity((SINT(1) << 30) + 1));
    EXPECT_EQ(0, FIFO<char>::roundUpCapacity(0x7FFFFFFF));
}

TEST(FifoTest, AcceptsExactlyItsCapacity) {
    FIFO<int> fifo(1000);
    std::vector<int> values(1100);
    for (int i = 0; i < 1100; ++i) {
        values[i] = i;
    }
    EXPECT_EQ(1024, fifo.write(values.data(), 1100));
    EXPECT_EQ(0, fifo.writeAvailable());
    EXPECT_EQ(1024, fifo.readAvailable());
    EXPECT_EQ(0, fifo.write(values.data(), 1));

    std::vector<int> out(1100, -1);
    EXPECT_EQ(1024, fifo.read(out.data(), 1100));
    for (int i = 0; i < 1024; ++i) {
        ASSERT_EQ(i, out[i]);
    }
    EXPECT_EQ(-1, out[1024]);
    EXPECT_EQ(1024, fifo.writeAvailable());
}

TEST(FifoTest, ReadFromEmptyLeavesDestinationUntouched) {
    FIFO<int> fifo(8);
    int out[4] = {7, 7, 7, 7};
    EXPECT_EQ(0, fifo.read(out, 4));
    for (int value : out) {
        EXPECT_EQ(7, value);
    }
    // Negative counts move nothing either.
    const int in[1] = {1};
    EXPECT_EQ(0, fifo.write(in, -1));
    EXPECT_EQ(0, fifo.read(out, -1));
}

// A staircase pushed through a small ring in chunks of every size from 1
// to beyond the capacity: any lost, repeated or shifted element across the
// end of the array shows.
TEST(FifoTest, StaircaseSurvivesWrapAround) {
    FIFO<int> fifo(8);
    int next = 0;
    int expected = 0;
    for (int chunk = 1; chunk <= 11; ++chunk) {
        std::vector<int> in(chunk);
        for (int& value : in) {
            value = next++;
        }
        const SINT written = fifo.write(in.data(), chunk);
        next -= chunk - written; // what did not fit is offered again later
        std::vector<int> out(chunk);
        const SINT read = fifo.read(out.data(), (chunk + 1) / 2 + 1);
        for (int i = 0; i < read; ++i) {
            ASSERT_EQ(expected++, out[i]) << "chunk " << chunk;
        }
    }
    std::vector<int> rest(8);
    const SINT read = fifo.read(rest.data(), 8);
    for (int i = 0; i < read; ++i) {
        ASSERT_EQ(expected++, rest[i]);
    }
    EXPECT_EQ(next, expected);
}

TEST(FifoTest, RegionsNearTheEndSplitInTwo) {
    FIFO<int> fifo(8);
    int in[6] = {0, 1, 2, 3, 4, 5};
    int out[6];
    ASSERT_EQ(6, fifo.write(in, 6));
    ASSERT_EQ(6, fifo.read(out, 6));

    int* pRegion1;
    SINT size1;
    int* pRegion2;
    SINT size2;
    // Write index at 6: two slots to the end, then the wrap-around part.
    EXPECT_EQ(5, fifo.acquireWriteRegions(5, &pRegion1, &size1, &pRegion2, &size2));
    EXPECT_EQ(2, size1);
    EXPECT_EQ(3, size2);
    ASSERT_NE(nullptr, pRegion2);
    for (int i = 0; i < size1; ++i) {
        pRegion1[i] = 100 + i;
    }
    for (int i = 0; i < size2; ++i) {
        pRegion2[i] = 100 + size1 + i;
    }
    // Nothing is visible before the release.
    EXPECT_EQ(0, fifo.readAvailable());
    fifo.releaseWriteRegions(5);
    EXPECT_EQ(5, fifo.readAvailable());

    EXPECT_EQ(5, fifo.acquireReadRegions(8, &pRegion1, &size1, &pRegion2, &size2));
    EXPECT_EQ(2, size1);
    EXPECT_EQ(3, size2);
    EXPECT_EQ(100, pRegion1[0]);
    EXPECT_EQ(102, pRegion2[0]);
    // Skip two without copying.
    fifo.releaseReadRegions(2);
    ASSERT_EQ(3, fifo.read(out, 6));
    EXPECT_EQ(102, out[0]);
    EXPECT_EQ(104, out[2]);

    // Within the array there is one region.
    EXPECT_EQ(3, fifo.acquireWriteRegions(3, &pRegion1, &size1, &pRegion2, &size2));
    EXPECT_EQ(3, size1);
    EXPECT_EQ(nullptr, pRegion2);
    EXPECT_EQ(0, size2);
}

TEST(FifoTest, WithoutStorageReportsNothingAndTouchesNothing) {
    FIFO<int> fifo((SINT(1) << 30) + 1);
    EXPECT_EQ(0, fifo.readAvailable());
    EXPECT_EQ(0, fifo.writeAvailable());
    int values[4] = {1, 2, 3, 4};
    EXPECT_EQ(0, fifo.write(values, 4));
    EXPECT_EQ(0, fifo.read(values, 4));
    EXPECT_EQ(1, values[0]);

    int* pRegion1 = values;
    SINT size1 = 9;
    int* pRegion2 = values;
    SINT size2 = 9;
    EXPECT_EQ(0, fifo.acquireWriteRegions(4, &pRegion1, &size1, &pRegion2, &size2));
    EXPECT_EQ(nullptr, pRegion1);
    EXPECT_EQ(0, size1);
    EXPECT_EQ(nullptr, pRegion2);
    EXPECT_EQ(0, size2);
    fifo.releaseWriteRegions(4);
    EXPECT_EQ(0, fifo.readAvailable());
    EXPECT_EQ(0, fifo.acquireReadRegions(4, &pRegion1, &size1, &pRegion2, &size2));
    fifo.releaseReadRegions(4);
    EXPECT_EQ(0, fifo.writeAvailable());
}

// The first lap of a ring: with its pages touched when it was made
// neither side faults one in; left lazy, the writer faults in each (which
// shows that the count sees them). The lazy ring is a mapping of its
// own, so its pages come fresh whatever earlier tests left in the
// allocator. The kernel may move a few pages meanwhile, which then fault
// again.
TEST(FifoTest, TouchedPagesFaultNeitherSideOnTheFirstLap) {
    constexpr SINT kSize = SINT(1) << 24; // 64 MB of samples
    constexpr SINT kBlock = 4096;
    constexpr long kPages = kSize * static_cast<long>(sizeof(float)) / 4096;
    const std::vector<float> in(kBlock, 0.5f);
    std::vector<float> out(kBlock, 0.0f);
    for (const auto pages : {FIFO<float>::Pages::Touched, FIFO<float>::Pages::Lazy}) {
        const bool touched = pages == FIFO<float>::Pages::Touched;
        SCOPED_TRACE(touched ? "touched" : "lazy");
        FIFO<float> fifo(kSize, pages);
        const long beforeWrite = pageFaultsOfThisThread();
        for (SINT done = 0; done < kSize; done += kBlock) {
            ASSERT_EQ(kBlock, fifo.write(in.data(), kBlock));
        }
        const long written = pageFaultsOfThisThread() - beforeWrite;
        const long beforeRead = pageFaultsOfThisThread();
        for (SINT done = 0; done < kSize; done += kBlock) {
            ASSERT_EQ(kBlock, fifo.read(out.data(), kBlock));
        }
        const long read = pageFaultsOfThisThread() - beforeRead;
        EXPECT_EQ(in, out);
        if (!kPageFaultsAreTheProgramsOwn) {
            continue;
        }
        if (touched) {
            EXPECT_LT(written, kPages / 100);
            EXPECT_LT(read, kPages / 100);
        } else {
            EXPECT_GT(written, kPages / 2);
        }
    }
}

// At the largest capacity the indices run up to 2^31 - 1: moving them past
// that must wrap cleanly (the undefined-behaviour sanitizer aborts on an
// overflowing signed sum). Regions are released without copying, so only
// a few of the 1 GiB array's pages are ever touched.
TEST(FifoTest, LargestCapacityIndicesWrapAround) {
    constexpr SINT kCapacity = SINT(1) << 30;
    // The pages of a gigabyte are left to the writes, which touch few.
    FIFO<char> fifo(kCapacity, FIFO<char>::Pages::Lazy);
    ASSERT_EQ(kCapacity, fifo.writeAvailable());
    char* pRegion1;
    SINT size1;
    char* pRegion2;
    SINT size2;
    // Three rounds move the write index 3 * 2^30 - 8 in total, past 2^31.
    SINT step = kCapacity;
    for (int round = 0; round < 3; ++round) {
        if (round == 2) {
            step = kCapacity - 8;
        }
        ASSERT_EQ(step, fifo.acquireWriteRegions(step, &pRegion1, &size1, &pRegion2, &size2));
        fifo.releaseWriteRegions(step);
        ASSERT_EQ(step, fifo.readAvailable());
        ASSERT_EQ(step, fifo.acquireReadRegions(step, &pRegion1, &size1, &pRegion2, &size2));
        fifo.releaseReadRegions(step);
        ASSERT_EQ(0, fifo.readAvailable());
    }
    // The ring is at offset 2^30 - 8: sixteen elements cross its end.
    const char text[] = "across the end!";
    ASSERT_EQ(16, fifo.write(text, 16));
    ASSERT_EQ(16, fifo.acquireReadRegions(16, &pRegion1, &size1, &pRegion2, &size2));
    EXPECT_EQ(8, size1);
    EXPECT_EQ(8, size2);
    char out[16] = {};
    ASSERT_EQ(16, fifo.read(out, 16));
    EXPECT_STREQ(text, out);
    EXPECT_EQ(kCapacity, fifo.writeAvailable());
}

// One writer, one reader, started together: the counter must arrive
// complete and in order. Run under ThreadSanitizer as well.
TEST(FifoThreadTest, CounterArrivesInOrder) {
    constexpr int kCount = 200000;
    FIFO<int> fifo(64);
    std::atomic<bool> go{false};
    std::atomic<bool> readerOk{true};

    std::thread writer([&] {
        while (!go.load()) {
        }
        int next = 0;
        while (next < kCount) {
            int chunk[7];
            const int n = std::min(7, kCount - next);
            for (int i = 0; i < n; ++i) {
                chunk[i] = next + i;
            }
            next += fifo.write(chunk, n);
        }
    });
    std::thread reader([&] {
        while (!go.load()) {
        }
        int expected = 0;
        while (expected < kCount) {
            int chunk[5];
            const SINT n = fifo.read(chunk, 5);
            for (SINT i = 0; i < n; ++i) {
                if (chunk[i] != expected++) {
                    readerOk = false;
                    return;
                }
            }
        }
    });
    go = true;
    writer.join();
    reader.join();
    EXPECT_TRUE(readerOk.load());
    EXPECT_EQ(0, fifo.readAvailable());
}

} // namespace
