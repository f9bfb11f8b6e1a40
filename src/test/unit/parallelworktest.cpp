#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <mutex>
#include <set>
#include <vector>

#include "test/unit/heldglobalpool.h"
#include "util/parallelwork.h"

namespace {

// Every index is worked on exactly once, whether idle pool threads help
// or none is free, and the call returns only after the last one.
TEST(ParallelWorkTest, EveryIndexOnceWithAndWithoutHelpers) {
    for (const bool poolHeld : {false, true}) {
        for (const std::size_t count : {0, 1, 2, 7, 500}) {
            SCOPED_TRACE(::testing::Message() << "held " << poolHeld << ", count " << count);
            std::unique_ptr<HeldGlobalPool> pHeld;
            if (poolHeld) {
                pHeld = std::make_unique<HeldGlobalPool>();
            }
            std::vector<std::atomic<int>> calls(count);
            std::mutex mutex;
            std::set<QThread*> threads;
            tarvo::forEachInParallel(count, 3, [&](std::size_t i) {
                ++calls[i];
                const std::lock_guard<std::mutex> lock(mutex);
                threads.insert(QThread::currentThread());
            });
            for (std::size_t i = 0; i < count; ++i) {
                EXPECT_EQ(1, calls[i].load()) << i;
            }
            EXPECT_LE(threads.size(), 4u);
            if (poolHeld && count > 0) {
                EXPECT_EQ(std::set<QThread*>{QThread::currentThread()}, threads);
            }
        }
    }
}

} // namespace
