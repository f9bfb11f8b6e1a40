#pragma once

#include "control/controlobject.h"

// A turntable platter control (scratching from a controller).
class ControlTTRotary : public ControlObject {
    Q_OBJECT
  public:
    explicit ControlTTRotary(const ConfigKey& key);
};
