#pragma once

#include <QObject>

#include "util/duration.h"
#include "waveform/guiticktimer.h"

// Limits how often a widget repaints: update() is emitted at most once per
// render frequency, and only when there was activity since the last one.
// The GUI tick is followed only until the inactivity timeout has passed
// since the last activity. Lives in the GUI thread.
class WidgetRenderTimer : public QObject {
    Q_OBJECT
  public:
    WidgetRenderTimer(tarvo::Duration renderFrequency, tarvo::Duration inactivityTimeout);

    // The widget changed: note the time and follow the tick again.
    void activity();

  signals:
    void update();

  private slots:
    void guiTick();

  private:
    const tarvo::Duration m_renderFrequency;
    const tarvo::Duration m_inactivityTimeout;
    GuiTickTimer m_guiTickTimer;
    tarvo::Duration m_lastActivity;
    tarvo::Duration m_lastRender;
};
