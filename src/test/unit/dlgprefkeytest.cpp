/*
 * Checks the key preferences page, which has two kinds of state. The notation lives in a control
 * object that follows a click at once, while the custom key names and the analysis options wait in
 * the widgets until Apply. The fixture makes that control before a page exists, and tests set it
 * or the settings first and then read the page. Snapshots of the settings taken around a step show
 * exactly which entries it wrote.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMetaObject>
#include <memory>

#include "control/controlobject.h"
#include "preferences/dialog/dlgprefkey.h"
#include "test/tarvotest.h"
#include "test/unit/screenshot.h"
#include "test/unit/settingsfilesnapshot.h"

namespace {

using tarvo::track::io::key::A_MINOR;
using tarvo::track::io::key::B_MINOR;
using tarvo::track::io::key::C_MAJOR;
using tarvo::track::io::key::E_FLAT_MAJOR;
using tarvo::track::io::key::F_SHARP_MINOR;

const ConfigKey kNotationKey("[Library]", "key_notation");

class DlgPrefKeyTest : public TarvoTest {
  protected:
    DlgPrefKeyTest()
            : m_pNotation(std::make_unique<ControlObject>(kNotationKey)) {
    }

    // Takes the settings as they are now. Two snapshots are compared with changedSince(), so the
    // place where the earlier one is taken decides which steps are measured.
    SettingsFileSnapshot snapshot() const {
        return SettingsFileSnapshot(config(), testDataDir().filePath("test.cfg"));
    }
    static QString field(const DlgPrefKey& page, KeyUtils::ChromaticKey key) {
        return page.keyNameField(key)->text();
    }
    // Whether every key's field is enabled (1), disabled (0) or mixed (-1).
    static int fieldsEnabled(const DlgPrefKey& page) {
        // Relies on the keys from C_MAJOR to B_MINOR being consecutive numbers, 24 in all for
        // twelve major and twelve minor keys. Each enabled field adds one, so 24 means all, 0
        // none, and any other sum a mixed state.
        int enabled = 0;
        for (int key = C_MAJOR; key <= B_MINOR; ++key) {
            enabled += page.keyNameField(static_cast<KeyUtils::ChromaticKey>(key))->isEnabled();
        }
        return enabled == 24 ? 1 : (enabled == 0 ? 0 : -1);
    }

    std::unique_ptr<ControlObject> m_pNotation;
};

TEST_F(DlgPrefKeyTest, ANotationNamesEveryKeyAndLocksTheFields) {
    m_pNotation->set(KeyUtils::Traditional);
    DlgPrefKey page(nullptr, config());
    for (int key = C_MAJOR; key <= B_MINOR; ++key) {
        ASSERT_NE(nullptr, page.keyNameField(static_cast<KeyUtils::ChromaticKey>(key))) << key;
    }
    // INVALID has no field, so code that looks a field up by key has to be ready for a null
    // pointer.
    EXPECT_EQ(nullptr, page.keyNameField(tarvo::track::io::key::INVALID));
    EXPECT_TRUE(page.radioNotationTraditional->isChecked());

    struct Case {
        QRadioButton* pButton;
        double notation;
        QStringList names; // C, E flat, F sharp minor, A minor
    };
    // Traditional is selected when the page opens, and clicking a radio button that is already
    // checked changes nothing. It therefore comes last, when the clicks before it have moved the
    // selection away.
    const Case cases[] = {
            {page.radioNotationLancelot, 3, {"8B", "5B", "11A", "8A"}},
            {page.radioNotationOpenKey, 2, {"1d", "10d", "4m", "1m"}},
            {page.radioNotationTraditional, 4,
                    {"C", QString::fromUtf8("E\u266D"), QString::fromUtf8("F\u266Fm"), "Am"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notation);
        c.pButton->click();
        // No Apply has run: the click alone sets the control.
        EXPECT_EQ(c.notation, m_pNotation->get());
        EXPECT_EQ(c.names,
                QStringList({field(page, C_MAJOR), field(page, E_FLAT_MAJOR),
                        field(page, F_SHARP_MINOR), field(page, A_MINOR)}));
        EXPECT_EQ(0, fieldsEnabled(page));
        EXPECT_TRUE(c.pButton->isChecked());
    }
}

TEST_F(DlgPrefKeyTest, CustomKeepsTheNamesShownAndUnlocksThem) {
    DlgPrefKey page(nullptr, config());
    page.resize(560, 640);
    page.show();
    page.radioNotationLancelot->click();
    // Switching to Custom only unlocks the fields. The Lancelot names stay as a starting point, C
    // major as 8B and A minor as 8A, instead of being cleared or replaced by stored ones.
    page.radioNotationCustom->click();
    EXPECT_EQ(1.0, m_pNotation->get());
    EXPECT_TRUE(page.radioNotationCustom->isChecked());
    EXPECT_EQ(1, fieldsEnabled(page));
    EXPECT_EQ(QString("8B"), field(page, C_MAJOR));
    EXPECT_EQ(QString("8A"), field(page, A_MINOR));
    saveScreenshot(page.grab().toImage(), "dlgprefkey-custom");
}

TEST_F(DlgPrefKeyTest, ApplyStoresCustomNamesOnlyInTheCustomNotation) {
    m_pNotation->set(KeyUtils::Lancelot);
    const SettingsFileSnapshot fresh = snapshot();
    DlgPrefKey page(nullptr, config());
    page.slotApply();
    // The analyzer reads a missing switch as off, the page shows it on;
    // the rest reads as shown without an entry.
    const SettingsFileSnapshot lancelot = snapshot();
    EXPECT_EQ(QStringList({"[Key] KeyDetectionEnabled"}), lancelot.changedSince(fresh));

    page.radioNotationCustom->click();
    // The spaces around the name are cut off when it is stored, as the check for "Do" below shows.
    page.keyNameField(C_MAJOR)->setText("  Do  ");
    page.keyNameField(A_MINOR)->setText("La minore");
    EXPECT_EQ(QStringList(), snapshot().changedSince(lancelot));
    page.slotApply();
    const SettingsFileSnapshot custom = snapshot();
    const QStringList changed = custom.changedSince(lancelot);
    // Apply writes all 24 names and not just the two edited ones, so F sharp minor is stored under
    // its Lancelot name 11A. Entries outside the custom names must stay as they were.
    EXPECT_EQ(24, changed.size());
    for (const QString& key : changed) {
        EXPECT_TRUE(key.startsWith("[Key] CustomKeyName_")) << key.toStdString();
    }
    EXPECT_EQ(QString("Do"), custom.value("[Key] CustomKeyName_C_MAJOR"));
    EXPECT_EQ(QString("La minore"), custom.value("[Key] CustomKeyName_A_MINOR"));
    EXPECT_EQ(QString("11A"), custom.value("[Key] CustomKeyName_F_SHARP_MINOR"));

    // A page made later shows the stored names.
    DlgPrefKey later(nullptr, config());
    // The control still holds the custom notation, so the new page opens in it and reads the names
    // from the settings.
    EXPECT_TRUE(later.radioNotationCustom->isChecked());
    EXPECT_EQ(QString("Do"), field(later, C_MAJOR));
    EXPECT_EQ(QString("La minore"), field(later, A_MINOR));
    EXPECT_EQ(1, fieldsEnabled(later));
}

TEST_F(DlgPrefKeyTest, CustomNamesDefaultToTheTraditionalOnes) {
    m_pNotation->set(KeyUtils::Custom);
    config()->setValue(ConfigKey("[Key]", "CustomKeyName_C_MAJOR"), QString("Do"));
    // A name made only of spaces counts as missing and gives the traditional "Am", so a key cannot
    // end up without a visible name.
    config()->setValue(ConfigKey("[Key]", "CustomKeyName_A_MINOR"), QString("   "));
    DlgPrefKey page(nullptr, config());
    EXPECT_EQ(QString("Do"), field(page, C_MAJOR));
    EXPECT_EQ(QString("Am"), field(page, A_MINOR));
    EXPECT_EQ(QString::fromUtf8("E\u266D"), field(page, E_FLAT_MAJOR));
}

TEST_F(DlgPrefKeyTest, AnalysisChoicesWaitForApplyAndCancelForgetsThem) {
    DlgPrefKey page(nullptr, config());
    EXPECT_TRUE(page.checkBoxAnalyzerEnabled->isChecked());
    page.checkBoxFastAnalysis->setChecked(true);
    page.checkBoxReanalyze->setChecked(true);
    page.checkBoxAnalyzerEnabled->setChecked(false);
    // The options that only matter to the analyzer are locked while it is off, but their check
    // marks stay.
    EXPECT_FALSE(page.checkBoxFastAnalysis->isEnabled());
    EXPECT_FALSE(page.plugincombo->isEnabled());
    // What the page was made with; the changes wait.
    EXPECT_EQ(QString("1"), config()->getValueString(ConfigKey("[Key]", "KeyDetectionEnabled")));
    EXPECT_FALSE(config()->exists(ConfigKey("[Key]", "FastAnalysisEnabled")));

    // Taken with the edits still pending, so it also shows that Cancel writes nothing while it
    // puts the stored values back into the widgets.
    const SettingsFileSnapshot before = snapshot();
    page.slotCancel();
    EXPECT_EQ(QStringList(), snapshot().changedSince(before));
    EXPECT_TRUE(page.checkBoxAnalyzerEnabled->isChecked());
    EXPECT_FALSE(page.checkBoxFastAnalysis->isChecked());

    page.checkBoxFastAnalysis->setChecked(true);
    page.slotApply();
    const SettingsFileSnapshot applied = snapshot();
    EXPECT_EQ(QString("1"), applied.value("[Key] FastAnalysisEnabled"));
    EXPECT_EQ(QString("1"), applied.value("[Key] KeyDetectionEnabled"));
    // Read as shown without an entry: off, the program's own detector.
    for (const char* key : {"[Key] ReanalyzeWhenSettingsChange", "[Vamp] AnalyserKeyLibrary",
                 "[Vamp] AnalyserKeyPluginID"}) {
        EXPECT_FALSE(applied.contains(key)) << key;
    }
}

TEST_F(DlgPrefKeyTest, SelectingNoPluginChangesNothingAndBadIdsGiveTheDefault) {
    config()->setValue(ConfigKey("[Vamp]", "AnalyserKeyPluginID"), QString("nope:1"));
    DlgPrefKey page(nullptr, config());
    EXPECT_EQ(0, page.plugincombo->currentIndex());
    // The slot is called by name through Qt's meta-object system, so renaming it or changing its
    // parameter breaks this line at run time and not at compile time. An index of -1 is what a
    // combo box reports when nothing is selected.
    ASSERT_TRUE(QMetaObject::invokeMethod(&page, "pluginSelected", Q_ARG(int, -1)));
    EXPECT_EQ(0, page.plugincombo->currentIndex());
    page.slotApply();
    // The unknown id was shown as the first entry, and Apply replaces it with that entry's id.
    // This differs from a missing entry, which Apply leaves missing while the default is selected.
    EXPECT_EQ(QString("qm-keydetector:2"),
            config()->getValueString(ConfigKey("[Vamp]", "AnalyserKeyPluginID")));
}

TEST_F(DlgPrefKeyTest, ANotationOutsideTheKnownOnesShowsTraditional) {
    // The known notations are 1 to 4, so these values lie below, above and on the negative side of
    // that range.
    for (double stored : {0.0, 9.0, -2.0}) {
        SCOPED_TRACE(stored);
        m_pNotation->set(stored);
        DlgPrefKey page(nullptr, config());
        EXPECT_TRUE(page.radioNotationTraditional->isChecked());
        EXPECT_EQ(QString("Am"), field(page, A_MINOR));
        EXPECT_EQ(0, fieldsEnabled(page));
    }
}

TEST_F(DlgPrefKeyTest, ResetGivesTheDefaults) {
    m_pNotation->set(KeyUtils::Lancelot);
    config()->setValue(ConfigKey("[Key]", "KeyDetectionEnabled"), QString("0"));
    config()->setValue(ConfigKey("[Key]", "FastAnalysisEnabled"), QString("1"));
    DlgPrefKey page(nullptr, config());
    ASSERT_FALSE(page.checkBoxAnalyzerEnabled->isChecked());
    page.slotResetToDefaults();
    // Reset moves the notation control at once, before Apply, just as a click on the notation
    // does. The analysis options reach the settings with the Apply further down.
    EXPECT_EQ(4.0, m_pNotation->get());
    EXPECT_TRUE(page.radioNotationTraditional->isChecked());
    EXPECT_EQ(QString("C"), field(page, C_MAJOR));
    EXPECT_TRUE(page.checkBoxAnalyzerEnabled->isChecked());
    EXPECT_FALSE(page.checkBoxFastAnalysis->isChecked());
    EXPECT_FALSE(page.checkBoxReanalyze->isChecked());
    page.slotApply();
    EXPECT_EQ(QString("1"), config()->getValueString(ConfigKey("[Key]", "KeyDetectionEnabled")));
    // The entry existed with "1", so the default has to be written out as "0"; leaving it alone
    // would keep fast analysis on.
    EXPECT_EQ(QString("0"), config()->getValueString(ConfigKey("[Key]", "FastAnalysisEnabled")));
}

TEST_F(DlgPrefKeyTest, WithoutTheLibrarysControlTheChosenNotationStays) {
    // Removes the control before the page is made, so the page has nowhere to store the notation
    // and must remember the choice itself.
    m_pNotation.reset();
    DlgPrefKey page(nullptr, config());
    page.radioNotationOpenKey->click();
    EXPECT_TRUE(page.radioNotationOpenKey->isChecked());
    EXPECT_EQ(QString("1d"), field(page, C_MAJOR));
    // A change to another option must not make the page fall back to the traditional notation
    // because there is no control to read.
    page.checkBoxReanalyze->setChecked(true);
    EXPECT_TRUE(page.radioNotationOpenKey->isChecked());
    EXPECT_EQ(QString("1d"), field(page, C_MAJOR));
}

} // namespace
