/*
 * Maps a linear range onto a reciprocal curve from 1 to outMax and back: over 0 to 10 with outMax
 * 4, 5 becomes 1.6.
 */
#include "util/rescaler.h"

double RescalerUtils::linearToOneByX(
        double in, double inMin, double inMax, double outMax) {
    const double fromMax = (inMax - in) / (inMax - inMin);
    return outMax / ((outMax - 1.0) * fromMax + 1.0);
}

double RescalerUtils::oneByXToLinear(
        double in, double inMin, double inMax, double outMax) {
    const double fromMax = (outMax / in - 1.0) / (outMax - 1.0);
    return inMax - (inMax - inMin) * fromMax;
}
