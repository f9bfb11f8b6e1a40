#pragma once

#include <QByteArray>
#include <QString>

#include "util/duration.h"

// Text forms of MIDI data. Stateless; any thread.

// "0x" and two upper-case hex digits: 0x0A.
QString midiByteToHexText(unsigned char byte);

// One-line debug text of a short message. A zero timestamp marks a message
// that the system sends ("outgoing:").
QString midiMessageText(const QString& controllerName, unsigned char status,
        unsigned char control, unsigned char value, unsigned char channel,
        unsigned char opcode, tarvo::Duration timestamp);

// One-line debug text of a system-exclusive message with all its bytes.
QString midiSysexText(const QString& controllerName, const QByteArray& bytes,
        tarvo::Duration timestamp);

// Display names (translated) of one option bit and of an opcode.
QString midiOptionToText(int option);
QString midiOpCodeToText(int opcode);
