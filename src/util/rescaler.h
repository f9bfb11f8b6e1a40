#pragma once

// Maps between a linear scale and a hyperbolic (1/x) one, for controls
// such as knobs whose output should change slowly near one end.
class RescalerUtils {
  public:
    // Maps in from [inMin, inMax] onto [1, outMax] along
    // outMax / ((outMax - 1) * (inMax - in) / (inMax - inMin) + 1):
    // inMin gives 1 and inMax gives outMax.
    static double linearToOneByX(double in, double inMin, double inMax, double outMax);
    // The inverse: 1 gives inMin and outMax gives inMax.
    static double oneByXToLinear(double in, double inMin, double inMax, double outMax);
};
