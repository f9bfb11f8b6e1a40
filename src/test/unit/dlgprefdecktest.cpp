/*
 * Checks the deck preference page against the stored [Controls] settings and the controls of the
 * decks and samplers. Edits stay in the widgets until slotApply() stores them and pushes them into
 * the players; slotCancel() loads the widgets from the store again, and slotResetToDefaults()
 * changes only the widgets. The track time differs: when its control is set from elsewhere, the
 * page follows and stores it at once. The page learns of players through num_decks and
 * num_samplers, so a test makes the players' controls first and raises the count afterwards.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "preferences/dialog/dlgprefdeck.h"
#include "test/tarvotest.h"
#include "test/unit/screenshot.h"

namespace {

const char* const kPlayerItems[] = {
        "rate", "rateRange", "rate_dir", "cue_mode", "keylockMode", "keyunlockMode"};

// Players as far as the page sees them: their controls and the counts.
class DlgPrefDeckTest : public TarvoTest {
  protected:
    DlgPrefDeckTest()
            : m_numDecks(ConfigKey("[Master]", "num_decks")),
              m_numSamplers(ConfigKey("[Master]", "num_samplers")) {
    }

    // Makes the controls of players 1 to count, such as "[Channel1]", but leaves num_decks and
    // num_samplers alone. A test can therefore hold players the page has not been told about yet.
    // Numbering starts at 1 on each call, so call it once per prefix.
    void addPlayers(const char* prefix, int count) {
        for (int i = 1; i <= count; ++i) {
            const QString group = QStringLiteral("[%1%2]").arg(prefix).arg(i);
            for (const char* item : kPlayerItems) {
                m_players.push_back(std::make_unique<ControlObject>(ConfigKey(group, item)));
            }
            // Not inverted and 8 percent, the same as the page's defaults; an inverted slider is
            // -1.
            ControlObject::set(ConfigKey(group, "rate_dir"), 1);
            ControlObject::set(ConfigKey(group, "rateRange"), 0.08);
        }
    }
    static double get(const QString& group, const char* item) {
        return ControlObject::get(ConfigKey(group, item));
    }
    QString setting(const char* item) const {
        return config()->getValueString(ConfigKey("[Controls]", item));
    }

    // The page is a local of each test, so it is gone before these controls are destroyed.
    ControlObject m_numDecks;
    ControlObject m_numSamplers;
    std::vector<std::unique_ptr<ControlObject>> m_players;
};

TEST_F(DlgPrefDeckTest, ApplyWritesItsKeysAndPushesThemIntoThePlayers) {
    addPlayers("Channel", 2);
    addPlayers("Sampler", 1);
    m_numDecks.set(2);
    m_numSamplers.set(1);
    DlgPrefDeck page(nullptr, config());
    page.show();
    saveScreenshot(page.grab().toImage(), QStringLiteral("DlgPrefDeck"));

    page.ComboBoxRateRange->setCurrentIndex(page.ComboBoxRateRange->findData(50));
    page.checkBoxInvertSpeedSlider->setChecked(true);
    page.cueModeComboBox->setCurrentIndex(page.cueModeComboBox->findData(2));
    // click() also emits clicked(), as a user's press does; setChecked() would emit only
    // toggled().
    page.radioButtonCurrentKey->click();
    page.radioButtonKeepUnlockedKey->click();
    page.radioButtonElapsedAndRemaining->click();
    page.checkBoxDisallowLoadToPlayingDeck->setChecked(false);
    page.checkBoxJumpToCueOnTrackLoad->setChecked(false);
    page.checkBoxResetSpeed->setChecked(true);
    page.checkBoxResetPitch->setChecked(true);
    page.spinBoxTemporaryRateCoarse->setValue(6.5);
    page.radioButtonRateRampModeLinear->click();
    // A rate other than zero, so that the change of direction on Apply can be seen in its sign.
    ControlObject::set(ConfigKey("[Channel1]", "rate"), 0.25);

    // Nothing before Apply.
    EXPECT_EQ(QString(), setting("RateRangePercent"));
    EXPECT_EQ(0.08, get("[Channel1]", "rateRange"));

    page.slotApply();
    struct Expected {
        const char* item;
        const char* value;
    };
    // Some entries run against their widget: the unchecked Disallow box is stored as Allow "1",
    // and the unchecked jump box as CueRecall "1". RateDir is "1" when inverted, while the
    // players' rate_dir becomes -1. Resetting both speed and pitch is "2".
    for (const Expected e : {Expected{"RateRangePercent", "50"},
                 Expected{"RateDir", "1"},
                 Expected{"CueDefault", "2"},
                 Expected{"keylockMode", "1"},
                 Expected{"keyunlockMode", "1"},
                 Expected{"PositionDisplay", "2"},
                 Expected{"AllowTrackLoadToPlayingDeck", "1"},
                 Expected{"CueRecall", "1"},
                 Expected{"SpeedAutoReset", "2"},
                 Expected{"RateTempLeft", "6.5"},
                 Expected{"RateRamp", "1"}}) {
        EXPECT_EQ(QString::fromLatin1(e.value), setting(e.item)) << e.item;
    }
    for (const char* group : {"[Channel1]", "[Channel2]", "[Sampler1]"}) {
        SCOPED_TRACE(group);
        EXPECT_EQ(0.5, get(group, "rateRange"));
        EXPECT_EQ(-1.0, get(group, "rate_dir"));
        EXPECT_EQ(2.0, get(group, "cue_mode"));
        EXPECT_EQ(1.0, get(group, "keylockMode"));
        EXPECT_EQ(1.0, get(group, "keyunlockMode"));
    }
    // The flip keeps the speed.
    EXPECT_EQ(-0.25, get("[Channel1]", "rate"));
    EXPECT_EQ(2.0, ControlObject::get(ConfigKey("[Controls]", "ShowDurationRemaining")));
}

TEST_F(DlgPrefDeckTest, CancelLeavesTheSettingsAndResetShowsTheDefaults) {
    config()->setValue(ConfigKey("[Controls]", "RateRangePercent"), 24);
    config()->setValue(ConfigKey("[Controls]", "CueDefault"), 5);
    DlgPrefDeck page(nullptr, config());
    EXPECT_EQ(24, page.ComboBoxRateRange->currentData().toInt());
    EXPECT_EQ(5, page.cueModeComboBox->currentData().toInt());

    // An edit that is never applied, for Cancel to throw away.
    page.ComboBoxRateRange->setCurrentIndex(0);
    page.slotCancel();
    EXPECT_EQ(24, page.ComboBoxRateRange->currentData().toInt());
    EXPECT_EQ("24", setting("RateRangePercent"));
    EXPECT_EQ(QString(), setting("RateDir"));

    page.slotResetToDefaults();
    EXPECT_EQ(8, page.ComboBoxRateRange->currentData().toInt());
    EXPECT_EQ(0, page.cueModeComboBox->currentData().toInt());
    EXPECT_FALSE(page.checkBoxInvertSpeedSlider->isChecked());
    EXPECT_TRUE(page.checkBoxResetPitch->isChecked());
    EXPECT_FALSE(page.checkBoxResetSpeed->isChecked());
    EXPECT_TRUE(page.radioButtonRateRampModeStepping->isChecked());
    EXPECT_EQ(4.0, page.spinBoxTemporaryRateCoarse->value());
    // Reset only shows them; Apply writes them.
    EXPECT_EQ("24", setting("RateRangePercent"));
    // Resetting the pitch alone is the default, and for that Apply leaves no SpeedAutoReset entry,
    // where both boxes together give "2".
    page.slotApply();
    EXPECT_EQ("8", setting("RateRangePercent"));
    // The players read the default without an entry.
    EXPECT_FALSE(config()->exists(ConfigKey("[Controls]", "SpeedAutoReset")));
}

TEST_F(DlgPrefDeckTest, PlayersAddedLaterFollowTheFirstPlayer) {
    addPlayers("Channel", 4);
    // Four players have controls, but the page is told of only two.
    m_numDecks.set(2);
    DlgPrefDeck page(nullptr, config());
    page.setRateDirectionForAllDecks(true);
    page.setRateRangeForAllDecks(16);
    EXPECT_EQ(-1.0, get("[Channel2]", "rate_dir"));

    ControlObject::set(ConfigKey("[Channel3]", "rate"), 0.1);
    ControlObject::set(ConfigKey("[Channel4]", "rate"), -0.2);
    // Raising the count makes the page bring the new players in line with the direction and range
    // in force, 16 percent or 0.16, though neither was ever stored. Their rates change sign along
    // with the direction.
    m_numDecks.set(4);
    for (const char* group : {"[Channel3]", "[Channel4]"}) {
        SCOPED_TRACE(group);
        EXPECT_EQ(-1.0, get(group, "rate_dir"));
        EXPECT_DOUBLE_EQ(0.16, get(group, "rateRange"));
    }
    EXPECT_EQ(-0.1, get("[Channel3]", "rate"));
    EXPECT_EQ(0.2, get("[Channel4]", "rate"));

    // A smaller count changes nothing.
    page.setRateRangeForAllDecks(8);
    // Called directly, with num_decks still at 4. Channel4 lies beyond the new count and must keep
    // the range and direction it had.
    page.slotNumDecksChanged(1);
    EXPECT_DOUBLE_EQ(0.08, get("[Channel4]", "rateRange"));
    EXPECT_EQ(-1.0, get("[Channel4]", "rate_dir"));
}

TEST_F(DlgPrefDeckTest, InvertingTwiceRestoresEveryRate) {
    addPlayers("Channel", 2);
    m_numDecks.set(2);
    DlgPrefDeck page(nullptr, config());
    ControlObject::set(ConfigKey("[Channel1]", "rate"), 0.3);
    ControlObject::set(ConfigKey("[Channel2]", "rate"), -0.05);
    page.setRateDirectionForAllDecks(true);
    EXPECT_EQ(-0.3, get("[Channel1]", "rate"));
    // The same direction again flips nothing.
    page.setRateDirectionForAllDecks(true);
    // The rate's sign may flip only when the direction really changes; flipping on each call would
    // give 0.3 here. Negation is exact for doubles, so plain equality is enough.
    EXPECT_EQ(-0.3, get("[Channel1]", "rate"));
    page.setRateDirectionForAllDecks(false);
    EXPECT_EQ(0.3, get("[Channel1]", "rate"));
    EXPECT_EQ(-0.05, get("[Channel2]", "rate"));
    EXPECT_EQ(1.0, get("[Channel2]", "rate_dir"));
}

TEST_F(DlgPrefDeckTest, TheTrackTimeControlChecksItsButtonAndIsStored) {
    DlgPrefDeck page(nullptr, config());
    struct Case {
        double value;
        QRadioButton* pButton;
        const char* stored;
    };
    // Elapsed comes last because a page with nothing stored starts on it; as the first case it
    // would be checked already and prove nothing.
    for (const Case c : {Case{2, page.radioButtonElapsedAndRemaining, "2"},
                 Case{1, page.radioButtonRemaining, "1"},
                 Case{0, page.radioButtonElapsed, "0"}}) {
        SCOPED_TRACE(c.value);
        // Another listener of the control, as a skin's display would be.
        ControlObject::set(ConfigKey("[Controls]", "ShowDurationRemaining"), c.value);
        EXPECT_TRUE(c.pButton->isChecked());
        EXPECT_EQ(QString::fromLatin1(c.stored), setting("PositionDisplay"));
    }
}

TEST_F(DlgPrefDeckTest, StoredValuesOutOfRangeSelectSafeEntries) {
    struct Case {
        const char* item;
        const char* value;
    };
    // One bad entry at a time, yet the checks cover the other widgets too, since a bad value must
    // not disturb its neighbours.
    for (const Case c : {Case{"RateRangePercent", "7"},
                 Case{"RateRangePercent", "abc"},
                 Case{"CueDefault", "99"},
                 Case{"CueDefault", "-3"},
                 Case{"PositionDisplay", "5"},
                 Case{"PositionDisplay", "x"},
                 Case{"RateTempLeft", "1e9"},
                 Case{"RateRampSensitivity", "-40"}}) {
        SCOPED_TRACE(std::string(c.item) + "=" + c.value);
        config()->setValue(ConfigKey("[Controls]", c.item), QString::fromLatin1(c.value));
        DlgPrefDeck page(nullptr, config());
        EXPECT_EQ(8, page.ComboBoxRateRange->currentData().toInt());
        // Without a selection currentData() is an invalid QVariant whose toInt() is 0, just like
        // the default cue mode. Only the index shows that an entry is really selected.
        EXPECT_LE(0, page.cueModeComboBox->currentIndex());
        EXPECT_EQ(0, page.cueModeComboBox->currentData().toInt());
        EXPECT_TRUE(page.radioButtonElapsed->isChecked());
        // A temporary rate of 1e9 is limited by the spin box, not replaced by the default.
        EXPECT_LE(page.spinBoxTemporaryRateCoarse->value(),
                page.spinBoxTemporaryRateCoarse->maximum());
        // Applied, the store reads as the safe entries.
        page.slotApply();
        EXPECT_EQ(8, config()->getValue(ConfigKey("[Controls]", "RateRangePercent"), 8));
        // For -40 the slider's limit is what Apply stores. An absent entry reads as 250.
        EXPECT_GE(config()->getValue(ConfigKey("[Controls]", "RateRampSensitivity"), 250),
                page.SliderRateRampSensitivity->minimum());
        // Apply has stored the other keys with good values, so only this case's key is cleared
        // before the next page is made.
        config()->remove(ConfigKey("[Controls]", c.item));
    }
}

} // namespace
