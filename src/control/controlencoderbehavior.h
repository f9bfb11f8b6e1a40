#pragma once

#include "control/controlnumericbehavior.h"

// An endless encoder: the control receives the raw MIDI value, and value,
// parameter and MIDI value are all the same number.
class ControlEncoderBehavior : public ControlNumericBehavior {
  public:
    double valueToParameter(double value) const override;
    double midiToParameter(double midiValue) const override;
    double parameterToValue(double parameter) const override;
    double valueToMidi(double value) const override;
};
