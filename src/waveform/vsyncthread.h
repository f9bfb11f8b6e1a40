#pragma once

#include <QSemaphore>
#include <QThread>
#include <atomic>

#include "util/performancetimer.h"

// Paces the rendering of the displays: emits vsyncRender and then
// vsyncSwap once per sync interval, each only after the previous slot has
// released the thread (vsyncSlotFinished), and counts the frames it could
// not serve in time. The timing source is the thread's own clock.
class VSyncThread : public QThread {
    Q_OBJECT
  public:
    explicit VSyncThread(QObject* pParent = nullptr);
    ~VSyncThread() override;

    // Stops the loop and waits for the thread.
    void stop();

    // Microseconds from the given timer's start until the next buffer
    // swap. Virtual so that tests can fix the display's timing.
    virtual int fromTimerToNextSyncMicros(const PerformanceTimer& timer) const;
    // The same from a counter value (PerformanceTimer ticks).
    virtual int fromTicksToNextSyncMicros(qint64 ticks) const;

    void setSyncInterval(int syncIntervalMicros);
    int getSyncIntervalMicros() const {
        return m_syncIntervalMicros.load();
    }
    int getRefreshesPerFrame() const {
        return m_refreshesPerFrame.load();
    }
    // GUI thread: the render or swap slot is done.
    void vsyncSlotFinished();
    int droppedFrames() const {
        return m_droppedFrames.load();
    }

  signals:
    void vsyncRender();
    void vsyncSwap();

  protected:
    void run() override;

  private:
    void runCycles();
    // Waits for the slot; false when the thread is to stop.
    bool waitForSlot();

    std::atomic<bool> m_bDoRendering;
    std::atomic<int> m_syncIntervalMicros;
    std::atomic<int> m_waitToSwapMicros;
    std::atomic<int> m_droppedFrames;
    // Counter value at the start of the current cycle.
    std::atomic<qint64> m_cycleStartTicks;
    QSemaphore m_semaVsyncSlot;
    double m_displayRefreshPerMilli;
    std::atomic<int> m_refreshesPerFrame;
    // Set by the thread as its last step: stop waits for it (an order that
    // the thread sanitizer sees) before the members go.
    std::atomic<bool> m_bDone{false};
};
