#include "util/realtimestatcounter.h"

#include <QString>
#include <mutex>

#include "util/realtimethread.h"
#include "util/stat.h"
#include "util/statsmanager.h"

namespace tarvo {

static_assert(std::atomic<unsigned int>::is_always_lock_free &&
                std::atomic<RealtimeStatCounter*>::is_always_lock_free,
        "counting must never lock");

std::atomic<RealtimeStatCounter*> RealtimeStatCounter::s_pFirst{nullptr};
std::atomic<bool> RealtimeStatCounter::s_pending{false};

namespace {

// Serialises the reporters (several engines may have schedulers).
std::mutex s_reportMutex;

} // namespace

void RealtimeStatCounter::count() {
    if (!isRealtimeThread()) {
        report();
        return;
    }
    if (!m_listed.load(std::memory_order_acquire)) {
        list();
    }
    m_count.fetch_add(1, std::memory_order_release);
    s_pending.store(true, std::memory_order_release);
}

void RealtimeStatCounter::list() {
    if (m_listed.exchange(true, std::memory_order_acq_rel)) {
        return; // another thread lists it
    }
    m_pNext = s_pFirst.load(std::memory_order_acquire);
    while (!s_pFirst.compare_exchange_weak(
            m_pNext, this, std::memory_order_acq_rel, std::memory_order_acquire)) {
    }
}

int RealtimeStatCounter::reportPending() {
    std::lock_guard<std::mutex> lock(s_reportMutex);
    // Cleared first: a count made during the walk sets it again.
    s_pending.store(false, std::memory_order_release);
    int reports = 0;
    for (RealtimeStatCounter* pCounter = s_pFirst.load(std::memory_order_acquire); pCounter;
            pCounter = pCounter->m_pNext) {
        const unsigned int count = pCounter->m_count.load(std::memory_order_acquire);
        for (; pCounter->m_reported != count; ++pCounter->m_reported) {
            pCounter->report();
            ++reports;
        }
    }
    return reports;
}

void RealtimeStatCounter::report() const {
    // Without a manager nothing is made: an engine driven from an unmarked
    // thread allocates nothing here either.
    if (StatsManager::s_bStatsManagerEnabled.load(std::memory_order_acquire)) {
        Stat::track(QString::fromUtf8(m_pTag), Stat::COUNTER, Stat::COUNT, 1.0);
    }
}

} // namespace tarvo
