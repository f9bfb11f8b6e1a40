/*
 * Returns its argument unchanged in all four conversions, without scaling or clamping, so MIDI
 * value 65 becomes parameter 65.
 */
#include "control/controlencoderbehavior.h"

double ControlEncoderBehavior::valueToParameter(double value) const {
    return value;
}

double ControlEncoderBehavior::midiToParameter(double midiValue) const {
    return midiValue;
}

double ControlEncoderBehavior::parameterToValue(double parameter) const {
    return parameter;
}

double ControlEncoderBehavior::valueToMidi(double value) const {
    return value;
}
