/*
 * Checks the gain curve of ControlAudioTaperPotBehavior for three decibel ranges: the fixed points
 * at the bottom, neutral and top positions, and the round trip through MIDI values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "control/controlaudiotaperpotbehavior.h"
#include "test/tarvotest.h"
#include "util/math.h"

namespace {

class AudioTaperPotTest : public TarvoTest {};

TEST_F(AudioTaperPotTest, ScaleTest) {
    struct Block {
        double minDB;
        double maxDB;
        double neutralParameter;
    };
    // The range that tops out at 0 dB has its neutral point at the upper stop, so parameter 1 has
    // to give 1.0 under both the neutral and the maximum check, as db2ratio(0) is 1.
    for (const Block block : {Block{-6, 6, 0.5}, Block{0, 6, 0.5}, Block{-6, 0, 1.0}}) {
        SCOPED_TRACE(testing::Message() << "minDB " << block.minDB << ", maxDB " << block.maxDB
                                        << ", neutral " << block.neutralParameter);
        const double maxDB = block.maxDB;
        const double neutralParameter = block.neutralParameter;
        ControlAudioTaperPotBehavior catpb(block.minDB, maxDB, neutralParameter);

        ASSERT_EQ(0.0, catpb.parameterToValue(0));
        ASSERT_EQ(1.0, catpb.parameterToValue(neutralParameter));
        ASSERT_DOUBLE_EQ(db2ratio(maxDB), catpb.parameterToValue(1));

        // Unity gain sits on a whole MIDI value.
        const double neutralMidi = catpb.valueToMidi(1.0);
        ASSERT_EQ(0.0, fmod(neutralMidi, 1));
        ASSERT_EQ(neutralParameter, catpb.midiToParameter(neutralMidi));

        ASSERT_DOUBLE_EQ(0.25,
                catpb.parameterToValue(catpb.midiToParameter(catpb.valueToMidi(0.25))));
        ASSERT_DOUBLE_EQ(0.75,
                catpb.parameterToValue(catpb.midiToParameter(catpb.valueToMidi(0.75))));
    }
}

} // namespace
