#pragma once

#include "control/controlnumericbehavior.h"

// A knob or fader between min and max: values are clamped to the range
// (unless out-of-bounds values are allowed) and map linearly to 0..1. MIDI
// 64 maps to the parameter 0.5 exactly.
class ControlPotmeterBehavior : public ControlNumericBehavior {
  public:
    ControlPotmeterBehavior(double minValue, double maxValue, bool allowOutOfBounds);

    bool filterValue(double* pValue) const override;
    double valueToParameter(double value) const override;
    double midiToParameter(double midiValue) const override;
    double parameterToValue(double parameter) const override;
    double valueToMidi(double value) const override;

  protected:
    // v limited to [min, max]; NaN stays NaN.
    double clamp(double value) const;

    double m_minValue;
    double m_maxValue;
    double m_valueRange;
    bool m_allowOutOfBounds;
};

class ControlLinPotmeterBehavior : public ControlPotmeterBehavior {
  public:
    using ControlPotmeterBehavior::ControlPotmeterBehavior;
};

// Parameter 0 is max, parameter 1 is min.
class ControlLinInvPotmeterBehavior : public ControlPotmeterBehavior {
  public:
    using ControlPotmeterBehavior::ControlPotmeterBehavior;

    double valueToParameter(double value) const override;
    double parameterToValue(double parameter) const override;
};

// Logarithmic scale from minDB (negative) at parameter 0 to 0 dB at 1.
class ControlLogPotmeterBehavior : public ControlPotmeterBehavior {
  public:
    ControlLogPotmeterBehavior(double minValue, double maxValue, double minDB);

    double valueToParameter(double value) const override;
    double parameterToValue(double parameter) const override;

  protected:
    double m_minDB;
    double m_minOffset;
};

class ControlLogInvPotmeterBehavior : public ControlLogPotmeterBehavior {
  public:
    using ControlLogPotmeterBehavior::ControlLogPotmeterBehavior;

    double valueToParameter(double value) const override;
    double parameterToValue(double parameter) const override;
};
