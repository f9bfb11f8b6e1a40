#pragma once

#include "control/controlpotmeter.h"

// The knob of an effect parameter; its scale follows the parameter's
// control hint once the effect is known.
class ControlEffectKnob : public ControlPotmeter {
    Q_OBJECT
  public:
    ControlEffectKnob(const ConfigKey& key, double minValue = 0.0, double maxValue = 1.0);

    // hint: 1 linear, 2 linear inverse, 3 logarithmic, 4 logarithmic
    // inverse; any other hint keeps the current behaviour.
    void setBehaviour(int controlHint, double minValue, double maxValue);
};
