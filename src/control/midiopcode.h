#pragma once

#include <cstdint>

// The opcode of a MIDI status byte: the byte itself from 0xF0 on, the byte
// with its channel bits cleared below. It accompanies a MIDI value into a
// control's behaviour; push buttons treat MIDI_NOTE_OFF as a release.
enum MidiOpCode : uint8_t {
    MIDI_NOTE_OFF = 0x80,
    MIDI_NOTE_ON = 0x90,
    MIDI_AFTERTOUCH = 0xA0,
    MIDI_CC = 0xB0,
    MIDI_PROGRAM_CH = 0xC0,
    MIDI_CH_AFTERTOUCH = 0xD0,
    MIDI_PITCH_BEND = 0xE0,
    MIDI_SYSEX = 0xF0,
    MIDI_SONG_POS = 0xF2,
    MIDI_SONG = 0xF3,
    MIDI_EOX = 0xF7,
};

// Whether messages of this opcode carry a control byte (a note, a
// controller number or a song number) that tells one mapping from another.
inline bool midiOpCodeHasControlByte(unsigned char opcode) {
    return opcode == MIDI_NOTE_OFF || opcode == MIDI_NOTE_ON || opcode == MIDI_AFTERTOUCH ||
            opcode == MIDI_CC || opcode == MIDI_SONG;
}
