/*
 * Turns the GUI tick control into a repeating timer. Each tick only prompts a check; the interval
 * is measured with Time::elapsed(), so a timeout never comes between ticks and waits while they
 * pause.
 */
#include "waveform/guiticktimer.h"

#include "control/controlproxy.h"
#include "util/time.h"

GuiTickTimer::GuiTickTimer(QObject* pParent)
        : QObject(pParent),
          m_pGuiTick(new ControlProxy(QStringLiteral("[Master]"), QStringLiteral("guiTickTime"), this)),
          m_bActive(false) {
}

GuiTickTimer::~GuiTickTimer() = default;

void GuiTickTimer::start(tarvo::Duration interval) {
    // Connect once: a second connection would tick twice.
    disconnect(m_pGuiTick, nullptr, this, nullptr);
    m_pGuiTick->connectValueChanged(this, &GuiTickTimer::slotGuiTick);
    m_interval = interval;
    // Zero rather than the current time, so the first tick already fires if the elapsed clock has
    // passed the interval.
    m_lastUpdate = tarvo::Duration();
    m_bActive = true;
}

void GuiTickTimer::stop() {
    disconnect(m_pGuiTick, nullptr, nullptr, nullptr);
    m_bActive = false;
    m_interval = tarvo::Duration();
    m_lastUpdate = tarvo::Duration();
}

void GuiTickTimer::slotGuiTick(double /*v*/) {
    if (!m_bActive) {
        return;
    }
    const tarvo::Duration now = tarvo::Time::elapsed();
    if (now - m_lastUpdate >= m_interval) {
        m_lastUpdate = now;
        emit timeout();
    }
}
