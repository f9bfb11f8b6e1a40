/*
 * Maps value and parameter one to one and scales MIDI by 127, with each mapping open to override.
 */
#include "control/controlnumericbehavior.h"

#include "control/control.h"

bool ControlNumericBehavior::filterValue(double* pValue) const {
    Q_UNUSED(pValue);
    return true;
}

double ControlNumericBehavior::valueToParameter(double value) const {
    return value;
}

double ControlNumericBehavior::midiToParameter(double midiValue) const {
    return midiValue * 0.007874015748031496; // 1 / 127
}

double ControlNumericBehavior::parameterToValue(double parameter) const {
    return parameter;
}

double ControlNumericBehavior::valueToMidi(double value) const {
    return valueToParameter(value) * 127.0;
}

void ControlNumericBehavior::setValueFromMidi(
        MidiOpCode opcode, double midiValue, ControlDoublePrivate* pControl) {
    Q_UNUSED(opcode);
    // Both mappings are virtual, so a subclass's curve applies here too; in this class MIDI 127
    // sets about 1 and 64 about 0.504.
    pControl->set(parameterToValue(midiToParameter(midiValue)), nullptr);
}
