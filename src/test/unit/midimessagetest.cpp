/*
 * Pins down how MIDI messages are keyed, compared and written as text. Status and control byte
 * form one 16-bit lookup key, and opcodes without a control byte get a fixed filler so that all
 * their messages find the same mapping. The text tests fix the exact wording of log lines and
 * option names, including values that have no name.
 */
#include <gtest/gtest.h>

#include "controllers/midimessage.h"
#include "controllers/midiutils.h"
#include "test/tarvotest.h"

namespace {

// Goes through all 256 byte values. The function expects an opcode with its channel already
// removed: 0x90 is in the list but 0x91 is not.
TEST(MidiMessageTest, OnlyNotesAftertouchControllersAndSongSelectHaveAControlByte) {
    QList<int> withControlByte;
    for (int opcode = 0; opcode < 256; ++opcode) {
        if (midiOpCodeHasControlByte(static_cast<unsigned char>(opcode))) {
            withControlByte.append(opcode);
        }
    }
    EXPECT_EQ(QList<int>({0x80, 0x90, 0xA0, 0xB0, 0xF3}), withControlByte);
}

TEST(MidiMessageTest, KeyKeepsTheControlByteOnlyWhereTheOpcodeHasOne) {
    struct Case {
        unsigned char status;
        unsigned char control;
        unsigned char keptControl;
        // The control sits in the high byte and the status in the low byte, so 0xB1 with 0x10
        // gives 0x10B1. Where the opcode has no control byte the high byte is 0xFF, whatever was
        // passed in. Pitch bend needs this: its first data byte changes with the position, and
        // each position would otherwise have a key of its own.
        uint16_t key;
    };
    for (const Case c : {
                 Case{0xB1, 0x10, 0x10, 0x10B1},
                 Case{0x81, 0x3C, 0x3C, 0x3C81},
                 Case{0x91, 0x3C, 0x3C, 0x3C91},
                 Case{0xA2, 0x01, 0x01, 0x01A2},
                 Case{0xF3, 0x05, 0x05, 0x05F3},
                 Case{0xE1, 0x00, 0xFF, 0xFFE1},
                 Case{0xE1, 0x7F, 0xFF, 0xFFE1},
                 Case{0xC0, 0x05, 0xFF, 0xFFC0},
                 Case{0xD3, 0x05, 0xFF, 0xFFD3},
                 Case{0xF0, 0x05, 0xFF, 0xFFF0},
                 Case{0xF2, 0x05, 0xFF, 0xFFF2},
                 Case{0xF8, 0x05, 0xFF, 0xFFF8},
         }) {
        SCOPED_TRACE(c.status);
        const MidiKey key(c.status, c.control);
        EXPECT_EQ(c.status, key.status);
        EXPECT_EQ(c.keptControl, key.control);
        EXPECT_EQ(c.key, key.key());
    }
    EXPECT_EQ(MidiKey(0xE1, 0x00), MidiKey(0xE1, 0x7F));
    // Note on and note off of the same note stay different keys, so each needs its own mapping.
    EXPECT_NE(MidiKey(0x81, 0x3C), MidiKey(0x91, 0x3C));
}

// Below 0xF0 the low four bits are the channel: 0x9F splits into 0x90 and 15. From 0xF0 on there
// is no channel, and the whole byte is the opcode.
TEST(MidiMessageTest, StatusSplitsIntoOpcodeAndChannel) {
    EXPECT_EQ(0x90, midiOpCodeFromStatus(0x9F));
    EXPECT_EQ(0x0F, midiChannelFromStatus(0x9F));
    EXPECT_EQ(0xF2, midiOpCodeFromStatus(0xF2));
    EXPECT_EQ(0xFE, midiOpCodeFromStatus(0xFE));
}

TEST(MidiMessageTest, OptionsCombineAsOneWord) {
    MidiOptions options;
    EXPECT_EQ(0, options.all);
    options.setFlag(MidiOption::FourteenBitMsb);
    options.setFlag(MidiOption::FourteenBitLsb);
    // Each option is one bit: 0x1000 and 0x2000 add up to 0x3000. Clearing one flag leaves the
    // other set.
    EXPECT_EQ(0x3000, options.all);
    EXPECT_TRUE(options.testFlag(MidiOption::FourteenBitLsb));
    EXPECT_FALSE(options.testFlag(MidiOption::Invert));
    options.setFlag(MidiOption::FourteenBitMsb, false);
    EXPECT_EQ(MidiOptions(MidiOption::FourteenBitLsb), options);
}

// Each EXPECT_NE changes exactly one part (control byte, option, group, item), so a part left out
// of the comparison shows up on its own.
TEST(MidiMessageTest, InputMappingsCompareWithoutTheirDescription) {
    const ConfigKey control("[Channel1]", "play");
    const MidiInputMapping mapping(MidiKey(0x90, 0x10), MidiOption::Button, control, "a");
    EXPECT_EQ(mapping, MidiInputMapping(MidiKey(0x90, 0x10), MidiOption::Button, control, "b"));
    EXPECT_NE(mapping, MidiInputMapping(MidiKey(0x90, 0x11), MidiOption::Button, control));
    EXPECT_NE(mapping, MidiInputMapping(MidiKey(0x90, 0x10), MidiOption::Switch, control));
    EXPECT_NE(mapping,
            MidiInputMapping(MidiKey(0x90, 0x10), MidiOption::Button,
                    ConfigKey("[Channel2]", "play")));
    EXPECT_NE(mapping,
            MidiInputMapping(MidiKey(0x90, 0x10), MidiOption::Button,
                    ConfigKey("[Channel1]", "cue_default")));
}

TEST(MidiTextTest, ByteIsHexWithTwoUpperCaseDigits) {
    EXPECT_QSTRING_EQ("0x0A", midiByteToHexText(10));
    EXPECT_QSTRING_EQ("0xFF", midiByteToHexText(255));
    EXPECT_QSTRING_EQ("0x00", midiByteToHexText(0));
}

TEST(MidiTextTest, ShortMessageTextPerOpcode) {
    // A default-made duration marks a message as outgoing; any other time is printed in
    // milliseconds.
    const tarvo::Duration outgoing;
    const tarvo::Duration at1234 = tarvo::Duration::fromMillis(1234);
    // Channels and songs are counted from 1 in the text, so status 0x91 is channel 2 and song byte
    // 4 is song #5. Two data bytes join as 7 bits each, the second one high: 0x00 and 0x40 give
    // 0x2000, 0x01 and 0x01 give 0x0081. Times are cut, not rounded: 1999999 ns is 1 ms.
    struct Case {
        unsigned char status;
        unsigned char control;
        unsigned char value;
        tarvo::Duration timestamp;
        const char* text;
    };
    for (const Case& c : {
                 Case{0x91, 0x3C, 0x7F, outgoing,
                         "Dev: outgoing: status 0x91 (ch 2, opcode 0x9), ctrl 0x3C, val 0x7F"},
                 Case{0xB0, 0x07, 0x05, at1234,
                         "Dev: t:1234 ms status 0xB0 (ch 1, opcode 0xB), ctrl 0x07, val 0x05"},
                 Case{0xCF, 0x03, 0x00, outgoing,
                         "Dev: outgoing: status 0xCF (ch 16, opcode 0xC), value 0x03"},
                 Case{0xE0, 0x00, 0x40, outgoing,
                         "Dev: outgoing: status 0xE0: pitch bend ch 1, value 0x2000"},
                 Case{0xE1, 0x7F, 0x7F, outgoing,
                         "Dev: outgoing: status 0xE1: pitch bend ch 2, value 0x3FFF"},
                 Case{0xF2, 0x01, 0x01, outgoing, "Dev: outgoing: status 0xF2: song position 0x0081"},
                 Case{0xF3, 0x04, 0x00, outgoing, "Dev: outgoing: status 0xF3: select song #5"},
                 Case{0xF8, 0x00, 0x00, tarvo::Duration::fromNanos(1999999),
                         "Dev: t:1 ms status 0xF8"},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_QSTRING_EQ(c.text,
                midiMessageText("Dev", c.status, c.control, c.value,
                        midiChannelFromStatus(c.status), midiOpCodeFromStatus(c.status),
                        c.timestamp));
    }
    // A "%" in the name is not filled in again.
    EXPECT_QSTRING_EQ("%2%1: outgoing: status 0xF8",
            midiMessageText("%2%1", 0xF8, 0, 0, 0, 0xF8, outgoing));
}

TEST(MidiTextTest, SysexTextListsEveryByte) {
    EXPECT_QSTRING_EQ("X: t:12 ms 4 byte sysex: [F0 7E 00 F7]",
            midiSysexText("X", QByteArray::fromHex("F07E00F7"), tarvo::Duration::fromMillis(12)));
    EXPECT_QSTRING_EQ("X: outgoing: 0 byte sysex: [",
            midiSysexText("X", QByteArray(), tarvo::Duration()));
}

// Only single options have a name, so 3, which is two bits at once, is printed as unknown with
// four hex digits. Opcodes outside 0 to 255 are called invalid, while a byte without a name is
// called unknown.
TEST(MidiTextTest, OptionAndOpcodeNames) {
    EXPECT_QSTRING_EQ("Normal", midiOptionToText(0));
    EXPECT_QSTRING_EQ("Script", midiOptionToText(0x0800));
    EXPECT_QSTRING_EQ("14-bit (LSB)", midiOptionToText(0x2000));
    EXPECT_QSTRING_EQ("Unknown (0x4000)", midiOptionToText(0x4000));
    EXPECT_QSTRING_EQ("Unknown (0x0003)", midiOptionToText(3));
    EXPECT_QSTRING_EQ("Note Off", midiOpCodeToText(0x80));
    EXPECT_QSTRING_EQ("Pitch Bend", midiOpCodeToText(0xE0));
    EXPECT_QSTRING_EQ("Unknown (0xa0)", midiOpCodeToText(0xA0));
    EXPECT_QSTRING_EQ("Invalid", midiOpCodeToText(256));
    EXPECT_QSTRING_EQ("Invalid", midiOpCodeToText(-1));
}

} // anonymous namespace
