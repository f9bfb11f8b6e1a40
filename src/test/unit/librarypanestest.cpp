/*
 * Drives the Hidden, Missing and Recording panes through their buttons and models, and checks the
 * outcome against the library table or the files of a temporary folder. One fixture seeds five
 * tracks, and its tests click through a pane, then compare both the database and the rows the pane
 * still lists. The other joins a recording manager, a model that lists a folder and the pane
 * between them. Its tests call the manager's slots by hand in a recorder's order: the click, the
 * report that recording runs, then duration and bytes. The proxy and library widget tests check
 * that a search or a page change reaches the object meant to handle it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include "library/dlghidden.h"
#include "library/dlgmissing.h"
#include "library/dlgrecording.h"
#include "library/hiddentablemodel.h"
#include "library/missingtablemodel.h"
#include "library/recordingfeature.h"
#include "library/tarvolibraryfeature.h"
#include "library/treeitemmodel.h"
#include "library/trackcollection.h"
#include "library/trackmodelproxy.h"
#include "recording/recordingmanager.h"
#include "test/unit/libraryhubfixture.h"
#include "test/unit/screenshot.h"
#include "track/track.h"
#include "widget/wlibrary.h"
#include "widget/wtracktableview.h"

namespace {

// The hidden and missing tracks of a library of five: tracks 0 and 1 are
// hidden (1 is missing too), 2 and 3 are missing, 4 is in the library.
class HiddenMissingPanesTest : public LibraryHubFixture {
  protected:
    HiddenMissingPanesTest() {
        m_trackIds = FileLibrary::insertTracks(dbConnection(), 0, 5,
                [](int i, QString* pArtist, QString* pTitle, QString* pAlbum) {
                    *pArtist = QStringLiteral("Artist %1").arg(i);
                    *pTitle = QStringLiteral("Title %1").arg(i);
                    *pAlbum = QString();
                });
        collection()->hideTracks({m_trackIds.at(0), m_trackIds.at(1)});
        // The missing mark sits in track_locations, so the library ids are mapped through
        // library.location first. Track 1 gets both marks, which lets the tests tell hidden and
        // missing apart from missing only.
        QSqlQuery query(dbConnection());
        query.prepare(QStringLiteral("UPDATE track_locations SET fs_deleted=1 WHERE id IN "
                                     "(SELECT location FROM library WHERE id IN (?, ?, ?))"));
        for (int i : {1, 2, 3}) {
            // Values fill the placeholders in order, so this list needs as many entries as the
            // statement has question marks.
            query.addBindValue(m_trackIds.at(i).toVariant());
        }
        // An ASSERT macro returns from its function and does not compile in a constructor, hence
        // EXPECT.
        EXPECT_TRUE(query.exec());
    }

    // Needs only tableModel() of a pane, so it serves both dialogs. The ids are sorted, which
    // makes the result independent of the table's sort order; the expected lists must therefore be
    // in ascending id order.
    template<typename Pane>
    static QList<TrackId> shown(const Pane& pane) {
        QList<TrackId> trackIds;
        for (int row = 0; row < pane.tableModel()->rowCount(); ++row) {
            trackIds.append(pane.tableModel()->getTrackId(pane.tableModel()->index(row, 0)));
        }
        std::sort(trackIds.begin(), trackIds.end());
        return trackIds;
    }

    // Asks only whether a row exists and ignores the selected value, so a hidden track counts as
    // in the library and a purged one does not.
    bool isInLibrary(TrackId trackId) {
        QSqlQuery query(dbConnection());
        query.prepare(QStringLiteral("SELECT tarvo_deleted FROM library WHERE id=?"));
        query.addBindValue(trackId.toVariant());
        return query.exec() && query.next();
    }
    // Also false for a purged track, as no row comes back. A test that needs the track to be kept
    // has to ask isInLibrary as well.
    bool isHidden(TrackId trackId) {
        QSqlQuery query(dbConnection());
        query.prepare(QStringLiteral("SELECT tarvo_deleted FROM library WHERE id=?"));
        query.addBindValue(trackId.toVariant());
        return query.exec() && query.next() && query.value(0).toInt() == 1;
    }

    // Replaces the selection: Select adds to what is there, so the old selection is cleared first
    // and several rows can pile up. The Rows flag widens column 0 to the whole row, which
    // selectedRows() requires. Callers take row numbers from the pane's tableModel(), so the
    // view's model must number its rows alike.
    static void selectRows(WTrackTableView* pView, std::initializer_list<int> rows) {
        pView->clearSelection();
        for (int row : rows) {
            pView->selectionModel()->select(pView->model()->index(row, 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    QList<TrackId> m_trackIds;
};

TEST_F(HiddenMissingPanesTest, HiddenTracksAreUnhiddenOrPurged) {
    DlgHidden pane(nullptr, config(), collection());
    pane.activateView();
    // Track 1 is missing too, but being hidden is what puts it on this page.
    EXPECT_EQ((QList<TrackId>{m_trackIds.at(0), m_trackIds.at(1)}), shown(pane));
    EXPECT_FALSE(pane.unhideButton()->isEnabled());
    EXPECT_FALSE(pane.purgeButton()->isEnabled());

    // The buttons have to follow the selection both ways, so it is filled and then cleared again.
    pane.selectAll();
    EXPECT_EQ(2, pane.tableView()->selectionModel()->selectedRows().size());
    EXPECT_TRUE(pane.unhideButton()->isEnabled());
    EXPECT_TRUE(pane.purgeButton()->isEnabled());
    pane.tableView()->clearSelection();
    EXPECT_FALSE(pane.unhideButton()->isEnabled());
    EXPECT_FALSE(pane.purgeButton()->isEnabled());

    // The row of track 0.
    const int row = pane.tableModel()->getTrackRows(m_trackIds.at(0)).value(0, -1);
    // With no row for the track, value(0, -1) gives -1, and the test ends here instead of
    // selecting an invalid index.
    ASSERT_GE(row, 0);
    selectRows(pane.tableView(), {row});
    pane.unhideButton()->click();
    EXPECT_FALSE(isHidden(m_trackIds.at(0)));
    // Shown again after the click.
    EXPECT_EQ(QList<TrackId>{m_trackIds.at(1)}, shown(pane));

    // Only track 1 is left on the page, so selecting all purges it alone; track 0, unhidden above,
    // has to survive.
    pane.selectAll();
    pane.purgeButton()->click();
    EXPECT_FALSE(isInLibrary(m_trackIds.at(1)));
    EXPECT_TRUE(isInLibrary(m_trackIds.at(0)));
    EXPECT_TRUE(shown(pane).isEmpty());
    // Nothing selected: the buttons do nothing.
    pane.purgeButton()->click();
    EXPECT_TRUE(isInLibrary(m_trackIds.at(0)));
}

TEST_F(HiddenMissingPanesTest, MissingTracksThatAreNotHiddenArePurged) {
    DlgMissing pane(nullptr, config(), collection());
    pane.activateView();
    // Tracks 1, 2 and 3 are missing, but track 1 is hidden and so belongs to the other page.
    EXPECT_EQ((QList<TrackId>{m_trackIds.at(2), m_trackIds.at(3)}), shown(pane));
    // An exact comparison: one more capability flag on this model would fail the test.
    EXPECT_EQ(TrackModel::CapPurge, pane.tableModel()->getCapabilities());
    EXPECT_FALSE(pane.purgeButton()->isEnabled());

    const int row = pane.tableModel()->getTrackRows(m_trackIds.at(3)).value(0, -1);
    ASSERT_GE(row, 0);
    selectRows(pane.tableView(), {row});
    EXPECT_TRUE(pane.purgeButton()->isEnabled());
    pane.purgeButton()->click();
    EXPECT_FALSE(isInLibrary(m_trackIds.at(3)));
    EXPECT_EQ(QList<TrackId>{m_trackIds.at(2)}, shown(pane));

    pane.selectAll();
    pane.purgeButton()->click();
    EXPECT_TRUE(shown(pane).isEmpty());
    // The hidden missing track and the library's track are kept.
    EXPECT_TRUE(isInLibrary(m_trackIds.at(1)));
    EXPECT_TRUE(isInLibrary(m_trackIds.at(4)));
}

// The main feature's children show the two pages, which it selects again
// when the library's models are refreshed, and which may go before it.
TEST_F(HiddenMissingPanesTest, TheMainFeaturesChildrenShowThePages) {
    TarvoLibraryFeature* pMain = m_pLibrary->mainFeature();
    // The cast is unchecked and relies on the feature's child model being a TreeItemModel.
    auto* pChildren = static_cast<TreeItemModel*>(pMain->getChildModel());
    ASSERT_EQ(2, pChildren->rowCount());
    // Held by a unique_ptr so that the test can destroy the widget while the feature is still
    // alive.
    auto libraryWidget = std::make_unique<WLibrary>(nullptr);
    m_pLibrary->bindLibraryWidget(libraryWidget.get(), nullptr);
    auto* pHidden = libraryWidget->findChild<DlgHidden*>();
    auto* pMissing = libraryWidget->findChild<DlgMissing*>();
    ASSERT_NE(nullptr, pHidden);
    ASSERT_NE(nullptr, pMissing);

    // The label decides which page is expected, and whatever is not "Hidden Tracks" must be the
    // missing page, which is enough for two children. The active view is cast across to QWidget; a
    // view that is no widget gives null and fails the comparison.
    for (int row = 0; row < pChildren->rowCount(); ++row) {
        const QModelIndex index = pChildren->index(row, 0);
        pMain->activateChild(index);
        const QString label = pChildren->data(index).toString();
        QWidget* pShown = dynamic_cast<QWidget*>(libraryWidget->getActiveView());
        EXPECT_EQ(label == QStringLiteral("Hidden Tracks") ? static_cast<QWidget*>(pHidden)
                                                           : static_cast<QWidget*>(pMissing),
                pShown)
                << label.toStdString();
    }
    EXPECT_EQ(2, pHidden->tableModel()->rowCount());
    // The track is unhidden through the collection, not through the page, so the count is read
    // only after the refresh: two rows become one.
    collection()->unhideTracks({m_trackIds.at(0)});
    m_pLibrary->slotRefreshLibraryModels();
    EXPECT_EQ(1, pHidden->tableModel()->rowCount());

    pHidden->resize(640, 240);
    pHidden->selectAll();
    saveScreenshot(pHidden->grab().toImage(), QStringLiteral("hidden-tracks-pane"));
    // Deletes both pages with the widget that contains them. pHidden and pMissing dangle from here
    // on and must not be used.
    libraryWidget.reset();
    // Without its pages the refresh still works.
    m_pLibrary->slotRefreshLibraryModels();
}

// The file browser's model for the recording pane: the names of a
// folder's files, one a row, with the searches it was asked for.
class FolderFilesModel : public QStandardItemModel, public TrackModel {
  public:
    // TrackModel gets an invalid database connection, since the overrides below answer from the
    // listed names alone.
    FolderFilesModel()
            : TrackModel(QSqlDatabase(), "test.folderfiles") {
    }

    // Takes a snapshot of the folder: a file written later appears only after the next call. The
    // call is counted first, so a folder without files counts too. The model owns the appended
    // items, and clear() deletes them.
    void showFolder(const QString& folder) {
        ++m_shown;
        m_folder = folder;
        clear();
        for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
            appendRow(new QStandardItem(name));
        }
    }
    QStringList names() const {
        QStringList result;
        for (int row = 0; row < rowCount(); ++row) {
            result.append(item(row)->text());
        }
        return result;
    }

    TrackPointer getTrack(const QModelIndex&) const override {
        return TrackPointer();
    }
    // Joins the folder of the last showFolder with the text of the index, which must therefore be
    // an index of this model and not of a proxy on top of it.
    QString getTrackLocation(const QModelIndex& index) const override {
        return index.isValid() ? QDir(m_folder).filePath(index.data().toString()) : QString();
    }
    // Files have no library row here, so the id is a default one, and getTrackRows finds nothing
    // for any id.
    TrackId getTrackId(const QModelIndex&) const override {
        return TrackId();
    }
    const QList<int> getTrackRows(TrackId) const override {
        return {};
    }
    // Only remembers the text and filters nothing. The tests use this to tell whether a proxy
    // passed the search on or handled it itself.
    void search(const QString& text, const QString&) override {
        m_search = text;
    }
    const QString currentSearch() const override {
        return m_search;
    }
    bool isColumnInternal(int) override {
        return false;
    }
    bool isColumnHiddenByDefault(int) override {
        return false;
    }

    QString m_folder;
    QString m_search;
    int m_shown = 0;
};

// The recording pane on a recording manager without an engine: the test
// reports what the engine's recorder would.
class RecordingPaneTest : public LibraryHubFixture {
  protected:
    // m_manager is built before the settings are written, so whatever reads them has to do so
    // after its constructor.
    RecordingPaneTest()
            : m_manager(config(), nullptr) {
        config()->setValue(ConfigKey(QStringLiteral("[Recording]"), QStringLiteral("Directory")),
                m_folder.path());
        config()->setValue(ConfigKey(QStringLiteral("[Recording]"), QStringLiteral("Encoding")),
                QStringLiteral("WAV"));
        // Reports a fixed 1,099,511,627,776 bytes free, so the tests do not depend on the disk.
        // The cast comes before the shift because 40 places do not fit an int.
        m_manager.setFreeSpaceProvider([](const QString&) { return qint64(1) << 40; });
    }

    // The callback captures the fixture and the result points to its model, so a pane that holds
    // it must not outlive the fixture. Each call of the callback lists the folder anew.
    RecordingBrowseModel browseModel() {
        return {&m_files,
                [this](const QString& folder, const QString&) { m_files.showFolder(folder); }};
    }

    // A failed ASSERT leaves only this helper; the calling test goes on. The file is closed when
    // it goes out of scope, and four bytes do because the folder model reads names only.
    void writeRecording(const QString& name) {
        QFile file(QDir(m_folder.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
    }

    // Declared before the manager and thus destroyed after it, so the folder stays on disk for the
    // manager's whole life.
    QTemporaryDir m_folder;
    RecordingManager m_manager;
    FolderFilesModel m_files;
};

TEST_F(RecordingPaneTest, TheButtonStartsAndStopsAndTheLabelFollowsTheRecorder) {
    writeRecording(QStringLiteral("earlier.wav"));
    DlgRecording pane(nullptr, config(), collection(), &m_manager);
    pane.setBrowseModel(browseModel());
    // Setting the model is enough to list the folder, without activating the pane.
    EXPECT_EQ(QStringList{QStringLiteral("earlier.wav")}, m_files.names());
    EXPECT_EQ(QStringLiteral("Start Recording"), pane.recordButton()->text());
    EXPECT_FALSE(pane.statusLabel()->isEnabled());

    pane.recordButton()->click();
    // The click alone must choose the file name. It is copied because stopping empties the
    // manager's own.
    const QString fileName = m_manager.recordingFileName();
    ASSERT_FALSE(fileName.isEmpty());
    EXPECT_TRUE(fileName.endsWith(QStringLiteral(".wav")));
    // The recorder has opened its file.
    writeRecording(fileName);
    m_manager.slotIsRecording(true, false);
    EXPECT_EQ(QStringLiteral("Stop Recording"), pane.recordButton()->text());
    EXPECT_TRUE(pane.statusLabel()->isEnabled());
    EXPECT_TRUE(pane.recordButton()->isChecked());

    struct Case {
        int bytes; // added since the last report
        QString size;
    };
    // The sizes add up: 1048576 bytes are 1.00 MiB, 524288 more make 1.50, and 10485 more make
    // 1583349 bytes, or 1.50999 MiB. The last must be rounded to 1.51; cutting off the digits
    // would show 1.50.
    const Case cases[] = {{1048576, "1.00"}, {524288, "1.50"}, {10485, "1.51"}};
    QSignalSpy durations(&m_manager, &RecordingManager::durationRecorded);
    m_manager.slotDurationRecorded(65);
    ASSERT_EQ(1, durations.count());
    // The text is taken from the manager's signal, so the label is checked against the same
    // formatting and not against a second copy of it.
    const QString duration = durations.first().at(0).toString();
    for (const Case& c : cases) {
        m_manager.slotBytesRecorded(c.bytes);
        // Passing all strings in one arg() call replaces the places in a single pass, so a percent
        // sign in the file name is not taken for a placeholder.
        EXPECT_EQ(QStringLiteral("Recording to file: %1 (%2 MiB written in %3)")
                          .arg(fileName, c.size, duration),
                pane.statusLabel()->text());
    }
    pane.resize(720, 200);
    saveScreenshot(pane.grab().toImage(), QStringLiteral("recording-pane"));

    // Stopping empties and disables the label and lists the new file.
    pane.recordButton()->click();
    // The name is gone right after the click, before the stop is reported.
    EXPECT_TRUE(m_manager.recordingFileName().isEmpty());
    m_manager.slotIsRecording(false, false);
    EXPECT_EQ(QStringLiteral("Start Recording"), pane.recordButton()->text());
    EXPECT_TRUE(pane.statusLabel()->text().isEmpty());
    EXPECT_FALSE(pane.statusLabel()->isEnabled());
    EXPECT_FALSE(pane.recordButton()->isChecked());
    // The model lists by name, and the generated name may sort before or after "earlier.wav".
    QStringList expected{QStringLiteral("earlier.wav"), fileName};
    expected.sort();
    EXPECT_EQ(expected, m_files.names());

    // Started by a control, the button follows without starting again.
    m_manager.slotIsRecording(true, false);
    EXPECT_TRUE(pane.recordButton()->isChecked());
    // A click would have set a file name, as it did at the first start, so an empty one shows that
    // the button changed without starting a recording.
    EXPECT_TRUE(m_manager.recordingFileName().isEmpty());
}

TEST_F(RecordingPaneTest, SearchesFilterTheFilesAndAreRestored) {
    writeRecording(QStringLiteral("friday.wav"));
    writeRecording(QStringLiteral("saturday.wav"));
    DlgRecording pane(nullptr, config(), collection(), &m_manager);
    QSignalSpy restored(&pane, &DlgRecording::restoreSearch);
    // Without a model the search to restore is empty.
    pane.slotRestoreSearch();
    ASSERT_EQ(1, restored.count());
    EXPECT_EQ(QString(), restored.last().at(0).toString());

    pane.setBrowseModel(browseModel());
    // The search ignores case: "SAT" keeps saturday.wav and drops friday.wav.
    pane.applySearch(QStringLiteral("SAT"));
    ASSERT_EQ(1, pane.proxyModel()->rowCount());
    // Row 0 of the proxy is row 1 of the folder model, so the proxy has to map the index; without
    // that the path would be that of friday.wav.
    EXPECT_EQ(QDir(m_folder.path()).filePath(QStringLiteral("saturday.wav")),
            pane.proxyModel()->getTrackLocation(pane.proxyModel()->index(0, 0)));
    // The proxy searched itself.
    EXPECT_TRUE(m_files.m_search.isEmpty());
    pane.slotRestoreSearch();
    EXPECT_EQ(QStringLiteral("SAT"), restored.last().at(0).toString());

    // A proxy that leaves searches to its model reports the model's.
    TrackModelProxy forwarding(nullptr, false);
    // Without a source model there is nothing to ask, and the search is empty.
    EXPECT_EQ(QString(), forwarding.currentSearch());
    forwarding.setSourceModel(&m_files);
    forwarding.search(QStringLiteral("fri"));
    EXPECT_EQ(QStringLiteral("fri"), m_files.m_search);
    EXPECT_EQ(QStringLiteral("fri"), forwarding.currentSearch());
    // Both files stay, since neither this proxy nor the folder model filters.
    EXPECT_EQ(2, forwarding.rowCount());
}

TEST_F(RecordingPaneTest, TheFeatureShowsItsPaneAndRelaysItsSearch) {
    RecordingFeature feature(nullptr, config(), collection(), &m_manager,
            [this](QObject*) { return browseModel(); });
    WLibrary libraryWidget(nullptr);
    // The feature only emits a signal when it wants its view shown; without this connection the
    // widget would not switch.
    QObject::connect(
            &feature, &LibraryFeature::switchToView, &libraryWidget, &WLibrary::switchToView);
    feature.bindLibraryWidget(&libraryWidget, nullptr);
    ASSERT_NE(nullptr, feature.recordingView());
    // Read after binding, which may already have listed the folder, so that the later check
    // measures activation alone.
    const int shownBefore = m_files.m_shown;

    // Before any search the pane's search is empty, not null (which would
    // disable the search box).
    EXPECT_FALSE(feature.recordingView()->currentSearch().isNull());
    QSignalSpy restores(&feature, &LibraryFeature::restoreSearch);
    feature.recordingView()->applySearch(QStringLiteral("day"));
    feature.activate();
    // The pane has several base classes, so its pointer is converted to LibraryView before the
    // comparison.
    EXPECT_EQ(dynamic_cast<LibraryView*>(feature.recordingView()), libraryWidget.getActiveView());
    EXPECT_EQ(shownBefore + 1, m_files.m_shown);
    EXPECT_EQ(m_folder.path(), m_files.m_folder);
    // Exactly one signal: activating relays the search once, and applying it beforehand relays
    // nothing.
    ASSERT_EQ(1, restores.count());
    EXPECT_EQ(QStringLiteral("day"), restores.first().at(0).toString());
}

} // namespace
