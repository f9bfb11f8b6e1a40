#pragma once

#include "control/controlpotmeterbehavior.h"

// A gain knob from 0 to 10^(maxDB / 20): minDB..0 dB below the neutral
// parameter, 0..maxDB dB above it, value 1 exactly at the neutral parameter.
// The MIDI value nearest to the neutral position maps to it exactly.
class ControlAudioTaperPotBehavior : public ControlPotmeterBehavior {
  public:
    ControlAudioTaperPotBehavior(double minDB, double maxDB, double neutralParameter);

    double valueToParameter(double value) const override;
    double parameterToValue(double parameter) const override;
    double midiToParameter(double midiValue) const override;
    double valueToMidi(double value) const override;

  private:
    double m_neutralParameter;
    double m_minDB;
    double m_maxDB;
    double m_offset;
    double m_midiCorrection;
};
