/*
 * Runs the beat detection page against a settings file and compares what the widgets show with
 * what is stored. Choices stay in the page until slotApply() writes them; slotCancel() shows the
 * stored ones again, and slotResetToDefaults() changes the widgets only. Building a page is the
 * exception, as it may store the plug-in and some defaults at once. A test that counts changed
 * keys therefore either lists those first writes or takes its reference snapshot after the page
 * has been built.
 */
#include <gtest/gtest.h>

#include <QMetaObject>

#include "preferences/dialog/dlgprefbeats.h"
#include "test/tarvotest.h"
#include "test/unit/screenshot.h"
#include "test/unit/settingsfilesnapshot.h"

namespace {

// Sorted the way changedSince() reports its names, so that the list can be compared with a result
// directly. Capitals sort before small letters, which puts BPMRangeStart before
// BeatDetectionFixedTempoAssumption, and the range end stands before its start.
const QStringList kBeatKeys = {"[BPM] BPMDetectionEnabled", "[BPM] BPMRangeEnd",
        "[BPM] BPMRangeStart", "[BPM] BeatDetectionFixedTempoAssumption",
        "[BPM] FastAnalysisEnabled", "[BPM] FixedTempoOffsetCorrection",
        "[BPM] ReanalyzeWhenSettingsChange", "[Vamp] AnalyserBeatLibrary",
        "[Vamp] AnalyserBeatPluginID"};

class DlgPrefBeatsTest : public TarvoTest {
  protected:
    // Takes the group as well, because the page's keys lie in both [BPM] and [Vamp].
    void set(const char* group, const char* item, const QString& value) {
        config()->setValue(ConfigKey(group, item), value);
    }
    QString bpm(const char* item) const {
        return config()->getValueString(ConfigKey("[BPM]", item));
    }
    SettingsFileSnapshot snapshot() const {
        return SettingsFileSnapshot(config(), testDataDir().filePath("test.cfg"));
    }
    // The stored values in the order of kBeatKeys.
    static QStringList values(const SettingsFileSnapshot& snapshot) {
        // A key that is missing gives an empty text instead of being left out, so each value keeps
        // its position.
        QStringList found;
        for (const QString& key : kBeatKeys) {
            found << snapshot.value(key);
        }
        return found;
    }
    // Apart from detection, each value is the opposite of the default or, for the range, another
    // number: 90 to 180 instead of 70 to 140. Detection stays on, since switching it off would
    // disable the other options.
    void storeNonDefaults() {
        set("[BPM]", "BPMDetectionEnabled", "1");
        set("[BPM]", "BeatDetectionFixedTempoAssumption", "0");
        set("[BPM]", "FixedTempoOffsetCorrection", "0");
        set("[BPM]", "FastAnalysisEnabled", "1");
        set("[BPM]", "ReanalyzeWhenSettingsChange", "1");
        set("[BPM]", "BPMRangeStart", "90");
        set("[BPM]", "BPMRangeEnd", "180");
    }
};

TEST_F(DlgPrefBeatsTest, ShowsTheStoredChoices) {
    storeNonDefaults();
    const SettingsFileSnapshot before = snapshot();
    DlgPrefBeats page(nullptr, config());
    page.resize(520, 360);
    page.show();
    EXPECT_EQ(1, page.plugincombo->count());
    // The entry's data, not its visible text, carries the id that goes into the store.
    EXPECT_EQ(QString("qm-tempotracker:0"), page.plugincombo->currentData().toString());
    EXPECT_TRUE(page.checkBoxAnalyzerEnabled->isChecked());
    EXPECT_FALSE(page.checkBoxFixedTempo->isChecked());
    EXPECT_FALSE(page.checkBoxOffsetCorr->isChecked());
    // The offset belongs to a fixed tempo.
    EXPECT_FALSE(page.checkBoxOffsetCorr->isEnabled());
    EXPECT_TRUE(page.checkBoxFastAnalysis->isChecked());
    EXPECT_TRUE(page.checkBoxReanalyze->isChecked());
    EXPECT_EQ(90, page.spinBoxBpmRangeStart->value());
    EXPECT_EQ(180, page.spinBoxBpmRangeEnd->value());
    // Only the plug-in, which the analyzer needs stored, is written.
    EXPECT_EQ(QStringList({"[Vamp] AnalyserBeatLibrary", "[Vamp] AnalyserBeatPluginID"}),
            snapshot().changedSince(before));
    saveScreenshot(page.grab().toImage(), "dlgprefbeats");
}

TEST_F(DlgPrefBeatsTest, ChoicesWaitForApplyWhichWritesExactlyTheBeatKeys) {
    // A key outside the page's groups, which must not turn up in the lists of changes.
    config()->setValue(ConfigKey("[Key]", "KeyDetectionEnabled"), QString("1"));
    const SettingsFileSnapshot fresh = snapshot();
    DlgPrefBeats page(nullptr, config());
    // The analyzer reads a missing key as off, without a plug-in or a
    // range: the page stores the defaults it shows where they differ.
    const SettingsFileSnapshot made = snapshot();
    // Seven of the nine keys are left. Fast analysis and reanalysis are off by default, which is
    // also how a missing key reads, so the page does not store them; they are the two empty texts
    // in the list of values below.
    QStringList differing = kBeatKeys;
    differing.removeOne("[BPM] FastAnalysisEnabled");
    differing.removeOne("[BPM] ReanalyzeWhenSettingsChange");
    EXPECT_EQ(differing, made.changedSince(fresh));
    EXPECT_EQ(QStringList({"1", "140", "70", "1", "", "1", "", "libtarvominimal",
                      "qm-tempotracker:0"}),
            values(made));

    page.checkBoxFastAnalysis->setChecked(true);
    page.checkBoxFixedTempo->setChecked(false);
    page.spinBoxBpmRangeEnd->setValue(170);
    page.spinBoxBpmRangeStart->setValue(80);
    EXPECT_FALSE(page.checkBoxOffsetCorr->isEnabled());
    EXPECT_EQ(QStringList(), snapshot().changedSince(made));

    page.slotApply();
    const SettingsFileSnapshot applied = snapshot();
    EXPECT_EQ(QStringList({"[BPM] BPMRangeEnd", "[BPM] BPMRangeStart",
                      "[BPM] BeatDetectionFixedTempoAssumption", "[BPM] FastAnalysisEnabled"}),
            applied.changedSince(made));
    // The seventh value is still empty: Apply, too, leaves out a missing key that already reads as
    // the choice shown.
    EXPECT_EQ(QStringList({"1", "170", "80", "0", "1", "1", "", "libtarvominimal",
                      "qm-tempotracker:0"}),
            values(applied));
}

TEST_F(DlgPrefBeatsTest, CancelForgetsThePendingChoices) {
    storeNonDefaults();
    DlgPrefBeats page(nullptr, config());
    page.checkBoxAnalyzerEnabled->setChecked(false);
    page.spinBoxBpmRangeStart->setValue(60);
    // Taken after the edits, because pending choices are not in the file: cancel has nothing to
    // put back there and must write nothing.
    const SettingsFileSnapshot before = snapshot();
    page.slotCancel();
    EXPECT_EQ(QStringList(), snapshot().changedSince(before));
    EXPECT_TRUE(page.checkBoxAnalyzerEnabled->isChecked());
    EXPECT_EQ(90, page.spinBoxBpmRangeStart->value());
    // A later Apply (OK on another page) writes the stored choices back.
    page.slotApply();
    EXPECT_EQ(QString("1"), bpm("BPMDetectionEnabled"));
    EXPECT_EQ(QString("90"), bpm("BPMRangeStart"));
}

TEST_F(DlgPrefBeatsTest, TheAnalyzerSwitchEnablesItsOptions) {
    DlgPrefBeats page(nullptr, config());
    page.checkBoxAnalyzerEnabled->setChecked(false);
    // The type is spelled out because the loop could not deduce one from pointers to different
    // widget classes; as QWidget* they share one.
    for (QWidget* pWidget : std::initializer_list<QWidget*>{page.plugincombo,
                 page.checkBoxFixedTempo, page.checkBoxOffsetCorr, page.checkBoxFastAnalysis,
                 page.checkBoxReanalyze, page.spinBoxBpmRangeStart, page.spinBoxBpmRangeEnd}) {
        EXPECT_FALSE(pWidget->isEnabled()) << pWidget->objectName().toStdString();
    }
    page.checkBoxAnalyzerEnabled->setChecked(true);
    // The offset box depends on two switches, the analyzer and the fixed tempo. It comes back here
    // because a page without stored values has the fixed tempo checked.
    EXPECT_TRUE(page.checkBoxOffsetCorr->isEnabled());
    EXPECT_TRUE(page.spinBoxBpmRangeEnd->isEnabled());
}

TEST_F(DlgPrefBeatsTest, TheRangeEndsCannotCross) {
    DlgPrefBeats page(nullptr, config());
    // The page starts with 70 to 140, so 120 is accepted. The end is then raised from 100 to 120,
    // and a start of 200 cannot get past that end and stays at 120. A range of a single value is
    // allowed and is stored that way.
    page.spinBoxBpmRangeStart->setValue(120);
    page.spinBoxBpmRangeEnd->setValue(100);
    EXPECT_EQ(120, page.spinBoxBpmRangeEnd->value());
    page.spinBoxBpmRangeStart->setValue(200);
    EXPECT_EQ(120, page.spinBoxBpmRangeStart->value());
    page.slotApply();
    EXPECT_EQ(QString("120"), bpm("BPMRangeStart"));
    EXPECT_EQ(QString("120"), bpm("BPMRangeEnd"));
}

TEST_F(DlgPrefBeatsTest, SelectingNoPluginChangesNothing) {
    set("[Vamp]", "AnalyserBeatPluginID", "qm-tempotracker:0");
    DlgPrefBeats page(nullptr, config());
    // The slot is called by its name, so a renamed slot is noticed only here, when invokeMethod()
    // returns false. -1 is what a combo box reports when nothing is selected, and 5 lies beyond
    // the single entry.
    ASSERT_TRUE(QMetaObject::invokeMethod(&page, "pluginSelected", Q_ARG(int, -1)));
    ASSERT_TRUE(QMetaObject::invokeMethod(&page, "pluginSelected", Q_ARG(int, 5)));
    EXPECT_EQ(0, page.plugincombo->currentIndex());
    page.slotApply();
    EXPECT_EQ(QString("qm-tempotracker:0"),
            config()->getValueString(ConfigKey("[Vamp]", "AnalyserBeatPluginID")));
}

TEST_F(DlgPrefBeatsTest, ResetGivesTheDefaults) {
    // With detection stored as off as well, all seven [BPM] values differ from the defaults.
    storeNonDefaults();
    set("[BPM]", "BPMDetectionEnabled", "0");
    DlgPrefBeats page(nullptr, config());
    page.slotResetToDefaults();
    EXPECT_TRUE(page.checkBoxAnalyzerEnabled->isChecked());
    EXPECT_TRUE(page.checkBoxFixedTempo->isChecked());
    EXPECT_TRUE(page.checkBoxOffsetCorr->isChecked());
    EXPECT_FALSE(page.checkBoxFastAnalysis->isChecked());
    EXPECT_FALSE(page.checkBoxReanalyze->isChecked());
    EXPECT_EQ(70, page.spinBoxBpmRangeStart->value());
    EXPECT_EQ(140, page.spinBoxBpmRangeEnd->value());
    // Nothing is stored before Apply.
    EXPECT_EQ(QString("0"), bpm("BPMDetectionEnabled"));
    page.slotApply();
    // The fifth and seventh values are "0" here and not empty: those keys held "1", and leaving
    // them alone would keep the options on.
    EXPECT_EQ(QStringList({"1", "140", "70", "1", "0", "1", "0", "libtarvominimal",
                      "qm-tempotracker:0"}),
            values(snapshot()));
}

TEST_F(DlgPrefBeatsTest, StoredValuesItCannotShowGiveSafeChoices) {
    struct Case {
        const char* pluginId;
        const char* start;
        const char* end;
        int shownStart;
        int shownEnd;
    };
    // Text that is no number gives the default, and 1e2 counts as such, so the end is 140 and not
    // 100. Numbers out of range go to the nearest bound: 5 and -20 become 10, 5000 becomes 300. A
    // start above the end, 150 to 100, gives up both for 70 to 140.
    for (const Case c : {Case{"nope:3", "abc", "", 70, 140},
                 Case{"", "5", "5000", 10, 300},
                 Case{"qm-tempotracker:0", "150", "100", 70, 140},
                 Case{"qm-tempotracker:0", "-20", "1e2", 10, 140}}) {
        // The settings outlive the page of a round and hold what its apply wrote, so all four keys
        // are set afresh each time.
        SCOPED_TRACE(c.pluginId);
        set("[Vamp]", "AnalyserBeatPluginID", c.pluginId);
        set("[BPM]", "BPMRangeStart", c.start);
        set("[BPM]", "BPMRangeEnd", c.end);
        set("[BPM]", "BPMDetectionEnabled", "maybe");
        DlgPrefBeats page(nullptr, config());
        // An unknown or empty id selects the one plug-in there is, and the apply below stores its
        // id in place of nope:3.
        EXPECT_EQ(0, page.plugincombo->currentIndex());
        EXPECT_EQ(c.shownStart, page.spinBoxBpmRangeStart->value());
        EXPECT_EQ(c.shownEnd, page.spinBoxBpmRangeEnd->value());
        page.slotApply();
        EXPECT_EQ(QString("qm-tempotracker:0"),
                config()->getValueString(ConfigKey("[Vamp]", "AnalyserBeatPluginID")));
        EXPECT_EQ(QString::number(c.shownStart), bpm("BPMRangeStart"));
    }
}

} // namespace
