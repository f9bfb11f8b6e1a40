/*
 * Spreads indexed calls over the calling thread and pool helpers, which draw indices from one
 * atomic counter, so a quicker thread takes more of them. Finished calls are counted under a
 * mutex, and the caller leaves once that count is complete.
 */
#include "util/parallelwork.h"

#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace tarvo {

void forEachInParallel(
        std::size_t count, int maxHelpers, const std::function<void(std::size_t)>& work) {
    if (count == 0) {
        return;
    }
    // Shared with the helpers: one that starts late finds nothing left
    // and must not touch the caller's frame.
    struct Shared {
        std::function<void(std::size_t)> work;
        std::size_t count = 0;
        std::atomic<std::size_t> next{0};
        std::mutex mutex;
        std::condition_variable allDone;
        std::size_t done = 0;
    };
    const auto pShared = std::make_shared<Shared>();
    pShared->work = work;
    pShared->count = count;
    const auto takeWork = [pShared] {
        Shared& shared = *pShared;
        for (std::size_t i = shared.next++; i < shared.count; i = shared.next++) {
            shared.work(i);
            const std::lock_guard<std::mutex> lock(shared.mutex);
            if (++shared.done == shared.count) {
                shared.allDone.notify_all();
            }
        }
    };
    // The caller works too, so one helper fewer than there are indices is enough: count 3 with
    // maxHelpers 8 asks for two, and a negative maxHelpers for none.
    const std::size_t helpers =
            std::min(count - 1, static_cast<std::size_t>(std::max(maxHelpers, 0)));
    for (std::size_t i = 0; i < helpers; ++i) {
        QRunnable* pHelper = QRunnable::create(takeWork);
        if (!QThreadPool::globalInstance()->tryStart(pHelper)) {
            // A refused runnable still belongs to the caller.
            delete pHelper;
            break;
        }
    }
    takeWork();
    std::unique_lock<std::mutex> lock(pShared->mutex);
    // The counter running out is not enough: a helper may still be inside its last call.
    pShared->allDone.wait(lock, [&] { return pShared->done == pShared->count; });
}

} // namespace tarvo
