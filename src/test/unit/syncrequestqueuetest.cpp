/*
 * Checks a bounded queue that several threads may push to while one takes, first on a single
 * thread and then under contention. Sequence numbers make a lost, repeated or reordered request
 * visible, and a refused push must leave the content as it was.
 */
#include "engine/sync/syncrequestqueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct Request {
    int producer;
    // Counts up from 0 separately for each producer.
    int sequence;
};

// Order, a full queue and an empty one, also after the cells went round.
TEST(SyncRequestQueueTest, KeepsPushOrderAndRefusesWhenFull) {
    SyncRequestQueue<Request, 4> queue;
    Request taken{};
    EXPECT_FALSE(queue.hasFilledFront());
    EXPECT_FALSE(queue.take(&taken));
    int next = 0;
    int expected = 0;
    for (int lap = 0; lap < 3; ++lap) {
        SCOPED_TRACE(lap);
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(queue.push(Request{0, next++}));
        }
        // If this refused request were stored after all, its -1 would break the expected sequence
        // below.
        EXPECT_FALSE(queue.push(Request{0, -1}));
        // One out, one in: the freed cell is used again.
        ASSERT_TRUE(queue.take(&taken));
        EXPECT_EQ(expected++, taken.sequence);
        EXPECT_TRUE(queue.push(Request{0, next++}));
        EXPECT_FALSE(queue.push(Request{0, -1}));
        while (queue.hasFilledFront()) {
            ASSERT_TRUE(queue.take(&taken));
            EXPECT_EQ(expected++, taken.sequence);
        }
        EXPECT_FALSE(queue.take(&taken));
    }
    // Five requests pass per lap, 15 in all, through four cells.
    EXPECT_EQ(next, expected);
}

// Several threads push while one takes: every request arrives once, and
// each thread's requests in the order it pushed them.
TEST(SyncRequestQueueTest, EveryRequestOfConcurrentPushersArrivesInOrder) {
    constexpr int kProducers = 3;
    constexpr int kPerProducer = 20000;
    // Far smaller than the 60000 requests, so cells are reused throughout.
    SyncRequestQueue<Request, 8> queue;
    std::vector<std::thread> producers;
    for (int producer = 0; producer < kProducers; ++producer) {
        producers.emplace_back([&queue, producer] {
            for (int i = 0; i < kPerProducer; ++i) {
                // A refused request is built again and retried, so none is skipped.
                while (!queue.push(Request{producer, i})) {
                    std::this_thread::yield();
                }
            }
        });
    }
    std::vector<int> next(kProducers, 0);
    int received = 0;
    int outOfOrder = 0;
    // Drain before joining: a producer facing a full queue spins until something is taken.
    while (received < kProducers * kPerProducer) {
        Request taken{};
        if (!queue.take(&taken)) {
            std::this_thread::yield();
            continue;
        }
        ++received;
        outOfOrder += taken.sequence == next[taken.producer] ? 0 : 1;
        // Continues from what arrived, so one gap is not counted again for every later request.
        next[taken.producer] = taken.sequence + 1;
    }
    for (std::thread& producer : producers) {
        producer.join();
    }
    EXPECT_EQ(0, outOfOrder);
    for (int producer = 0; producer < kProducers; ++producer) {
        EXPECT_EQ(kPerProducer, next[producer]);
    }
    Request taken{};
    EXPECT_FALSE(queue.take(&taken));
}

} // namespace
