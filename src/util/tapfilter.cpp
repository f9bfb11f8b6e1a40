/*
 * Measures the time between taps under a mutex and averages the recent ones.
 */
#include "util/tapfilter.h"

#include <QMutexLocker>

TapFilter::TapFilter(QObject* pParent, int filterLength, tarvo::Duration maxInterval)
        : QObject(pParent),
          m_mean(filterLength),
          m_maxInterval(maxInterval) {
    // Without this the first tap would have no start to measure from.
    m_timer.start();
}

void TapFilter::tap() {
    QMutexLocker locker(&m_mutex);
    const tarvo::Duration interval = m_timer.restart();
    if (interval > m_maxInterval) {
        m_mean.clear();
        return;
    }
    // Nanoseconds to milliseconds: 500,000,000 ns give 500.
    const double averageLength = m_mean.insert(interval.toIntegerNanos() * 1e-6);
    const int numSamples = m_mean.size();
    // A directly connected slot may call tap() again, which would deadlock under the lock.
    locker.unlock();
    emit tapped(averageLength, numSamples);
}
