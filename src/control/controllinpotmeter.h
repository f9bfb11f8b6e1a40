#pragma once

#include "control/controlpotmeter.h"

// A linear potmeter whose companion buttons move it by a given step and
// small step (in value units).
class ControlLinPotmeter : public ControlPotmeter {
    Q_OBJECT
  public:
    ControlLinPotmeter(const ConfigKey& key,
            double minValue = 0.0,
            double maxValue = 1.0,
            double step = 0,
            double smallStep = 0,
            bool allowOutOfBounds = false);
};
