/*
 * Checks that pressing Apply or OK in the preferences dialog, with nothing edited, changes
 * nothing. A ProgramState records the controls, the settings entries and the other files of the
 * settings folder at one moment, and two of them are compared around each step. The fixture walks
 * through the pages of a real main window's dialog this way, once with a fresh settings folder and
 * once with stored values that differ from the defaults. In the second case the settings must be
 * written before the window is made.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QPushButton>
#include <QStringList>
#include <QTreeWidget>
#include <cmath>

#include "control/control.h"
#include "preferences/dialog/dlgpreferencepage.h"
#include "preferences/dialog/dlgpreferences.h"
#include "test/unit/ratecontrolamounts.h"
#include "test/unit/settingsentries.h"
#include "test/unit/tarvomainwindowfixture.h"
#include "widget/wsearchlineedit.h"

namespace {

// Every live control's value, by "[Group] item".
QMap<QString, double> controlValues() {
    // The shared pointers keep the controls alive while their values are read.
    QList<QSharedPointer<ControlDoublePrivate>> controls;
    ControlDoublePrivate::getControls(&controls);
    QMap<QString, double> values;
    for (const auto& pControl : qAsConst(controls)) {
        const ConfigKey& key = pControl->getKey();
        values.insert(key.group + QLatin1Char(' ') + key.item, pControl->get());
    }
    return values;
}

// The files of the settings folder other than the settings and the
// library database (whose own writes are not the pages'), by name: a hash
// of the content.
QMap<QString, QByteArray> settingsFolderFiles(const UserSettingsPointer& pConfig) {
    QMap<QString, QByteArray> files;
    const QDir folder(pConfig->getSettingsPath());
    QDirIterator it(folder.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = folder.relativeFilePath(path);
        // Entries of the settings are compared one by one elsewhere in ProgramState, so the .cfg
        // file would only repeat them. Using contains() for the database also skips the files
        // SQLite keeps beside it, such as those ending in .sqlite-wal.
        if (name.endsWith(QLatin1String(".cfg")) || name.contains(QLatin1String(".sqlite"))) {
            continue;
        }
        QFile file(path);
        // A file that can't be opened is left out and so looks the same as one that doesn't exist.
        if (file.open(QIODevice::ReadOnly)) {
            files.insert(name, QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1));
        }
    }
    return files;
}

bool sameValue(double left, double right) {
    // NaN is unequal to itself, so without the second part a control resting at NaN would be
    // reported at every step. Other values must match exactly, with no tolerance, so that even a
    // small rounding by a page shows.
    return left == right || (std::isnan(left) && std::isnan(right));
}

// What one step changed: "name: before -> after" for every control and
// settings entry that changed, came or went, and the files of the
// settings folder that did.
class ProgramState {
  public:
    // Takes the whole snapshot on construction. The maps hold copies, so later changes in the
    // program don't alter it.
    explicit ProgramState(const UserSettingsPointer& pConfig)
            : m_controls(controlValues()),
              m_settings(settingsEntries(pConfig)),
              m_files(settingsFolderFiles(pConfig)) {
    }

    // Called on the later snapshot with the earlier one as the argument. Controls need two passes:
    // the first over the later map finds new and changed ones, the second over the earlier map
    // finds those that went away.
    QStringList changesSince(const ProgramState& before) const {
        QStringList changes;
        const auto missing = QStringLiteral("(none)");
        for (auto it = m_controls.constBegin(); it != m_controls.constEnd(); ++it) {
            // Asked before value() is used, because value() returns 0 for an absent key and a
            // control that appeared with the value 0 would go unnoticed.
            if (!before.m_controls.contains(it.key())) {
                changes << QStringLiteral("control %1: %2 -> %3")
                                   .arg(it.key(), missing)
                                   .arg(it.value());
            } else if (!sameValue(before.m_controls.value(it.key()), it.value())) {
                changes << QStringLiteral("control %1: %2 -> %3")
                                   .arg(it.key())
                                   .arg(before.m_controls.value(it.key()))
                                   .arg(it.value());
            }
        }
        for (auto it = before.m_controls.constBegin(); it != before.m_controls.constEnd(); ++it) {
            if (!m_controls.contains(it.key())) {
                changes << QStringLiteral("control %1: %2 -> %3")
                                   .arg(it.key())
                                   .arg(it.value())
                                   .arg(missing);
            }
        }
        // An entry present on one side only is shown with "(none)" for the other, through the
        // default given to value().
        for (const QString& key : changedSettings(before.m_settings, m_settings)) {
            changes << QStringLiteral("setting %1: %2 -> %3")
                               .arg(key,
                                       before.m_settings.value(key, missing),
                                       m_settings.value(key, missing));
        }
        for (const QString& name : changedFiles(before.m_files, m_files)) {
            // Only the name is given, as a pair of hashes would tell the reader nothing.
            changes << QStringLiteral("file %1").arg(name);
        }
        return changes;
    }

  private:
    static QStringList changedFiles(
            const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after) {
        QStringList changed;
        for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
            // Catches new files as well as changed ones: for a name missing from before, value()
            // gives a null array, which no SHA-1 hash equals.
            if (before.value(it.key()) != it.value()) {
                changed << it.key();
            }
        }
        for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
            if (!after.contains(it.key())) {
                // The suffix separates a file that vanished from one whose content changed, which
                // is listed by its bare name.
                changed << it.key() + QStringLiteral(" (removed)");
            }
        }
        return changed;
    }

    QMap<QString, double> m_controls;
    QMap<QString, QString> m_settings;
    QMap<QString, QByteArray> m_files;
};

// Values other than the defaults for what every page shows.
const char* const kNonDefaultSettings[][3] = {
        {"[ReplayGain]", "InitialReplayGainBoost", "6"},
        {"[ReplayGain]", "InitialDefaultBoost", "-3"},
        {"[ReplayGain]", "ReplayGainEnabled", "1"},
        {"[ReplayGain]", "ReplayGainAnalyserVersion", "1"},
        {"[ReplayGain]", "ReplayGainReanalyze", "1"},
        {"[Controls]", "RateRangePercent", "16"},
        {"[Controls]", "RateDir", "1"},
        {"[Controls]", "CueDefault", "2"},
        {"[Controls]", "keylockMode", "1"},
        {"[Controls]", "SpeedAutoReset", "2"},
        {"[Controls]", "PositionDisplay", "1"},
        {"[Controls]", "RateTempLeft", "3.5"},
        {"[Controls]", "RateRamp", "1"},
        {"[Controls]", "RateRampSensitivity", "400"},
        {"[Mixer Profile]", "xFaderMode", "1"},
        // Between two positions of the curve slider.
        {"[Mixer Profile]", "xFaderCurve", "3.7"},
        {"[Mixer Profile]", "xFaderReverse", "1"},
        {"[Mixer Profile]", "HiEQFrequency", "3100"},
        {"[Mixer Profile]", "LoEQFrequency", "180"},
        {"[Mixer Profile]", "EqAutoReset", "1"},
        {"[Mixer Profile]", "GainAutoReset", "1"},
        // The Auto DJ page's choices, applied: in its own keys and in
        // those Auto DJ reads.
        {"[Auto DJ]", "MinimumAvailableBuff", "35"},
        {"[Auto DJ]", "UseIgnoreTimeBuff", "1"},
        {"[Auto DJ]", "RandomQueueMinimumAllowedBuff", "9"},
        {"[Auto DJ]", "MinimumAvailable", "35"},
        {"[Auto DJ]", "UseIgnoreTime", "1"},
        {"[Auto DJ]", "RandomQueueMinimumAllowed", "9"},
        {"[BPM]", "BPMDetectionEnabled", "0"},
        {"[BPM]", "BPMRangeStart", "90"},
        {"[BPM]", "BPMRangeEnd", "160"},
        {"[BPM]", "FastAnalysisEnabled", "1"},
        {"[Key]", "KeyDetectionEnabled", "0"},
        {"[Key]", "FastAnalysisEnabled", "1"},
        {"[Library]", "RowHeight", "28"},
        {"[Library]", "SearchDebouncingTimeoutMillis", "450"},
        {"[Library]", "TrackLoadAction", "1"},
        {"[Library]", "EditMetadataSelectedClick", "1"},
        {"[Config]", "Tooltips", "0"},
        {"[Config]", "ScaleFactor", "1.25"},
        {"[Config]", "ScaleFactorAuto", "0"},
        {"[Config]", "InhibitScreensaver", "1"},
        {"[Waveform]", "WaveformOverviewType", "0"},
        {"[Waveform]", "beatGridAlpha", "60"},
        {"[Recording]", "Encoding", "FLAC"},
        {"[Recording]", "FileSize", "1 GB"},
        {"[Recording]", "CueEnabled", "1"},
        // Between two dB steps of the gain slider.
        {"[VinylControl]", "gain", "1.5"},
        {"[Channel1]", "vinylcontrol_speed_type", "45 RPM"},
        {"[Channel1]", "vinylcontrol_vinyl_type", "Serato CD"},
        {"[Channel1]", "vinylcontrol_lead_in_time", "5"},
        {"[Master]", "keylock_engine", "0"},
};

// The pages of the program's preferences dialog, in the tree's order.
const QStringList kPages = {"Sound Hardware", "Controllers", "Library", "Interface", "Waveforms",
        "Decks", "Equalizers", "Crossfader", "Effects", "Auto DJ", "Live Broadcasting",
        "Recording", "Beat Detection", "Key Detection", "Normalization", "Vinyl Control"};

// Fails with every change listed, one a line.
void expectNoChange(const ProgramState& before, const ProgramState& after, const QString& step) {
    const QStringList changes = after.changesSince(before);
    // An EXPECT rather than an ASSERT, so one page that changes something doesn't keep the later
    // pages from being tried.
    EXPECT_TRUE(changes.isEmpty()) << step.toStdString() << " changed:\n"
                                   << changes.join(QLatin1Char('\n')).toStdString();
}

class PreferencesApplyTest : public TarvoMainWindowFixture {
  protected:
    // Being in the destructor, the reset also happens when a failed ASSERT ends a test early, and
    // the next test in the process starts from the defaults.
    ~PreferencesApplyTest() override {
        // The deck and library pages set these for the whole process.
        resetRateControlAmounts();
        WSearchLineEdit::setDebouncingTimeoutMillis(
                WSearchLineEdit::kDefaultDebouncingTimeoutMillis);
    }

    // Opens the preferences of the program's window, applies each page in
    // turn with nothing changed, then presses OK; none of it may change a
    // control or a settings entry.
    void applyEveryPageWithNothingChanged() {
        TarvoMainWindow* pWindow = makeWindow();
        DlgPreferences* pDialog = pWindow->preferences();
        auto* pTree = pDialog->findChild<QTreeWidget*>(QStringLiteral("contentsTreeWidget"));
        auto* pButtons = pDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        // A failed ASSERT returns from this helper only, not from the test that called it, so code
        // after the call still runs.
        ASSERT_NE(nullptr, pTree);
        ASSERT_NE(nullptr, pButtons);

        // The broadcast page saves its connections to files of their own.
        ASSERT_TRUE(QDir(config()->getSettingsPath())
                            .exists(QStringLiteral("broadcast_profiles/Connection 1.bcp.xml")));
        // Taken once the window and its dialog exist, so that whatever start-up writes isn't
        // blamed on the dialog.
        ProgramState before(config());
        pDialog->show();
        // Showing the dialog is a step of its own, as filling the widgets could already write
        // values back.
        ProgramState after(config());
        expectNoChange(before, after, QStringLiteral("Showing the dialog"));

        QStringList pages;
        for (int i = 0; i < pTree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* pItem = pTree->topLevelItem(i);
            const QString page = pItem->text(0);
            pages << page;
            pTree->setCurrentItem(pItem);
            ASSERT_NE(nullptr, pDialog->currentPage()) << page.toStdString();
            // Moves the baseline forward, so a change is reported for one step and not again for
            // each later one. The snapshot in after predates the selection of this page, so a
            // change made by merely switching to it is reported here too.
            before = after;
            pButtons->button(QDialogButtonBox::Apply)->click();
            after = ProgramState(config());
            expectNoChange(before, after, QStringLiteral("Apply on the page ") + page);
        }
        // Shows that the loop met the expected pages in order. A page added to the dialog, renamed
        // or moved has to be entered in kPages as well.
        EXPECT_EQ(kPages, pages);

        before = after;
        // OK is pressed with the last page of the tree still selected, and it must also hide the
        // dialog.
        pButtons->button(QDialogButtonBox::Ok)->click();
        after = ProgramState(config());
        expectNoChange(before, after, QStringLiteral("OK"));
        EXPECT_FALSE(pDialog->isVisible());
    }
};

TEST_F(PreferencesApplyTest, ApplyWithNothingChangedOnAFreshSettingsFolder) {
    applyEveryPageWithNothingChanged();
}

TEST_F(PreferencesApplyTest, ApplyWithNothingChangedKeepsNonDefaultSettings) {
    for (const auto& entry : kNonDefaultSettings) {
        // Stored before the helper makes the window, so that the program and its pages start from
        // these values instead of the defaults.
        config()->setValue(ConfigKey(entry[0], entry[1]), QString::fromLatin1(entry[2]));
    }
    applyEveryPageWithNothingChanged();
    // The stored choices are still there as they were written.
    for (const auto& entry : kNonDefaultSettings) {
        // Compares text, not numbers, so a page that rewrites an equal value in another form
        // fails: "3.5" must not come back as "3.50". It also catches values moved to the nearest
        // slider position, such as the crossfader curve of 3.7, and entries changed while the
        // window was starting, before the first snapshot.
        EXPECT_QSTRING_EQ(QString::fromLatin1(entry[2]),
                config()->getValueString(ConfigKey(entry[0], entry[1])))
                << entry[0] << ' ' << entry[1];
    }
}

} // namespace
