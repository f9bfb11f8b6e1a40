/*
 * Turns a crossfader position into two gains: a power curve for each side, normalisation in
 * constant-power mode, then the swap for reverse. The caller must pass in the getPowerCalibration
 * result for the same transform.
 */
#include "engine/enginexfader.h"

#include <cmath>
#include <utility>

const char* const EngineXfader::kConfigGroup = "[Mixer Profile]";

double EngineXfader::getPowerCalibration(double transform) {
    return std::pow(0.5, 1.0 / transform);
}

void EngineXfader::getXfadeGains(double xfadePosition,
        double transform,
        double powerCalibration,
        double curve,
        bool reverse,
        double* gain1,
        double* gain2) {
    if (gain1 == nullptr || gain2 == nullptr) {
        return;
    }
    const bool constantPower = curve == 1.0;
    double xfadePositionLeft = xfadePosition;
    double xfadePositionRight = xfadePosition;
    if (constantPower) {
        // Shifts the curves so that the left side starts to fall at -1, not at the centre as in
        // additive mode.
        xfadePositionLeft = xfadePosition * powerCalibration + powerCalibration;
        xfadePositionRight = xfadePosition * powerCalibration - powerCalibration;
    }

    if (xfadePositionRight < 0) {
        *gain2 = 1 - std::pow(-xfadePositionRight, transform);
    } else {
        *gain2 = 1.0;
    }
    if (xfadePositionLeft > 0) {
        *gain1 = 1 - std::pow(xfadePositionLeft, transform);
        if (*gain1 < 0) {
            *gain1 = 0.0;
        }
    } else {
        *gain1 = 1.0;
    }
    if (*gain2 < 0) {
        *gain2 = 0.0;
    }

    // The louder side stays and the other becomes its complement, so the root is never 0; at the
    // centre 0.5 and 0.5 become 0.707 each.
    if (constantPower) {
        if (*gain1 > *gain2) {
            *gain2 = 1 - *gain1;
        } else {
            *gain1 = 1 - *gain2;
        }
        const double gain = 1 / std::sqrt(*gain2 * *gain2 + *gain1 * *gain1);
        *gain1 *= gain;
        *gain2 *= gain;
    }

    if (reverse) {
        std::swap(*gain1, *gain2);
    }
}
