/*
 * Builds message keys whose control byte is 0xFF when the opcode carries none.
 */
#include "controllers/midimessage.h"

MidiKey::MidiKey(unsigned char status, unsigned char control)
        : status(status),
          control(midiOpCodeHasControlByte(midiOpCodeFromStatus(status)) ? control : 0xFF) {
}
