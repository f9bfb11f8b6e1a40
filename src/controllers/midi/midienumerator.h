#pragma once

#include "controllers/controllerenumerator.h"

// The common base of the enumerators of MIDI devices.
class MidiEnumerator : public ControllerEnumerator {
    Q_OBJECT
  public:
    MidiEnumerator() = default;
    ~MidiEnumerator() override = default;
};
