/*
 * Activity records its time and keeps the tick running; each tick folds whatever activity came
 * since the last emission into one update().
 */
#include "waveform/widgetrendertimer.h"

#include "util/time.h"

WidgetRenderTimer::WidgetRenderTimer(
        tarvo::Duration renderFrequency, tarvo::Duration inactivityTimeout)
        : m_renderFrequency(renderFrequency),
          m_inactivityTimeout(inactivityTimeout),
          m_guiTickTimer(this) {
    connect(&m_guiTickTimer, &GuiTickTimer::timeout, this, &WidgetRenderTimer::guiTick);
}

void WidgetRenderTimer::activity() {
    m_lastActivity = tarvo::Time::elapsed();
    if (!m_guiTickTimer.isActive()) {
        m_guiTickTimer.start(m_renderFrequency);
    }
}

void WidgetRenderTimer::guiTick() {
    const tarvo::Duration now = tarvo::Time::elapsed();
    if (now - m_lastActivity > m_inactivityTimeout) {
        // No return here: activity not yet rendered is still emitted below, even on the stopping
        // tick.
        m_guiTickTimer.stop();
    }
    if (m_lastActivity > m_lastRender) {
        // Stored before emitting, so later activity() calls from a directly connected slot still
        // count as new.
        m_lastRender = m_lastActivity;
        emit update();
    }
}
