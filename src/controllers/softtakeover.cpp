#include "controllers/softtakeover.h"

#include <cmath>

#include "control/controlobject.h"
#include "util/assert.h"
#include "util/time.h"

namespace {

// Stored for the dropped first value instead of the clock time, so that
// the second value goes through the distance test whenever the clock reads
// more than one window past it.
constexpr tarvo::Duration kFirstValueTime = tarvo::Duration::fromMillis(1);

} // namespace

bool SoftTakeover::ignore(ControlObject* control, double newParameter) {
    const tarvo::Duration now = tarvo::Time::elapsed();
    if (m_lastAcceptedTime == tarvo::Duration()) {
        m_lastAcceptedTime = kFirstValueTime;
        m_previousParameter = newParameter;
        return true;
    }

    // Only a late value can be dropped: a knob that is driving the control
    // is never interrupted by its own movement.
    if (now - m_lastAcceptedTime > kMovementWindow) {
        DEBUG_ASSERT(control);
        const double current = control ? control->getParameter() : newParameter;
        const double dPrev = current - m_previousParameter;
        const double dNew = current - newParameter;
        // A difference of 0 or NaN lies on neither side.
        const bool sameSide = (dPrev < 0 && dNew < 0) || (dPrev > 0 && dNew > 0);
        const bool far = std::fabs(dNew) > m_threshold && std::fabs(dPrev) > m_threshold;
        if (sameSide && far) {
            // The time stays, so the following values are late as well
            // until one is accepted.
            m_previousParameter = newParameter;
            return true;
        }
    }

    m_lastAcceptedTime = now;
    m_previousParameter = newParameter;
    return false;
}

void SoftTakeover::ignoreNext() {
    m_lastAcceptedTime = tarvo::Duration();
}

void SoftTakeover::setThreshold(double threshold) {
    m_threshold = threshold;
}
