#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "preferences/dialog/dlgprefreplaygain.h"
#include "test/tarvotest.h"
#include "test/unit/screenshot.h"
#include "test/unit/settingsfilesnapshot.h"

namespace {

const QStringList kReplayGainKeys = {"[ReplayGain] InitialDefaultBoost",
        "[ReplayGain] InitialReplayGainBoost", "[ReplayGain] ReplayGainAnalyserEnabled",
        "[ReplayGain] ReplayGainAnalyserVersion", "[ReplayGain] ReplayGainEnabled",
        "[ReplayGain] ReplayGainReanalyze"};

class DlgPrefReplayGainTest : public TarvoTest {
  protected:
    void set(const char* item, const QString& value) {
        config()->setValue(ConfigKey("[ReplayGain]", item), value);
    }
    QString setting(const char* item) const {
        return config()->getValueString(ConfigKey("[ReplayGain]", item));
    }
    SettingsFileSnapshot snapshot() const {
        return SettingsFileSnapshot(config(), testDataDir().filePath("test.cfg"));
    }
    static QStringList values(const SettingsFileSnapshot& snapshot) {
        QStringList found;
        for (const QString& key : kReplayGainKeys) {
            found << snapshot.value(key);
        }
        return found;
    }
};

TEST_F(DlgPrefReplayGainTest, TheBoostReadsAsTargetLoudness) {
    DlgPrefReplayGain page(nullptr, config());
    struct Case {
        int boost;
        const char* label;
    };
    for (const Case c : {Case{6, "-12 LUFS (adjust by +6 dB)"},
                 Case{0, "-18 LUFS (adjust by +0 dB)"},
                 Case{-3, "-21 LUFS (adjust by -3 dB)"},
                 Case{12, "-6 LUFS (adjust by +12 dB)"},
                 Case{-12, "-30 LUFS (adjust by -12 dB)"}}) {
        SCOPED_TRACE(c.boost);
        page.SliderReplayGainBoost->setValue(c.boost);
        EXPECT_EQ(QString(c.label), page.LabelReplayGainBoost->text());
        EXPECT_EQ(QString::number(c.boost), setting("InitialReplayGainBoost"));
    }
    page.SliderDefaultBoost->setValue(-4);
    EXPECT_EQ(QString("-4 dB"), page.LabelDefaultBoost->text());
    EXPECT_EQ(QString("-4"), setting("InitialDefaultBoost"));
}

TEST_F(DlgPrefReplayGainTest, EveryChangeReachesThePlaybackControls) {
    std::vector<std::unique_ptr<ControlObject>> controls;
    for (const char* item : {"ReplayGainBoost", "DefaultBoost", "ReplayGainEnabled"}) {
        controls.push_back(std::make_unique<ControlObject>(ConfigKey("[ReplayGain]", item)));
    }
    DlgPrefReplayGain page(nullptr, config());
    page.SliderReplayGainBoost->setValue(5);
    EXPECT_EQ(5.0, ControlObject::get(ConfigKey("[ReplayGain]", "ReplayGainBoost")));
    page.SliderDefaultBoost->setValue(-7);
    EXPECT_EQ(-7.0, ControlObject::get(ConfigKey("[ReplayGain]", "DefaultBoost")));
    page.EnableGain->setChecked(false);
    EXPECT_EQ(0.0, ControlObject::get(ConfigKey("[ReplayGain]", "ReplayGainEnabled")));
    EXPECT_EQ(QString("0"), setting("ReplayGainEnabled"));
    EXPECT_FALSE(page.SliderReplayGainBoost->isEnabled());
    page.EnableGain->setChecked(true);
    EXPECT_EQ(1.0, ControlObject::get(ConfigKey("[ReplayGain]", "ReplayGainEnabled")));
    EXPECT_TRUE(page.SliderReplayGainBoost->isEnabled());
    // The slider's value survived the refresh.
    EXPECT_EQ(5, page.SliderReplayGainBoost->value());
}

TEST_F(DlgPrefReplayGainTest, TheAnalyzerButtonsSetEnabledVersionAndReanalysis) {
    DlgPrefReplayGain page(nullptr, config());
    page.resize(560, 360);
    page.show();
    ASSERT_TRUE(page.radioButtonRG2->isChecked());
    page.radioButtonRG1->click();
    EXPECT_EQ(QString("1"), setting("ReplayGainAnalyserEnabled"));
    EXPECT_EQ(QString("1"), setting("ReplayGainAnalyserVersion"));
    EXPECT_TRUE(page.checkBoxReanalyze->isEnabled());
    page.checkBoxReanalyze->click();
    EXPECT_EQ(QString("1"), setting("ReplayGainReanalyze"));

    // Off: the re-analyse box goes grey, the version follows the
    // version-1 button, which is no longer checked.
    page.radioButtonRGDisabled->click();
    EXPECT_EQ(QString("0"), setting("ReplayGainAnalyserEnabled"));
    EXPECT_EQ(QString("2"), setting("ReplayGainAnalyserVersion"));
    EXPECT_FALSE(page.checkBoxReanalyze->isEnabled());
    saveScreenshot(page.grab().toImage(), "dlgprefreplaygain-analyzer-off");

    page.radioButtonRG2->click();
    EXPECT_EQ(QString("1"), setting("ReplayGainAnalyserEnabled"));
    EXPECT_EQ(QString("2"), setting("ReplayGainAnalyserVersion"));
    EXPECT_TRUE(page.checkBoxReanalyze->isEnabled());
}

TEST_F(DlgPrefReplayGainTest, ShowsTheStoredSettingsAndApplyWritesItsSixKeys) {
    set("InitialReplayGainBoost", "6");
    set("InitialDefaultBoost", "-2");
    set("ReplayGainEnabled", "0");
    set("ReplayGainAnalyserEnabled", "1");
    set("ReplayGainAnalyserVersion", "1");
    set("ReplayGainReanalyze", "1");
    config()->setValue(ConfigKey("[Master]", "num_decks"), QString("2"));
    const SettingsFileSnapshot before = snapshot();
    DlgPrefReplayGain page(nullptr, config());
    EXPECT_EQ(6, page.SliderReplayGainBoost->value());
    EXPECT_EQ(QString("-12 LUFS (adjust by +6 dB)"), page.LabelReplayGainBoost->text());
    EXPECT_EQ(-2, page.SliderDefaultBoost->value());
    EXPECT_EQ(QString("-2 dB"), page.LabelDefaultBoost->text());
    EXPECT_FALSE(page.EnableGain->isChecked());
    EXPECT_TRUE(page.radioButtonRG1->isChecked());
    EXPECT_TRUE(page.checkBoxReanalyze->isChecked());
    EXPECT_EQ(QStringList(), snapshot().changedSince(before));

    // A store without the keys gets all six, with what is shown.
    for (const QString& key : kReplayGainKeys) {
        config()->remove(ConfigKey("[ReplayGain]", key.section(' ', 1)));
    }
    const SettingsFileSnapshot empty = snapshot();
    page.slotApply();
    const SettingsFileSnapshot applied = snapshot();
    EXPECT_EQ(kReplayGainKeys, applied.changedSince(empty));
    EXPECT_EQ(QStringList({"-2", "6", "1", "1", "0", "1"}), values(applied));
    page.slotCancel();
    EXPECT_EQ(QStringList(), snapshot().changedSince(applied));
}

TEST_F(DlgPrefReplayGainTest, ResetGivesTheDefaults) {
    set("InitialReplayGainBoost", "6");
    set("InitialDefaultBoost", "-2");
    set("ReplayGainEnabled", "0");
    set("ReplayGainAnalyserEnabled", "0");
    set("ReplayGainAnalyserVersion", "1");
    set("ReplayGainReanalyze", "1");
    DlgPrefReplayGain page(nullptr, config());
    page.slotResetToDefaults();
    EXPECT_EQ(QStringList({"0", "0", "1", "2", "1", "0"}), values(snapshot()));
    EXPECT_EQ(0, page.SliderReplayGainBoost->value());
    EXPECT_EQ(QString("-18 LUFS (adjust by +0 dB)"), page.LabelReplayGainBoost->text());
    EXPECT_EQ(QString("0 dB"), page.LabelDefaultBoost->text());
    EXPECT_TRUE(page.EnableGain->isChecked());
    EXPECT_TRUE(page.radioButtonRG2->isChecked());
    EXPECT_TRUE(page.checkBoxReanalyze->isEnabled());
    EXPECT_FALSE(page.checkBoxReanalyze->isChecked());
}

TEST_F(DlgPrefReplayGainTest, StoredValuesItCannotShowGiveSafeOnes) {
    struct Case {
        const char* boost;
        const char* defaultBoost;
        const char* version;
        int shownBoost;
        int shownDefault;
        bool version1;
    };
    for (const Case c : {Case{"abc", "", "7", 0, 0, false},
                 Case{"40", "-99", "x", 0, 0, false},
                 Case{"12", "-12", "1", 12, -12, true},
                 Case{"3.5", "1e1", "2", 0, 0, false}}) {
        SCOPED_TRACE(c.boost);
        set("InitialReplayGainBoost", c.boost);
        set("InitialDefaultBoost", c.defaultBoost);
        set("ReplayGainAnalyserVersion", c.version);
        DlgPrefReplayGain page(nullptr, config());
        EXPECT_EQ(c.shownBoost, page.SliderReplayGainBoost->value());
        EXPECT_EQ(c.shownDefault, page.SliderDefaultBoost->value());
        EXPECT_EQ(c.version1, page.radioButtonRG1->isChecked());
        EXPECT_NE(c.version1, page.radioButtonRG2->isChecked());
        EXPECT_FALSE(page.radioButtonRGDisabled->isChecked());
    }
}

} // namespace
