/*
 * Maps a platter parameter to a signed, squared speed, and a speed linearly to a parameter.
 */
#include "control/controlttrotarybehavior.h"

double ControlTTRotaryBehavior::valueToParameter(double value) const {
    // (200 v + 64) / 127
    return value * 1.574803149606299 + 0.5039370078740157;
}

double ControlTTRotaryBehavior::parameterToValue(double parameter) const {
    const double x = parameter * 128.0 - 64.0;
    const double squared = x * x / 64.0;
    // Squaring drops the sign, so it is restored: parameter 0.25 gives x = -32 and speed -16.
    return x < 0.0 ? -squared : squared;
}
