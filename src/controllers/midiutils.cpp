/*
 * Turns MIDI bytes into text: debug lines for short and system-exclusive messages, and translated
 * names for option bits and opcodes. The two debug builders share one helper for the timestamp
 * prefix and one for padded hexadecimal digits. No state is kept between calls, so the debug lines
 * depend on the arguments alone, and the names also on the installed translation.
 */
#include "controllers/midiutils.h"

#include <QObject>

#include "controllers/midimessage.h"

namespace {

// The default-constructed duration marks sending, so a received message needs a nonzero timestamp
// to get the "t:" form.
QString timestampPrefix(tarvo::Duration timestamp) {
    if (timestamp == tarvo::Duration()) {
        return QStringLiteral("outgoing:");
    }
    return QStringLiteral("t:%1").arg(timestamp.formatMillisWithUnit());
}

// The width is a minimum: 10 gives "0A" at width 2 and "A" at width 0. Callers add the "0x"
// themselves, so toUpper() does not touch its x.
QString hex(unsigned int value, int width) {
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
}

} // anonymous namespace

QString midiByteToHexText(unsigned char byte) {
    return QStringLiteral("0x%1").arg(hex(byte, 2));
}

// The opcode picks the layout and is not compared with status, so the caller has to pass the one
// that belongs to it. One multi-argument arg() call fills in all the texts, so a "%2" inside the
// controller name is not taken for a placeholder.
QString midiMessageText(const QString& controllerName, unsigned char status,
        unsigned char control, unsigned char value, unsigned char channel,
        unsigned char opcode, tarvo::Duration timestamp) {
    const QString prefix = timestampPrefix(timestamp);
    const QString statusText = hex(status, 0);
    // The second data byte holds the upper seven bits: value 0x40 with control 0x00 gives 0x2000,
    // the centre of a pitch bend.
    const unsigned int fourteenBit = (static_cast<unsigned int>(value) << 7) | control;
    switch (opcode) {
    case MIDI_NOTE_OFF:
    case MIDI_NOTE_ON:
    case MIDI_AFTERTOUCH:
    case MIDI_CC:
        // Channels count from 0 in the code and from 1 in the text: status 0x93 with channel 3
        // prints "ch 4, opcode 0x9".
        return QStringLiteral("%1: %2 status 0x%3 (ch %4, opcode 0x%5), ctrl 0x%6, val 0x%7")
                .arg(controllerName,
                        prefix,
                        statusText,
                        QString::number(channel + 1),
                        hex(status >> 4, 0),
                        hex(control, 2),
                        hex(value, 2));
    // These messages have a single data byte, which arrives in control; value is not printed.
    case MIDI_PROGRAM_CH:
    case MIDI_CH_AFTERTOUCH:
        return QStringLiteral("%1: %2 status 0x%3 (ch %4, opcode 0x%5), value 0x%6")
                .arg(controllerName,
                        prefix,
                        statusText,
                        QString::number(channel + 1),
                        hex(status >> 4, 0),
                        hex(control, 2));
    case MIDI_PITCH_BEND:
        return QStringLiteral("%1: %2 status 0x%3: pitch bend ch %4, value 0x%5")
                .arg(controllerName,
                        prefix,
                        statusText,
                        QString::number(channel + 1),
                        hex(fourteenBit, 4));
    case MIDI_SONG_POS:
        return QStringLiteral("%1: %2 status 0x%3: song position 0x%4")
                .arg(controllerName, prefix, statusText, hex(fourteenBit, 4));
    case MIDI_SONG:
        return QStringLiteral("%1: %2 status 0x%3: select song #%4")
                .arg(controllerName, prefix, statusText, QString::number(control + 1));
    default:
        return QStringLiteral("%1: %2 status 0x%3").arg(controllerName, prefix, statusText);
    }
}

QString midiSysexText(const QString& controllerName, const QByteArray& bytes,
        tarvo::Duration timestamp) {
    QString text = QStringLiteral("%1: %2 %3 byte sysex: [")
                           .arg(controllerName,
                                   timestampPrefix(timestamp),
                                   QString::number(bytes.size()));
    for (int i = 0; i < bytes.size(); ++i) {
        // at() gives a char, which may be signed; without the cast 0xF0 could widen to 0xFFFFFFF0.
        text += hex(static_cast<unsigned char>(bytes.at(i)), 2);
        text += i + 1 < bytes.size() ? QStringLiteral(" ") : QStringLiteral("]");
    }
    return text;
}

QString midiOptionToText(int option) {
    switch (option) {
    case 0:
        return QObject::tr("Normal");
    case 0x0001:
        return QObject::tr("Invert");
    case 0x0002:
        return QObject::tr("Rot64");
    case 0x0004:
        return QObject::tr("Rot64Inv");
    case 0x0008:
        return QObject::tr("Rot64Fast");
    case 0x0010:
        return QObject::tr("Diff");
    case 0x0020:
        return QObject::tr("Button");
    case 0x0040:
        return QObject::tr("Switch");
    case 0x0080:
        return QObject::tr("Spread64");
    case 0x0100:
        return QObject::tr("HercJog");
    case 0x0200:
        return QObject::tr("SelectKnob");
    case 0x0400:
        return QObject::tr("SoftTakeover");
    case 0x0800:
        return QObject::tr("Script");
    case 0x1000:
        return QObject::tr("14-bit (MSB)");
    case 0x2000:
        return QObject::tr("14-bit (LSB)");
    default:
        // A word with several bits set ends up here too: 3 gives "Unknown (0x0003)".
        return QObject::tr("Unknown (0x%1)")
                .arg(static_cast<unsigned int>(option), 4, 16, QLatin1Char('0'));
    }
}

QString midiOpCodeToText(int opcode) {
    // The cast turns negative numbers into huge ones, so one comparison rejects both -1 and 256.
    if (static_cast<unsigned int>(opcode) > 255) {
        return QObject::tr("Invalid");
    }
    switch (opcode) {
    case MIDI_NOTE_OFF:
        return QObject::tr("Note Off");
    case MIDI_NOTE_ON:
        return QObject::tr("Note On");
    case MIDI_CC:
        return QObject::tr("CC");
    case MIDI_PITCH_BEND:
        return QObject::tr("Pitch Bend");
    default:
        return QObject::tr("Unknown (0x%1)")
                .arg(static_cast<unsigned int>(opcode), 2, 16, QLatin1Char('0'));
    }
}
