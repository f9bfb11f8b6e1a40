/*
 * Splits a warning into a lock-free part that counts and a later part that formats and logs. The
 * first count pushes the instance onto a shared list, which the reporter walks, comparing each
 * count with what it reported before. Entries are not taken off the list, so the walk needs no
 * protection against removal.
 */
#include "util/realtimewarning.h"

#include <QString>
#include <mutex>

#include "util/logger.h"
#include "util/realtimethread.h"

namespace tarvo {

static_assert(std::atomic<double>::is_always_lock_free &&
                std::atomic<unsigned int>::is_always_lock_free &&
                std::atomic<RealtimeWarning*>::is_always_lock_free,
        "counting a warning must never lock");

std::atomic<RealtimeWarning*> RealtimeWarning::s_pFirst{nullptr};
std::atomic<bool> RealtimeWarning::s_pending{false};

namespace {

// Serialises the reporters (several engines may have schedulers).
std::mutex s_reportMutex;

} // namespace

void RealtimeWarning::warn(double value1, double value2, double value3) {
    if (!isRealtimeThread()) {
        log(1, {value1, value2, value3});
        return;
    }
    if (!m_listed.load(std::memory_order_acquire)) {
        list();
    }
    m_lastValues[0].store(value1, std::memory_order_relaxed);
    m_lastValues[1].store(value2, std::memory_order_relaxed);
    m_lastValues[2].store(value3, std::memory_order_relaxed);
    // The release comes after the values are stored, so a reporter that sees this count also sees
    // these values or newer ones.
    m_count.fetch_add(1, std::memory_order_release);
    // Set after the count: set earlier, the flag could be cleared by a walk that still misses the
    // count, which would then wait for the next warning.
    s_pending.store(true, std::memory_order_release);
}

void RealtimeWarning::list() {
    // Just one thread may push the instance; a second push would overwrite m_pNext and could tie
    // the list into a loop.
    if (m_listed.exchange(true, std::memory_order_acq_rel)) {
        return; // another thread lists it
    }
    m_pNext = s_pFirst.load(std::memory_order_acquire);
    // A failed exchange puts the current head into m_pNext, so the retry already links to it.
    while (!s_pFirst.compare_exchange_weak(
            m_pNext, this, std::memory_order_acq_rel, std::memory_order_acquire)) {
    }
}

int RealtimeWarning::logPending() {
    std::lock_guard<std::mutex> lock(s_reportMutex);
    // Cleared first: a warning counted during the walk sets it again.
    s_pending.store(false, std::memory_order_release);
    int lines = 0;
    for (RealtimeWarning* pWarning = s_pFirst.load(std::memory_order_acquire); pWarning;
            pWarning = pWarning->m_pNext) {
        const unsigned int count = pWarning->m_count.load(std::memory_order_acquire);
        // Unsigned subtraction stays right when the counter wraps: with 32 bits, 4294967295
        // reported and a count of 2 give 3.
        const unsigned int times = count - pWarning->m_reported;
        if (times == 0) {
            continue;
        }
        pWarning->m_reported = count;
        double values[kValues];
        for (int i = 0; i < kValues; ++i) {
            values[i] = pWarning->m_lastValues[i].load(std::memory_order_relaxed);
        }
        pWarning->log(times, values);
        ++lines;
    }
    return lines;
}

void RealtimeWarning::log(unsigned int times, const double (&values)[kValues]) const {
    QString text = QString::fromUtf8(m_pText);
    for (int i = 0; i < kValues; ++i) {
        const QString placeholder = QStringLiteral("%") + QString::number(i + 1);
        if (text.contains(placeholder)) {
            text.replace(placeholder, QString::number(values[i], 'g', 15));
        }
    }
    if (times > 1) {
        // The arg call fills in this literal alone, so percent signs in the warning's own text are
        // untouched.
        text += QStringLiteral(" (%1 times)").arg(times);
    }
    if (m_level == Level::Critical) {
        m_pLogger->critical().noquote() << text;
    } else {
        m_pLogger->warning().noquote() << text;
    }
}

} // namespace tarvo
