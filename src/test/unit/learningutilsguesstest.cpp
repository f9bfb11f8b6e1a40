/*
 * Feeds hand-built lists of MIDI messages to LearningUtils::guessMidiInputMappings and checks
 * which mappings, options and log lines come back. Each test fills a Messages list through add and
 * then makes its guess for the same control. Tests that look at log text create a MessageCapture
 * before the guess, because the lines are written during that call.
 */
#include <gtest/gtest.h>

#include <QList>
#include <QPair>

#include <initializer_list>

#include "controllers/learningutils.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"

namespace {

const ConfigKey kControl("[Test]", "SomeControl");

typedef QList<QPair<MidiKey, unsigned char>> Messages;

void add(Messages* pMessages, unsigned char status, unsigned char control,
        std::initializer_list<unsigned char> values) {
    for (unsigned char value : values) {
        pMessages->append(qMakePair(MidiKey(status, control), value));
    }
}

class LearningUtilsGuessTest : public TarvoTest {};

TEST_F(LearningUtilsGuessTest, NoMessagesGiveNoMapping) {
    EXPECT_TRUE(LearningUtils::guessMidiInputMappings(kControl, Messages()).isEmpty());
}

// Press and release have different status bytes, 0x91 and 0x81, so they form two keys and give two
// mappings. Both descriptions count the whole list, not the one message behind each key.
TEST_F(LearningUtilsGuessTest, EveryMappingSaysHowManyMessagesItCameFrom) {
    Messages messages;
    add(&messages, 0x91, 0x10, {0x7F});
    add(&messages, 0x81, 0x10, {0x00});
    const MidiInputMappings mappings = LearningUtils::guessMidiInputMappings(kControl, messages);
    ASSERT_EQ(2, mappings.size());
    for (const MidiInputMapping& mapping : mappings) {
        EXPECT_QSTRING_EQ("MIDI Learned from 2 messages.", mapping.description);
    }
}

// The limit is inclusive: from 0x70 to 0x10 is 112 - 16 = 96 and gives SelectKnob, from 0x6F to
// 0x10 is 95 and gives no option.
TEST_F(LearningUtilsGuessTest, AJumpOfNinetySixMakesATicker) {
    // Seven or more distinct values without a repeated unit step: only a
    // big jump tells a ticker from a knob.
    struct Case {
        std::initializer_list<unsigned char> values;
        MidiOptions options;
    };
    for (const Case& c : {
                 Case{{0x70, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16}, MidiOption::SelectKnob},
                 Case{{0x6F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16}, MidiOptions()},
         }) {
        Messages messages;
        add(&messages, 0xB1, 0x10, c.values);
        const MidiInputMappings mappings =
                LearningUtils::guessMidiInputMappings(kControl, messages);
        ASSERT_EQ(1, mappings.size());
        EXPECT_EQ(MidiInputMapping(MidiKey(0xB1, 0x10), c.options, kControl), mappings.first());
    }
}

TEST_F(LearningUtilsGuessTest, FourteenBitNeedsMoreThanTenMessagesPerControl) {
    for (int pairs : {10, 11}) {
        SCOPED_TRACE(pairs);
        Messages messages;
        for (int i = 0; i < pairs; ++i) {
            // The low part jumps between 0x00 and 0x40: i = 3 gives 0xC0, masked to 0x40. The
            // other control climbs by one per pair, as a high part would.
            add(&messages, 0xB1, 0x20, {static_cast<unsigned char>((i * 0x40) & 0x7F)});
            add(&messages, 0xB1, 0x21, {static_cast<unsigned char>(i)});
        }
        const MidiInputMappings mappings =
                LearningUtils::guessMidiInputMappings(kControl, messages);
        if (pairs == 10) {
            ASSERT_EQ(1, mappings.size());
            EXPECT_EQ(MidiInputMapping(MidiKey(0xB1, 0x20), MidiOptions(), kControl),
                    mappings.first());
        } else {
            ASSERT_EQ(2, mappings.size());
            EXPECT_EQ(MidiInputMapping(MidiKey(0xB1, 0x21), MidiOption::FourteenBitMsb, kControl),
                    mappings.at(0));
            EXPECT_EQ(MidiInputMapping(MidiKey(0xB1, 0x20), MidiOption::FourteenBitLsb, kControl),
                    mappings.at(1));
        }
    }
}

// The button would go to SomeControl_set_default, which this test does not create. So the knob
// alone is mapped and the log names the control.
TEST_F(LearningUtilsGuessTest, KnobWithoutResetControlIgnoresItsButton) {
    Messages messages;
    add(&messages, 0xB1, 0x10, {0x10, 0x20, 0x30});
    add(&messages, 0x91, 0x11, {0x7F, 0x00});
    MessageCapture log;
    const MidiInputMappings mappings = LearningUtils::guessMidiInputMappings(kControl, messages);
    ASSERT_EQ(1, mappings.size());
    EXPECT_EQ(MidiInputMapping(MidiKey(0xB1, 0x10), MidiOptions(), kControl), mappings.first());
    EXPECT_TRUE(log.contains("SomeControl_set_default"));
}

TEST_F(LearningUtilsGuessTest, TraceListsTheValuesInDecimal) {
    Messages messages;
    add(&messages, 0xB1, 0x10, {0x7F, 0x7F});
    MessageCapture log;
    LearningUtils::guessMidiInputMappings(kControl, messages);
    EXPECT_TRUE(log.contains("LearningUtils guessing MIDI mapping from 2 messages."));
    // The channel is the low half of status 0xB1. With one control in the list, the overall and
    // the per-control counts are both 2.
    EXPECT_TRUE(log.contains("Channel: 1"));
    EXPECT_TRUE(log.contains("Control: 16"));
    EXPECT_TRUE(log.contains("Overall Value: 127 count 2"));
    EXPECT_TRUE(log.contains("\"Control 16\" Value: 127 count 2"));
}

} // anonymous namespace
