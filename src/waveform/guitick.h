#pragma once

#include <QObject>

#include "util/duration.h"
#include "util/performancetimer.h"

class ControlObject;

// Publishes a steadily increasing GUI time as "[Master]" "guiTickTime"
// (seconds, on every render cycle) and "[Master]" "guiTick50ms" (at most
// every 50 ms). Runs entirely on the thread that renders.
class GuiTick : public QObject {
    Q_OBJECT
  public:
    explicit GuiTick(QObject* pParent = nullptr);
    ~GuiTick() override;

    // Once per render cycle: advances by the time since the previous call
    // (since construction for the first).
    void process();

  protected:
    // Advances the tick clock by the given span.
    void advance(tarvo::Duration elapsed);

  private:
    ControlObject* m_pCOGuiTickTime;
    ControlObject* m_pCOGuiTick50ms;
    PerformanceTimer m_cpuTimer;
    tarvo::Duration m_lastUpdateTime; // tick time of the last "guiTick50ms"
    tarvo::Duration m_cpuTimeLastTick;
};
