#pragma once

#include <QMutex>
#include <QObject>

#include "util/duration.h"
#include "util/movinginterquartilemean.h"
#include "util/performancetimer.h"

// Turns a user's taps into an averaged tap interval. Taps may arrive from
// controller and GUI threads; tapped is emitted after the lock is released.
class TapFilter : public QObject {
    Q_OBJECT
  public:
    TapFilter(QObject* pParent, int filterLength, tarvo::Duration maxInterval);

  public slots:
    // A tap later than the maximum interval after the previous one only
    // starts a new series and emits nothing.
    void tap();

  signals:
    // averageLength in milliseconds; numSamples intervals in the window.
    void tapped(double averageLength, int numSamples);

  private:
    PerformanceTimer m_timer;
    MovingInterquartileMean m_mean;
    const tarvo::Duration m_maxInterval;
    QMutex m_mutex;
};
