/*
 * Drives a lamp that is steady or blinks in step with the GUI tick clock. A new blink value takes
 * effect through a signal to the indicator's own slot, which sets the lamp or toggles it at once.
 * From then on the 50 ms tick toggles it whenever the planned switch time is reached, and each
 * toggle plans the next one from the clock, so late ticks do not add up.
 */
#include "control/controlindicator.h"

#include <cmath>

#include "control/controlproxy.h"

namespace {

// Seconds on and off of a blinking value; 0 for the steady ones.
double blinkPeriod(ControlIndicator::BlinkValue value) {
    switch (value) {
    case ControlIndicator::BLINK_500MS:
        return 0.5;
    case ControlIndicator::BLINK_250MS:
        return 0.25;
    default:
        return 0.0;
    }
}

} // namespace

ControlIndicator::ControlIndicator(const ConfigKey& key)
        : ControlObject(key, false, false, false, 0.0),
          m_blinkValue(BLINK_OFF),
          m_nextSwitchTime(0.0),
          m_pCOTGuiTickTime(new ControlProxy("[Master]", "guiTickTime", this)),
          m_pCOTGuiTick50ms(new ControlProxy("[Master]", "guiTick50ms", this)) {
    m_pCOTGuiTick50ms->connectValueChanged(
            this, &ControlIndicator::slotGuiTick50ms, Qt::AutoConnection);
    connect(this,
            &ControlIndicator::blinkValueChanged,
            this,
            &ControlIndicator::slotBlinkValueChanged,
            Qt::AutoConnection);
}

ControlIndicator::~ControlIndicator() = default;

void ControlIndicator::setBlinkValue(BlinkValue value) {
    if (m_blinkValue != value) {
        m_blinkValue = value;
        emit blinkValueChanged();
    }
}

void ControlIndicator::slotGuiTick50ms(double cpuTime) {
    const double period = blinkPeriod(m_blinkValue);
    // Steady values have period 0 and stop here, before toggle() would divide by it.
    if (period > 0.0 && cpuTime >= m_nextSwitchTime) {
        toggle(period);
    }
}

void ControlIndicator::slotBlinkValueChanged() {
    switch (m_blinkValue) {
    case BLINK_OFF:
        if (get() > 0.0) {
            set(0.0);
        }
        break;
    case BLINK_ON:
        if (get() <= 0.0) {
            set(1.0);
        }
        break;
    case BLINK_500MS:
    case BLINK_250MS:
        toggle(blinkPeriod(m_blinkValue));
        break;
    }
}

void ControlIndicator::toggle(double period) {
    const double time = m_pCOTGuiTickTime->get();
    const double intervals = std::floor(time / period);
    const bool odd = std::fmod(intervals, 2.0) >= 1.0;
    const bool on = get() > 0.0;
    // If the new state fits the phase, it lasts to the end of this interval, otherwise one
    // interval longer. At 1.2 s with period 0.5 the interval is 2, an even one: a dark lamp lights
    // until 1.5, while a lit one goes dark until 2.0.
    m_nextSwitchTime = (on == odd ? intervals + 1.0 : intervals + 2.0) * period;
    set(on ? 0.0 : 1.0);
}
