#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

// Runs the calling thread's events until the condition holds or the time is
// up; whether it held.
template<typename Condition>
bool waitForEvents(Condition condition, int timeoutMillis = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMillis) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Runs the calling thread's events for the time, e.g. for answers still on
// their way.
inline void runEventsFor(int millis) {
    waitForEvents([] { return false; }, millis);
}
