/*
 * Builds picker menus for chosen numbers of players and effects, then compares three views of the
 * same controls: the menu tree, the indexed key list and the lookups by key. makePicker() sets up
 * the count controls first and the picker second, because the picker takes its loop lengths from
 * them. The fixture's static helpers walk the submenus, trigger actions and find the indices at
 * which a key was recorded. Several tests rely on the order of the key list, which can differ from
 * the order seen in the menus.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QSet>
#include <QSignalSpy>
#include <memory>

#include "control/controlproxy.h"
#include "controllers/picker/controlpickermenu.h"
#include "effects/effectrack.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"
#include "test/unit/pickercounts.h"
#include "util/logger.h"

// TEST_F bodies are classes derived from this one, and friendship is not inherited, so reads of
// the picker's members go through static helpers here and not through the tests themselves.
class ControlPickerMenuTest : public TarvoTest {
  protected:
    std::unique_ptr<ControlPickerMenu> makePicker(const PickerCounts& counts = PickerCounts()) {
        // The counts must exist before the next line runs; a picker built without them has empty
        // player submenus, as MissingCountsLeaveEmptySubmenus shows. Another call replaces the
        // counts of the previous one.
        m_pCounts = std::make_unique<PickerCountControls>(counts);
        return std::make_unique<ControlPickerMenu>(nullptr);
    }

    static const QList<ConfigKey>& keysOf(const ControlPickerMenu& picker) {
        // This is a reference into the picker, so it must not be used after the picker is gone.
        return picker.m_controlsAvailable;
    }
    static const QSignalMapper& mapperOf(const ControlPickerMenu& picker) {
        return picker.m_actionMapper;
    }
    static int titleCount(const ControlPickerMenu& picker) {
        return picker.m_titlesByKey.size();
    }
    static int descriptionCount(const ControlPickerMenu& picker) {
        return picker.m_descriptionsByKey.size();
    }
    static void choose(ControlPickerMenu* pPicker, int index) {
        // Calling by name through the meta-object works whatever the slot's access level. Picker
        // and caller share a thread, so the slot has finished when this returns and a spy can be
        // read at once.
        QMetaObject::invokeMethod(pPicker, "controlChosen", Q_ARG(int, index));
    }

    // The submenu reached by the titles, from the picker down; null when
    // one is missing.
    static QMenu* submenu(QMenu* pMenu, const QStringList& path) {
        for (const QString& title : path) {
            QMenu* pNext = nullptr;
            for (QAction* pAction : pMenu->actions()) {
                // Plain actions are skipped even when their text matches, so a title in the path
                // can only lead to a submenu. The first match wins, and an empty path gives back
                // the starting menu.
                if (pAction->menu() && pAction->text() == title) {
                    pNext = pAction->menu();
                    break;
                }
            }
            if (!pNext) {
                return nullptr;
            }
            pMenu = pNext;
        }
        return pMenu;
    }

    // The texts of a menu's entries in order; submenus end in " >".
    static QStringList entryTexts(QMenu* pMenu) {
        QStringList texts;
        for (QAction* pAction : pMenu->actions()) {
            texts.append(pAction->menu() ? pAction->text() + QStringLiteral(" >")
                                         : pAction->text());
        }
        return texts;
    }

    // Every action that picks a control, depth first.
    static QList<QAction*> leafActions(QMenu* pMenu) {
        QList<QAction*> actions;
        for (QAction* pAction : pMenu->actions()) {
            if (pAction->menu()) {
                // Recursing at the submenu's own position keeps the result in the order a reader
                // meets the entries; an empty submenu adds nothing.
                actions.append(leafActions(pAction->menu()));
            } else {
                actions.append(pAction);
            }
        }
        return actions;
    }

    // The key picked by triggering the action.
    static ConfigKey pickedBy(ControlPickerMenu* pPicker, QAction* pAction) {
        QSignalSpy spy(pPicker, &ControlPickerMenu::controlPicked);
        pAction->trigger();
        // No signal, or more than one, yields an empty key, so a double emission fails the
        // comparison just as a missing one does.
        return spy.size() == 1 ? spy[0][0].value<ConfigKey>() : ConfigKey();
    }

    // The index in the key list of each recording of the key.
    static QList<int> indicesOf(const ControlPickerMenu& picker, const ConfigKey& key) {
        // Indices come out in ascending order; an empty list means the key was not recorded, and
        // two entries mean the menu offers it in two places.
        QList<int> indices;
        const QList<ConfigKey>& keys = keysOf(picker);
        for (int i = 0; i < keys.size(); ++i) {
            if (keys[i] == key) {
                indices.append(i);
            }
        }
        return indices;
    }

  private:
    // Keeps the count controls alive beside the picker that a test holds.
    std::unique_ptr<PickerCountControls> m_pCounts;
};

namespace {

ConfigKey key(const char* group, const char* item) {
    return ConfigKey(QString::fromUtf8(group), QString::fromUtf8(item));
}

QString text(const ConfigKey& key) {
    return key.group + QLatin1Char(',') + key.item;
}

} // namespace

TEST_F(ControlPickerMenuTest, EveryActionPicksTheKeyRecordedAtItsIndex) {
    auto pPicker = makePicker();
    const QList<ConfigKey>& keys = keysOf(*pPicker);
    const QList<QAction*> actions = leafActions(pPicker.get());
    // Equal sizes are the first half of a one-to-one match. The loop below then finds an action of
    // this menu for each index, and the size of "mapped" rules out two indices sharing one action.
    ASSERT_EQ(keys.size(), actions.size());
    EXPECT_GT(keys.size(), 3000);

    // Index i belongs to one action of the menu, which picks key i.
    QSet<QAction*> mapped;
    for (int i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        // mapping() returns a plain QObject, and null for an index without an entry, which the
        // cast passes on to the assertion.
        auto* pAction = qobject_cast<QAction*>(mapperOf(*pPicker).mapping(i));
        ASSERT_TRUE(pAction);
        ASSERT_TRUE(actions.contains(pAction));
        mapped.insert(pAction);
        ASSERT_QSTRING_EQ(text(keys[i]), text(pickedBy(pPicker.get(), pAction)));
    }
    EXPECT_EQ(actions.size(), mapped.size());
}

TEST_F(ControlPickerMenuTest, EveryKeyHasATitleAndADescription) {
    auto pPicker = makePicker();
    // The key list may hold a key twice, as with "beatloop_activate", while the title and
    // description tables hold it once, so they are compared with the distinct keys.
    const QSet<ConfigKey> distinct(keysOf(*pPicker).begin(), keysOf(*pPicker).end());
    EXPECT_EQ(distinct.size(), titleCount(*pPicker));
    EXPECT_EQ(distinct.size(), descriptionCount(*pPicker));
    for (const ConfigKey& each : distinct) {
        SCOPED_TRACE(qPrintable(each.group + each.item));
        EXPECT_FALSE(each.group.isEmpty());
        EXPECT_FALSE(each.item.isEmpty());
        EXPECT_FALSE(pPicker->controlTitleForConfigKey(each).isEmpty());
        EXPECT_FALSE(pPicker->descriptionForConfigKey(each).isEmpty());
        // No item carries a blank: it would name no control.
        EXPECT_FALSE(each.item.contains(QLatin1Char(' ')));
    }
}

TEST_F(ControlPickerMenuTest, PlayersComeInDeckPreviewDeckSamplerOrder) {
    PickerCounts counts;
    // The two decks, no samplers and one preview deck leave three entries under Play, few enough
    // to check the order by position: index 1 is Deck 2 and index 2 the preview deck.
    counts.decks = 2;
    counts.samplers = 0;
    counts.previewDecks = 1;
    auto pPicker = makePicker(counts);
    QMenu* pPlay = submenu(pPicker.get(), {"Transport", "Play"});
    ASSERT_TRUE(pPlay);
    EXPECT_EQ(QStringList({"Deck 1", "Deck 2", "Preview Deck 1"}), entryTexts(pPlay));
    EXPECT_EQ(key("[Channel2]", "play"), pickedBy(pPicker.get(), pPlay->actions()[1]));
    EXPECT_EQ(key("[PreviewDeck1]", "play"), pickedBy(pPicker.get(), pPlay->actions()[2]));

    auto pFull = makePicker();
    QMenu* pFullPlay = submenu(pFull.get(), {"Transport", "Play"});
    ASSERT_TRUE(pFullPlay);
    EXPECT_EQ(QStringList({"Deck 1", "Deck 2", "Deck 3", "Deck 4", "Preview Deck 1",
                      "Sampler 1", "Sampler 2", "Sampler 3", "Sampler 4"}),
            entryTexts(pFullPlay));
    // The title reuses the menu's short text, "Play", while the description has its own wording,
    // "Play button"; both get the player's name in front.
    EXPECT_QSTRING_EQ("Sampler 3: Play",
            pFull->controlTitleForConfigKey(key("[Sampler3]", "play")));
    EXPECT_QSTRING_EQ("Preview Deck 1: Play button",
            pFull->descriptionForConfigKey(key("[PreviewDeck1]", "play")));
}

TEST_F(ControlPickerMenuTest, TheThreeResetForms) {
    auto pPicker = makePicker();

    // Fixed group: the reset action beside the control, its title also
    // its description.
    QMenu* pMixer = submenu(pPicker.get(), {"Mixer"});
    ASSERT_TRUE(pMixer);
    // Only the first two entries are compared, so controls added further down the Mixer menu do
    // not affect this test.
    EXPECT_EQ(QStringList({"Crossfader", "Crossfader (Reset to default)"}),
            entryTexts(pMixer).mid(0, 2));
    const QList<int> crossfader = indicesOf(*pPicker, key("[Master]", "crossfader"));
    ASSERT_EQ(1, crossfader.size());
    // The reset key is recorded directly after its control, so it sits at the next index.
    EXPECT_EQ(key("[Master]", "crossfader_set_default"), keysOf(*pPicker)[crossfader[0] + 1]);
    EXPECT_QSTRING_EQ("Master crossfader",
            pPicker->descriptionForConfigKey(key("[Master]", "crossfader")));
    EXPECT_QSTRING_EQ("Crossfader (Reset to default)",
            pPicker->controlTitleForConfigKey(key("[Master]", "crossfader_set_default")));
    EXPECT_QSTRING_EQ("Crossfader (Reset to default)",
            pPicker->descriptionForConfigKey(key("[Master]", "crossfader_set_default")));

    // Players: a reset submenu right after the control's, each player's
    // entry followed by its reset entry.
    QMenu* pTransport = submenu(pPicker.get(), {"Transport"});
    ASSERT_TRUE(pTransport);
    const QStringList transport = entryTexts(pTransport);
    const int volume = transport.indexOf("Volume >");
    ASSERT_GE(volume, 0);
    EXPECT_QSTRING_EQ("Volume (Reset to default) >", transport.value(volume + 1));
    QMenu* pVolumeReset = submenu(pTransport, {"Volume (Reset to default)"});
    ASSERT_TRUE(pVolumeReset);
    // Four decks and four samplers make eight, one fewer than the nine players listed under Play,
    // so a reset submenu need not cover each player.
    EXPECT_EQ(8, pVolumeReset->actions().size());
    EXPECT_EQ(key("[Channel1]", "volume_set_default"),
            pickedBy(pPicker.get(), pVolumeReset->actions()[0]));
    // The key list interleaves what the menus keep apart: if Deck 1's volume is at n, its reset is
    // at n + 1, Deck 2's volume at n + 2 and its reset at n + 3.
    const QList<int> deck1 = indicesOf(*pPicker, key("[Channel1]", "volume"));
    ASSERT_EQ(1, deck1.size());
    const QList<ConfigKey>& keys = keysOf(*pPicker);
    EXPECT_EQ(key("[Channel1]", "volume_set_default"), keys[deck1[0] + 1]);
    EXPECT_EQ(key("[Channel2]", "volume"), keys[deck1[0] + 2]);
    EXPECT_EQ(key("[Channel2]", "volume_set_default"), keys[deck1[0] + 3]);
    EXPECT_QSTRING_EQ("Deck 1: Volume (Reset to default)",
            pPicker->controlTitleForConfigKey(key("[Channel1]", "volume_set_default")));
    // The suffix is added to the description's own wording, "Volume Fader", whereas the title
    // above extends the shorter "Volume".
    EXPECT_QSTRING_EQ("Deck 1: Volume Fader (Reset to default)",
            pPicker->descriptionForConfigKey(key("[Channel1]", "volume_set_default")));

    // Prefixed: the reset action beside the control, the reset description
    // made from the description.
    QMenu* pUnit = submenu(pPicker.get(), {"Effects", "Effect Rack 1", "Unit 1"});
    ASSERT_TRUE(pUnit);
    const QStringList unit = entryTexts(pUnit);
    const int dryWet = unit.indexOf("Dry/Wet");
    ASSERT_GE(dryWet, 0);
    EXPECT_QSTRING_EQ("Dry/Wet (Reset to default)", unit.value(dryWet + 1));
    const ConfigKey mixReset = key("[EffectRack1_EffectUnit1]", "mix_set_default");
    EXPECT_QSTRING_EQ("Effect Rack 1, Unit 1: Dry/Wet (Reset to default)",
            pPicker->controlTitleForConfigKey(mixReset));
    // The suffix follows the whole description, even after its closing full stop.
    EXPECT_QSTRING_EQ("Effect Rack 1, Unit 1: Adjust the balance between the original (dry) and "
                      "processed (wet) signal. (Reset to default)",
            pPicker->descriptionForConfigKey(mixReset));
}

TEST_F(ControlPickerMenuTest, OutOfRangeIndicesPickNothing) {
    auto pPicker = makePicker();
    QSignalSpy spy(pPicker.get(), &ControlPickerMenu::controlPicked);
    choose(pPicker.get(), -1);
    // Valid indices run from 0 to size() - 1, so size() is the first one too high. The call after
    // these two uses the last valid index and shows that the spy does receive picks.
    choose(pPicker.get(), keysOf(*pPicker).size());
    EXPECT_EQ(0, spy.size());
    choose(pPicker.get(), keysOf(*pPicker).size() - 1);
    ASSERT_EQ(1, spy.size());
    EXPECT_EQ(keysOf(*pPicker).last(), spy[0][0].value<ConfigKey>());
}

TEST_F(ControlPickerMenuTest, KeysOfferedTwicePickTheSameKeyFromBothIndices) {
    auto pPicker = makePicker();
    for (const char* item : {"beatloop_activate", "beatlooproll_activate"}) {
        SCOPED_TRACE(item);
        const ConfigKey loopKey = key("[Channel1]", item);
        const QList<int> indices = indicesOf(*pPicker, loopKey);
        // Both recordings stay in the key list, since each index belongs to a different action; a
        // list without duplicates would break the match between index and action.
        ASSERT_EQ(2, indices.size());
        QSignalSpy spy(pPicker.get(), &ControlPickerMenu::controlPicked);
        choose(pPicker.get(), indices[0]);
        choose(pPicker.get(), indices[1]);
        ASSERT_EQ(2, spy.size());
        EXPECT_EQ(loopKey, spy[0][0].value<ConfigKey>());
        EXPECT_EQ(loopKey, spy[1][0].value<ConfigKey>());
    }
}

TEST_F(ControlPickerMenuTest, TitlesOfTheGeneratedRows) {
    auto pPicker = makePicker();
    struct Case {
        const char* group;
        const char* item;
        const char* title;
    };
    // Each row checks how a generated key turns into text. Beat sizes appear as decimals in the
    // item and as fractions in the title: 0.03125 becomes 1/32 and 0.25 becomes 1/4, while 128
    // stays whole. The groups vary as well, since an equalizer or quick effect group carries the
    // deck's group inside its own name.
    const Case cases[] = {
            {"[EqualizerRack1_[Channel1]_Effect1]", "parameter3", "Deck 1: Adjust High EQ"},
            {"[EqualizerRack1_[Channel1]_Effect1]", "parameter3_set_default",
                    "Deck 1: Adjust High EQ (Reset to default)"},
            {"[EqualizerRack1_[Channel4]_Effect1]", "button_parameter1", "Deck 4: Kill Low EQ"},
            {"[Channel1]", "hotcue_12_goto", "Deck 1: Jump To Hotcue 12"},
            {"[Sampler4]", "hotcue_37_activate_preview", "Sampler 4: Preview Hotcue 37"},
            {"[Channel1]", "loop_move_0.03125_forward", "Deck 1: Move Loop +1/32 Beats"},
            {"[Channel2]", "loop_move_512_backward", "Deck 2: Move Loop -512 Beats"},
            {"[Channel1]", "beatloop_0.25_toggle", "Deck 1: Loop 1/4 Beats"},
            {"[Channel3]", "beatlooproll_128_activate", "Deck 3: Loop Roll 128 Beats"},
            {"[Channel1]", "beatjump_4_forward", "Deck 1: Jump / Move Loop Forward 4 Beats"},
            {"[Library]", "MoveUp", "Library: Move up"},
            {"[Recording]", "toggle_recording", "Library: Record Mix"},
            {"[QuickEffectRack1_[Channel2]]", "super1",
                    "Quick Effect: Deck 2 Quick Effect Super Knob"},
            {"[EffectRack1_EffectUnit2]", "group_[Channel3]_enable",
                    "Effect Rack 1, Unit 2 Toggle Effect Unit: Assign Deck 3"},
            {"[EffectRack1_EffectUnit1]", "group_[Microphone]_enable",
                    "Effect Rack 1, Unit 1 Toggle Effect Unit: Assign Microphone 1"},
            {"[EffectRack1_EffectUnit1]", "group_[Microphone2]_enable",
                    "Effect Rack 1, Unit 1 Toggle Effect Unit: Assign Microphone 2"},
            {"[EffectRack1_EffectUnit4_Effect3]", "parameter8_link_inverse",
                    "Effect Rack 1, Unit 4, Slot 3, Parameter 8: Meta Knob Mode Invert"},
            {"[Microphone]", "talkover", "Microphone 1: Microphone On/Off"},
            {"[Microphone2]", "pregain_set_default", "Microphone 2: Gain (Reset to default)"},
            {"[Auxiliary2]", "passthrough", "Auxiliary 2: Auxiliary On/Off"},
            {"[Spinny3]", "show_spinny", "Deck 3: Vinyl Spinner Show/Hide"},
            {"[InternalClock]", "bpm_up_small", "Internal Master BPM +0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_QSTRING_EQ(c.title, pPicker->controlTitleForConfigKey(key(c.group, c.item)));
    }
    // The first microphone has no number in its group, and there is no
    // "[Microphone1]".
    EXPECT_FALSE(pPicker->controlExists(key("[Microphone1]", "talkover")));
    // The item spells the size out in full as 0.03125, so a rounded 0.031 matches nothing.
    EXPECT_FALSE(pPicker->controlExists(key("[Channel1]", "loop_move_0.031_forward")));
}

TEST_F(ControlPickerMenuTest, MixModeNamesTheChainSlotControl) {
    auto pPicker = makePicker();
    const ConfigKey mixMode = key("[EffectRack1_EffectUnit1]", "mix_mode");
    EXPECT_TRUE(pPicker->controlExists(mixMode));
    EXPECT_QSTRING_EQ("Effect Rack 1, Unit 1: Mix Mode Toggle",
            pPicker->controlTitleForConfigKey(mixMode));
    EXPECT_QSTRING_EQ("Effect Rack 1, Unit 1: Toggle effect unit between D/W and D+W modes",
            pPicker->descriptionForConfigKey(mixMode));
    // "Mix Mode" resembles the menu text; the key has to hold the control's item, "mix_mode", for
    // the pick to reach a control.
    EXPECT_FALSE(pPicker->controlExists(key("[EffectRack1_EffectUnit1]", "Mix Mode")));
}

TEST_F(ControlPickerMenuTest, MenuShapes) {
    PickerCounts counts;
    // Small counts keep the generated lists short enough to be written out whole, so an added,
    // lost or moved entry shows up in the comparisons below.
    counts.decks = 1;
    counts.samplers = 0;
    counts.previewDecks = 0;
    counts.microphones = 0;
    counts.auxiliaries = 0;
    counts.effectUnits = 1;
    counts.effectSlots = 1;
    counts.parameters = 2;
    auto pPicker = makePicker(counts);

    // The top level is the same list of submenus whatever the counts: the microphone and auxiliary
    // submenu is present although both counts are zero.
    EXPECT_EQ(QStringList({"Mixer >", "Transport >", "BPM >", "Sync >", "Speed (Pitch/Tempo) >",
                      "Equalizers >", "Vinyl Control >", "Cues >", "Hotcues >", "Looping >",
                      "Beat-Looping >", "Beat Jump / Loop Move >", "Library >", "Effects >",
                      "Microphone / Auxiliary >", "Auto DJ >", "User Interface >"}),
            entryTexts(pPicker.get()));

    QMenu* pDeck = submenu(pPicker.get(), {"Equalizers", "Deck 1"});
    ASSERT_TRUE(pDeck);
    EXPECT_EQ(QStringList({"High EQ >", "Mid EQ >", "Low EQ >"}), entryTexts(pDeck));
    EXPECT_EQ(QStringList({"Adjust High EQ", "Adjust High EQ (Reset to default)",
                      "Kill High EQ"}),
            entryTexts(submenu(pDeck, {"High EQ"})));

    QMenu* pUnit = submenu(pPicker.get(), {"Effects", "Effect Rack 1", "Unit 1"});
    ASSERT_TRUE(pUnit);
    EXPECT_EQ(QStringList({"Clear Unit", "Toggle Unit", "Dry/Wet", "Dry/Wet (Reset to default)",
                      "Super Knob", "Super Knob (Reset to default)", "Mix Mode Toggle",
                      "Next Chain", "Previous Chain", "Next/Previous Chain",
                      "Show Effect Parameters", "Toggle Effect Unit >", "Slot 1 >"}),
            entryTexts(pUnit));
    // The two outputs are fixed entries; the rest follow the counts, so one deck and no
    // microphones leave a single "Assign" entry.
    EXPECT_EQ(QStringList({"Master Output", "Headphone Output", "Assign Deck 1"}),
            entryTexts(submenu(pUnit, {"Toggle Effect Unit"})));
    // The count of 2 parameters gives exactly two parameter submenus after the slot's fixed
    // actions.
    EXPECT_EQ(QStringList({"Clear", "Meta Knob", "Toggle", "Next", "Previous",
                      "Next or Previous", "Parameter 1 >", "Parameter 2 >"}),
            entryTexts(submenu(pUnit, {"Slot 1"})));
    EXPECT_EQ(QStringList({"Parameter Value", "Parameter Value (Reset to default)",
                      "Meta Knob Mode", "Meta Knob Mode Invert"}),
            entryTexts(submenu(pUnit, {"Slot 1", "Parameter 2"})));

    QMenu* pLibrary = submenu(pPicker.get(), {"Library"});
    ASSERT_TRUE(pLibrary);
    EXPECT_QSTRING_EQ("Move up", entryTexts(pLibrary).value(0));
    QMenu* pUi = submenu(pPicker.get(), {"User Interface"});
    ASSERT_TRUE(pUi);
    // This submenu puts the deck's name into the entry itself, unlike Play, where the deck is an
    // entry below the control's submenu.
    EXPECT_TRUE(entryTexts(pUi).contains("Deck 1: Vinyl Spinner Show/Hide"));
    QMenu* pHotcues = submenu(pPicker.get(), {"Hotcues"});
    ASSERT_TRUE(pHotcues);
    EXPECT_EQ(37, pHotcues->actions().size());
    EXPECT_EQ(QStringList({"Hotcue 12 >", "Clear Hotcue 12 >", "Set Hotcue 12 >",
                      "Jump To Hotcue 12 >", "Jump To Hotcue 12 And Stop >",
                      "Jump To Hotcue 12 And Play >", "Preview Hotcue 12 >"}),
            entryTexts(submenu(pHotcues, {"Hotcue 12"})));
}

TEST_F(ControlPickerMenuTest, MissingCountsLeaveEmptySubmenus) {
    // No count control exists: every player loop and effect loop is empty.
    ControlPickerMenu picker(nullptr);
    QMenu* pPlay = submenu(&picker, {"Transport", "Play"});
    ASSERT_TRUE(pPlay);
    // The submenu itself is still there: an empty loop drops the entries but not the menu that
    // would hold them. The reset submenu behaves the same way.
    EXPECT_TRUE(pPlay->actions().isEmpty());
    QMenu* pVolumeReset = submenu(&picker, {"Transport", "Volume (Reset to default)"});
    ASSERT_TRUE(pVolumeReset);
    EXPECT_TRUE(pVolumeReset->actions().isEmpty());
    // Clearing the rack does not depend on the number of units, so it is the one entry left.
    EXPECT_EQ(QStringList({"Clear Effect Rack"}),
            entryTexts(submenu(&picker, {"Effects", "Effect Rack 1"})));
    EXPECT_TRUE(entryTexts(submenu(&picker, {"Equalizers"})).isEmpty());
    EXPECT_TRUE(picker.controlExists(key("[Master]", "crossfader")));
    EXPECT_FALSE(picker.controlExists(key("[Channel1]", "play")));
}

// A proxy keeps a control's value cell after the control is gone (a
// process-wide reader, a widget not yet deleted): its last count is no
// count.
TEST_F(ControlPickerMenuTest, CountsOfControlsThatAreGoneReadZero) {
    // Declared outside the block so that the proxy outlives the count controls destroyed at its
    // end.
    std::unique_ptr<ControlProxy> pHolder;
    {
        const PickerCountControls counts;
        pHolder = std::make_unique<ControlProxy>(key("[Master]", "num_decks"));
        // Makes sure the proxy really saw four decks; otherwise the empty menu below would prove
        // nothing about leftover values.
        ASSERT_EQ(4.0, pHolder->get());
    }
    ControlPickerMenu picker(nullptr);
    QMenu* pPlay = submenu(&picker, {"Transport", "Play"});
    ASSERT_TRUE(pPlay);
    EXPECT_TRUE(pPlay->actions().isEmpty());
    EXPECT_FALSE(picker.controlExists(key("[Channel1]", "play")));
}

TEST_F(ControlPickerMenuTest, LookupsAreExactAndCaseSensitive) {
    PickerCounts counts;
    // With two decks [Channel3] becomes a well-formed key that is not offered, which separates an
    // unknown key from a misspelt one.
    counts.decks = 2;
    auto pPicker = makePicker(counts);
    EXPECT_TRUE(pPicker->controlExists(key("[Channel1]", "play")));
    EXPECT_TRUE(pPicker->controlExists(key("[Channel2]", "play")));
    EXPECT_FALSE(pPicker->controlExists(key("[Channel3]", "play")));
    EXPECT_FALSE(pPicker->controlExists(key("[channel1]", "play")));
    EXPECT_FALSE(pPicker->controlExists(key("[Channel1]", "Play")));
    EXPECT_FALSE(pPicker->controlExists(ConfigKey()));
    // A miss gives a null string and not merely an empty one, so a caller can tell it from a title
    // that exists.
    EXPECT_TRUE(pPicker->controlTitleForConfigKey(key("[Channel3]", "play")).isNull());
    EXPECT_TRUE(pPicker->descriptionForConfigKey(key("[Channel3]", "play")).isNull());
}

TEST_F(ControlPickerMenuTest, ControlExistsLogsTheKeysOnlyAtDebugLevel) {
    auto pPicker = makePicker();
    // The level is global to the process, so it is saved here and put back at the end; otherwise
    // the raised level would carry over into later tests.
    const int level = tarvo::g_logLevel;
    const ConfigKey play = key("[Channel1]", "play");
    {
        tarvo::g_logLevel = 2;
        // Each level has its own capture in its own block, so messages from one lookup are not
        // counted with the other's.
        MessageCapture capture;
        EXPECT_TRUE(pPicker->controlExists(play));
        EXPECT_TRUE(capture.messages().isEmpty()) << qPrintable(capture.messages().value(0));
    }
    {
        tarvo::g_logLevel = 3;
        MessageCapture capture;
        EXPECT_TRUE(pPicker->controlExists(play));
        EXPECT_EQ(1, capture.count("LOOKING FOR KEY"));
        // One line is logged per distinct key, so the count matches the title table and not the
        // longer key list with its repeats.
        EXPECT_EQ(titleCount(*pPicker), capture.count("key: "));
    }
    tarvo::g_logLevel = level;
}
