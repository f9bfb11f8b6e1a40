#pragma once

#include <cstdint>

// The status opcode of a MIDI message that accompanies a MIDI value into a
// control's behaviour. Push buttons treat MIDI_NOTE_OFF as a release.
enum MidiOpCode : uint8_t {
    MIDI_NOTE_OFF = 0x80,
    MIDI_NOTE_ON = 0x90,
    MIDI_AFTERTOUCH = 0xA0,
    MIDI_CC = 0xB0,
    MIDI_PROGRAM_CH = 0xC0,
    MIDI_CH_AFTERTOUCH = 0xD0,
    MIDI_PITCH_BEND = 0xE0,
};
