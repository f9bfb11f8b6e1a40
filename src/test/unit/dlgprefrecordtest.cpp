/*
 * Operates the recording preferences page through its widgets and reads the outcome from its
 * labels and from the [Recording] settings. The fixture stores an MP3 setup before a page is
 * built, so the tests start from known values that differ from the page's defaults. Choosing a
 * format replaces the option buttons, which is why the tests look them up again after each switch
 * instead of keeping pointers. Edits stay in the widgets until slotApply() writes them, and
 * slotCancel() fills the page from the store again.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QRadioButton>
#include <QSignalSpy>

#include "preferences/dialog/dlgprefrecord.h"
#include "test/tarvotest.h"
#include "test/unit/screenshot.h"

namespace {

// Seeds the store in its constructor, which runs before the test body, so a page built there
// already finds these values.
class DlgPrefRecordTest : public TarvoTest {
  protected:
    DlgPrefRecordTest() {
        set("Directory", "/recordings/here");
        set("Encoding", "MP3");
        set("MP3_Quality", "11");
        set("MP3_VBR_MODE", "2");
        set("FileSize", "60 Minutes");
        set("CueEnabled", "1");
    }

    void set(const char* key, const QString& value) {
        config()->setValue(ConfigKey("[Recording]", key), value);
    }
    QString setting(const char* key) const {
        return config()->getValueString(ConfigKey("[Recording]", key));
    }

    // The option buttons shown, after the old ones are gone.
    static QList<QAbstractButton*> options(DlgPrefRecord* pPage, const QString& code) {
        // Buttons released with deleteLater() stay children of the page until their deferred
        // deletion is delivered, which a plain processEvents() may not do outside a running event
        // loop. Without this line findChildren() could still return the buttons of the previous
        // format. Pointers to such buttons from an earlier call are invalid afterwards.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<QAbstractButton*> found;
        // Option buttons of one group share an object name, such as MP3_VBR_MODE, so one lookup
        // yields the whole group.
        for (QAbstractButton* pButton : pPage->findChildren<QAbstractButton*>(code)) {
            found.append(pButton);
        }
        return found;
    }
    // Returns null if no button has this text. Callers use the result directly, so the option has
    // to belong to the format selected at that moment.
    static QAbstractButton* option(DlgPrefRecord* pPage, const QString& code, const QString& text) {
        for (QAbstractButton* pButton : options(pPage, code)) {
            if (pButton->text() == text) {
                return pButton;
            }
        }
        return nullptr;
    }
    // The object name is the short code and not the label: "OGG" finds the button that reads "OGG
    // Vorbis".
    static QRadioButton* formatButton(DlgPrefRecord* pPage, const char* name) {
        return pPage->findChild<QRadioButton*>(name);
    }
};

TEST_F(DlgPrefRecordTest, IsFilledFromTheSettingsWhenShown) {
    DlgPrefRecord page(nullptr, config());
    page.resize(600, 440);
    // Needed for the isVisible() checks, which are false for children of a hidden page.
    page.show();
    page.slotUpdate();
    QStringList formats;
    for (const char* name : {"WAV", "AIFF", "FLAC", "MP3", "OGG"}) {
        ASSERT_NE(nullptr, formatButton(&page, name)) << name;
        formats << formatButton(&page, name)->text();
    }
    EXPECT_EQ(QStringList({"WAV PCM", "AIFF PCM", "FLAC", "MP3", "OGG Vorbis"}), formats);
    EXPECT_TRUE(formatButton(&page, "MP3")->isChecked());
    EXPECT_FALSE(formatButton(&page, "WAV")->isChecked());
    EXPECT_EQ(QString("/recordings/here"), page.LineEditRecordings->text());
    EXPECT_TRUE(page.SliderQuality->isVisible());
    EXPECT_FALSE(page.SliderCompression->isVisible());
    // The stored quality is a slider position and not a bitrate; 11 is the last one.
    EXPECT_EQ(11, page.SliderQuality->value());
    EXPECT_EQ(11, page.SliderQuality->maximum());
    // VBR is chosen: the VBR list's numbers.
    EXPECT_EQ(QString("260 kbit/s"), page.TextQuality->text());
    EXPECT_EQ(QString("Bitrate Mode"), page.OptionGroupsLabel->text());
    const auto modes = options(&page, "MP3_VBR_MODE");
    ASSERT_EQ(3, modes.size());
    for (QAbstractButton* pButton : modes) {
        EXPECT_NE(nullptr, qobject_cast<QRadioButton*>(pButton));
        EXPECT_TRUE(pButton->isVisible());
        // Holds for all three buttons at once: the one reading VBR must be checked and the other
        // two must not.
        EXPECT_EQ(pButton->text() == "VBR", pButton->isChecked()) << pButton->text().toStdString();
    }
    // Compares the item's data, which is what the store holds, and not the text on display.
    EXPECT_EQ(QString("60 Minutes"), page.comboBoxSplitting->currentData().toString());
    EXPECT_TRUE(page.CheckBoxRecordCueFile->isChecked());
    saveScreenshot(page.grab().toImage(), "dlgprefrecord-mp3-vbr");
}

TEST_F(DlgPrefRecordTest, TheQualityTextFollowsTheBitrateMode) {
    DlgPrefRecord page(nullptr, config());
    page.SliderQuality->setValue(0);
    EXPECT_EQ(QString("55 kbit/s"), page.TextQuality->text());
    // The slider stays at 0 here, so the label has to be refreshed by the change of mode alone.
    // Each mode has its own list: position 0 is 55 kbit/s for VBR and 32 for CBR, position 11 is
    // 260 and 320.
    option(&page, "MP3_VBR_MODE", "CBR")->click();
    EXPECT_EQ(QString("32 kbit/s"), page.TextQuality->text());
    page.SliderQuality->setValue(11);
    EXPECT_EQ(QString("320 kbit/s"), page.TextQuality->text());
    option(&page, "MP3_VBR_MODE", "VBR")->click();
    EXPECT_EQ(QString("260 kbit/s"), page.TextQuality->text());
}

TEST_F(DlgPrefRecordTest, SwitchingFormatsLeavesNoStaleButtons) {
    DlgPrefRecord page(nullptr, config());
    page.show();
    formatButton(&page, "FLAC")->click();
    EXPECT_FALSE(page.SliderQuality->isVisible());
    EXPECT_TRUE(page.SliderCompression->isVisible());
    // The store has no FLAC compression, so this is the page's default.
    EXPECT_EQ(5, page.SliderCompression->value());
    EXPECT_EQ(QString("5"), page.TextCompression->text());
    EXPECT_EQ(0, options(&page, "MP3_VBR_MODE").size());
    const auto depths = options(&page, "FLAC_BITS");
    ASSERT_EQ(2, depths.size());
    EXPECT_TRUE(depths.at(0)->isChecked());
    // New buttons added to a page that is already on screen must be shown too.
    EXPECT_TRUE(depths.at(0)->isVisible());
    EXPECT_TRUE(depths.at(1)->isVisible());
    EXPECT_EQ(QString("Bit depth"), page.OptionGroupsLabel->text());
    saveScreenshot(page.grab().toImage(), "dlgprefrecord-flac");

    formatButton(&page, "OGG")->click();
    // This format has no option group, so the heading is hidden along with the buttons.
    EXPECT_FALSE(page.OptionGroupsLabel->isVisible());
    EXPECT_EQ(0, options(&page, "FLAC_BITS").size());
    // The MP3 position 11 is not carried over: without a stored quality this format starts at its
    // own default.
    EXPECT_EQ(QString("128 kbit/s"), page.TextQuality->text());

    formatButton(&page, "MP3")->click();
    EXPECT_EQ(3, options(&page, "MP3_VBR_MODE").size());
    // Back at the stored position 11 and the stored VBR mode.
    EXPECT_EQ(QString("260 kbit/s"), page.TextQuality->text());
    EXPECT_TRUE(formatButton(&page, "MP3")->isChecked());
    EXPECT_FALSE(formatButton(&page, "FLAC")->isChecked());
}

TEST_F(DlgPrefRecordTest, ApplyWritesTheChoicesAndCancelRestoresThem) {
    DlgPrefRecord page(nullptr, config());
    QSignalSpy applied(&page, &DlgPrefRecord::apply);
    formatButton(&page, "FLAC")->click();
    page.SliderCompression->setValue(8);
    option(&page, "FLAC_BITS", "24 bits")->click();
    // Selected through the item's data; findData() returns -1 for an unknown value, which would
    // clear the selection.
    page.comboBoxSplitting->setCurrentIndex(page.comboBoxSplitting->findData("2 GB"));
    page.CheckBoxRecordCueFile->setChecked(false);
    page.LineEditRecordings->setText("/elsewhere");
    // Nothing is written before Apply.
    EXPECT_EQ(QString("MP3"), setting("Encoding"));
    EXPECT_EQ(QString(), setting("FLAC_COMPRESSION"));

    page.slotCancel();
    EXPECT_TRUE(formatButton(&page, "MP3")->isChecked());
    EXPECT_EQ(QString("/recordings/here"), page.LineEditRecordings->text());
    EXPECT_TRUE(page.CheckBoxRecordCueFile->isChecked());
    EXPECT_EQ(QString("60 Minutes"), page.comboBoxSplitting->currentData().toString());
    EXPECT_EQ(3, options(&page, "MP3_VBR_MODE").size());
    EXPECT_EQ(QString("MP3"), setting("Encoding"));

    // The cancel dropped the first round of edits, so they are all made again before Apply.
    formatButton(&page, "FLAC")->click();
    page.SliderCompression->setValue(8);
    option(&page, "FLAC_BITS", "24 bits")->click();
    page.comboBoxSplitting->setCurrentIndex(page.comboBoxSplitting->findData("2 GB"));
    page.CheckBoxRecordCueFile->setChecked(false);
    page.LineEditRecordings->setText("/elsewhere");
    page.slotApply();
    EXPECT_EQ(QString("FLAC"), setting("Encoding"));
    EXPECT_EQ(QString("8"), setting("FLAC_COMPRESSION"));
    // An option is stored as its position in the group: "24 bits" is the second of two, so 1.
    EXPECT_EQ(QString("1"), setting("FLAC_BITS"));
    EXPECT_EQ(QString("2 GB"), setting("FileSize"));
    EXPECT_EQ(QString("0"), setting("CueEnabled"));
    EXPECT_EQ(QString("/elsewhere"), setting("Directory"));
    // One Apply sends one signal, and its first argument is the new format.
    ASSERT_EQ(1, applied.count());
    EXPECT_EQ(QString("FLAC"), applied.first().first().toString());

    // Shown again: the applied choices.
    DlgPrefRecord again(nullptr, config());
    // This page is built from the store alone, so it proves that the choices were saved and not
    // merely kept in the first page's widgets.
    EXPECT_TRUE(formatButton(&again, "FLAC")->isChecked());
    EXPECT_EQ(8, again.SliderCompression->value());
    EXPECT_TRUE(option(&again, "FLAC_BITS", "24 bits")->isChecked());

    // Reset shows the defaults; Apply stores them.
    again.slotResetToDefaults();
    EXPECT_TRUE(formatButton(&again, "WAV")->isChecked());
    EXPECT_TRUE(option(&again, "BITS", "16 bits")->isChecked());
    again.slotApply();
    EXPECT_EQ(QString("WAV"), setting("Encoding"));
    EXPECT_EQ(QString("650 MB (CD)"), setting("FileSize"));
}

// The recorder names its files after the stored format; a store without
// one gets the format the page shows, and nothing else.
TEST_F(DlgPrefRecordTest, AStoreWithoutAFormatGetsTheShownOne) {
    // Removes what the fixture's constructor stored, so the page meets a store without these
    // entries.
    for (const char* key : {"Directory", "Encoding", "MP3_Quality", "MP3_VBR_MODE", "FileSize",
                 "CueEnabled"}) {
        config()->remove(ConfigKey("[Recording]", key));
    }
    DlgPrefRecord page(nullptr, config());
    EXPECT_TRUE(formatButton(&page, "WAV")->isChecked());
    // Building the page is enough to store the format; neither showing it nor Apply is needed.
    EXPECT_EQ(QString("WAV"), setting("Encoding"));
    for (const char* key : {"Directory", "FileSize", "CueEnabled", "WAV_BITS"}) {
        EXPECT_FALSE(config()->exists(ConfigKey("[Recording]", key))) << key;
    }
}

TEST_F(DlgPrefRecordTest, Mp3QualityIsStoredAsItsPosition) {
    DlgPrefRecord page(nullptr, config());
    // ABR is stored as 1, where the fixture had stored 2 for VBR.
    option(&page, "MP3_VBR_MODE", "ABR")->click();
    page.SliderQuality->setValue(4);
    page.slotApply();
    // The number is the slider position 4, not the bitrate shown for it.
    EXPECT_EQ(QString("4"), setting("MP3_Quality"));
    EXPECT_EQ(QString("1"), setting("MP3_VBR_MODE"));
}

} // namespace
