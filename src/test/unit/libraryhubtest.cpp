/*
 * Tests how the library's sidebar model, its hub object and the batch analysis work together, from
 * user input down to models, controls and settings. The sidebar tests use recording features, so
 * that a click, hold or drop on a row can be traced to the feature behind it. The hub tests turn
 * control values into key presses, font steps and track loads, and follow the results through
 * signal spies and bound widgets. The analysis tests queue generated WAV files and run the event
 * loop until the batch ends, checking that a setting changed for the batch returns to its old
 * value.
 */
#include <gtest/gtest.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "library/analysisfeature.h"
#include "library/dlganalysis.h"
#include "library/library.h"
#include "library/librarycontrol.h"
#include "library/libraryfeature.h"
#include "library/librarytablemodel.h"
#include "library/sidebarmodel.h"
#include "library/tarvolibraryfeature.h"
#include "library/treeitem.h"
#include "library/treeitemmodel.h"
#include "skin/legacy/legacyskinparser.h"
#include "test/unit/analyzertesthelpers.h"
#include "test/unit/filelibrary.h"
#include "test/unit/libraryhubfixture.h"
#include "test/unit/plainimageloaders.h"
#include "test/unit/screenshot.h"
#include "widget/libraryview.h"
#include "widget/wlibrary.h"
#include "widget/wlibrarysidebar.h"
#include "widget/wsearchlineedit.h"
#include "widget/wtracktableview.h"

namespace {

// A feature with a child tree that records what the sidebar asks of it.
class RecordingFeature : public LibraryFeature {
  public:
    // The base gets no parent and a null settings pointer, so code reached through this class must
    // not rely on settings. A title of "Crates" with 3 children yields the labels "Crates 0",
    // "Crates 1" and "Crates 2", holding 0, 1 and 2 as data.
    RecordingFeature(const QString& title, int children)
            : LibraryFeature(nullptr, UserSettingsPointer()),
              m_title(title) {
        // The root carries no label because it isn't shown as a row: the sidebar's feature row
        // stands in for it, and its children appear directly beneath that row.
        auto* pRoot = new TreeItem(this, QString(), QVariant());
        for (int i = 0; i < children; ++i) {
            pRoot->appendChild(QStringLiteral("%1 %2").arg(title).arg(i), i);
        }
        m_model.setRootItem(pRoot);
    }

    QVariant title() override {
        return m_title;
    }
    QIcon getIcon() override {
        return QIcon();
    }
    QAbstractItemModel* getChildModel() override {
        return &m_model;
    }
    bool dropAcceptChild(const QModelIndex& index, QList<QUrl> urls, QObject*) override {
        // The cast holds for child rows, whose internal pointer is their TreeItem. A feature row's
        // index in the sidebar carries the sidebar model itself instead, so such an index must not
        // end up here.
        m_droppedOn = static_cast<TreeItem*>(index.internalPointer());
        m_dropped = urls;
        return true;
    }

    void activate() override {
        ++m_activations;
    }
    void activateChild(const QModelIndex& index) override {
        m_activatedChildren.append(static_cast<TreeItem*>(index.internalPointer()));
    }
    void onRightClickChild(const QPoint&, const QModelIndex& index) override {
        m_rightClickedChildren.append(static_cast<TreeItem*>(index.internalPointer()));
    }
    void onLazyChildExpandation(const QModelIndex& index) override {
        m_expanded.append(static_cast<TreeItem*>(index.internalPointer()));
    }

    TreeItemModel m_model;
    QString m_title;
    // Counts activations of the feature row itself. Child activations go to their own list, which
    // lets a test tell the two paths apart.
    int m_activations = 0;
    // These lists hold bare pointers into the tree of m_model, so compare them before the root
    // item is replaced.
    QList<TreeItem*> m_activatedChildren;
    QList<TreeItem*> m_rightClickedChildren;
    QList<TreeItem*> m_expanded;
    TreeItem* m_droppedOn = nullptr;
    QList<QUrl> m_dropped;
};

class SidebarModelTest : public ::testing::Test {
  protected:
    SidebarModelTest()
            : m_tracks(QStringLiteral("Tracks"), 0),
              m_crates(QStringLiteral("Crates"), 3) {
        // The order of registration sets the row numbers: tracks become row 0 and crates row 1,
        // which crateRow() and the tests below take for granted.
        m_model.addLibraryFeature(&m_tracks);
        m_model.addLibraryFeature(&m_crates);
    }

    // Builds the index of a crate child through the sidebar model, with feature row 1 as parent,
    // and not through the feature's own model. The tests thus send in the kind of index that a
    // sidebar view would.
    QModelIndex crateRow(int row) {
        return m_model.index(row, 0, m_model.index(1, 0));
    }

    // Both features are declared before m_model. Members are destroyed in reverse order, so the
    // model goes first and isn't left holding the addresses of dead features.
    RecordingFeature m_tracks;
    RecordingFeature m_crates;
    SidebarModel m_model;
};

TEST_F(SidebarModelTest, RowsOfFeaturesAndTheirChildren) {
    ASSERT_EQ(2, m_model.rowCount());
    EXPECT_EQ(QStringLiteral("Tracks"), m_model.data(m_model.index(0, 0)).toString());
    // Feature rows are marked by the model's own address as internal pointer, while child rows
    // carry their TreeItem, as checked below. This difference is what tells the two levels apart.
    EXPECT_EQ(&m_model, m_model.index(1, 0).internalPointer());
    EXPECT_EQ(0, m_model.rowCount(m_model.index(0, 0)));
    ASSERT_EQ(3, m_model.rowCount(m_model.index(1, 0)));
    const QModelIndex child = crateRow(2);
    EXPECT_EQ(QStringLiteral("Crates 2"), m_model.data(child).toString());
    EXPECT_EQ(m_crates.m_model.getRootItem()->child(2), child.internalPointer());
    // The way up has to mirror the way down: a child's parent is feature row 1, and the feature
    // row has an invalid parent because it is top level.
    EXPECT_EQ(m_model.index(1, 0), m_model.parent(child));
    EXPECT_FALSE(m_model.parent(m_model.index(1, 0)).isValid());
}

TEST_F(SidebarModelTest, MouseEventsReachTheFeatureOfTheRow) {
    m_model.clicked(crateRow(1));
    ASSERT_EQ(1, m_crates.m_activatedChildren.size());
    EXPECT_EQ(m_crates.m_model.getRootItem()->child(1), m_crates.m_activatedChildren.first());
    // Clicking a child must not activate the feature row as well.
    EXPECT_EQ(0, m_crates.m_activations);

    m_model.clicked(m_model.index(0, 0));
    EXPECT_EQ(1, m_tracks.m_activations);

    // A right click activates before the menu.
    m_model.rightClicked(QPoint(), crateRow(0));
    // Two in total: one from the click on row 1 above and one from this right click on row 0.
    EXPECT_EQ(2, m_crates.m_activatedChildren.size());
    EXPECT_EQ(1, m_crates.m_rightClickedChildren.size());

    // A double click on a feature row does nothing; on a child it expands.
    m_model.doubleClicked(m_model.index(1, 0));
    EXPECT_TRUE(m_crates.m_expanded.isEmpty());
    m_model.doubleClicked(crateRow(2));
    EXPECT_EQ(1, m_crates.m_expanded.size());

    // Invalid indexes are ignored.
    m_model.clicked(QModelIndex());
    m_model.rightClicked(QPoint(), QModelIndex());
    EXPECT_EQ(1, m_tracks.m_activations);
    EXPECT_EQ(2, m_crates.m_activatedChildren.size());
}

TEST_F(SidebarModelTest, PressAndHoldActivatesOnce) {
    m_model.pressed(m_model.index(0, 0));
    // The predicate runs while Qt's event loop turns, which the hold timer needs in order to fire.
    // The 10 seconds only bound a failure; the wait ends as soon as the count rises.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_tracks.m_activations > 0; }, 10000));
    EXPECT_EQ(1, m_tracks.m_activations);
    // The release's click after the hold activates again, as a click does;
    // the hold itself fired once.
    QTest::qWait(SidebarModel::kPressedUntilClickedTimeoutMillis);
    EXPECT_EQ(1, m_tracks.m_activations);

    // A click before the time-out stops the timer: one activation.
    m_model.pressed(m_model.index(0, 0));
    m_model.clicked(m_model.index(0, 0));
    // Waits beyond the full time-out, so a timer still running after the click would have fired by
    // now. The total is then 2: one activation from the hold above and one from this click.
    QTest::qWait(SidebarModel::kPressedUntilClickedTimeoutMillis + 150);
    EXPECT_EQ(2, m_tracks.m_activations);
}

TEST_F(SidebarModelTest, ChildModelChangesAreRelayedUnderTheFeatureRow) {
    QSignalSpy inserted(&m_model, &QAbstractItemModel::rowsInserted);
    QList<TreeItem*> links{new TreeItem(&m_crates, QStringLiteral("a"), QVariant()),
            new TreeItem(&m_crates, QStringLiteral("b"), QVariant())};
    // Position 3 is just past the existing rows 0 to 2, so two new items take rows 3 and 4. The
    // call empties the list it is given, so the item pointers can't be reached through it
    // afterwards.
    m_crates.m_model.insertTreeItemRows(links, 3);
    ASSERT_EQ(1, inserted.count());
    // The relayed signal must name the feature's row in the sidebar as parent. In the child model
    // the same rows sit under its invisible root, so the parent has to be translated on the way.
    EXPECT_EQ(m_model.index(1, 0), inserted.first().at(0).toModelIndex());
    EXPECT_EQ(3, inserted.first().at(1).toInt());
    EXPECT_EQ(4, inserted.first().at(2).toInt());
    EXPECT_TRUE(links.isEmpty());
    EXPECT_EQ(5, m_model.rowCount(m_model.index(1, 0)));
    EXPECT_EQ(QStringLiteral("b"), m_model.data(crateRow(4)).toString());

    QSignalSpy reset(&m_model, &QAbstractItemModel::modelReset);
    // Replacing the root swaps the whole tree at once, so the sidebar reports one reset instead of
    // single row changes, and its row count drops from 5 to 1.
    auto* pRoot = new TreeItem(&m_crates, QString(), QVariant());
    pRoot->appendChild(QStringLiteral("only"), 0);
    m_crates.m_model.setRootItem(pRoot);
    EXPECT_EQ(1, reset.count());
    EXPECT_EQ(1, m_model.rowCount(m_model.index(1, 0)));
    // The root has no parent and therefore reports -1 as its row, while its first child reports 0.
    EXPECT_EQ(-1, pRoot->rowInParent());
    EXPECT_EQ(0, pRoot->child(0)->rowInParent());
}

TEST_F(SidebarModelTest, SelectionAndDefaultRow) {
    QSignalSpy selected(&m_model, &SidebarModel::selectIndex);
    // This feature isn't added to the model. Selecting it still emits the signal, but with an
    // invalid index, so receivers have to cope with one.
    RecordingFeature stranger(QStringLiteral("Elsewhere"), 0);
    m_model.slotFeatureSelect(&stranger);
    ASSERT_EQ(1, selected.count());
    EXPECT_FALSE(selected.takeFirst().at(0).toModelIndex().isValid());

    m_model.slotFeatureSelect(&m_crates);
    // takeFirst() removes the entry it returns, so the spy is empty again before each following
    // step and the later counts start from zero.
    EXPECT_EQ(m_model.index(1, 0), selected.takeFirst().at(0).toModelIndex());

    // Loading finished always selects the feature.
    emit m_tracks.featureLoadingFinished(&m_tracks);
    EXPECT_EQ(m_model.index(0, 0), selected.takeFirst().at(0).toModelIndex());

    // With two features the valid rows are 0 and 1. The values 2 and -1 lie just outside either
    // end, and neither may select anything.
    for (int row : {2, -1}) {
        m_model.setDefaultSelection(row);
        m_model.activateDefaultSelection();
        EXPECT_EQ(0, selected.count()) << row;
    }
    m_model.setDefaultSelection(1);
    // The default row is both selected and activated: one signal moves the view's selection and
    // one call makes the feature show its content.
    m_model.activateDefaultSelection();
    EXPECT_EQ(1, selected.count());
    EXPECT_EQ(1, m_crates.m_activations);
}

TEST_F(SidebarModelTest, DropsGoToTheFeatureOfTheRow) {
    const QList<QUrl> urls{QUrl::fromLocalFile(QStringLiteral("/music/a.wav"))};
    EXPECT_FALSE(m_model.dropAccept(QModelIndex(), urls, nullptr));
    EXPECT_TRUE(m_model.dropAccept(crateRow(0), urls, nullptr));
    EXPECT_EQ(m_crates.m_model.getRootItem()->child(0), m_crates.m_droppedOn);
    EXPECT_EQ(urls, m_crates.m_dropped);
    // The feature row asks the feature itself, which refuses by default.
    EXPECT_FALSE(m_model.dropAccept(m_model.index(1, 0), urls, nullptr));
    EXPECT_FALSE(m_model.hasTrackTable(m_model.index(1, 0)));
    EXPECT_FALSE(m_model.hasTrackTable(crateRow(0)));
}

// A widget that keeps the focus and counts the keys it is sent.
class KeyRecorder : public QWidget {
  public:
    KeyRecorder() {
        setFocusPolicy(Qt::StrongFocus);
    }
    // Both lists grow together, so entry i of m_modifiers belongs to key i of m_keys.
    QList<int> m_keys;
    QList<Qt::KeyboardModifiers> m_modifiers;

  protected:
    void keyPressEvent(QKeyEvent* pEvent) override {
        if (pEvent->key() == Qt::Key_unknown) {
            // The hub's restore of the held modifiers.
            return;
        }
        m_keys.append(pEvent->key());
        m_modifiers.append(pEvent->modifiers());
    }
};

// Adds nothing to the fixture but gives these tests their own suite name and serves as the base of
// the analysis tests.
class LibraryHubTest : public LibraryHubFixture {};

TEST_F(LibraryHubTest, KnobStepsBecomeKeyPresses) {
    KeyRecorder recorder;
    recorder.show();
    QApplication::setActiveWindow(&recorder);
    recorder.setFocus();
    // The key presses go to the widget that has the focus. Without it the recorder would stay
    // empty and the cases expecting no keys would pass for the wrong reason, so the test stops
    // here.
    ASSERT_EQ(&recorder, QApplication::focusWidget());
    // No modifier an earlier test's key event left held.
    QKeyEvent reset(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier);
    QApplication::sendEvent(&recorder, &reset);

    // One control change and the keys it must produce, in order.
    struct Case {
        const char* item;
        double value;
        QList<int> keys;
    };
    // The sign picks the direction and the whole part, cut towards zero, gives the number of
    // presses: -3 sends Up three times, 1.9 sends Right once and 0.5 sends nothing. A button value
    // of 1 presses its key once and 0 sends none.
    const QList<Case> cases = {
            {"MoveVertical", -3, {Qt::Key_Up, Qt::Key_Up, Qt::Key_Up}},
            {"MoveVertical", 0.5, {}},
            {"MoveVertical", 2, {Qt::Key_Down, Qt::Key_Down}},
            {"ScrollVertical", -1, {Qt::Key_PageUp}},
            {"MoveHorizontal", 1.9, {Qt::Key_Right}},
            {"MoveUp", 1, {Qt::Key_Up}},
            {"MoveUp", 0, {}},
            {"MoveFocusBackward", 1, {Qt::Key_Tab}},
    };
    for (const Case& c : cases) {
        recorder.m_keys.clear();
        recorder.m_modifiers.clear();
        setControl(QString::fromLatin1(c.item), c.value);
        EXPECT_EQ(c.keys, recorder.m_keys) << c.item << " " << c.value;
        // Buttons are released between presses.
        setControl(QString::fromLatin1(c.item), 0);
    }
    // The lists are cleared for each case, so they still hold the last one, MoveFocusBackward,
    // whose Tab must come with Shift. value(0) yields no modifier on an empty list, which fails
    // the check instead of reading out of range.
    EXPECT_EQ(Qt::ShiftModifier, recorder.m_modifiers.value(0));
    // The made-up Shift is not left held for the next click.
    EXPECT_EQ(Qt::NoModifier, QApplication::keyboardModifiers());
}

TEST_F(LibraryHubTest, FontStepsReachEveryTableAndSidebar) {
    QFont font;
    font.setPointSizeF(11);
    m_pLibrary->setFont(font);
    WLibrary libraryWidget(nullptr);
    WLibrarySidebar sidebar;
    // Binding creates the track table inside the library widget, so the lookup of the table has to
    // come after it.
    m_pLibrary->bindLibraryWidget(&libraryWidget, nullptr);
    m_pLibrary->bindSidebarWidget(&sidebar);
    auto* pTable = libraryWidget.findChild<WTrackTableView*>();
    ASSERT_NE(nullptr, pTable);

    QSignalSpy fonts(m_pLibrary.get(), &Library::setTrackTableFont);
    // The size starts at 11 points, and an increment of 1 makes it 12. The hub's stored font, the
    // table and the sidebar must agree on it.
    setControl(QStringLiteral("font_size_increment"), 1);
    ASSERT_EQ(1, fonts.count());
    EXPECT_DOUBLE_EQ(12.0, m_pLibrary->getTrackTableFont().pointSizeF());
    EXPECT_DOUBLE_EQ(12.0, pTable->font().pointSizeF());
    EXPECT_DOUBLE_EQ(12.0, sidebar.font().pointSizeF());

    // Zero is no step for the knob, and for the button it is the release. Neither may announce a
    // font, so the count stays at 1.
    setControl(QStringLiteral("font_size_knob"), 0);
    setControl(QStringLiteral("font_size_increment"), 0);
    EXPECT_EQ(1, fonts.count());
    // The knob's value is added with its sign: 12 - 2 gives 10 points.
    setControl(QStringLiteral("font_size_knob"), -2);
    EXPECT_DOUBLE_EQ(10.0, m_pLibrary->getTrackTableFont().pointSizeF());
}

TEST_F(LibraryHubTest, EveryPlayerGetsItsLoadControlsOnce) {
    // True only if a group has both load controls, so a false result means that at least one of
    // them is missing.
    const auto exists = [](const QString& group) {
        return ControlObject::getControl(ConfigKey(group, QStringLiteral("LoadSelectedTrack")),
                       false) != nullptr &&
                ControlObject::getControl(
                        ConfigKey(group, QStringLiteral("LoadSelectedTrackAndPlay")), false) !=
                nullptr;
    };
    EXPECT_TRUE(exists(QStringLiteral("[Channel1]")));
    EXPECT_TRUE(exists(QStringLiteral("[Channel2]")));
    EXPECT_FALSE(exists(QStringLiteral("[Channel3]")));
    EXPECT_TRUE(exists(QStringLiteral("[Sampler1]")));
    EXPECT_TRUE(exists(QStringLiteral("[PreviewDeck1]")));

    // Raising the deck count adds the controls of the new decks. Lowering it removes none, as the
    // check on [Channel4] after setting 1 shows, so controls bound to a deck stay usable.
    m_numDecks.set(4);
    EXPECT_TRUE(exists(QStringLiteral("[Channel3]")));
    EXPECT_TRUE(exists(QStringLiteral("[Channel4]")));
    m_numDecks.set(1);
    EXPECT_TRUE(exists(QStringLiteral("[Channel4]")));
    // Counts that are no number add nothing.
    m_numDecks.set(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(exists(QStringLiteral("[Channel5]")));
}

// A deck's load controls load the table's selection into that deck.
TEST_F(LibraryHubTest, LoadControlsLoadTheSelectionIntoTheirDeck) {
    const QList<TrackId> ids = FileLibrary::insertTracks(
            dbConnection(), 0, 3, [](int i, QString* pArtist, QString* pTitle, QString* pAlbum) {
                *pArtist = QStringLiteral("Artist %1").arg(i);
                *pTitle = QStringLiteral("Title %1").arg(i);
                *pAlbum = QString();
            });
    ASSERT_EQ(3, ids.size());
    WLibrary libraryWidget(nullptr);
    m_pLibrary->bindLibraryWidget(&libraryWidget, nullptr);
    // Activating the main feature puts its table into the bound pane; only then is the active view
    // the track table with the three inserted rows.
    m_pLibrary->mainFeature()->activate();
    auto* pTable = dynamic_cast<WTrackTableView*>(libraryWidget.getActiveView());
    ASSERT_NE(nullptr, pTable);
    ASSERT_EQ(3, pTable->model()->rowCount());

    // The three-argument signature is picked explicitly: its arguments are the track, the player's
    // group and whether to play.
    QSignalSpy loads(m_pLibrary.get(),
            qOverload<TrackPointer, QString, bool>(&Library::loadTrackToPlayer));
    const ConfigKey loadAndPlay(QStringLiteral("[Channel2]"), QStringLiteral("LoadSelectedTrackAndPlay"));
    // Without a selection nothing is loaded.
    ControlObject::set(loadAndPlay, 1);
    ControlObject::set(loadAndPlay, 0);
    EXPECT_EQ(0, loads.count());

    // Row 1 is neither the first nor the last, so a load that ignored the selection and took an
    // end row would be noticed. The track's id is compared with the table's own selection, which
    // keeps the test independent of the sort order.
    pTable->selectRow(1);
    ASSERT_EQ(1, pTable->getSelectedTrackIds().size());
    ControlObject::set(loadAndPlay, 1);
    ASSERT_EQ(1, loads.count());
    const TrackPointer pTrack = loads.first().at(0).value<TrackPointer>();
    ASSERT_NE(nullptr, pTrack);
    EXPECT_EQ(pTable->getSelectedTrackIds().value(0), pTrack->getId());
    EXPECT_EQ(QStringLiteral("[Channel2]"), loads.first().at(1).toString());
    EXPECT_TRUE(loads.first().at(2).toBool());
    // The release loads nothing.
    ControlObject::set(loadAndPlay, 0);
    EXPECT_EQ(1, loads.count());
}

TEST_F(LibraryHubTest, ShowingAModelNeedsATrackModel) {
    QSignalSpy shown(m_pLibrary.get(), &Library::showTrackModel);
    QSignalSpy switched(m_pLibrary.get(), &Library::switchToView);
    QSignalSpy restored(m_pLibrary.get(), &Library::restoreSearch);
    // A Qt item model without the track interface. The request must be dropped whole: counts can't
    // be negative, so a sum of 0 means that none of the three signals was sent.
    QStringListModel plain;
    m_pLibrary->slotShowTrackModel(&plain);
    EXPECT_EQ(0, shown.count() + switched.count() + restored.count());

    LibraryTableModel tracks(nullptr, collection());
    // The search is set before the model is shown, because showing it sends the model's current
    // text on to the search box.
    tracks.search(QStringLiteral("house"));
    m_pLibrary->slotShowTrackModel(&tracks);
    ASSERT_EQ(1, shown.count());
    ASSERT_EQ(1, switched.count());
    EXPECT_EQ(Library::kTrackTableViewName, switched.first().at(0).toString());
    ASSERT_EQ(1, restored.count());
    EXPECT_EQ(QStringLiteral("house"), restored.first().at(0).toString());

    // A table never searched gives the box an empty text, which keeps the
    // box usable; a null one would disable it.
    LibraryTableModel fresh(nullptr, collection());
    m_pLibrary->slotShowTrackModel(&fresh);
    ASSERT_EQ(2, restored.count());
    const QString freshSearch = restored.last().at(0).toString();
    EXPECT_TRUE(freshSearch.isEmpty());
    EXPECT_FALSE(freshSearch.isNull());
}

TEST_F(LibraryHubTest, ASecondViewStartsWithTheCurrentSettings) {
    QFont font;
    font.setPointSize(15);
    m_pLibrary->setFont(font);
    // The settings are made before any view exists, so the second view can't get them from a
    // change signal and has to be given the current values when it is bound.
    m_pLibrary->setRowHeight(33);
    m_pLibrary->setEditMetadataSelectedClick(true);
    WLibrary first(nullptr);
    m_pLibrary->bindLibraryWidget(&first, nullptr);
    WLibrary second(nullptr);
    m_pLibrary->bindLibraryWidget(&second, nullptr);
    auto* pTable = second.findChild<WTrackTableView*>();
    ASSERT_NE(nullptr, pTable);
    EXPECT_EQ(15, pTable->font().pointSize());
    EXPECT_EQ(33, pTable->verticalHeader()->defaultSectionSize());
    EXPECT_EQ(pTable, dynamic_cast<WTrackTableView*>(second.getActiveView()));
}

TEST_F(LibraryHubTest, WatchedDirectoriesKeepThePlaylistDirectory) {
    QTemporaryDir first;
    QTemporaryDir second;
    // The first directory added becomes the playlist directory, and the second one leaves that
    // setting alone.
    m_pLibrary->slotRequestAddDir(first.path());
    EXPECT_EQ(first.path(), playlistDirectory());
    m_pLibrary->slotRequestAddDir(second.path());
    EXPECT_EQ(first.path(), playlistDirectory());

    // Relocation compares texts: a trailing separator is another text.
    m_pLibrary->slotRequestRelocateDir(first.path() + QLatin1Char('/'), QStringLiteral("/x"));
    EXPECT_EQ(first.path(), playlistDirectory());

    // Removal compares folders: the setting names the removed one with a
    // trailing separator and is replaced by the first folder left.
    config()->setValue(ConfigKey(QStringLiteral("[Playlist]"), QStringLiteral("Directory")),
            first.path() + QLatin1Char('/'));
    m_pLibrary->slotRequestRemoveDir(first.path(), static_cast<Library::RemovalType>(7));
    EXPECT_EQ(QStringList{second.path()}, collection()->getDirectoryDAO().getDirs());
    EXPECT_EQ(second.path(), playlistDirectory());
    // With no directory left to replace the removed one, the setting becomes empty instead of
    // keeping a path that is no longer watched.
    m_pLibrary->slotRequestRemoveDir(second.path(), Library::KeepTracks);
    EXPECT_TRUE(collection()->getDirectoryDAO().getDirs().isEmpty());
    EXPECT_TRUE(playlistDirectory().isEmpty());
}

TEST_F(LibraryHubTest, ADirectoryThatCannotBeAddedIsReported) {
    QTemporaryDir folder;
    m_pLibrary->slotRequestAddDir(folder.path());
    // The same folder again is already watched: no box.
    int boxes = 0;
    // A modal box blocks the call that opens it but runs an event loop of its own, in which this
    // timer still fires. The timer counts the box and accepts it, which lets the blocked call
    // return.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&boxes] {
        // The cast gives null when no modal widget is open or when it isn't a message box, so such
        // ticks do nothing.
        if (auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++boxes;
            pBox->accept();
        }
    });
    closer.start(20);
    m_pLibrary->slotRequestAddDir(folder.path());
    EXPECT_EQ(0, boxes);
    // A failed insert shows the box once.
    QTemporaryDir other;
    // Without its table the insert must fail, whatever the folder is.
    QSqlQuery(dbConnection()).exec(QStringLiteral("DROP TABLE directories"));
    m_pLibrary->slotRequestAddDir(other.path());
    EXPECT_EQ(1, boxes);
}

// A skin with the library pane, its sidebar and a search box, bound to
// the hub by the parser.
TEST_F(LibraryHubTest, ASkinBindsThePaneTheSidebarAndTheSearchBox) {
    QTemporaryDir skinDir;
    QFile skin(QDir(skinDir.path()).filePath(QStringLiteral("skin.xml")));
    ASSERT_TRUE(skin.open(QIODevice::WriteOnly));
    // The parts tile an area of 640 by 360: the sidebar ends at 30 + 330 = 360 and the pane at 200
    // + 440 = 640, which is the size the root gets before the screenshot.
    skin.write(R"(<skin>
        <SearchBox><ObjectName>Search</ObjectName><Pos>0,0</Pos><Size>200,28</Size></SearchBox>
        <LibrarySidebar><ObjectName>Sidebar</ObjectName><Pos>0,30</Pos><Size>200,330</Size></LibrarySidebar>
        <Library><ObjectName>Pane</ObjectName><Pos>200,0</Pos><Size>440,360</Size></Library>
        </skin>)");
    // Closing writes out the buffered text, so the parser reads the complete skin from disk.
    skin.close();

    QWidget parent;
    LegacySkinParser parser(config(), nullptr, nullptr, nullptr, m_pLibrary.get(), nullptr,
            nullptr, nullptr);
    // Declared after parent and so destroyed before it. A QWidget that is deleted first takes
    // itself off its parent's child list, so it isn't deleted a second time.
    std::unique_ptr<QWidget> pRoot(parser.parseSkin(skinDir.path(), &parent));
    ASSERT_NE(nullptr, pRoot);
    auto* pSearch = pRoot->findChild<WSearchLineEdit*>(QStringLiteral("Search"));
    auto* pSidebar = pRoot->findChild<WLibrarySidebar*>(QStringLiteral("Sidebar"));
    auto* pPane = pRoot->findChild<WLibrary*>(QStringLiteral("Pane"));
    ASSERT_NE(nullptr, pSearch);
    ASSERT_NE(nullptr, pSidebar);
    ASSERT_NE(nullptr, pPane);
    EXPECT_EQ(m_pLibrary->sidebarModel(), pSidebar->model());
    // Has to follow the parsing, since the default row can be shown only once the sidebar and the
    // pane are bound.
    m_pLibrary->onSkinLoadFinished();
    // The box of a first start: usable, with its hint.
    EXPECT_TRUE(pSearch->isEnabled());
    EXPECT_EQ(QStringLiteral("Search..."), pSearch->text());

    // The default row (the whole library) is shown in the pane's table.
    auto* pTable = dynamic_cast<WTrackTableView*>(pPane->getActiveView());
    ASSERT_NE(nullptr, pTable);
    EXPECT_EQ(m_pLibrary->mainFeature()->getTableModel(), pTable->model());

    // The search box's text reaches the shown page.
    QSignalSpy searches(m_pLibrary.get(), &Library::search);
    // Stands in for typing: the box's signal has to travel through the hub to the model of the
    // page on show.
    emit pSearch->search(QStringLiteral("techno"));
    ASSERT_EQ(1, searches.count());
    EXPECT_EQ(QStringLiteral("techno"), m_pLibrary->mainFeature()->getTableModel()->currentSearch());

    // Showing a model puts its search text back into the box.
    m_pLibrary->slotRestoreSearch(QStringLiteral("ambient"));
    EXPECT_EQ(QStringLiteral("ambient"), pSearch->text());

    pRoot->resize(640, 360);
    pRoot->show();
    QApplication::processEvents();
    saveScreenshot(pRoot->grab().toImage(), QStringLiteral("library-hub-skin"));
}

// A batch analysis on real WAV files: the queue's progress in the title,
// the BPM-detection setting forced on and put back, the pane's button.
class AnalysisFeatureTest : public LibraryHubTest {
  protected:
    // Writes count tones to the temporary folder, adds them to the collection and returns the ids
    // of those that were added. It uses EXPECT because gtest's ASSERT macros need a function
    // returning void, so a failure shows up as a shorter list that callers can check.
    QList<TrackId> addTracks(int count) {
        QList<TrackId> ids;
        for (int i = 0; i < count; ++i) {
            const QString path = m_audio.filePath(QStringLiteral("tone%1.wav").arg(i));
            EXPECT_TRUE(analyzertest::writeWavFile(path, 44100, 2, 44100 * 2, [i](int frame, int) {
                // The phase step differs per file: 0.05 radians a frame for file 0 and 0.06 for
                // file 1. The channel is ignored, so the channels are alike.
                return 0.5f * std::sin(frame * (0.05f + 0.01f * i));
            }));
            const TrackPointer pTrack =
                    collection()->getTrackDAO().getOrAddTrack(path, false, nullptr);
            EXPECT_NE(nullptr, pTrack);
            if (pTrack) {
                ids.append(pTrack->getId());
            }
        }
        return ids;
    }

    static QString titleOf(AnalysisFeature* pFeature) {
        return pFeature->title().toString();
    }

    QTemporaryDir m_audio;
};

TEST_F(AnalysisFeatureTest, ABatchShowsItsProgressAndPutsTheSettingBack) {
    const ConfigKey bpmKey(QStringLiteral("[BPM]"), QStringLiteral("BPMDetectionEnabled"));
    // The setting starts switched off, so both the forced 1 during the batch and the return to 0
    // are visible changes.
    config()->setValue(bpmKey, 0);
    WLibrary libraryWidget(nullptr);
    m_pLibrary->bindLibraryWidget(&libraryWidget, nullptr);
    AnalysisFeature* pFeature = m_pLibrary->analysisFeature();
    ASSERT_NE(nullptr, pFeature);
    DlgAnalysis* pPane = pFeature->analysisView();
    ASSERT_NE(nullptr, pPane);
    // Taken while nothing runs, so it is the bare title that the progress text is appended to and
    // that must return at the end.
    const QString name = titleOf(pFeature);

    QList<TrackId> ids = addTracks(3);
    ASSERT_EQ(3, ids.size());
    // An id without a track is skipped and not counted.
    ids.append(TrackId(QVariant(99999)));
    QSignalSpy empty(pFeature, &AnalysisFeature::analysisActive);
    QStringList titles;
    // Reads the title at the moment the feature announces a change, which catches the short-lived
    // progress texts that polling could miss.
    QObject::connect(pFeature, &LibraryFeature::featureIsLoading, [&titles, pFeature] {
        titles.append(titleOf(pFeature));
    });
    pFeature->analyzeTracks(ids);
    EXPECT_EQ(1, config()->getValue<int>(bpmKey, -1));
    EXPECT_EQ(3, pPane->queuedTrackCount());
    EXPECT_EQ(QStringLiteral("Stop Analysis"), pPane->analyzeButton()->text());
    ASSERT_FALSE(titles.isEmpty());
    // The total is 3 although four ids were passed, and the first announced title already shows
    // the queue before any track is done.
    EXPECT_EQ(name + QStringLiteral(" (0 / 3)"), titles.first());

    ASSERT_TRUE(QTest::qWaitFor([pFeature] { return !pFeature->isAnalysisRunning(); }, 60000));
    EXPECT_TRUE(titles.contains(name + QStringLiteral(" (2 / 3)"))) << titles.join(", ").toStdString();
    EXPECT_EQ(name, titleOf(pFeature));
    EXPECT_EQ(0, config()->getValue<int>(bpmKey, -1));
    EXPECT_EQ(QStringLiteral("Analyze"), pPane->analyzeButton()->text());
    EXPECT_TRUE(pPane->progressLabel()->text().isEmpty());
    // The activity signal is sent twice for the whole batch, not per track, and the last one
    // carries false.
    ASSERT_EQ(2, empty.count());
    EXPECT_FALSE(empty.last().at(0).toBool());
    // Objects given to deleteLater() wait for an event loop to delete them. Delivering those
    // events here completes the deletion within the test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(AnalysisFeatureTest, TheButtonStopsARunningBatch) {
    WLibrary libraryWidget(nullptr);
    m_pLibrary->bindLibraryWidget(&libraryWidget, nullptr);
    AnalysisFeature* pFeature = m_pLibrary->analysisFeature();
    DlgAnalysis* pPane = pFeature->analysisView();
    const QList<TrackId> ids = addTracks(2);
    pPane->showAllSongs();
    // The button analyses the selected rows, so the two tracks have to be shown and selected
    // before it is pressed.
    pPane->selectAll();
    QSignalSpy requests(pPane, &DlgAnalysis::analyzeTracks);
    QSignalSpy stops(pPane, &DlgAnalysis::stopAnalysis);
    pPane->analyze();
    ASSERT_EQ(1, requests.count());
    EXPECT_EQ(2, requests.first().at(0).value<QList<TrackId>>().size());
    ASSERT_TRUE(pFeature->isAnalysisRunning());
    // The same call as before, but during a batch it asks to stop: the number of requests stays at
    // 1 and a stop is sent instead.
    pPane->analyze();
    EXPECT_EQ(1, requests.count());
    EXPECT_EQ(1, stops.count());
    // A stop request needn't end the batch at once, so the test keeps the event loop running until
    // the feature reports that it is idle.
    ASSERT_TRUE(QTest::qWaitFor([pFeature] { return !pFeature->isAnalysisRunning(); }, 60000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(AnalysisFeatureTest, AFeatureGoneMidBatchPutsTheSettingBack) {
    const ConfigKey bpmKey(QStringLiteral("[BPM]"), QStringLiteral("BPMDetectionEnabled"));
    config()->setValue(bpmKey, 0);
    const QList<TrackId> ids = addTracks(3);
    m_pLibrary->analysisFeature()->analyzeTracks(ids);
    EXPECT_EQ(1, config()->getValue<int>(bpmKey, -1));
    // No event loop runs between the start and this reset, so the batch can't finish the usual way
    // and the teardown itself must restore the setting. The configuration is read afterwards and
    // so has to outlive the library.
    m_pLibrary.reset();
    EXPECT_EQ(0, config()->getValue<int>(bpmKey, -1));
}

TEST_F(AnalysisFeatureTest, TheQueueModeFollowsTheWaveformSetting) {
    AnalysisFeature* pFeature = m_pLibrary->analysisFeature();
    EXPECT_EQ(0, pFeature->analyzerQueueMode());
    config()->setValue(ConfigKey(QStringLiteral("[Library]"),
                               QStringLiteral("EnableWaveformGenerationWithAnalysis")),
            false);
    // The same feature object gives another mode after the change, so the setting is looked up
    // when asked for and not kept from construction.
    EXPECT_EQ(1, pFeature->analyzerQueueMode());
}

} // namespace
