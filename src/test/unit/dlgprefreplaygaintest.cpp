/*
 * Drives the ReplayGain settings page through its widgets and slots and reads the outcome back in
 * the label texts, the stored settings, the control objects and the samples a deck's pre-gain
 * produces. Widget changes are checked right after they are made, so most tests call no
 * slotApply(). Stored values are put into the fixture's config before a page is built, because the
 * page takes them up in its constructor. Where controls are checked, they or the pre-gain are
 * created before the page, so that the page finds them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "engine/enginepregain.h"
#include "preferences/dialog/dlgprefreplaygain.h"
#include "test/tarvotest.h"
#include "test/unit/screenshot.h"
#include "test/unit/settingsfilesnapshot.h"
#include "util/math.h"

namespace {

// The order matters: values() returns its results in it, and the list of changed keys from a
// snapshot is compared with it element by element. Each entry is the group, one space and the
// item.
const QStringList kReplayGainKeys = {"[ReplayGain] InitialDefaultBoost",
        "[ReplayGain] InitialReplayGainBoost", "[ReplayGain] ReplayGainAnalyserEnabled",
        "[ReplayGain] ReplayGainAnalyserVersion", "[ReplayGain] ReplayGainEnabled",
        "[ReplayGain] ReplayGainReanalyze"};

class DlgPrefReplayGainTest : public TarvoTest {
  protected:
    // Writes past the page, straight to the config, so a page that is already open keeps showing
    // what it loaded.
    void set(const char* item, const QString& value) {
        config()->setValue(ConfigKey("[ReplayGain]", item), value);
    }
    QString setting(const char* item) const {
        return config()->getValueString(ConfigKey("[ReplayGain]", item));
    }
    SettingsFileSnapshot snapshot() const {
        return SettingsFileSnapshot(config(), testDataDir().filePath("test.cfg"));
    }
    // Gives one entry per key in the order of kReplayGainKeys, so expected lists are read by
    // position. A removed key shows up as an empty string.
    static QStringList values(const SettingsFileSnapshot& snapshot) {
        QStringList found;
        for (const QString& key : kReplayGainKeys) {
            found << snapshot.value(key);
        }
        return found;
    }
};

// The label adds the boost to -18 LUFS: +6 gives -12, -3 gives -21. Zero carries a plus sign too.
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
        // A Qt slider signals only a real change. Zero comes after 6 in the cases, so setting it
        // moves the slider and the setting gets written.
        page.SliderReplayGainBoost->setValue(c.boost);
        EXPECT_EQ(QString(c.label), page.LabelReplayGainBoost->text());
        EXPECT_EQ(QString::number(c.boost), setting("InitialReplayGainBoost"));
    }
    page.SliderDefaultBoost->setValue(-4);
    EXPECT_EQ(QString("-4 dB"), page.LabelDefaultBoost->text());
    EXPECT_EQ(QString("-4"), setting("InitialDefaultBoost"));
}

TEST_F(DlgPrefReplayGainTest, EveryChangeReachesThePlaybackControls) {
    // No pre-gain exists in this test, so it supplies the three controls itself, before the page
    // that sends values to them.
    std::vector<std::unique_ptr<ControlObject>> controls;
    for (const char* item : {"ReplayGainBoost", "DefaultBoost", "ReplayGainEnabled"}) {
        controls.push_back(std::make_unique<ControlObject>(ConfigKey("[ReplayGain]", item)));
    }
    DlgPrefReplayGain page(nullptr, config());
    // The sliders are in dB, the controls are factors.
    page.SliderReplayGainBoost->setValue(5);
    // db2ratio(5) is 10^(5/20), about 1.78, while the slider and the stored setting keep the 5.
    EXPECT_DOUBLE_EQ(db2ratio(5), ControlObject::get(ConfigKey("[ReplayGain]", "ReplayGainBoost")));
    page.SliderDefaultBoost->setValue(-7);
    EXPECT_DOUBLE_EQ(db2ratio(-7), ControlObject::get(ConfigKey("[ReplayGain]", "DefaultBoost")));
    // Unchecking takes effect without an Apply: the control, the stored setting and the slider's
    // enabled state all follow at once.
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

// What the page sets in dB is what a deck's pre-gain multiplies by.
TEST_F(DlgPrefReplayGainTest, TheDecksPreGainFollowsThePageInDb) {
    // With a track gain the total is that gain times the boost as a factor, and the default boost
    // stays out. Without one, the default boost alone counts.
    struct Case {
        int boostDb;
        int defaultBoostDb;
        double replayGain; // 0: the track has none
        double totalGain;
    };
    // Case {6, -6, 0.0} yields db2ratio(-6), about 0.50, so the boost of 6 is ignored. Case {12,
    // 12, 2.0} yields 2.0 * 3.98, about 7.96, so the default boost is not added on top.
    for (const Case c : {Case{0, 0, 0.0, 1.0},
                 Case{0, 0, 0.5, 0.5},
                 Case{6, 0, 1.0, db2ratio(6)},
                 Case{6, -6, 0.0, db2ratio(-6)},
                 Case{-12, 0, 0.5, 0.5 * db2ratio(-12)},
                 Case{12, 12, 2.0, 2.0 * db2ratio(12)}}) {
        SCOPED_TRACE(c.boostDb);
        // Declared before the pre-gain, so it exists while that is built and is destroyed after
        // it. Fresh objects in each round keep one case's gain from leaking into the next, but the
        // config carries over, which is why both sliders are set every time.
        ControlObject passthrough(ConfigKey("[Channel1]", "passthrough"));
        EnginePregain pregain("[Channel1]");
        DlgPrefReplayGain page(nullptr, config());
        page.EnableGain->setChecked(true);
        page.SliderReplayGainBoost->setValue(c.boostDb);
        page.SliderDefaultBoost->setValue(c.defaultBoostDb);
        page.slotApply();
        ControlObject::set(ConfigKey("[Channel1]", "replaygain"), c.replayGain);
        // The second buffer is past the ramp from the previous gain.
        std::vector<CSAMPLE> buffer;
        for (int run = 0; run < 2; ++run) {
            // process() works in place, so the buffer is refilled before each run; otherwise a
            // gain of 0.5 would be applied twice and leave 0.25. With ones as input, the output
            // sample is the gain itself.
            buffer.assign(8, 1.0f);
            pregain.process(buffer.data(), static_cast<int>(buffer.size()));
        }
        // The tolerance scales with the expected gain, as the samples are single-precision floats
        // and the totals range from about 0.13 to 7.96.
        EXPECT_NEAR(c.totalGain,
                ControlObject::get(ConfigKey("[Channel1]", "total_gain")),
                1e-5 * c.totalGain);
        EXPECT_NEAR(c.totalGain, buffer[0], 1e-5 * c.totalGain);
    }
}

TEST_F(DlgPrefReplayGainTest, TheDecksStartWithTheStoredBoosts) {
    set("InitialReplayGainBoost", "6");
    set("InitialDefaultBoost", "-6");
    set("ReplayGainEnabled", "1");
    ControlObject passthrough(ConfigKey("[Channel1]", "passthrough"));
    // Built ahead of the page so that the controls are there when the stored boosts are sent out.
    EnginePregain pregain("[Channel1]");
    // No widget is touched and nothing is applied: construction alone must bring the stored dB
    // values to the controls as factors.
    const DlgPrefReplayGain page(nullptr, config());
    EXPECT_DOUBLE_EQ(db2ratio(6), ControlObject::get(ConfigKey("[ReplayGain]", "ReplayGainBoost")));
    EXPECT_DOUBLE_EQ(db2ratio(-6), ControlObject::get(ConfigKey("[ReplayGain]", "DefaultBoost")));
    EXPECT_EQ(1.0, ControlObject::get(ConfigKey("[ReplayGain]", "ReplayGainEnabled")));
}

TEST_F(DlgPrefReplayGainTest, TheAnalyzerButtonsSetEnabledVersionAndReanalysis) {
    DlgPrefReplayGain page(nullptr, config());
    page.resize(560, 360);
    page.show();
    // With nothing stored, the version 2 button is the starting choice. The clicks below rely on
    // this, since clicking a checked radio button changes nothing.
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

    // Switching off has already stored version 2, so the enabled key and the re-analyse box are
    // what this click changes.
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
    // A key outside the page's group. It must not turn up among the changed keys below.
    config()->setValue(ConfigKey("[Master]", "num_decks"), QString("2"));
    // Taken before the page is built, so a write made while loading would count as a change.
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

    // A store without the keys gets what is shown where a missing key
    // reads otherwise; the analyzer is on without its key too.
    for (const QString& key : kReplayGainKeys) {
        // section(' ', 1) drops the group: "[ReplayGain] InitialDefaultBoost" becomes
        // "InitialDefaultBoost".
        config()->remove(ConfigKey("[ReplayGain]", key.section(' ', 1)));
    }
    // The keys are gone from the store, but the open page still shows the old values, and those
    // are what Apply has to write.
    const SettingsFileSnapshot empty = snapshot();
    page.slotApply();
    const SettingsFileSnapshot applied = snapshot();
    QStringList written = kReplayGainKeys;
    written.removeOne("[ReplayGain] ReplayGainAnalyserEnabled");
    EXPECT_EQ(written, applied.changedSince(empty));
    // In key order: default boost -2, boost 6, no analyzer key, version 1, ReplayGain off,
    // re-analysis on.
    EXPECT_EQ(QStringList({"-2", "6", "", "1", "0", "1"}), values(applied));
    // Cancel after Apply must leave the store exactly as Apply left it.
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
    // All six stored values differ from the defaults, so a key that the reset forgot would show.
    DlgPrefReplayGain page(nullptr, config());
    page.slotResetToDefaults();
    // The reset writes to the store by itself; no slotApply() comes in between.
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
    // Out-of-range numbers are not clamped: 40 and -99 both give 0, while the limits 12 and -12
    // are accepted. "3.5" and "1e1" are not integers and give 0 as well. A version other than 1
    // selects version 2.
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
        // Exactly one of the two version buttons is checked, so the second must be the opposite of
        // the first.
        EXPECT_NE(c.version1, page.radioButtonRG2->isChecked());
        EXPECT_FALSE(page.radioButtonRGDisabled->isChecked());
    }
}

} // namespace
