#include "waveform/vsyncthread.h"

#include <cmath>

namespace {

constexpr int kDefaultSyncIntervalMicros = 16666; // 60 frames per second
// Display refreshes per millisecond (a 60 Hz display).
constexpr double kDefaultDisplayRefreshPerMilli = 0.06;
// How long a wait for the slot lasts before the thread looks whether it
// is to stop.
constexpr int kSlotWaitMillis = 100;

} // namespace

VSyncThread::VSyncThread(QObject* pParent)
        : QThread(pParent),
          m_bDoRendering(true),
          m_syncIntervalMicros(kDefaultSyncIntervalMicros),
          m_waitToSwapMicros(0),
          m_droppedFrames(0),
          m_cycleStartTicks(PerformanceTimer::now()),
          m_displayRefreshPerMilli(kDefaultDisplayRefreshPerMilli),
          m_refreshesPerFrame(1) {
}

VSyncThread::~VSyncThread() {
    stop();
}

void VSyncThread::stop() {
    m_bDoRendering.store(false);
    // The flag first: a finished thread has set it, and reading it orders
    // its last accesses before the members go.
    while (!m_bDone.load(std::memory_order_acquire) && isRunning()) {
        QThread::msleep(1);
    }
    wait();
}

int VSyncThread::fromTimerToNextSyncMicros(const PerformanceTimer& timer) const {
    const qint64 timerStartTicks = PerformanceTimer::now() - timer.elapsed().toIntegerNanos();
    return fromTicksToNextSyncMicros(timerStartTicks);
}

int VSyncThread::fromTicksToNextSyncMicros(qint64 ticks) const {
    const qint64 differenceNanos = m_cycleStartTicks.load() - ticks;
    return static_cast<int>(differenceNanos / 1000) + m_waitToSwapMicros.load();
}

void VSyncThread::setSyncInterval(int syncIntervalMicros) {
    m_syncIntervalMicros.store(syncIntervalMicros);
    m_refreshesPerFrame.store(static_cast<int>(
            std::round(syncIntervalMicros * m_displayRefreshPerMilli * 0.001)));
}

void VSyncThread::vsyncSlotFinished() {
    m_semaVsyncSlot.release();
}

bool VSyncThread::waitForSlot() {
    while (m_bDoRendering.load()) {
        if (m_semaVsyncSlot.tryAcquire(1, kSlotWaitMillis)) {
            return true;
        }
    }
    return false;
}

void VSyncThread::run() {
    m_bDone.store(false, std::memory_order_relaxed);
    runCycles();
    m_bDone.store(true, std::memory_order_release); // the last access to a member
}

void VSyncThread::runCycles() {
    PerformanceTimer timer;
    timer.start();
    while (m_bDoRendering.load()) {
        const qint64 cycleStart = PerformanceTimer::now();
        m_cycleStartTicks.store(cycleStart);
        const int interval = m_syncIntervalMicros.load();
        // The swap follows the render by one interval.
        m_waitToSwapMicros.store(interval);
        emit vsyncRender();
        if (!waitForSlot()) {
            break;
        }
        const qint64 spentMicros = (PerformanceTimer::now() - cycleStart) / 1000;
        const qint64 remainingMicros = interval - spentMicros;
        if (remainingMicros > 0) {
            usleep(static_cast<unsigned long>(remainingMicros));
        } else {
            // Rendering took longer than a frame: the frames it covered
            // are lost.
            m_droppedFrames.fetch_add(static_cast<int>(-remainingMicros / interval) + 1);
        }
        emit vsyncSwap();
        if (!waitForSlot()) {
            break;
        }
    }
}
