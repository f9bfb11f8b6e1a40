/*
 * Feeds hand-written MIDI message sequences to LearningUtils::guessMidiInputMappings and checks
 * which mappings and options it infers for a control. Each case fills m_messages in arrival order,
 * then guess passes the whole list together with the target control. The result is compared either
 * as one exact mapping or, where several are due, by count and content. The sequences differ in
 * small ways on purpose: a single added value can turn a relative ticker into an absolute knob.
 */
#include <gtest/gtest.h>

#include <QList>
#include <QPair>

#include <initializer_list>
#include <memory>

#include "control/controlobject.h"
#include "controllers/learningutils.h"
#include "controllers/midimessage.h"
#include "test/tarvotest.h"

namespace {

// Status bytes on MIDI channel 1 (channel bits 0x01).
constexpr unsigned char kNoteOn = MIDI_NOTE_ON | 0x01;
constexpr unsigned char kNoteOff = MIDI_NOTE_OFF | 0x01;
constexpr unsigned char kCC = MIDI_CC | 0x01;

// The centre button case spells out this item name with _set_default added for its reset control,
// so the two names have to change together.
const ConfigKey kControl("[Test]", "SomeControl");

class LearningUtilsTest : public TarvoTest {
  protected:
    // The key joins status and control, so the same control number under note-on and under
    // note-off counts as two sources.
    void addMessage(unsigned char status, unsigned char control, unsigned char value) {
        m_messages.append(qMakePair(MidiKey(status, control), value));
    }
    // One message per value, in order.
    void addMessages(unsigned char status, unsigned char control,
            std::initializer_list<unsigned char> values) {
        for (unsigned char value : values) {
            addMessage(status, control, value);
        }
    }
    // Passes everything captured so far. A test that runs a second sequence has to clear
    // m_messages first, or the guess would still see the messages of the first.
    MidiInputMappings guess(const ConfigKey& control) const {
        return LearningUtils::guessMidiInputMappings(control, m_messages);
    }
    // Guesses from the captured messages and expects exactly this one
    // mapping; wrap in ASSERT_NO_FATAL_FAILURE so a wrong count ends the case.
    void expectOneMapping(const MidiInputMapping& expected) const {
        const MidiInputMappings mappings = guess(kControl);
        // The fatal check keeps at(0) from being reached on an empty list, but it returns from
        // this helper only.
        ASSERT_EQ(1, mappings.size());
        EXPECT_EQ(expected, mappings.at(0));
    }

    // A 14-bit knob turned slowly: for each high value 00 to 03 and low
    // value 00, 40, 7F, the high part on CC 0x11 and the low part on CC 0x10,
    // the high part first or second.
    void addFourteenBitKnobMessages(bool msbFirst) {
        // Gives 4 x 3 = 12 knob positions and 24 messages. At each new high value the low part
        // falls from 7F back to 00, as when a 14-bit value carries over.
        for (unsigned char high : {0x00, 0x01, 0x02, 0x03}) {
            for (unsigned char low : {0x00, 0x40, 0x7F}) {
                if (msbFirst) {
                    addMessage(kCC, 0x11, high);
                }
                addMessage(kCC, 0x10, low);
                if (!msbFirst) {
                    addMessage(kCC, 0x11, high);
                }
            }
        }
    }
    // CC 0x10 jumps by up to 127, CC 0x11 by 1: 0x10 is the low part.
    void expectFourteenBitKnobMappings() const {
        const MidiOptions lsb_option(MidiOption::FourteenBitLsb);
        const MidiOptions msb_option(MidiOption::FourteenBitMsb);
        const MidiInputMappings mappings = guess(kControl);
        ASSERT_EQ(2, mappings.size());
        // Looked up with contains, so the order in which the two halves are returned is left open.
        EXPECT_TRUE(mappings.contains(MidiInputMapping(MidiKey(kCC, 0x10), lsb_option, kControl)));
        EXPECT_TRUE(mappings.contains(MidiInputMapping(MidiKey(kCC, 0x11), msb_option, kControl)));
    }

    // Captured messages in arrival order. GoogleTest builds a new fixture for each test, so the
    // list starts out empty.
    QList<QPair<MidiKey, unsigned char>> m_messages;
};

// Press and release both arrive as note-on, the release with value 0, so one key covers both and a
// single mapping is enough.
TEST_F(LearningUtilsTest, NoteOnButton) {
    addMessages(kNoteOn, 0x10, {0x7F, 0x00});
    ASSERT_NO_FATAL_FAILURE(expectOneMapping(MidiInputMapping(MidiKey(kNoteOn, 0x10), MidiOptions(), kControl)));
}

// Here the release has its own status byte and therefore its own key. Both keys have to be bound
// to the control, or the release would not reach it.
TEST_F(LearningUtilsTest, NoteOnNoteOffButton) {
    addMessage(kNoteOn, 0x10, 0x7F);
    addMessage(kNoteOff, 0x10, 0x00);
    MidiInputMappings mappings = guess(kControl);
    ASSERT_EQ(2, mappings.size());
    // Read by index, so the mapping for note-on is also required to come before the one for
    // note-off.
    EXPECT_EQ(MidiInputMapping(MidiKey(kNoteOn, 0x10), MidiOptions(), kControl), mappings.at(0));
    EXPECT_EQ(MidiInputMapping(MidiKey(kNoteOff, 0x10), MidiOptions(), kControl), mappings.at(1));
}

TEST_F(LearningUtilsTest, CC7BitKnob) {
    // Neighbouring values differ by at most 0x10 and change direction twice, the pattern of an
    // absolute knob, so no option is expected.
    addMessages(kCC, 0x10, {0x7F, 0x70, 0x60, 0x50, 0x60, 0x50, 0x40});
    ASSERT_NO_FATAL_FAILURE(expectOneMapping(MidiInputMapping(MidiKey(kCC, 0x10), MidiOptions(), kControl)));
}

TEST_F(LearningUtilsTest, CC7BitKnob_CenterPointButton_NoteOn) {
    const ConfigKey resetControl("[Test]", "SomeControl_set_default");
    // Held until the end of the test so that the reset control exists during both guesses.
    auto pResetControl = std::make_unique<ControlObject>(resetControl, true, false, false, 0.0);

    // The knob comes down to 0x41, the note fires, and the knob goes on at 0x3F. The value 0x40 is
    // not sent, so the note marks the centre of the range.
    addMessages(kCC, 0x10, {0x7F, 0x70, 0x60, 0x50, 0x41});
    addMessages(kNoteOn, 0xE0, {0x7F, 0x00});
    addMessages(kCC, 0x10, {0x3F, 0x30, 0x20, 0x10, 0x00});
    MidiInputMappings mappings = guess(kControl);
    ASSERT_EQ(2, mappings.size());
    EXPECT_TRUE(mappings.contains(
            MidiInputMapping(MidiKey(kCC, 0x10), MidiOptions(), kControl)));
    // The note goes to the reset control although the guess was asked for kControl.
    EXPECT_TRUE(mappings.contains(
            MidiInputMapping(MidiKey(kNoteOn, 0xE0), MidiOptions(), resetControl)));

    m_messages.clear();
    // This capture begins with the knob resting at its centre: the press is not seen, only the
    // release with value 0, and then the lower half of the range.
    addMessage(kNoteOn, 0xE0, 0x00);
    addMessages(kCC, 0x10, {0x3F, 0x35, 0x30, 0x25, 0x20, 0x15, 0x10, 0x05, 0x00});
    mappings = guess(kControl);
    ASSERT_EQ(2, mappings.size());
    EXPECT_TRUE(mappings.contains(
            MidiInputMapping(MidiKey(kCC, 0x10), MidiOptions(), kControl)));
    EXPECT_TRUE(mappings.contains(
            MidiInputMapping(MidiKey(kNoteOn, 0xE0), MidiOptions(), resetControl)));
}

TEST_F(LearningUtilsTest, CC14BitKnob_MSBFirst) {
    addFourteenBitKnobMessages(true);
    ASSERT_NO_FATAL_FAILURE(expectFourteenBitKnobMappings());
}

TEST_F(LearningUtilsTest, CC14BitKnob_LSBFirst) {
    // The same twelve positions with each pair swapped; the expected mappings stay the same, so
    // order within a pair must not decide which half is which.
    addFourteenBitKnobMessages(false);
    ASSERT_NO_FATAL_FAILURE(expectFourteenBitKnobMappings());
}

TEST_F(LearningUtilsTest, CC7BitKnob_ConfusableForCC7BitTicker_Zeroes) {
    // Only the values 1 to 3 occur and 0 is absent, so the sequence is expected to read as a
    // relative control despite its smooth course.
    addMessages(kCC, 0x10, {0x01, 0x02, 0x03, 0x02, 0x01});
    const MidiOptions options(MidiOption::SelectKnob);
    ASSERT_NO_FATAL_FAILURE(expectOneMapping(MidiInputMapping(MidiKey(kCC, 0x10), options, kControl)));

    m_messages.clear();
    // The leading 0x00 is the only difference from the sequence above, and it changes the expected
    // result from SelectKnob to no option.
    addMessages(kCC, 0x10, {0x00, 0x01, 0x02, 0x03, 0x02, 0x01});
    ASSERT_NO_FATAL_FAILURE(expectOneMapping(MidiInputMapping(MidiKey(kCC, 0x10), MidiOptions(), kControl)));
}

TEST_F(LearningUtilsTest, CC7BitKnob_ConfusableForCC7BitTicker_ZeroIncluded) {
    // Holds 0x7F and 0x01, which CC7BitTicker sends too, but passes through 0x00 and covers the
    // whole range gradually.
    addMessages(kCC, 0x10, {0x7F, 0x60, 0x50, 0x40, 0x30, 0x20, 0x10, 0x01, 0x00, 0x01,
                                   0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x7F});
    ASSERT_NO_FATAL_FAILURE(expectOneMapping(MidiInputMapping(MidiKey(kCC, 0x10), MidiOptions(), kControl)));
}

TEST_F(LearningUtilsTest, CC7BitKnob_ConfusableForCC7BitTicker) {
    // Never reaches 0x00, yet has to stay a plain knob. The largest change is from 0x60 to 0x75,
    // which is 21.
    addMessages(kCC, 0x10, {0x7F, 0x75, 0x70, 0x65, 0x60, 0x55, 0x50, 0x45, 0x50, 0x60, 0x75, 0x7F});
    ASSERT_NO_FATAL_FAILURE(expectOneMapping(MidiInputMapping(MidiKey(kCC, 0x10), MidiOptions(), kControl)));
}

TEST_F(LearningUtilsTest, CC7BitKnob_ConfusableForSpread64Ticker_StartAndStopOn41) {
    // Begins and ends on 0x41, a value the Spread64Ticker sequence repeats, but climbs to 0x75 in
    // between.
    addMessages(kCC, 0x10,
            {0x41, 0x45, 0x50, 0x55, 0x60, 0x65, 0x70, 0x75, 0x62, 0x52, 0x48, 0x46, 0x41});
    ASSERT_NO_FATAL_FAILURE(expectOneMapping(MidiInputMapping(MidiKey(kCC, 0x10), MidiOptions(), kControl)));
}

TEST_F(LearningUtilsTest, CC7BitKnob_ConfusableForSpread64Ticker_0x40Included) {
    // Crosses the centre through 0x41 and 0x3F as a spread ticker might, but also sends 0x40
    // itself and travels down to 0x00.
    addMessages(kCC, 0x10, {0x70, 0x60, 0x50, 0x41, 0x3F, 0x30, 0x20, 0x10, 0x00, 0x10, 0x20,
                                   0x30, 0x3F, 0x41, 0x40, 0x50, 0x60, 0x70});
    ASSERT_NO_FATAL_FAILURE(expectOneMapping(MidiInputMapping(MidiKey(kCC, 0x10), MidiOptions(), kControl)));
}

TEST_F(LearningUtilsTest, CC7BitTicker) {
    // Taken as signed seven-bit numbers these are -1, 1, 2, 5, -2, -4 and -16. Going from 0x7F to
    // 0x01 is then a change of 2, where an absolute knob would have leapt by 126.
    addMessages(kCC, 0x10, {0x7F, 0x01, 0x02, 0x05, 0x7E, 0x7C, 0x70});
    const MidiOptions options(MidiOption::SelectKnob);
    ASSERT_NO_FATAL_FAILURE(expectOneMapping(MidiInputMapping(MidiKey(kCC, 0x10), options, kControl)));
}

TEST_F(LearningUtilsTest, Spread64Ticker) {
    // As distances from 0x40 these are +1, +1, +2, +1, -1, -1 and -1.
    addMessages(kCC, 0x10, {0x41, 0x41, 0x42, 0x41, 0x3F, 0x3F, 0x3F});
    const MidiOptions options(MidiOption::Spread64);
    ASSERT_NO_FATAL_FAILURE(expectOneMapping(MidiInputMapping(MidiKey(kCC, 0x10), options, kControl)));
}

TEST_F(LearningUtilsTest, CC7BitTicker_SingleDirection) {
    // Turned one way only, so no value from the upper half appears; this still has to be enough
    // for SelectKnob.
    addMessages(kCC, 0x10, {0x01, 0x02, 0x01, 0x03, 0x01});
    const MidiOptions options(MidiOption::SelectKnob);
    ASSERT_NO_FATAL_FAILURE(expectOneMapping(MidiInputMapping(MidiKey(kCC, 0x10), options, kControl)));

    m_messages.clear();
    // The opposite direction alone: -1, -2, -1 and -4 as signed seven-bit numbers.
    addMessages(kCC, 0x10, {0x7F, 0x7E, 0x7F, 0x7C});
    ASSERT_NO_FATAL_FAILURE(expectOneMapping(MidiInputMapping(MidiKey(kCC, 0x10), options, kControl)));
}

// A single message without its counterpart is taken as a switch, whereas NoteOnButton, with both
// 0x7F and 0x00, expects no option.
TEST_F(LearningUtilsTest, SingleMessageSwitchMode_NoteOn) {
    addMessage(kNoteOn, 0x10, 0x7F);
    const MidiOptions options(MidiOption::Switch);
    ASSERT_NO_FATAL_FAILURE(expectOneMapping(MidiInputMapping(MidiKey(kNoteOn, 0x10), options, kControl)));

    m_messages.clear();
    // The position the switch was moved to must not matter: a lone 0 gives the same mapping as a
    // lone 0x7F.
    addMessage(kNoteOn, 0x10, 0x00);
    ASSERT_NO_FATAL_FAILURE(expectOneMapping(MidiInputMapping(MidiKey(kNoteOn, 0x10), options, kControl)));
}

// The same rule for a CC: one value shows no movement that could tell a knob from a ticker.
TEST_F(LearningUtilsTest, SingleMessageSwitchMode_CC) {
    addMessage(kCC, 0x10, 0x7F);
    const MidiOptions options(MidiOption::Switch);
    ASSERT_NO_FATAL_FAILURE(expectOneMapping(MidiInputMapping(MidiKey(kCC, 0x10), options, kControl)));

    m_messages.clear();
    addMessage(kCC, 0x10, 0x00);
    ASSERT_NO_FATAL_FAILURE(expectOneMapping(MidiInputMapping(MidiKey(kCC, 0x10), options, kControl)));
}

TEST_F(LearningUtilsTest, MultipleControlsUnrecognized_BindsFirst) {
    // Both buttons send a complete press and release, so only their order of arrival sets them
    // apart; nothing is bound for 0x11.
    addMessages(kNoteOn, 0x10, {0x7F, 0x00});
    addMessages(kNoteOn, 0x11, {0x7F, 0x00});
    ASSERT_NO_FATAL_FAILURE(expectOneMapping(MidiInputMapping(MidiKey(kNoteOn, 0x10), MidiOptions(), kControl)));
}

TEST_F(LearningUtilsTest, MultipleChannelsUnrecognized_BindsFirst) {
    addMessages(kNoteOn, 0x10, {0x7F, 0x00});
    // Same control number, but other channel bits in the status byte, which makes it a different
    // key.
    addMessages(MIDI_NOTE_ON | 0x02, 0x10, {0x7F, 0x00});
    ASSERT_NO_FATAL_FAILURE(expectOneMapping(MidiInputMapping(MidiKey(kNoteOn, 0x10), MidiOptions(), kControl)));
}

} // anonymous namespace
