/*
 * Drives the Auto DJ preferences page through its widgets and slots and checks what reaches the
 * settings. A changed widget is stored at once, in a key ending in Buff; slotApply() carries the
 * choices into the keys without that ending, and slotCancel() puts the Buff keys back to where
 * they were. A page reads the settings when it is built, while an open one needs slotUpdate()
 * after the store has been changed behind it. Pairs of settings file snapshots show which keys a
 * step has touched.
 */
#include <gtest/gtest.h>

#include <QTime>

#include "preferences/dialog/dlgprefautodj.h"
#include "test/tarvotest.h"
#include "test/unit/screenshot.h"
#include "test/unit/settingsfilesnapshot.h"

namespace {

// Gives the tests short access to the [Auto DJ] group. GoogleTest builds a new fixture object for
// each test, so nothing held in one is passed on to the next.
class DlgPrefAutoDJTest : public TarvoTest {
  protected:
    void set(const char* item, const QString& value) {
        config()->setValue(ConfigKey("[Auto DJ]", item), value);
    }
    QString setting(const char* item) const {
        return config()->getValueString(ConfigKey("[Auto DJ]", item));
    }
    // Take one before the step under test and compare a later one with it through changedSince(),
    // which names the differing keys as "[Auto DJ] IgnoreTimeBuff".
    SettingsFileSnapshot snapshot() const {
        return SettingsFileSnapshot(config(), testDataDir().filePath("test.cfg"));
    }
    // Values go by position: in {"0", "35", ...} the 35 lands in MinimumAvailableBuff. The tests
    // spell out these lists by hand, so the order of the items must not change alone.
    void storeAll(const QStringList& values) {
        const char* items[] = {"RequeueBuff", "MinimumAvailableBuff", "UseIgnoreTimeBuff",
                "IgnoreTimeBuff", "RandomQueueMinimumAllowedBuff", "EnableRandomQueueBuff"};
        // The bound is fixed, so the caller has to pass six values: at() must not be asked for a
        // position past the end of the list.
        for (int i = 0; i < 6; ++i) {
            set(items[i], values.at(i));
        }
    }
    // Keeps the order of storeAll(), so that the result can be compared with a list written for
    // that method. A new key has to go into both at the same position.
    QStringList storedAll() const {
        return {setting("RequeueBuff"), setting("MinimumAvailableBuff"),
                setting("UseIgnoreTimeBuff"), setting("IgnoreTimeBuff"),
                setting("RandomQueueMinimumAllowedBuff"), setting("EnableRandomQueueBuff")};
    }
};

TEST_F(DlgPrefAutoDJTest, ShowsTheStoredSettingsWithoutWritingThem) {
    // Apart from the requeue switch, each value differs from the page's default (35 instead of 20,
    // 02:30 instead of 23:59, 12 instead of 5), so a widget that ignored the store would be
    // noticed. Requeueing has to be 0, because 1 would force the random queue off.
    storeAll({"0", "35", "1", "02:30", "12", "1"});
    // Taken before the page exists, so that a write made by the constructor would count too.
    const SettingsFileSnapshot before = snapshot();
    DlgPrefAutoDJ page(nullptr, config());
    page.resize(560, 320);
    page.show();
    EXPECT_EQ(0, page.ComboBoxAutoDjRequeue->currentIndex());
    EXPECT_EQ(35, page.autoDjMinimumAvailableSpinBox->value());
    EXPECT_TRUE(page.autoDjIgnoreTimeCheckBox->isChecked());
    EXPECT_EQ(QTime(2, 30), page.autoDjIgnoreTimeEdit->time());
    EXPECT_TRUE(page.autoDjIgnoreTimeEdit->isEnabled());
    EXPECT_EQ(1, page.ComboBoxAutoDjRandomQueue->currentIndex());
    EXPECT_TRUE(page.ComboBoxAutoDjRandomQueue->isEnabled());
    EXPECT_EQ(12, page.autoDjRandomQueueMinimumSpinBox->value());
    EXPECT_TRUE(page.autoDjRandomQueueMinimumSpinBox->isEnabled());
    // Filling the widgets again can set off their change signals, and on this page those lead to a
    // write. The empty list shows that loading does not write back.
    page.slotUpdate();
    EXPECT_EQ(QStringList(), snapshot().changedSince(before));
    saveScreenshot(page.grab().toImage(), "dlgprefautodj");
}

TEST_F(DlgPrefAutoDJTest, EveryChangeIsStoredAtOnce) {
    // The checks below read the store straight after each widget call, with neither slotApply()
    // nor an event loop run in between.
    DlgPrefAutoDJ page(nullptr, config());
    page.autoDjMinimumAvailableSpinBox->setValue(42);
    EXPECT_EQ(QString("42"), setting("MinimumAvailableBuff"));
    page.autoDjRandomQueueMinimumSpinBox->setValue(9);
    EXPECT_EQ(QString("9"), setting("RandomQueueMinimumAllowedBuff"));
    // Hour and minute are stored with two digits each: QTime(1, 5) gives 01:05, not 1:5.
    page.autoDjIgnoreTimeEdit->setTime(QTime(1, 5));
    EXPECT_EQ(QString("01:05"), setting("IgnoreTimeBuff"));

    page.ComboBoxAutoDjRandomQueue->setCurrentIndex(1);
    EXPECT_EQ(QString("1"), setting("EnableRandomQueueBuff"));
    EXPECT_TRUE(page.autoDjRandomQueueMinimumSpinBox->isEnabled());
    page.ComboBoxAutoDjRandomQueue->setCurrentIndex(0);
    EXPECT_EQ(QString("0"), setting("EnableRandomQueueBuff"));
    EXPECT_FALSE(page.autoDjRandomQueueMinimumSpinBox->isEnabled());
}

TEST_F(DlgPrefAutoDJTest, OnlyAFullyCheckedBoxUsesTheIgnoreTime) {
    DlgPrefAutoDJ page(nullptr, config());
    // With three states the box can also report PartiallyChecked, whose value 1 lies between
    // Unchecked, 0, and Checked, 2. A page that took any non-zero state as on would store "1" for
    // it.
    page.autoDjIgnoreTimeCheckBox->setTristate(true);
    struct Case {
        Qt::CheckState state;
        const char* stored;
        bool editorEnabled;
    };
    // Checked comes a second time so that PartiallyChecked has to turn a stored "1" into "0".
    // Reached straight from Unchecked, a "0" left over from the round before would pass as well.
    for (const Case c : {Case{Qt::Checked, "1", true},
                 Case{Qt::Unchecked, "0", false},
                 Case{Qt::Checked, "1", true},
                 Case{Qt::PartiallyChecked, "0", false}}) {
        SCOPED_TRACE(static_cast<int>(c.state));
        page.autoDjIgnoreTimeCheckBox->setCheckState(c.state);
        EXPECT_EQ(QString(c.stored), setting("UseIgnoreTimeBuff"));
        EXPECT_EQ(c.editorEnabled, page.autoDjIgnoreTimeEdit->isEnabled());
    }
}

TEST_F(DlgPrefAutoDJTest, RequeueingSwitchesTheRandomQueueOff) {
    storeAll({"0", "20", "0", "23:59", "5", "1"});
    DlgPrefAutoDJ page(nullptr, config());
    // Stops the test if the random queue is not on, as the checks for its going off would then
    // prove nothing.
    ASSERT_EQ(1, page.ComboBoxAutoDjRandomQueue->currentIndex());

    // One choice changes two keys: RequeueBuff goes to 1 and EnableRandomQueueBuff from 1 to 0,
    // since the two modes exclude each other.
    page.ComboBoxAutoDjRequeue->setCurrentIndex(1);
    EXPECT_EQ(QString("1"), setting("RequeueBuff"));
    EXPECT_EQ(QString("0"), setting("EnableRandomQueueBuff"));
    EXPECT_EQ(0, page.ComboBoxAutoDjRandomQueue->currentIndex());
    EXPECT_FALSE(page.ComboBoxAutoDjRandomQueue->isEnabled());
    EXPECT_FALSE(page.autoDjRandomQueueMinimumSpinBox->isEnabled());

    // Back off: the random box can be used again, its minimum follows the
    // stored switch, which is now off.
    page.ComboBoxAutoDjRequeue->setCurrentIndex(0);
    EXPECT_EQ(QString("0"), setting("RequeueBuff"));
    EXPECT_TRUE(page.ComboBoxAutoDjRandomQueue->isEnabled());
    EXPECT_FALSE(page.autoDjRandomQueueMinimumSpinBox->isEnabled());
    page.ComboBoxAutoDjRandomQueue->setCurrentIndex(1);
    EXPECT_TRUE(page.autoDjRandomQueueMinimumSpinBox->isEnabled());

    // A file that has both on shows the random queue off.
    storeAll({"1", "20", "0", "23:59", "5", "1"});
    page.slotUpdate();
    EXPECT_EQ(0, page.ComboBoxAutoDjRandomQueue->currentIndex());
    EXPECT_FALSE(page.ComboBoxAutoDjRandomQueue->isEnabled());
}

TEST_F(DlgPrefAutoDJTest, ApplyStoresOnlyWhatTheStoreDoesNotReadAsShownAndCancelUndoesTheRest) {
    // A key of another group, so that the comparisons would also show a write outside the page's
    // own settings.
    config()->setValue(ConfigKey("[Master]", "num_decks"), QString("4"));
    const SettingsFileSnapshot fresh = snapshot();
    DlgPrefAutoDJ page(nullptr, config());
    // The defaults are shown: a missing key reads as them already.
    page.slotApply();
    EXPECT_EQ(QStringList(), snapshot().changedSince(fresh));

    // Stored values the widgets cannot show are replaced by what they show.
    storeAll({"0", "1000", "0", "25:99", "5", "0"});
    // The page now shows 20 for 1000 and 23:59 for 25:99 but leaves the stored text alone. The
    // next snapshot still holds the bad values, and the difference appears only with slotApply().
    page.slotUpdate();
    const SettingsFileSnapshot unshowable = snapshot();
    page.slotApply();
    const SettingsFileSnapshot applied = snapshot();
    EXPECT_EQ(QStringList({"[Auto DJ] IgnoreTimeBuff", "[Auto DJ] MinimumAvailableBuff"}),
            applied.changedSince(unshowable));
    EXPECT_EQ(QStringList({"0", "20", "0", "23:59", "5", "0"}), storedAll());

    // This is in the store at once, so cancel cannot just forget it but has to write the 20 back.
    page.autoDjMinimumAvailableSpinBox->setValue(60);
    const SettingsFileSnapshot changed = snapshot();
    EXPECT_EQ(QStringList({"[Auto DJ] MinimumAvailableBuff"}), changed.changedSince(applied));
    // Cancel takes back what was chosen since the apply, and only that.
    page.slotCancel();
    EXPECT_EQ(QStringList(), snapshot().changedSince(applied));
    EXPECT_EQ(20, page.autoDjMinimumAvailableSpinBox->value());
    // With nothing chosen since, cancel writes nothing.
    page.slotCancel();
    EXPECT_EQ(QStringList(), snapshot().changedSince(applied));
}

// Apply hands the page's choices to the keys Auto DJ reads; cancel leaves
// those as they were.
TEST_F(DlgPrefAutoDJTest, ApplyWritesWhatAutoDJReadsAndCancelKeepsIt) {
    const auto inEffect = [this](const char* item) { return setting(item); };
    DlgPrefAutoDJ page(nullptr, config());
    // These choices are cancelled, so none of the six keys without Buff may come into being.
    // exists() is asked because it tells a key that was not written from one that holds a default.
    page.ComboBoxAutoDjRandomQueue->setCurrentIndex(1);
    page.autoDjMinimumAvailableSpinBox->setValue(35);
    page.autoDjIgnoreTimeCheckBox->setChecked(true);
    page.autoDjIgnoreTimeEdit->setTime(QTime(2, 15));
    page.slotCancel();
    for (const char* item : {"Requeue", "MinimumAvailable", "UseIgnoreTime", "IgnoreTime",
                 "RandomQueueMinimumAllowed", "EnableRandomQueue"}) {
        EXPECT_FALSE(config()->exists(ConfigKey("[Auto DJ]", item))) << item;
    }

    // The cancel took the choices back, so they are made again before the apply.
    page.ComboBoxAutoDjRandomQueue->setCurrentIndex(1);
    page.autoDjMinimumAvailableSpinBox->setValue(35);
    page.autoDjIgnoreTimeCheckBox->setChecked(true);
    page.autoDjIgnoreTimeEdit->setTime(QTime(2, 15));
    page.slotApply();
    EXPECT_EQ(QString("1"), inEffect("EnableRandomQueue"));
    // Auto DJ reads a missing minimum as 0: the shown one is written.
    EXPECT_EQ(QString("5"), inEffect("RandomQueueMinimumAllowed"));
    EXPECT_EQ(QString("35"), inEffect("MinimumAvailable"));
    EXPECT_EQ(QString("1"), inEffect("UseIgnoreTime"));
    EXPECT_EQ(QString("02:15"), inEffect("IgnoreTime"));
    // Requeueing was not chosen, and apply does not write the shown 0 for it, unlike the random
    // minimum above.
    EXPECT_FALSE(config()->exists(ConfigKey("[Auto DJ]", "Requeue")));

    // Re-queueing on switches the random tracks off, in effect too.
    page.ComboBoxAutoDjRequeue->setCurrentIndex(1);
    // Choosing to requeue had switched the random queue off on the page; cancel brings its index 1
    // back, while the key in effect keeps its 1 throughout.
    page.slotCancel();
    EXPECT_EQ(QString("1"), inEffect("EnableRandomQueue"));
    EXPECT_EQ(1, page.ComboBoxAutoDjRandomQueue->currentIndex());
    page.ComboBoxAutoDjRequeue->setCurrentIndex(1);
    page.slotApply();
    EXPECT_EQ(QString("1"), inEffect("Requeue"));
    EXPECT_EQ(QString("0"), inEffect("EnableRandomQueue"));

    // A later page shows what is in effect.
    DlgPrefAutoDJ later(nullptr, config());
    EXPECT_EQ(1, later.ComboBoxAutoDjRequeue->currentIndex());
    EXPECT_EQ(35, later.autoDjMinimumAvailableSpinBox->value());
    EXPECT_EQ(QTime(2, 15), later.autoDjIgnoreTimeEdit->time());
}

TEST_F(DlgPrefAutoDJTest, ResetStoresAndShowsTheDefaults) {
    // All six values differ from the defaults, so a key that the reset missed would stand out.
    storeAll({"1", "80", "1", "04:00", "50", "1"});
    DlgPrefAutoDJ page(nullptr, config());
    // Reset writes the Buff keys itself; no slotApply() is needed for the list below.
    page.slotResetToDefaults();
    EXPECT_EQ(QStringList({"0", "20", "0", "23:59", "5", "0"}), storedAll());
    EXPECT_EQ(0, page.ComboBoxAutoDjRequeue->currentIndex());
    EXPECT_EQ(20, page.autoDjMinimumAvailableSpinBox->value());
    EXPECT_FALSE(page.autoDjIgnoreTimeCheckBox->isChecked());
    EXPECT_FALSE(page.autoDjIgnoreTimeEdit->isEnabled());
    EXPECT_EQ(QTime(23, 59), page.autoDjIgnoreTimeEdit->time());
    EXPECT_EQ(0, page.ComboBoxAutoDjRandomQueue->currentIndex());
    EXPECT_TRUE(page.ComboBoxAutoDjRandomQueue->isEnabled());
    EXPECT_EQ(5, page.autoDjRandomQueueMinimumSpinBox->value());
}

TEST_F(DlgPrefAutoDJTest, StoredValuesItCannotShowGiveTheDefaults) {
    struct Case {
        QStringList stored;
        int requeue;
        int minimumAvailable;
        QTime ignoreTime;
        int randomMinimum;
    };
    // In the first three rows the numbers and times fall back to the defaults and are not moved to
    // the nearest bound: 1000 gives 5, although 999 in the last row is kept. That row holds values
    // which can be shown and must not be replaced.
    const Case cases[] = {
            {{"7", "500", "x", "25:99", "0", "x"}, 0, 20, QTime(23, 59), 5},
            {{"-1", "-4", "", "", "1000", ""}, 0, 20, QTime(23, 59), 5},
            {{"abc", "1e3", "1", "12", "x", "1"}, 0, 20, QTime(23, 59), 5},
            {{"1", "100", "1", "00:00", "999", "1"}, 1, 100, QTime(0, 0), 999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.stored.join(',')));
        storeAll(c.stored);
        // A new page for each row, so that no widget still holds a value from the row before.
        DlgPrefAutoDJ page(nullptr, config());
        EXPECT_EQ(c.requeue, page.ComboBoxAutoDjRequeue->currentIndex());
        EXPECT_EQ(c.minimumAvailable, page.autoDjMinimumAvailableSpinBox->value());
        EXPECT_EQ(c.ignoreTime, page.autoDjIgnoreTimeEdit->time());
        EXPECT_EQ(c.randomMinimum, page.autoDjRandomQueueMinimumSpinBox->value());
        // The table has no expected index for this box. It is only checked that some entry is
        // selected, whatever text was stored: -1 would mean none.
        EXPECT_GE(page.ComboBoxAutoDjRandomQueue->currentIndex(), 0);
        EXPECT_LT(page.ComboBoxAutoDjRandomQueue->currentIndex(),
                page.ComboBoxAutoDjRandomQueue->count());
    }
}

} // namespace
