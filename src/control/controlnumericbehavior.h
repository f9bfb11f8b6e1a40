#pragma once

#include "control/midiopcode.h"

class ControlDoublePrivate;

// Gives a control its range and its mappings between the value (the
// engine's unit), the parameter (0..1, a knob's position) and the MIDI value
// (0..127). The base behaviour maps value and parameter one to one.
//
// The mapping operations are pure and run on any thread.
class ControlNumericBehavior {
  public:
    virtual ~ControlNumericBehavior() = default;

    // May change the value in place; false refuses it.
    virtual bool filterValue(double* pValue) const;
    virtual double valueToParameter(double value) const;
    virtual double midiToParameter(double midiValue) const;
    virtual double parameterToValue(double parameter) const;
    virtual double valueToMidi(double value) const;
    // Sets the cell (with no sender) from a MIDI message.
    virtual void setValueFromMidi(
            MidiOpCode opcode, double midiValue, ControlDoublePrivate* pControl);
};
