#pragma once

#include <QObject>

#include "util/duration.h"

class ControlProxy;

// Turns the GUI tick ("[Master]" "guiTickTime") into a timeout signal at a
// chosen interval: the first tick after start() fires at once, later ones
// no less than the interval apart. Lives in the GUI thread.
class GuiTickTimer : public QObject {
    Q_OBJECT
  public:
    explicit GuiTickTimer(QObject* pParent = nullptr);
    ~GuiTickTimer() override;

    // Restarts an active timer as well.
    void start(tarvo::Duration interval);
    void stop();

    bool isActive() const {
        return m_bActive;
    }

  signals:
    void timeout();

  private slots:
    void slotGuiTick(double v);

  private:
    ControlProxy* m_pGuiTick; // child
    tarvo::Duration m_interval;
    tarvo::Duration m_lastUpdate;
    bool m_bActive;
};
