#pragma once

#include "control/controlpotmeter.h"

// A gain knob from minDB to maxDB with 0 dB (value 1) at the neutral
// parameter. Starts at and resets to 1.
class ControlAudioTaperPot : public ControlPotmeter {
    Q_OBJECT
  public:
    ControlAudioTaperPot(
            const ConfigKey& key, double minDB, double maxDB, double neutralParameter);
};
