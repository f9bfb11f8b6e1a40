/*
 * Drives the waveform preferences page and checks that its widgets act at once, without Apply, on
 * the waveform factory, on the [Waveform] settings and on the analyses cached in the database and
 * on disk. The fixture sets up the factory and an analysis store on the library's database, and
 * the tests build pages on top of them. Since edits take effect immediately, slotApply() only has
 * to write keys that read otherwise than the page shows, and slotCancel() has nothing to undo.
 * Choosing another overview type also makes the page signal that the view must be rebuilt, and the
 * tests count those signals.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>

#include "library/dao/analysisdao.h"
#include "preferences/dialog/dlgprefwaveform.h"
#include "test/unit/libraryhubfixture.h"
#include "test/unit/screenshot.h"
#include "test/unit/settingsfilesnapshot.h"
#include "test/unit/waveformfactoryscope.h"
#include "waveform/waveformwidgetfactory.h"

namespace {

// The page is given no pointer to the factory, yet its changes are read back through m_factory.
// The factory therefore has to exist before a page is built, which holding it as a member ensures.
class DlgPrefWaveformTest : public LibraryHubFixture {
  protected:
    DlgPrefWaveformTest()
            : m_factory(config()),
              m_analysisDao(config()) {
        // Gives the DAO its database connection, which it needs before an analysis can be saved or
        // read.
        m_analysisDao.initialize(dbConnection());
    }

    // Captures the settings together with library.cfg. Comparing two of these with changedSince()
    // lists the keys that differ, and an empty list means nothing was written.
    SettingsFileSnapshot snapshot() const {
        return SettingsFileSnapshot(
                config(), QDir(config()->getSettingsPath()).filePath("library.cfg"));
    }
    QString waveform(const char* item) const {
        return config()->getValueString(ConfigKey("[Waveform]", item));
    }

    // An analysis whose file holds exactly the given number of bytes.
    int addAnalysis(AnalysisDao::AnalysisType type, int trackId, qint64 bytes) {
        AnalysisDao::AnalysisInfo info;
        info.trackId = TrackId(trackId);
        info.type = type;
        info.description = "test";
        info.version = "1";
        // Any content will do: it makes the DAO create a row and a file, and the file is then
        // truncated and set to the wanted size. The size on disk so does not depend on how the DAO
        // stores the data.
        info.data = QByteArray("x");
        // Fills in analysisId, which is also the name of the file opened next.
        EXPECT_TRUE(m_analysisDao.saveAnalysis(&info));
        QFile file(m_analysisDao.getAnalysisStoragePath().absoluteFilePath(
                QString::number(info.analysisId)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_TRUE(file.resize(bytes));
        return info.analysisId;
    }
    // Counts in the table itself rather than through the DAO, so that clearing the cache is
    // checked on the rows that are left.
    int rowsOfType(AnalysisDao::AnalysisType type) const {
        QSqlQuery query(dbConnection());
        query.prepare("SELECT COUNT(*) FROM track_analysis WHERE type=:type");
        query.bindValue(":type", static_cast<int>(type));
        EXPECT_TRUE(query.exec());
        EXPECT_TRUE(query.next());
        return query.value(0).toInt();
    }
    bool fileExists(int analysisId) const {
        return QFile::exists(m_analysisDao.getAnalysisStoragePath().absoluteFilePath(
                QString::number(analysisId)));
    }

    WaveformFactoryScope m_factory;
    AnalysisDao m_analysisDao;
};

TEST_F(DlgPrefWaveformTest, TheCacheSizeCountsBothWaveformKinds) {
    {
        DlgPrefWaveform page(nullptr, config(), m_pLibrary.get());
        EXPECT_EQ(QString("Cached waveforms occupy 0.00 MiB on disk."),
                page.waveformDiskUsage->text());
    }
    // 1048576 + 524288 bytes are 1.5 MiB. Were the 4 MiB of the other type counted as well, the
    // page would say 5.50.
    addAnalysis(AnalysisDao::AnalysisWaveformSummary, 1, 1048576);
    addAnalysis(AnalysisDao::AnalysisWaveform, 1, 524288);
    // Not a waveform: neither counted nor cleared.
    const int otherId = addAnalysis(AnalysisDao::AnalysisUnknown, 1, 4 * 1048576);
    DlgPrefWaveform page(nullptr, config(), m_pLibrary.get());
    page.resize(560, 640);
    page.show();
    EXPECT_EQ(QString("Cached waveforms occupy 1.50 MiB on disk."),
            page.waveformDiskUsage->text());
    saveScreenshot(page.grab().toImage(), "dlgprefwaveform");

    // 10486 bytes are just over 0.01 MiB, the smallest step the two decimals can show. The open
    // page picks them up in slotUpdate().
    const int moreId = addAnalysis(AnalysisDao::AnalysisWaveform, 2, 10486);
    page.slotUpdate();
    EXPECT_EQ(QString("Cached waveforms occupy 1.51 MiB on disk."),
            page.waveformDiskUsage->text());

    // Clearing removes rows and files of both waveform kinds and refreshes the text without a
    // further slotUpdate().
    page.clearCachedWaveforms->click();
    EXPECT_EQ(QString("Cached waveforms occupy 0.00 MiB on disk."),
            page.waveformDiskUsage->text());
    EXPECT_EQ(0, rowsOfType(AnalysisDao::AnalysisWaveform));
    EXPECT_EQ(0, rowsOfType(AnalysisDao::AnalysisWaveformSummary));
    EXPECT_FALSE(fileExists(moreId));
    EXPECT_EQ(1, rowsOfType(AnalysisDao::AnalysisUnknown));
    EXPECT_TRUE(fileExists(otherId));
}

TEST_F(DlgPrefWaveformTest, ChoosingAnOverviewTypeStoresItAndAsksForANewView) {
    DlgPrefWaveform page(nullptr, config(), m_pLibrary.get());
    QSignalSpy reboots(&page, &DlgPrefWaveform::rebootTarvoView);
    ASSERT_EQ(3, page.waveformOverviewComboBox->count());
    EXPECT_EQ(2, page.waveformOverviewComboBox->currentIndex());
    // As the user picks an entry in the box, the same one again too.
    page.waveformOverviewComboBox->setCurrentIndex(1);
    // A combo box emits activated() only for a user's choice, not for setCurrentIndex(), so the
    // test emits it itself. The count of exactly one below shows that setting the index alone asks
    // for no new view.
    emit page.waveformOverviewComboBox->activated(1);
    EXPECT_EQ(QString("1"), waveform("WaveformOverviewType"));
    EXPECT_EQ(1, reboots.count());
    emit page.waveformOverviewComboBox->activated(1);
    EXPECT_EQ(QString("1"), waveform("WaveformOverviewType"));
    EXPECT_EQ(2, reboots.count());
    // Only a choice rebuilds the view; showing the page does not.
    page.slotUpdate();
    EXPECT_EQ(2, reboots.count());
    EXPECT_EQ(1, page.waveformOverviewComboBox->currentIndex());
}

TEST_F(DlgPrefWaveformTest, TheControlsGoStraightToTheFactory) {
    DlgPrefWaveform page(nullptr, config(), m_pLibrary.get());
    // The slider is in percent and the factory takes a fraction: 50 becomes 0.5 and 25 becomes
    // 0.25.
    page.playMarkerPositionSlider->setValue(50);
    EXPECT_DOUBLE_EQ(0.5, m_factory->getPlayMarkerPosition());
    page.playMarkerPositionSlider->setValue(25);
    EXPECT_DOUBLE_EQ(0.25, m_factory->getPlayMarkerPosition());
    // Zoom levels start at 1 and box entries at 0, so index 0 is zoom 1 and index 5 is zoom 6.
    page.defaultZoomComboBox->setCurrentIndex(0);
    EXPECT_EQ(1, m_factory->getDefaultZoom());
    page.defaultZoomComboBox->setCurrentIndex(5);
    EXPECT_EQ(6, m_factory->getDefaultZoom());
    page.frameRateSpinBox->setValue(24);
    EXPECT_EQ(24, m_factory->getFrameRate());
    page.endOfTrackWarningTimeSpinBox->setValue(12);
    EXPECT_EQ(12, m_factory->getEndOfTrackWarningTime());
    // Setting the opposite of the current state makes this a real change whatever the factory
    // starts with.
    page.synchronizeZoomCheckBox->setChecked(!m_factory->isZoomSync());
    EXPECT_EQ(page.synchronizeZoomCheckBox->isChecked(), m_factory->isZoomSync());
    page.normalizeOverviewCheckBox->setChecked(true);
    EXPECT_TRUE(m_factory->isOverviewNormalized());

    struct Case {
        QDoubleSpinBox* pBox;
        int band;
        double gain;
    };
    for (const Case c : {Case{page.allVisualGain, 0, 1.5}, Case{page.lowVisualGain, 1, 2.5},
                 Case{page.midVisualGain, 2, 0.3}, Case{page.highVisualGain, 3, 4.0}}) {
        SCOPED_TRACE(c.band);
        c.pBox->setValue(c.gain);
        EXPECT_DOUBLE_EQ(c.gain, m_factory->getVisualGain(c.band));
    }
    // Each box has a band of its own.
    EXPECT_DOUBLE_EQ(1.5, m_factory->getVisualGain(0));
    EXPECT_DOUBLE_EQ(2.5, m_factory->getVisualGain(1));
    EXPECT_DOUBLE_EQ(0.3, m_factory->getVisualGain(2));

    // Goes to the factory and to the store at once, with no Apply in between.
    page.beatGridAlphaSpinBox->setValue(40);
    EXPECT_EQ(40, m_factory->getBeatGridAlpha());
    EXPECT_EQ(QString("40"), waveform("beatGridAlpha"));

    const int last = page.waveformTypeComboBox->count() - 1;
    ASSERT_GT(last, 0);
    page.waveformTypeComboBox->setCurrentIndex(last);
    EXPECT_EQ(m_factory->getAvailableTypes().at(last).getType(), m_factory->getType());
    // -1 means that no entry is selected; the factory keeps the type it had.
    page.waveformTypeComboBox->setCurrentIndex(-1);
    EXPECT_EQ(m_factory->getAvailableTypes().at(last).getType(), m_factory->getType());
}

TEST_F(DlgPrefWaveformTest, ShowsTheMeasuredFrameRate) {
    DlgPrefWaveform page(nullptr, config(), m_pLibrary.get());
    // Emitted by hand in place of a real measurement. The page has been listening since it was
    // built and shows the rate with two decimals.
    emit m_factory->waveformMeasured(59.94f, 3);
    EXPECT_EQ(QString("59.94 : dropped frames 3"), page.frameRateAverage->text());
    emit m_factory->waveformMeasured(30.0f, 0);
    EXPECT_EQ(QString("30.00 : dropped frames 0"), page.frameRateAverage->text());
}

TEST_F(DlgPrefWaveformTest, ShowsTheFactorysSettingsAndSafeEntriesForBadOnes) {
    // Set before a page exists, so the values below must have been read from the factory: zoom 7
    // is entry 6, and position 0.3 is 30 percent.
    m_factory->setDefaultZoom(7);
    m_factory->setPlayMarkerPosition(0.3);
    m_factory->setVisualGain(2, 3.0);
    struct Case {
        const char* stored;
        int overview;
    };
    // Only 0, 1 and 2 name an entry; anything else shows the default 2. QString::toInt() gives 0
    // for "rgb" and for an empty text, so the page must tell a failed read from a stored 0, or it
    // would show the first entry.
    for (const Case c : {Case{"0", 0}, Case{"1", 1}, Case{"2", 2}, Case{"3", 2}, Case{"-1", 2},
                 Case{"rgb", 2}, Case{"", 2}}) {
        SCOPED_TRACE(c.stored);
        config()->setValue(ConfigKey("[Waveform]", "WaveformOverviewType"), QString(c.stored));
        const SettingsFileSnapshot before = snapshot();
        DlgPrefWaveform page(nullptr, config(), m_pLibrary.get());
        EXPECT_EQ(c.overview, page.waveformOverviewComboBox->currentIndex());
        EXPECT_EQ(6, page.defaultZoomComboBox->currentIndex());
        EXPECT_EQ(30, page.playMarkerPositionSlider->value());
        EXPECT_DOUBLE_EQ(3.0, page.midVisualGain->value());
        EXPECT_EQ(m_factory->findHandleIndexFromType(m_factory->getType()),
                page.waveformTypeComboBox->currentIndex());
        // Building a page must not write, not even to replace a stored value it cannot show. That
        // is left to Apply.
        EXPECT_EQ(QStringList(), snapshot().changedSince(before));
    }
}

TEST_F(DlgPrefWaveformTest, ApplyStoresThePagesOwnKeysWhereTheyReadOtherwiseAndCancelNone) {
    DlgPrefWaveform page(nullptr, config(), m_pLibrary.get());
    const SettingsFileSnapshot before = snapshot();
    // At the defaults the missing keys read as shown.
    page.slotApply();
    EXPECT_EQ(QStringList(), snapshot().changedSince(before));
    // A stored type the page cannot show is replaced by the one shown.
    config()->setValue(ConfigKey("[Waveform]", "WaveformOverviewType"), QString("7"));
    page.slotUpdate();
    // Taken after slotUpdate() and right before Apply, so the difference holds only what Apply
    // wrote.
    const SettingsFileSnapshot unshowable = snapshot();
    page.slotApply();
    EXPECT_EQ(QStringList({"[Waveform] WaveformOverviewType"}),
            snapshot().changedSince(unshowable));
    EXPECT_EQ(QString("2"), waveform("WaveformOverviewType"));
    // The alpha is still at its default, which a missing key reads as, so Apply adds no entry for
    // it.
    EXPECT_EQ(QString(), waveform("beatGridAlpha"));
    // Nothing waits for Apply, so Cancel has nothing to undo.
    const SettingsFileSnapshot applied = snapshot();
    page.slotCancel();
    EXPECT_EQ(QStringList(), snapshot().changedSince(applied));
}

TEST_F(DlgPrefWaveformTest, ResetGivesTheDefaults) {
    DlgPrefWaveform page(nullptr, config(), m_pLibrary.get());
    QSignalSpy reboots(&page, &DlgPrefWaveform::rebootTarvoView);
    // Moves the settings to values other than those the reset is to give, so that the checks below
    // cannot pass on untouched ones.
    page.frameRateSpinBox->setValue(20);
    page.defaultZoomComboBox->setCurrentIndex(8);
    page.lowVisualGain->setValue(3.0);
    page.playMarkerPositionSlider->setValue(10);
    page.beatGridAlphaSpinBox->setValue(10);
    page.endOfTrackWarningTimeSpinBox->setValue(5);
    page.normalizeOverviewCheckBox->setChecked(true);
    page.synchronizeZoomCheckBox->setChecked(false);
    page.waveformTypeComboBox->setCurrentIndex(0);
    // Picks the first overview type and causes the first rebuild request. The reset then goes from
    // 0 back to 2 and causes the second.
    emit page.waveformOverviewComboBox->activated(0);
    ASSERT_EQ(1, reboots.count());

    page.slotResetToDefaults();
    EXPECT_EQ(60, m_factory->getFrameRate());
    EXPECT_EQ(3, m_factory->getDefaultZoom());
    EXPECT_TRUE(m_factory->isZoomSync());
    for (int band = 0; band < 4; ++band) {
        EXPECT_DOUBLE_EQ(1.0, m_factory->getVisualGain(band)) << band;
    }
    EXPECT_FALSE(m_factory->isOverviewNormalized());
    EXPECT_EQ(30, m_factory->getEndOfTrackWarningTime());
    EXPECT_EQ(90, m_factory->getBeatGridAlpha());
    EXPECT_DOUBLE_EQ(0.5, m_factory->getPlayMarkerPosition());
    EXPECT_EQ(WaveformWidgetType::RGBWaveform, m_factory->getType());
    EXPECT_EQ(QString("2"), waveform("WaveformOverviewType"));
    EXPECT_EQ(2, reboots.count());
    // The widgets show it.
    EXPECT_EQ(60, page.frameRateSpinBox->value());
    // Zoom 3 is entry 2, as the box counts from 0.
    EXPECT_EQ(2, page.defaultZoomComboBox->currentIndex());
    EXPECT_EQ(50, page.playMarkerPositionSlider->value());
    EXPECT_EQ(2, page.waveformOverviewComboBox->currentIndex());
    // Once at the defaults, another reset needs no new view.
    page.slotResetToDefaults();
    // The overview type was already 2, so the count stays: the request depends on a changed type,
    // not on the reset itself.
    EXPECT_EQ(2, reboots.count());
}

} // namespace
