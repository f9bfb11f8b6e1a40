/*
 * Runs small pieces of code whose allocations, locks and waits are known and compares them with
 * what the calling thread's counters report. Two tests walk a table of named cases: allocationsOf
 * or locksOf runs the case and returns the count, and a negative expectation asks only for more
 * than none. The others check that a count belongs to one thread, that a contended QMutex shows
 * its wait, and that a thread can be cancelled inside a counted wait. Where ThreadSanitizer leaves
 * a function uncounted, the cases that need it are skipped and say so.
 */
#include <gtest/gtest.h>
#include <linux/futex.h>
#include <malloc.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QString>
#include <QVector>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "preferences/configkey.h"
#include "test/unit/allocationcounter.h"
#include "test/unit/lockcounter.h"

// The counters of the real-time tests see what they promise to see.
namespace {

// Keeps an allocation from being optimised away with its free.
void* volatile g_pSink = nullptr;

// The count is reset before the flag goes up, and the flag is down again before the count is read,
// so only f itself is measured. Calls must not nest: an inner one would reset the outer count and
// leave the flag clear for the rest of f.
long locksOf(const std::function<void()>& f) {
    t_locks = 0;
    t_countLocks = true;
    f();
    t_countLocks = false;
    return t_locks;
}

struct AllocationCase {
    const char* name;
    std::function<void()> run;
    long expected; // -1: at least one
    bool malloc;   // needs the C allocation functions counted
};

TEST(RealtimeCountersTest, AllocationsThroughEveryAllocatorAreCounted) {
    const std::vector<AllocationCase> cases = {
            {"operator new, once", [] {
                 int* p = new int(1);
                 g_pSink = p;
                 delete p;
             }, 1, false},
            {"operator new with an alignment, once", [] {
                 // 64 is above the usual default alignment of operator new, so this goes through
                 // the overload that takes an alignment. A counter that replaced only the plain
                 // one would report 0 here.
                 struct alignas(64) Wide {
                     char bytes[64];
                 };
                 Wide* p = new Wide;
                 g_pSink = p;
                 delete p;
             }, 1, false},
            {"malloc", [] {
                 g_pSink = std::malloc(64);
                 std::free(g_pSink);
             }, 1, true},
            {"calloc", [] {
                 g_pSink = std::calloc(8, 8);
                 std::free(g_pSink);
             }, 1, true},
            {"realloc of nothing", [] {
                 g_pSink = std::realloc(nullptr, 64);
                 std::free(g_pSink);
             }, 1, true},
            {"posix_memalign", [] {
                 void* p = nullptr;
                 // A failed ASSERT leaves only this lambda, not the test, so the loop below still
                 // checks the count and goes on to the next case.
                 ASSERT_EQ(0, posix_memalign(&p, 64, 256));
                 g_pSink = p;
                 std::free(p);
             }, 1, true},
            {"aligned_alloc", [] {
                 g_pSink = std::aligned_alloc(64, 256);
                 std::free(g_pSink);
             }, 1, true},
            {"memalign", [] {
                 g_pSink = memalign(64, 256);
                 std::free(g_pSink);
             }, 1, true},
            {"C code in the C library", [] {
                 // The malloc behind strdup is called from inside the C library, so a count of 1
                 // shows that calls not written in this program's own code are seen as well.
                 g_pSink = strdup("copy");
                 std::free(g_pSink);
             }, 1, true},
            {"a key of two texts", [] {
                 const ConfigKey key("[Channel1]", "play");
                 // Only the address is kept. The key is gone when the lambda ends, so g_pSink must
                 // not be read or freed until another case has overwritten it.
                 g_pSink = const_cast<QChar*>(key.item.constData());
             }, -1, true},
            {"a growing vector of Qt", [] {
                 QVector<int> values;
                 for (int i = 0; i < 100; ++i) {
                     // Nothing is reserved, so the vector reallocates on its way to 100 values.
                     // How often is up to Qt's growth steps, hence no exact number.
                     values.append(i);
                 }
                 g_pSink = values.data();
             }, -1, true},
            {"frees only", [] {}, 0, false},
    };
    for (const AllocationCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.malloc && !kCountsMalloc) {
            std::printf("[ SKIPPED  ] allocation counter case \"%s\": only operator new is "
                        "counted under ThreadSanitizer\n",
                    c.name);
            continue;
        }
        const long count = allocationsOf(c.run);
        if (c.expected < 0) {
            EXPECT_GT(count, 0);
        } else {
            EXPECT_EQ(c.expected, count);
        }
    }
}

TEST(RealtimeCountersTest, OnlyTheFlaggedThreadIsCounted) {
    const long count = allocationsOf([] {
        std::thread other([] {
            for (int i = 0; i < 100; ++i) {
                // A hundred is far above the limit of 10 below, so the test fails if this thread's
                // allocations reach the other one's count.
                g_pSink = std::malloc(32);
                std::free(g_pSink);
            }
        });
        other.join();
    });
    // Starting and joining the thread allocates its stack and control
    // block on this thread, but none of the other thread's hundred.
    EXPECT_LT(count, 10);
    EXPECT_EQ(0, allocationsOf([] {})) << "the flag is clear again";
    // The empty run just above leaves the count at 0, so a flag that was still set would turn it
    // into 1 here.
    g_pSink = std::malloc(32);
    std::free(g_pSink);
    EXPECT_EQ(0, t_allocations) << "nothing is counted while the flag is clear";
}

struct LockCase {
    const char* name;
    std::function<void()> run;
    long expected; // -1: at least one
    bool pthread;  // needs the pthread counters
};

TEST(RealtimeCountersTest, LocksAndWaitsAreCounted) {
    // The cases share these objects by reference, so each has to hand them back as it found them:
    // mutexes unlocked, semaphore at 1, qSemaphore at 0. One that kept a lock would block or fail
    // a later case.
    QMutex qMutex;
    QMutex recursiveQMutex(QMutex::Recursive);
    std::mutex mutex;
    std::recursive_mutex recursiveMutex;
    std::timed_mutex timedMutex;
    std::shared_mutex sharedMutex;
    std::condition_variable condition;
    QSemaphore qSemaphore;
    sem_t semaphore;
    ASSERT_EQ(0, sem_init(&semaphore, 0, 1));
    const std::vector<LockCase> cases = {
            {"QMutex", [&] {
                 qMutex.lock();
                 qMutex.unlock();
             }, 1, false},
            {"QMutexLocker on a recursive QMutex", [&] {
                 QMutexLocker locker(&recursiveQMutex);
             }, 1, false},
            {"std::mutex", [&] {
                 std::lock_guard<std::mutex> lock(mutex);
             }, 1, true},
            {"std::mutex try_lock", [&] {
                 // try_lock never waits, but it counts as one all the same: the counter sees the
                 // call, not the time spent in it.
                 ASSERT_TRUE(mutex.try_lock());
                 mutex.unlock();
             }, 1, true},
            {"std::recursive_mutex", [&] {
                 std::lock_guard<std::recursive_mutex> lock(recursiveMutex);
             }, 1, true},
            {"std::timed_mutex try_lock_for", [&] {
                 // The mutex is free, so it is taken at once and the millisecond is not waited
                 // out.
                 ASSERT_TRUE(timedMutex.try_lock_for(std::chrono::milliseconds(1)));
                 timedMutex.unlock();
             }, 1, true},
            {"std::shared_mutex shared", [&] {
                 std::shared_lock<std::shared_mutex> lock(sharedMutex);
             }, 1, true},
            {"std::shared_mutex exclusive", [&] {
                 std::unique_lock<std::shared_mutex> lock(sharedMutex);
             }, 1, true},
            {"a condition wait that times out", [&] {
                 std::unique_lock<std::mutex> lock(mutex);
                 // One for locking the mutex and one for the wait make 2. Taking the mutex back
                 // when the wait ends is not counted on its own.
                 condition.wait_for(lock, std::chrono::microseconds(10));
             }, 2, true},
            {"sem_wait", [&] {
                 sem_wait(&semaphore);
                 sem_post(&semaphore);
             }, 1, true},
            {"a QSemaphore that waits (a futex inside Qt)", [&] {
                 // Nothing has been released, so asking for 1 waits up to 2 ms and fails. The
                 // number of futex calls made meanwhile is Qt's affair, so at least one is
                 // expected.
                 EXPECT_FALSE(qSemaphore.tryAcquire(1, 2));
             }, -1, true},
            {"unlocking, notifying and posting do not wait", [&] {
                 condition.notify_all();
                 // The release comes first, so acquire finds 1 available and returns without
                 // waiting. Swapped, the two would block this thread for good.
                 qSemaphore.release();
                 qSemaphore.acquire();
             }, 0, true},
    };
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pthread && !kCountsPthreadLocks) {
            // A notice per case: the run is not silently weaker.
            std::printf("[ SKIPPED  ] lock counter case \"%s\": only QMutex::lock is counted "
                        "under ThreadSanitizer\n",
                    c.name);
            continue;
        }
        const long count = locksOf(c.run);
        if (c.expected < 0) {
            EXPECT_GT(count, 0);
        } else {
            EXPECT_EQ(c.expected, count);
        }
    }
    sem_destroy(&semaphore);
}

// A QMutex that another thread holds: Qt's own wait on it is seen too.
TEST(RealtimeCountersTest, AContendedQMutexCountsItsWait) {
    if (!kCountsPthreadLocks) {
        GTEST_SKIP() << "futex waits are not counted under ThreadSanitizer";
    }
    QMutex mutex;
    // Set only once the holder owns the mutex. Without it this thread might lock first and find no
    // contention to count.
    std::atomic<bool> held{false};
    std::thread holder([&] {
        mutex.lock();
        held.store(true);
        // Keeps the mutex held long enough for the other thread to see the flag and run into it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        mutex.unlock();
    });
    while (!held.load()) {
        std::this_thread::yield();
    }
    const long count = locksOf([&] {
        mutex.lock();
        mutex.unlock();
    });
    holder.join();
    EXPECT_GE(count, 2) << "QMutex::lock and the futex wait";
}

} // namespace

// A library that cancels its own threads (libjack does) cancels them inside
// the counted waits: the unwinding must pass through the counters.
TEST(RealtimeCountersTest, AThreadCancelledInACountedWaitEnds) {
    if (!kCountsPthreadLocks) {
        GTEST_SKIP() << "under ThreadSanitizer the counters stand in for no C library wait";
    }
    struct Waits {
        const char* pName;
        void* (*pWait)(void*);
    };
    // Static, because the lambdas are passed to pthread_create as plain function pointers and so
    // cannot capture anything.
    static pthread_mutex_t s_mutex = PTHREAD_MUTEX_INITIALIZER;
    static pthread_cond_t s_condition = PTHREAD_COND_INITIALIZER;
    static sem_t s_semaphore;
    ASSERT_EQ(0, sem_init(&s_semaphore, 0, 0));
    const Waits waits[] = {
            {"futex wait through syscall", [](void*) -> void* {
                 // Cancelled at once, as libjack cancels its threads: a raw
                 // system call is no cancellation point.
                 pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
                 // The futex sleeps only while the word equals the expected value, here 0 and 0.
                 // The loop goes back to sleep after a stray wake-up, so only cancellation ends
                 // the thread.
                 int word = 0;
                 for (;;) {
                     syscall(SYS_futex, &word, FUTEX_WAIT_PRIVATE, 0, nullptr, nullptr, 0);
                 }
                 return nullptr;
             }},
            {"condition wait", [](void*) -> void* {
                 pthread_mutex_lock(&s_mutex);
                 for (;;) {
                     pthread_cond_wait(&s_condition, &s_mutex);
                 }
                 return nullptr;
             }},
            {"semaphore wait", [](void*) -> void* {
                 for (;;) {
                     sem_wait(&s_semaphore);
                 }
                 return nullptr;
             }},
    };
    for (const Waits& wait : waits) {
        SCOPED_TRACE(wait.pName);
        pthread_t thread;
        ASSERT_EQ(0, pthread_create(&thread, nullptr, wait.pWait, nullptr));
        // Gives the thread time to reach its wait, so that the cancellation strikes there and not
        // on the way.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(0, pthread_cancel(thread));
        void* pResult = nullptr;
        ASSERT_EQ(0, pthread_join(thread, &pResult));
        // Each function loops for ever, so this value shows that the thread was unwound by the
        // cancellation.
        EXPECT_EQ(PTHREAD_CANCELED, pResult);
        // A condition wait ends holding the mutex.
        pthread_mutex_trylock(&s_mutex);
        pthread_mutex_unlock(&s_mutex);
    }
    sem_destroy(&s_semaphore);
}
