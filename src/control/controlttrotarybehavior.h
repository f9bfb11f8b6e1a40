#pragma once

#include "control/controlnumericbehavior.h"

// A turntable platter: the parameter's distance from MIDI 64 maps to a
// signed speed that grows with its square, -64 at MIDI 0 and 64 at 127.
class ControlTTRotaryBehavior : public ControlNumericBehavior {
  public:
    double valueToParameter(double value) const override;
    double parameterToValue(double parameter) const override;
};
