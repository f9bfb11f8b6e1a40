#pragma once

#include "control/controlobject.h"

// An endless encoder: receives the raw MIDI value.
class ControlEncoder : public ControlObject {
    Q_OBJECT
  public:
    explicit ControlEncoder(const ConfigKey& key, bool ignoreNops = true);
};
