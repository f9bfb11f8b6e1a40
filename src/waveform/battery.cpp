/*
 * Polls the platform's battery on the GUI tick and signals only when a value has changed enough.
 * The timer calls update(), which saves the old fields, has the subclass refill them through
 * read() and compares the two.
 */
#include "waveform/battery.h"

#include <cmath>

#include "util/duration.h"
#include "waveform/batterylinux.h"
#include "waveform/guiticktimer.h"

namespace {

constexpr tarvo::Duration kPollInterval = tarvo::Duration::fromSeconds(5);

} // namespace

Battery::Battery(QObject* pParent)
        : QObject(pParent),
          m_chargingState(UNKNOWN),
          m_dPercentage(0.0),
          m_iMinutesLeft(0),
          m_pTimer(new GuiTickTimer(this)) {
    connect(m_pTimer, &GuiTickTimer::timeout, this, &Battery::update);
    // Nothing is read here, since read() is still pure virtual during construction; the initial
    // values stand until the first update().
    m_pTimer->start(kPollInterval);
}

Battery::~Battery() = default;

// static
Battery* Battery::getBattery(QObject* pParent) {
    return new BatteryLinux(pParent);
}

void Battery::update() {
    const ChargingState lastState = m_chargingState;
    const double lastPercentage = m_dPercentage;
    const int lastMinutesLeft = m_iMinutesLeft;
    read();
    if (std::fabs(lastPercentage - m_dPercentage) > 0.1 || lastState != m_chargingState ||
            lastMinutesLeft != m_iMinutesLeft) {
        emit stateChanged();
    }
}
