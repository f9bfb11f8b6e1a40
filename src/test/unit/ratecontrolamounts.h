#pragma once

#include "engine/ratecontrol.h"

// Puts the process-wide rate amounts, ramp mode and sensitivity back to
// their values at start; the deck preference page and tests set them.
inline void resetRateControlAmounts() {
    RateControl::setTempRateAmount1(0);
    RateControl::setTempRateAmount2(0);
    RateControl::setPermRateAmount1(0);
    RateControl::setPermRateAmount2(0);
    RateControl::setRateRampMode(RateControl::RampMode::Stepping);
    RateControl::setRateRampSensitivity(0);
}
