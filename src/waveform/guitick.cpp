/*
 * Adds up the time between render cycles and publishes the sum through two controls, one on every
 * cycle and one at a reduced rate. process() measures the span and advance() does the rest.
 */
#include "waveform/guitick.h"

#include "control/controlobject.h"

namespace {

const QString kGroup = QStringLiteral("[Master]");
constexpr tarvo::Duration kUpdateInterval50ms = tarvo::Duration::fromMillis(50);

} // namespace

GuiTick::GuiTick(QObject* pParent)
        : QObject(pParent),
          m_pCOGuiTickTime(new ControlObject(ConfigKey(kGroup, QStringLiteral("guiTickTime")))),
          m_pCOGuiTick50ms(new ControlObject(ConfigKey(kGroup, QStringLiteral("guiTick50ms")))) {
    m_cpuTimer.start();
}

GuiTick::~GuiTick() {
    delete m_pCOGuiTick50ms;
    delete m_pCOGuiTickTime;
}

void GuiTick::process() {
    advance(m_cpuTimer.restart());
}

void GuiTick::advance(tarvo::Duration elapsed) {
    m_cpuTimeLastTick += elapsed;
    const double seconds = static_cast<double>(m_cpuTimeLastTick.toIntegerNanos()) * 1e-9;
    m_pCOGuiTickTime->set(seconds);
    // With 16 ms cycles from zero, the slower control is set at 64 ms and next at 128 ms, since 48
    // and 112 fall short.
    if (m_cpuTimeLastTick - m_lastUpdateTime >= kUpdateInterval50ms) {
        m_lastUpdateTime = m_cpuTimeLastTick;
        m_pCOGuiTick50ms->set(seconds);
    }
}
