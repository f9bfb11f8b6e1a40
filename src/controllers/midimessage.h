#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <cstdint>

#include "control/midiopcode.h"
#include "preferences/configkey.h"

// The opcode of a status byte: the whole byte for system messages (0xF0
// and above), else the byte without its channel bits.
inline unsigned char midiOpCodeFromStatus(unsigned char status) {
    return status >= 0xF0 ? status : static_cast<unsigned char>(status & 0xF0);
}

// The channel bits of a status byte, counted from 0; meaningless for
// system messages.
inline unsigned char midiChannelFromStatus(unsigned char status) {
    return static_cast<unsigned char>(status & 0x0F);
}

// Which incoming messages a mapping answers to: the status byte and, for
// opcodes that carry one, the control byte; 0xFF stands for "no control
// byte", so every message of such an opcode on one channel shares a key.
struct MidiKey {
    MidiKey() = default;
    MidiKey(unsigned char status, unsigned char control);

    // status in the low 8 bits, control in the high 8 bits.
    uint16_t key() const {
        return static_cast<uint16_t>(status | (control << 8));
    }

    unsigned char status = 0;
    unsigned char control = 0;
};

inline bool operator==(const MidiKey& lhs, const MidiKey& rhs) {
    return lhs.key() == rhs.key();
}
inline bool operator!=(const MidiKey& lhs, const MidiKey& rhs) {
    return !(lhs == rhs);
}

// One bit of the option word of an input mapping.
enum class MidiOption : uint16_t {
    None = 0x0000,
    Invert = 0x0001,
    Rot64 = 0x0002,
    Rot64Inv = 0x0004,
    Rot64Fast = 0x0008,
    Diff = 0x0010,
    Button = 0x0020,
    Switch = 0x0040,
    Spread64 = 0x0080,
    HercJog = 0x0100,
    SelectKnob = 0x0200,
    SoftTakeover = 0x0400,
    Script = 0x0800,
    FourteenBitMsb = 0x1000,
    FourteenBitLsb = 0x2000,
    HercJogFast = 0x4000,
};

// The option word of an input mapping; all bits clear by default.
struct MidiOptions {
    MidiOptions() = default;
    explicit MidiOptions(uint16_t word)
            : all(word) {
    }
    // A word with that one option set.
    MidiOptions(MidiOption option)
            : all(static_cast<uint16_t>(option)) {
    }

    bool testFlag(MidiOption option) const {
        return (all & static_cast<uint16_t>(option)) != 0;
    }
    void setFlag(MidiOption option, bool on = true) {
        if (on) {
            all = static_cast<uint16_t>(all | static_cast<uint16_t>(option));
        } else {
            all = static_cast<uint16_t>(all & ~static_cast<uint16_t>(option));
        }
    }

    uint16_t all = 0;
};

inline bool operator==(const MidiOptions& lhs, const MidiOptions& rhs) {
    return lhs.all == rhs.all;
}
inline bool operator!=(const MidiOptions& lhs, const MidiOptions& rhs) {
    return !(lhs == rhs);
}

// Binds incoming messages of one key to a control. With the Script option
// the item of control is the text of a script function, which gets the
// group handed to it.
struct MidiInputMapping {
    MidiInputMapping() = default;
    MidiInputMapping(MidiKey key, MidiOptions options, const ConfigKey& control,
            const QString& description = QString())
            : key(key),
              options(options),
              control(control),
              description(description) {
    }

    MidiKey key;
    MidiOptions options;
    ConfigKey control;
    QString description;
};

// Key, options and control; the description is free text and not compared.
inline bool operator==(const MidiInputMapping& lhs, const MidiInputMapping& rhs) {
    return lhs.key == rhs.key && lhs.options == rhs.options && lhs.control == rhs.control;
}
inline bool operator!=(const MidiInputMapping& lhs, const MidiInputMapping& rhs) {
    return !(lhs == rhs);
}

typedef QList<MidiInputMapping> MidiInputMappings;

// Sends status, control and on while the watched control's value lies in
// [min, max], else off; an on or off byte of 0xFF sends nothing.
struct MidiOutputMapping {
    double min = 0.0;
    double max = 1.0;
    unsigned char status = 0;
    unsigned char control = 0;
    unsigned char on = 0x7F;
    unsigned char off = 0x00;
    ConfigKey controlKey;
    QString description;
};

Q_DECLARE_METATYPE(MidiOptions)
Q_DECLARE_METATYPE(MidiInputMappings)
