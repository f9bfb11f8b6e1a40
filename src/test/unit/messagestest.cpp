/*
 * Pins the serialised form of the track, library and skin protobuf messages. Expected bytes are
 * written by hand through bytes(), compared with what the generated classes write, and fed back
 * through parsed() to show that reading and writing agree. A changed field number or type
 * therefore shows up here as a difference in bytes. The last tests turn to bad input: malformed
 * bytes must leave Keys and KeyFactory without a valid key, and random bytes must not crash the
 * parsers of seven message types.
 */
#include <gtest/gtest.h>

#include <google/protobuf/message_lite.h>

#include <QByteArray>
#include <QRandomGenerator>

#include <initializer_list>
#include <string>

#include "proto/beats.pb.h"
#include "proto/headers.pb.h"
#include "proto/keys.pb.h"
#include "proto/skin.pb.h"
#include "proto/waveform.pb.h"
#include "test/unit/messagecapture.h"
#include "track/keyfactory.h"
#include "track/keys.h"

namespace io = tarvo::track::io;
namespace key = tarvo::track::io::key;

namespace {

// Takes ints so that values such as 0xff need no cast at the call, and appends byte by byte so
// that zeros inside the data are kept.
std::string bytes(std::initializer_list<int> values) {
    std::string result;
    for (const int value : values) {
        result.push_back(static_cast<char>(value));
    }
    return result;
}

// A failed parse is recorded as a test failure but the message is still returned: ASSERT_TRUE
// can't be used in a function that returns a value.
template<typename Message>
Message parsed(const std::string& wire) {
    Message message;
    EXPECT_TRUE(message.ParseFromString(wire));
    return message;
}

// Hand-written bytes: what a message must write, and that parsing them
// gives back a message that writes the same bytes again.
TEST(MessageWireFormatTest, BeatPresenceDecidesWhatIsWritten) {
    io::Beat beat;
    EXPECT_EQ(std::string(), beat.SerializeAsString());
    EXPECT_TRUE(beat.enabled()); // default true, yet not present

    // The first byte is the tag, field number times 8 plus wire type: field 2 as a varint gives
    // 16. Setting true writes the field too, although it equals the default, because presence
    // decides and not the value.
    beat.set_enabled(false);
    EXPECT_EQ(bytes({16, 0}), beat.SerializeAsString());
    beat.set_enabled(true);
    EXPECT_EQ(bytes({16, 1}), beat.SerializeAsString());

    io::Beat sourced;
    sourced.set_source(io::USER);
    EXPECT_EQ(bytes({0x18, 2}), sourced.SerializeAsString());
}

// A negative int32 is sign-extended to 64 bits and cut into groups of seven, which takes ten
// bytes. For -1 nine bytes of 0xff carry 63 bits and 0x01 the last one; with the tag that makes
// 11.
TEST(MessageWireFormatTest, NegativeValuesAreTenByteVarints) {
    const std::string minusOne = bytes({0x08, 0xff, 0xff, 0xff, 0xff, 0xff,
            0xff, 0xff, 0xff, 0xff, 0x01});
    io::Beat beat;
    beat.set_frame_position(-1);
    EXPECT_EQ(minusOne, beat.SerializeAsString());
    EXPECT_EQ(-1, parsed<io::Beat>(minusOne).frame_position());

    tarvo::library::HeaderViewState_HeaderState state;
    state.set_size(-2);
    EXPECT_EQ(bytes({0x10, 0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01}),
            state.SerializeAsString());

    key::KeyMap_KeyChange change;
    // Written as a subtraction because the literal 2147483648 does not fit in an int.
    change.set_frame_position(-2147483647 - 1);
    const std::string wire = change.SerializeAsString();
    EXPECT_EQ(11u, wire.size());
    EXPECT_EQ(-2147483647 - 1, parsed<key::KeyMap_KeyChange>(wire).frame_position());
}

TEST(MessageWireFormatTest, UnknownEnumValuesAndFieldsAreKept) {
    // Field 3 (source) holding 5, then frame position 7: the out-of-range
    // value is kept and written back after the known fields.
    const io::Beat beat = parsed<io::Beat>(bytes({0x18, 5, 0x08, 7}));
    EXPECT_FALSE(beat.has_source());
    EXPECT_EQ(io::ANALYZER, beat.source());
    EXPECT_EQ(7, beat.frame_position());
    EXPECT_EQ(bytes({0x08, 7, 0x18, 5}), beat.SerializeAsString());

    // A field number that the schema does not know (9, varint 42).
    const io::Bpm bpm = parsed<io::Bpm>(bytes({0x48, 42, 0x10, 1}));
    // The tag 0x48 is 9 times 8 plus 0. The unknown field came first on the wire and is written
    // last, after the known one.
    EXPECT_EQ(io::FILE_METADATA, bpm.source());
    EXPECT_EQ(bytes({0x10, 1, 0x48, 42}), bpm.SerializeAsString());

    // 25 is not a value of the key enum: the getter falls back to INVALID, yet the stored number
    // survives being rewritten.
    const key::KeyMap keyMap = parsed<key::KeyMap>(bytes({0x08, 25}));
    EXPECT_FALSE(keyMap.has_global_key());
    EXPECT_EQ(key::INVALID, keyMap.global_key());
    EXPECT_EQ(bytes({0x08, 25}), keyMap.SerializeAsString());
}

TEST(MessageWireFormatTest, DoublesAreFixed64LittleEndian) {
    io::Bpm bpm;
    bpm.set_bpm(120.0); // 0x405E000000000000
    // 0x09 is field 1 with wire type 1, followed by eight bytes, lowest first.
    const std::string wire = bytes({0x09, 0, 0, 0, 0, 0, 0, 0x5e, 0x40});
    EXPECT_EQ(wire, bpm.SerializeAsString());
    EXPECT_EQ(120.0, parsed<io::Bpm>(wire).bpm());
}

TEST(MessageWireFormatTest, BeatGridNestsItsMessages) {
    io::BeatGrid grid;
    grid.mutable_bpm()->set_bpm(120.0);
    grid.mutable_first_beat()->set_frame_position(1000);
    // Field 1 holds a 9-byte message and field 2 a 3-byte one. 1000 is 7 times 128 plus 104, so
    // its varint is 104 with the continuation bit set, 0xe8, then 0x07.
    const std::string wire = bytes({0x0a, 9, 0x09, 0, 0, 0, 0, 0, 0, 0x5e, 0x40,
            0x12, 3, 0x08, 0xe8, 0x07});
    EXPECT_EQ(wire, grid.SerializeAsString());
    const io::BeatGrid back = parsed<io::BeatGrid>(wire);
    EXPECT_EQ(120.0, back.bpm().bpm());
    EXPECT_EQ(1000, back.first_beat().frame_position());

    // Absent sub-messages read as their defaults.
    const io::BeatGrid empty = parsed<io::BeatGrid>(std::string());
    EXPECT_FALSE(empty.has_bpm());
    EXPECT_EQ(0.0, empty.bpm().bpm());
    EXPECT_EQ(0, empty.first_beat().frame_position());
    // The default of a field also holds inside an absent sub-message.
    EXPECT_TRUE(empty.first_beat().enabled());
}

TEST(MessageWireFormatTest, RepeatedFieldsAreWrittenUnpacked) {
    io::BeatMap map;
    map.add_beat()->set_frame_position(1);
    map.add_beat()->set_frame_position(2);
    EXPECT_EQ(bytes({0x0a, 2, 0x08, 1, 0x0a, 2, 0x08, 2}), map.SerializeAsString());

    io::Waveform_Signal signal;
    signal.add_value(1);
    signal.add_value(255);
    // The tag is repeated before each element; 255 takes two bytes, 127 plus 1 times 128.
    const std::string unpacked = bytes({0x08, 1, 0x08, 0xff, 0x01});
    EXPECT_EQ(unpacked, signal.SerializeAsString());

    // The packed form of field 1 parses to the same values.
    const io::Waveform_Signal fromPacked =
            parsed<io::Waveform_Signal>(bytes({0x0a, 3, 1, 0xff, 0x01}));
    ASSERT_EQ(2, fromPacked.value_size());
    EXPECT_EQ(1, fromPacked.value(0));
    EXPECT_EQ(255, fromPacked.value(1));
    // Reading accepts both forms but writing gives the unpacked one, so these bytes differ from
    // the ones read.
    EXPECT_EQ(unpacked, fromPacked.SerializeAsString());
    // Not on the wire: 2 is the default.
    EXPECT_EQ(2, fromPacked.channels());
}

TEST(MessageWireFormatTest, KeyMapRoundTrip) {
    key::KeyMap keyMap;
    keyMap.set_global_key(key::A_MINOR);
    keyMap.set_global_key_text("\xc3\xa4"); // UTF-8 a-umlaut
    key::KeyMap_KeyChange* pChange = keyMap.add_key_change();
    pChange->set_frame_position(300);
    pChange->set_key(key::C_MAJOR);
    keyMap.set_source(key::USER);
    // The text length counts bytes, 2 for one character. The key change takes 5 bytes, as 300
    // needs two: 2 times 128 plus 44 is written as 0xac, 0x02.
    const std::string wire = bytes({0x08, 22, 0x12, 2, 0xc3, 0xa4,
            0x1a, 5, 0x08, 0xac, 0x02, 0x10, 1, 0x20, 2});
    EXPECT_EQ(wire, keyMap.SerializeAsString());
    EXPECT_EQ(wire, parsed<key::KeyMap>(wire).SerializeAsString());
}

TEST(MessageWireFormatTest, HeaderStateWritesExplicitFalseAndZero) {
    tarvo::library::HeaderViewState state;
    tarvo::library::HeaderViewState_HeaderState* pColumn = state.add_header_state();
    pColumn->set_hidden(false);
    pColumn->set_size(0);
    pColumn->set_logical_index(3);
    pColumn->set_visual_index(0);
    pColumn->set_column_name("title");
    state.set_sort_indicator_shown(false);
    // The nested length 15 is four fields of two bytes plus tag, length and five letters of the
    // name. Leaving out the explicit zeros would lose the difference between zero and not set.
    const std::string wire = bytes({0x0a, 15, 0x08, 0, 0x10, 0, 0x18, 3, 0x20, 0,
            0x2a, 5, 't', 'i', 't', 'l', 'e', 0x10, 0});
    EXPECT_EQ(wire, state.SerializeAsString());
    EXPECT_EQ(wire, parsed<tarvo::library::HeaderViewState>(wire).SerializeAsString());
}

TEST(MessageWireFormatTest, SkinManifestRoundTrip) {
    tarvo::skin::SkinManifest manifest;
    manifest.set_title("T");
    tarvo::skin::SkinManifest_Attribute* pAttribute = manifest.add_attribute();
    pAttribute->set_config_key("[G],i");
    pAttribute->set_value("1");
    pAttribute->set_persist(true);
    // 0x3a is field 7; its 12 bytes are 7 for the key, 3 for the value and 2 for the flag.
    const std::string wire = bytes({0x0a, 1, 'T', 0x3a, 12, 0x0a, 5, '[', 'G', ']', ',', 'i',
            0x12, 1, '1', 0x18, 1});
    EXPECT_EQ(wire, manifest.SerializeAsString());
    EXPECT_EQ(wire, parsed<tarvo::skin::SkinManifest>(wire).SerializeAsString());
}

TEST(MessageWireFormatTest, LastSingularWinsAndMessagesMerge) {
    const io::Beat beat = parsed<io::Beat>(bytes({0x08, 1, 0x08, 2}));
    EXPECT_EQ(2, beat.frame_position());

    // first_beat twice: frame position from the first, enabled from the
    // second occurrence.
    const io::BeatGrid grid = parsed<io::BeatGrid>(
            bytes({0x12, 2, 0x08, 5, 0x12, 2, 0x10, 0}));
    EXPECT_EQ(5, grid.first_beat().frame_position());
    EXPECT_FALSE(grid.first_beat().enabled());
}

// A nested message has a dot in its protobuf name where the C++ class has an underscore.
TEST(MessageWireFormatTest, TypeNames) {
    EXPECT_EQ("tarvo.track.io.Beat", io::Beat().GetTypeName());
    EXPECT_EQ("tarvo.track.io.Bpm", io::Bpm().GetTypeName());
    EXPECT_EQ("tarvo.track.io.BeatGrid", io::BeatGrid().GetTypeName());
    EXPECT_EQ("tarvo.track.io.BeatMap", io::BeatMap().GetTypeName());
    EXPECT_EQ("tarvo.track.io.key.KeyMap", key::KeyMap().GetTypeName());
    EXPECT_EQ("tarvo.track.io.key.KeyMap.KeyChange", key::KeyMap_KeyChange().GetTypeName());
    EXPECT_EQ("tarvo.track.io.Waveform", io::Waveform().GetTypeName());
    EXPECT_EQ("tarvo.track.io.Waveform.Signal", io::Waveform_Signal().GetTypeName());
    EXPECT_EQ("tarvo.track.io.Waveform.FilteredSignal",
            io::Waveform_FilteredSignal().GetTypeName());
    EXPECT_EQ("tarvo.library.HeaderViewState", tarvo::library::HeaderViewState().GetTypeName());
    EXPECT_EQ("tarvo.library.HeaderViewState.HeaderState",
            tarvo::library::HeaderViewState_HeaderState().GetTypeName());
    EXPECT_EQ("tarvo.skin.SkinManifest", tarvo::skin::SkinManifest().GetTypeName());
    EXPECT_EQ("tarvo.skin.SkinManifest.Attribute",
            tarvo::skin::SkinManifest_Attribute().GetTypeName());
}

// Truncated varints, lengths past the end, a wrong wire type, an end-group
// tag and a zero field number.
const std::initializer_list<std::initializer_list<int>> kMalformed = {
        {0x08},
        {0x08, 0xff},
        {0x0a, 5, 0x08},
        {0x09, 0, 0},
        {0x0c},
        {0x00, 0x01},
        {0x12, 0x80, 0x80, 0x80, 0x80, 0x10},
};

TEST(MessageWireFormatTest, MalformedStoredKeysGiveNoValue) {
    for (const auto& malformed : kMalformed) {
        const std::string wire = bytes(malformed);
        // The bytes are mostly unprintable, so the trace names the entry in hex.
        SCOPED_TRACE(QByteArray::fromStdString(wire).toHex().toStdString());
        const QByteArray byteArray = QByteArray::fromStdString(wire);
        Keys keys;
        EXPECT_FALSE(keys.readByteArray(byteArray));
        EXPECT_FALSE(keys.isValid());
        // The loader takes a non-const pointer, so it gets its own copy.
        QByteArray copy = byteArray;
        EXPECT_FALSE(KeyFactory::loadKeysFromByteArray(
                QStringLiteral("KeyMap-1.0"), QString(), &copy)
                             .isValid());
    }
    // A failed parse leaves no half-applied value behind.
    key::KeyMap stored;
    stored.set_global_key(key::A_MINOR);
    // The key field comes first and is complete; the text field after it claims 9 bytes and has
    // one. The parser has thus passed A minor before it fails, and the key must still read as
    // INVALID.
    QByteArray cut = QByteArray::fromStdString(stored.SerializeAsString() + bytes({0x12, 9, 'x'}));
    Keys keys;
    const MessageCapture log;
    EXPECT_FALSE(keys.readByteArray(cut));
    EXPECT_EQ(key::INVALID, keys.getGlobalKey());
    // A warning with the bare text (no logger name in front).
    EXPECT_EQ(1, log.countStartingWith(
                         QStringLiteral("ERROR: Could not parse Keys from QByteArray of size %1")
                                 .arg(cut.size())));
}

// Garbage of every message type: parsing reports failure or success, never
// crashes (the sanitizer builds check the memory accesses).
TEST(MessageWireFormatTest, RandomBytesNeverCrash) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator random(20261231);
    io::Beat beat;
    io::BeatGrid grid;
    io::BeatMap map;
    key::KeyMap keyMap;
    io::Waveform waveform;
    tarvo::library::HeaderViewState header;
    tarvo::skin::SkinManifest manifest;
    google::protobuf::MessageLite* const messages[] = {
            &beat, &grid, &map, &keyMap, &waveform, &header, &manifest};
    for (int round = 0; round < 2000; ++round) {
        // Lengths run from 0 to 63, empty input included.
        std::string wire(random.bounded(64), '\0');
        for (char& c : wire) {
            c = static_cast<char>(random.bounded(256));
        }
        // The message objects are reused from round to round; ParseFromString clears the old
        // content first.
        for (google::protobuf::MessageLite* pMessage : messages) {
            if (pMessage->ParseFromString(wire)) {
                // Whatever parsed writes out and parses again.
                const std::string again = pMessage->SerializeAsString();
                EXPECT_TRUE(pMessage->ParseFromString(again));
            }
        }
    }
}

} // anonymous namespace
