/*
 * Checks the static helpers of PlayerManager, which work without a manager: building group names
 * from an index that counts from zero, recognising a group name and reading its number, which
 * counts from one, and reading player counts from the [Master] controls. The count test makes and
 * destroys those controls itself.
 */
#include <gtest/gtest.h>

#include <memory>

#include "control/controlobject.h"
#include "mixer/playermanager.h"
#include "test/tarvotest.h"

namespace {

TEST(PlayerManagerGroupTest, GroupNames) {
    EXPECT_EQ("[Channel1]", PlayerManager::deckGroupName(0));
    EXPECT_EQ("[Channel12]", PlayerManager::deckGroupName(11));
    EXPECT_EQ("[Sampler3]", PlayerManager::samplerGroupName(2));
    EXPECT_EQ("[PreviewDeck1]", PlayerManager::previewDeckGroupName(0));
    EXPECT_EQ("[Auxiliary2]", PlayerManager::auxiliaryGroupName(1));
    // The first microphone has no number.
    EXPECT_EQ("[Microphone]", PlayerManager::microphoneGroupName(0));
    EXPECT_EQ("[Microphone2]", PlayerManager::microphoneGroupName(1));
}

TEST(PlayerManagerGroupTest, GroupTests) {
    using Test = bool (*)(const QString&, int*);
    struct Case {
        Test test;
        const char* group;
        bool matches;
        int number;
    };
    const Test deck = &PlayerManager::isDeckGroup;
    const Test sampler = &PlayerManager::isSamplerGroup;
    const Test preview = &PlayerManager::isPreviewDeckGroup;
    // The long row of nines is more than a 32-bit int can hold, so it has to be refused rather
    // than wrapped into some other deck number.
    const Case cases[] = {
            {deck, "[Channel1]", true, 1},
            {deck, "[Channel12]", true, 12},
            {deck, "[Channel0]", false, 0},
            {deck, "[Channel-1]", false, 0},
            {deck, "[Channelx]", false, 0},
            {deck, "[Channel]", false, 0},
            {deck, "[Channel1", false, 0},
            {deck, "[channel1]", false, 0},
            {deck, "[Sampler1]", false, 0},
            {deck, "[Channel99999999999]", false, 0},
            {sampler, "[Sampler8]", true, 8},
            {sampler, "[Sampler0]", false, 0},
            {sampler, "[Channel1]", false, 0},
            {preview, "[PreviewDeck1]", true, 1},
            {preview, "[PreviewDeck]", false, 0},
            {preview, "[Preview1]", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        // Starting from 0 means that a refused name passes whether the function leaves the number
        // alone or writes 0.
        int number = 0;
        EXPECT_EQ(c.matches, c.test(c.group, &number));
        EXPECT_EQ(c.number, number);
        // The number is optional: a null pointer must give the same answer.
        EXPECT_EQ(c.matches, c.test(c.group, nullptr));
    }
}

class PlayerManagerCountTest : public TarvoTest {};

TEST_F(PlayerManagerCountTest, CountsFollowTheControls) {
    using Count = unsigned int (*)();
    struct Case {
        const char* item;
        Count count;
    };
    for (const Case c : {Case{"num_decks", &PlayerManager::numDecks},
                 Case{"num_samplers", &PlayerManager::numSamplers},
                 Case{"num_preview_decks", &PlayerManager::numPreviewDecks}}) {
        SCOPED_TRACE(c.item);
        // A missing control counts as zero players.
        EXPECT_EQ(0u, c.count());
        auto pControl = std::make_unique<ControlObject>(ConfigKey("[Master]", c.item));
        pControl->set(4);
        EXPECT_EQ(4u, c.count());
        // A control made anew (by the next manager) is read, not the old one.
        pControl = std::make_unique<ControlObject>(ConfigKey("[Master]", c.item));
        // The new control was built while the old one still existed, since the assignment destroys
        // the old one last. Reading 0 and not 4 shows that the lookup moved on to the new one.
        EXPECT_EQ(0u, c.count());
        pControl->set(2);
        EXPECT_EQ(2u, c.count());
        pControl.reset();
        EXPECT_EQ(0u, c.count());
    }
}

} // namespace
