/*
 * Drives the library's track table view through mouse, drop, keyboard, timer and menu input and
 * checks what it does to a model, to the library database and to its own signals. A recording
 * model over real library tracks notes the calls it gets, and a view subclass answers prompts from
 * lists instead of opening dialogs. The fixture owns both along with the controls, the clock in
 * test mode and the tracks. Tests usually build a view, select rows, cause one event and then
 * compare recorded calls, selection or stored data. The last test swaps the recording model for
 * the library's own table model.
 */
#include <gtest/gtest.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QWidgetAction>
#include <algorithm>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "library/coverartcache.h"
#include "library/crate/crate.h"
#include "library/librarytablemodel.h"
#include "library/crate/cratesummary.h"
#include "library/trackcollection.h"
#include "library/trackmodel.h"
#include "test/librarytest.h"
#include "test/unit/messagecapture.h"
#include "track/beatfactory.h"
#include "track/beats.h"
#include "track/cue.h"
#include "track/playcounter.h"
#include "track/replaygain.h"
#include "track/track.h"
#include "util/time.h"
#include "widget/draganddrophelper.h"
#include "widget/wcoverartmenu.h"
#include "widget/libraryview.h"
#include "widget/wlibrary.h"
#include "widget/wtracktableview.h"

namespace {

// A track model over real library tracks: column 0 the id (internal),
// 1 the file name, 2 the location, 3 the BPM lock. Moves follow a
// playlist: the row goes in front of the destination row (to the end for
// an invalid destination). Records the calls the view makes.
class TestTrackModel : public QAbstractTableModel, public TrackModel {
  public:
    // The database handed to the base class is a default-constructed one: everything this model
    // answers comes from m_tracks and its other members, not from a query.
    TestTrackModel(QList<TrackPointer> tracks, int capabilities)
            : TrackModel(QSqlDatabase(), "tarvo.test.tracks"),
              m_tracks(std::move(tracks)),
              m_capabilities(capabilities) {
    }

    // The table is flat, so a valid parent has no children. Rows and columns are counted for the
    // invalid root index alone.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : m_tracks.size();
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : 4;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || role != Qt::DisplayRole) {
            return QVariant();
        }
        // The row is used unchecked, so an index from before a removal or from a longer model must
        // not reach this point.
        const TrackPointer& pTrack = m_tracks[index.row()];
        switch (index.column()) {
        case 0:
            return pTrack->getId().toVariant();
        case 1:
            return QFileInfo(pTrack->getLocation()).fileName();
        case 2:
            return pTrack->getLocation();
        case 3:
            return pTrack->isBpmLocked();
        }
        return QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // The position of a name is its column number. data() and fieldIndex() follow the same
        // order, so a new column has to be added in all three and in columnCount().
        static const QStringList kNames = {"id", "title", "location", "bpm_lock"};
        if (orientation != Qt::Horizontal || section < 0 || section >= kNames.size()) {
            return QAbstractTableModel::headerData(section, orientation, role);
        }
        switch (role) {
        case Qt::DisplayRole:
            return kNames[section];
        case kHeaderWidthRole:
            return 150;
        case kHeaderNameRole:
            return kNames[section];
        }
        return QVariant();
    }
    void sort(int column, Qt::SortOrder order) override {
        // A reset makes an attached selection model drop its selection. If the same tracks are
        // still selected after a sort, the view has put them back itself;
        // SortingKeepsTheSelectedTracks relies on this.
        beginResetModel();
        std::stable_sort(m_tracks.begin(), m_tracks.end(),
                [column, order](const TrackPointer& a, const TrackPointer& b) {
                    // Column 2 compares whole locations and any other column the file names. The
                    // comparison goes by character, so t10.mp3 comes before t2.mp3; with more than
                    // ten tracks a row number no longer equals the number in the name.
                    const QString textA = column == 2 ? a->getLocation()
                                                      : QFileInfo(a->getLocation()).fileName();
                    const QString textB = column == 2 ? b->getLocation()
                                                      : QFileInfo(b->getLocation()).fileName();
                    return order == Qt::AscendingOrder ? textA < textB : textB < textA;
                });
        endResetModel();
        // One entry per call, even when the order stays the same, so a test can count how often
        // the view asked for sorting.
        m_sorts.append(column);
    }

    TrackPointer getTrack(const QModelIndex& index) const override {
        return index.isValid() ? m_tracks[index.row()] : TrackPointer();
    }
    QString getTrackLocation(const QModelIndex& index) const override {
        if (!index.isValid()) {
            return QString();
        }
        // Overrides are keyed by row, not by track: they do not travel along when rows are sorted
        // or moved. A row without an entry reports its track's own location.
        return m_locations.value(index.row(), m_tracks[index.row()]->getLocation());
    }
    TrackId getTrackId(const QModelIndex& index) const override {
        return index.isValid() ? m_tracks[index.row()]->getId() : TrackId();
    }
    // Returns every row holding the track, in ascending order, and an empty list if there is none.
    // One track can sit in several rows, as in a playlist.
    const QList<int> getTrackRows(TrackId trackId) const override {
        QList<int> rows;
        for (int i = 0; i < m_tracks.size(); ++i) {
            if (m_tracks[i]->getId() == trackId) {
                rows.append(i);
            }
        }
        return rows;
    }
    // The text is stored but filters nothing, so the rows and the scroll range stay the same
    // during a search.
    void search(const QString& text, const QString&) override {
        m_search = text;
    }
    const QString currentSearch() const override {
        return m_search;
    }
    bool isColumnInternal(int column) override {
        return column == 0;
    }
    bool isColumnHiddenByDefault(int column) override {
        return column == 3;
    }
    // This and the next three calls record just the number of rows handed over and leave the rows
    // in place, so one selection can serve several actions in turn.
    void removeTracks(const QModelIndexList& indices) override {
        m_calls.append(QString("remove %1").arg(indices.size()));
    }
    void hideTracks(const QModelIndexList& indices) override {
        m_calls.append(QString("hide %1").arg(indices.size()));
    }
    void unhideTracks(const QModelIndexList& indices) override {
        m_calls.append(QString("unhide %1").arg(indices.size()));
    }
    void purgeTracks(const QModelIndexList& indices) override {
        m_calls.append(QString("purge %1").arg(indices.size()));
    }
    // Puts the files in front of the destination row, or at the end for an invalid destination,
    // and reports all of them as added. The list must not be empty, because the inserted range
    // would then end before it begins. The tracks are built straight from the paths, so the files
    // need not exist.
    int addTracks(const QModelIndex& destination, const QList<QString>& locations) override {
        const int row = destination.isValid() ? destination.row() : m_tracks.size();
        // The last row is inclusive: five files dropped at row 4 announce rows 4 to 8.
        beginInsertRows(QModelIndex(), row, row + locations.size() - 1);
        for (int i = 0; i < locations.size(); ++i) {
            m_tracks.insert(row + i, Track::createUncached(QFileInfo(locations[i])));
        }
        endInsertRows();
        m_added = locations;
        return locations.size();
    }
    void moveTrack(const QModelIndex& source, const QModelIndex& destination) override {
        const int from = source.row();
        // The destination is counted before the source row is taken out, the convention
        // beginMoveRows() uses too.
        int to = destination.isValid() ? destination.row() : m_tracks.size();
        // Recorded before the check below, so a move that changes nothing still shows up in the
        // list.
        m_moves.append(from);
        // In front of itself or in front of its successor a row stays where it is. Qt does not
        // allow beginMoveRows() with such a destination, so the method has to leave first.
        if (to == from || to == from + 1) {
            return;
        }
        beginMoveRows(QModelIndex(), from, from, QModelIndex(), to);
        const TrackPointer pTrack = m_tracks.takeAt(from);
        // Taking the row out shifts the later ones up by one. Moving row 2 in front of row 8
        // therefore inserts at 7, while moving row 7 in front of row 2 inserts at 2.
        m_tracks.insert(to > from ? to - 1 : to, pTrack);
        endMoveRows();
    }
    bool isLocked() override {
        return m_locked;
    }
    QAbstractItemDelegate* delegateForColumn(int, QObject*) override {
        return nullptr;
    }
    int getCapabilities() const override {
        return m_capabilities;
    }
    // An unknown name gives a null string. Settings live in this object, so a new model starts
    // without any and the view falls back to its defaults.
    QString getModelSetting(const QString& name) override {
        return m_settings.value(name);
    }
    bool setModelSetting(const QString& name, const QVariant& value) override {
        m_settings.insert(name, value.toString());
        return true;
    }
    // No column is preferred, which leaves the choice to the view; the sorting test expects it to
    // take the first visible one, column 1.
    int defaultSortColumn() const override {
        return -1;
    }
    Qt::SortOrder defaultSortOrder() const override {
        return Qt::AscendingOrder;
    }
    // Gives -1 for a name that is not in the list.
    int fieldIndex(const QString& field) const override {
        static const QStringList kNames = {"id", "title", "location", "bpm_lock"};
        return kNames.indexOf(field);
    }

    TrackPointer track(int row) const {
        return m_tracks[row];
    }

    // The list order is the row order. The fields are public so that tests can read the records
    // and change the model's answers while a view is attached.
    QList<TrackPointer> m_tracks;
    QMap<int, QString> m_locations;  // stored locations that differ from the track's
    int m_capabilities;
    bool m_locked = false;
    // Source rows as they were at the moment of each call, thus already shifted by the moves
    // before it.
    QList<int> m_moves;
    QList<int> m_sorts;
    QStringList m_calls;
    QList<QString> m_added;
    QString m_search;
    QMap<QString, QString> m_settings;
};

// The view with the user's prompts answered by the test and the drag
// handlers reachable with a drag source.
class TestTrackTableView : public WTrackTableView {
  public:
    using WTrackTableView::contextMenu;
    using WTrackTableView::createSelectionDrag;
    using WTrackTableView::handleDragEnter;
    using WTrackTableView::handleDrop;
    using WTrackTableView::populateContextMenu;
    // The item view's state is protected, so the test reaches it through the subclass.
    bool isDragging() const {
        return state() == DraggingState;
    }

    TestTrackTableView(UserSettingsPointer pConfig, TrackCollection* pCollection)
            : WTrackTableView(nullptr, pConfig, pCollection, true) {
    }

    QStringList m_playlistNames;  // answers of the name prompt; empty: cancel
    QStringList m_warnings;
    QStringList m_openedFolders;  // local paths

  protected:
    // Hands out the prepared answers front to back, one per prompt. Trimming turns a blank answer
    // into an empty name with *pOk still true, which differs from cancelling. Once the list is
    // used up each further prompt counts as cancelled, so code that asks again after a refused
    // name comes to an end.
    QString askForPlaylistName(bool* pOk) override {
        *pOk = !m_playlistNames.isEmpty();
        return *pOk ? m_playlistNames.takeFirst().trimmed() : QString();
    }
    void warnPlaylistCreationFailed(const QString& text) override {
        m_warnings.append(text);
    }
    // Records the folder instead of starting a file browser.
    void openFolder(const QUrl& folderUrl) override {
        EXPECT_TRUE(folderUrl.isLocalFile());
        m_openedFolders.append(folderUrl.toLocalFile());
    }
};

// The entries of a menu as the user sees them: separators collapsed,
// "(off)" after a disabled entry, a submenu's entries in braces.
QString outline(const QMenu* pMenu) {
    // An example of the result is "B, a(off), b, -, Create New Playlist". Tests compare it as a
    // whole, so an entry that is missing, extra or out of order fails them.
    QStringList entries;
    for (QAction* pAction : pMenu->actions()) {
        if (pAction->isSeparator()) {
            // A separator counts only after a real entry, so leading and doubled ones vanish; the
            // loop at the end strips those with nothing behind them.
            if (!entries.isEmpty() && entries.last() != "-") {
                entries.append("-");
            }
            continue;
        }
        QString entry = pAction->text();
        // Check boxes sit inside widget actions, whose own text is not what is displayed. The
        // number is the Qt check state: 0 unchecked, 1 partly checked, 2 checked.
        if (auto* pWidgetAction = qobject_cast<QWidgetAction*>(pAction)) {
            if (auto* pCheckBox = qobject_cast<QCheckBox*>(pWidgetAction->defaultWidget())) {
                entry = pCheckBox->text() + QStringLiteral("[%1]").arg(pCheckBox->checkState());
            }
        }
        if (!pAction->isEnabled()) {
            entry += "(off)";
        }
        if (pAction->menu()) {
            entry += "{" + outline(pAction->menu()) + "}";
        }
        entries.append(entry);
    }
    while (!entries.isEmpty() && entries.last() == "-") {
        entries.removeLast();
    }
    return entries.join(", ");
}

// Searches depth first: an action is compared before its submenu, and the submenu before the next
// sibling. The text must match entirely, so "Remove" does not find "Remove from Crate". If a text
// occurs twice, the first in that order wins; without a match the result is null.
QAction* findAction(const QMenu* pMenu, const QString& text) {
    for (QAction* pAction : pMenu->actions()) {
        if (pAction->text() == text) {
            return pAction;
        }
        if (pAction->menu()) {
            if (QAction* pFound = findAction(pAction->menu(), text)) {
                return pFound;
            }
        }
    }
    return nullptr;
}

// Null both when no entry has the title and when the entry found is a plain action without a
// submenu.
QMenu* findMenu(const QMenu* pMenu, const QString& title) {
    QAction* pAction = findAction(pMenu, title);
    return pAction ? pAction->menu() : nullptr;
}

// Holds one model and one view at a time; makeView() replaces both, so a test can run many cases
// on the same library. Time stands still at 10 seconds until a test moves it, which makes the
// view's delays repeatable.
class WTrackTableViewTest : public LibraryTest {
  protected:
    WTrackTableViewTest() {
        tarvo::Time::setTestMode(true);
        tarvo::Time::setTestElapsedTime(tarvo::Duration::fromSeconds(10.0));
        for (const char* item : {"num_decks", "num_samplers", "num_preview_decks", "guiTick50ms"}) {
            makeControl("[Master]", item);
        }
        ControlObject::set(ConfigKey("[Master]", "num_decks"), 4);
        ControlObject::set(ConfigKey("[Master]", "num_samplers"), 2);
        ControlObject::set(ConfigKey("[Master]", "num_preview_decks"), 1);
        // The controls must exist before a test sets them. The second preview deck is there
        // although the count above says 1, because the loading test sets it playing.
        for (const char* group : {"[Channel1]", "[Channel2]", "[Channel3]", "[Channel4]",
                     "[Sampler1]", "[Sampler2]", "[PreviewDeck1]", "[PreviewDeck2]"}) {
            makeControl(group, "play");
        }
    }
    ~WTrackTableViewTest() override {
        // The view goes before the model it displays, and both before the tracks and controls.
        // Doing it here instead of leaving it to the member destructors keeps the clock in test
        // mode while they are torn down.
        m_pView.reset();
        m_pModel.reset();
        m_tracks.clear();
        m_controls.clear();
        tarvo::Time::setTestMode(false);
    }

    void makeControl(const QString& group, const QString& item) {
        m_controls.push_back(std::make_unique<ControlObject>(ConfigKey(group, item)));
    }

    // Library tracks named /music/<name>, in the order given.
    QList<TrackPointer> addLibraryTracks(const QStringList& names) {
        TrackDAO& trackDao = collection()->getTrackDAO();
        QList<TrackId> ids;
        // Adding is bracketed by prepare and finish. The tracks are fetched by id only after the
        // finish succeeded, so the tests work with what the library hands out and not with the
        // temporary objects added.
        trackDao.addTracksPrepare();
        for (const QString& name : names) {
            ids.append(trackDao.addTracksAddTrack(
                    Track::createUncached(QFileInfo("/music/" + name)), false));
        }
        EXPECT_TRUE(trackDao.addTracksFinish(false));
        QList<TrackPointer> tracks;
        for (const TrackId& id : ids) {
            tracks.append(trackDao.getTrack(id));
            EXPECT_TRUE(tracks.last());
        }
        // The fixture keeps its own pointers, so the tracks outlast a model that a later
        // makeView() replaces.
        m_tracks.append(tracks);
        return tracks;
    }

    // A shown view over a model of ten tracks t0 … t9.
    void makeView(int capabilities, int tracks = 10) {
        QStringList names;
        for (int i = 0; i < tracks; ++i) {
            names.append(QString("t%1.mp3").arg(i));
        }
        m_pModel = std::make_unique<TestTrackModel>(addLibraryTracks(names), capabilities);
        m_pView = std::make_unique<TestTrackTableView>(config(), collection());
        // A fixed size, showing and one round of events settle the row geometry and the scroll
        // range. Drop points and scroll values in the tests depend on both.
        m_pView->resize(640, 480);
        m_pView->loadTrackModel(m_pModel.get());
        m_pView->show();
        QApplication::processEvents();
    }

    // Rows are selected one by one in the order given, each as its own selection. That order
    // matters for drags: {3, 1} yields the file of row 3 first.
    void selectRows(const QList<int>& rows) {
        m_pView->clearSelection();
        for (int row : rows) {
            m_pView->selectionModel()->select(m_pModel->index(row, 1),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    QList<int> selectedRows() const {
        QList<int> rows;
        for (const QModelIndex& index : m_pView->selectionModel()->selectedRows()) {
            rows.append(index.row());
        }
        // The selection model promises no order, so the rows are sorted to make comparisons
        // stable.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // Lists the names from the top row down, which tells the tracks apart from the row numbers
    // they happen to occupy.
    QString selectedNames() const {
        QStringList names;
        for (int row : selectedRows()) {
            names.append(m_pModel->index(row, 1).data().toString());
        }
        return names.join(" ");
    }

    // A point in the upper (or lower) quarter of a row; a row at the end
    // lies below the last one.
    QPoint pointInRow(int row, bool lowerHalf = false) const {
        // All rows are taken to be as high as the first. With a height of 20 the point lies 5
        // pixels below the row's top, or 15 for the lower half.
        const int height = m_pView->rowHeight(0);
        // The row just past the end has no position of its own, so it is derived from the last row
        // plus one height. The row may be at most rowCount().
        const int top = row < m_pModel->rowCount() ? m_pView->rowViewportPosition(row)
                                                   : m_pView->rowViewportPosition(row - 1) + height;
        return QPoint(20, top + (lowerHalf ? 3 * height / 4 : height / 4));
    }

    QMimeData* selfDragData() {
        // The drag owns its mime data and deletes it on leaving this function, so URLs and text
        // are copied into an object that belongs to the caller.
        std::unique_ptr<QDrag> pDrag(m_pView->createSelectionDrag());
        auto* pData = new QMimeData();
        pData->setUrls(pDrag->mimeData()->urls());
        pData->setText(pDrag->mimeData()->text());
        return pData;
    }

    // Events are processed before returning, so whatever the tick has queued is done when the test
    // checks.
    void setTick(double value) {
        ControlObject::set(ConfigKey("[Master]", "guiTick50ms"), value);
        QApplication::processEvents();
    }

    int playlistId(const QString& name) {
        return collection()->getPlaylistDAO().getPlaylistIdFromName(name);
    }

    std::vector<std::unique_ptr<ControlObject>> m_controls;
    QList<TrackPointer> m_tracks;
    std::unique_ptr<TestTrackModel> m_pModel;
    std::unique_ptr<TestTrackTableView> m_pView;
};

// A block keeps its inner order wherever it goes. Dropping rows 2, 3, 5 onto 8 moves row 2, then 2
// again (the former 3), then 3 (the former 5), and the block ends at 5 to 7. Moving rows 6 and 7
// up to 2 starts from the back: 7 goes first, the former 6 slides to 7 and follows it.
TEST_F(WTrackTableViewTest, ReorderMovesEachRowToTheDropAndSelectsTheBlock) {
    struct Case {
        QList<int> selected;
        int dropRow;
        bool lowerHalf;
        QList<int> moves;
        QList<int> selectedAfter;  // empty: the drop is not accepted
    };
    // The pair of cases on row 3 shows the halves of a row: the upper one means in front of it,
    // which is refused, the lower one behind it, which is accepted although the model moves
    // nothing. Row 10 is the empty space below ten tracks.
    const Case cases[] = {
            {{2, 3, 5}, 8, false, {2, 2, 3}, {5, 6, 7}},
            {{6, 7}, 2, false, {7, 7}, {2, 3}},
            {{3}, 3, false, {}, {}},
            {{3}, 3, true, {3}, {3}},
            {{0, 9}, 10, false, {0, 8}, {8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("rows %1 onto %2").arg(c.selected.size()).arg(c.dropRow).toStdString());
        makeView(TrackModel::CapReorder | TrackModel::CapReceiveDrops);
        selectRows(c.selected);
        QStringList expectedOrder;
        std::unique_ptr<QMimeData> pData(selfDragData());
        QDropEvent event(pointInRow(c.dropRow, c.lowerHalf), Qt::CopyAction, pData.get(),
                Qt::LeftButton, Qt::NoModifier);
        // Cleared explicitly, so an accepted event can only be the handler's doing.
        event.setAccepted(false);
        // The source is passed as an argument, since an event built by hand belongs to no running
        // drag and could not name it.
        m_pView->handleDrop(&event, m_pView.get());

        EXPECT_EQ(c.moves, m_pModel->m_moves);
        EXPECT_EQ(!c.selectedAfter.isEmpty(), event.isAccepted());
        if (!c.selectedAfter.isEmpty()) {
            EXPECT_EQ(c.selectedAfter, selectedRows());
        }
    }
    // The moved tracks themselves: t2 t3 t5 now sit at rows 5 to 7.
    makeView(TrackModel::CapReorder | TrackModel::CapReceiveDrops);
    selectRows({2, 3, 5});
    std::unique_ptr<QMimeData> pData(selfDragData());
    QDropEvent event(pointInRow(8), Qt::CopyAction, pData.get(), Qt::LeftButton, Qt::NoModifier);
    m_pView->handleDrop(&event, m_pView.get());
    // The row numbers alone would also fit if wrong tracks had landed there, so the names are
    // compared as well.
    EXPECT_EQ(QString("t2.mp3 t3.mp3 t5.mp3"), selectedNames());
}

// Four URLs become five files, because the playlist is expanded. They are appended behind the four
// rows and take over the selection from row 1.
TEST_F(WTrackTableViewTest, DropsFromElsewhereAddFilesAndSelectThem) {
    QList<QUrl> resolvedUrls;
    // Both flags start opposite to the expected values, so the checks below fail if the resolver
    // is not called.
    bool resolvedFirstOnly = true;
    bool resolvedPlaylists = false;
    // A playlist stands for two files.
    const auto previous = DragAndDropHelper::setFilesFromUrls(
            [&](const QList<QUrl>& urls, bool firstOnly, bool acceptPlaylists) {
                resolvedUrls = urls;
                resolvedFirstOnly = firstOnly;
                resolvedPlaylists = acceptPlaylists;
                QList<QFileInfo> files;
                for (const QUrl& url : urls) {
                    if (url.path().endsWith(".m3u")) {
                        files << QFileInfo("/new/p1.mp3") << QFileInfo("/new/p2.mp3");
                    } else {
                        files << QFileInfo(url.toLocalFile());
                    }
                }
                return files;
            });

    makeView(TrackModel::CapReorder | TrackModel::CapReceiveDrops, 4);
    selectRows({1});
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/new/a.mp3"), QUrl::fromLocalFile("/new/b.mp3"),
            QUrl::fromLocalFile("/new/c.mp3"), QUrl::fromLocalFile("/new/list.m3u")});
    QDropEvent event(pointInRow(4), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    event.setAccepted(false);
    // A null source stands for a drag from outside this view, so files are added even though the
    // model could reorder.
    m_pView->handleDrop(&event, nullptr);

    EXPECT_TRUE(event.isAccepted());
    EXPECT_FALSE(resolvedFirstOnly);
    EXPECT_TRUE(resolvedPlaylists);
    EXPECT_EQ(QList<QString>({"/new/a.mp3", "/new/b.mp3", "/new/c.mp3", "/new/p1.mp3",
                      "/new/p2.mp3"}),
            m_pModel->m_added);
    EXPECT_EQ(QList<int>({4, 5, 6, 7, 8}), selectedRows());
    EXPECT_TRUE(m_pModel->m_moves.isEmpty());

    // A drag from this view without reordering adds as well, and nothing
    // is selected; a locked model takes nothing.
    makeView(TrackModel::CapReceiveDrops, 4);
    // The dragged file is already row 0 of this model, yet without the reorder bit it is added as
    // a second row and not moved.
    selectRows({0});
    std::unique_ptr<QMimeData> pSelf(selfDragData());
    QDropEvent own(pointInRow(1), Qt::CopyAction, pSelf.get(), Qt::LeftButton, Qt::NoModifier);
    m_pView->handleDrop(&own, m_pView.get());
    EXPECT_EQ(QList<QString>({"/music/t0.mp3"}), m_pModel->m_added);
    EXPECT_TRUE(selectedRows().isEmpty());

    makeView(TrackModel::CapReorder | TrackModel::CapReceiveDrops, 4);
    m_pModel->m_locked = true;
    QDropEvent locked(pointInRow(1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Set to accepted beforehand, so the refusal has to come from the handler.
    locked.setAccepted(true);
    m_pView->handleDrop(&locked, nullptr);
    EXPECT_FALSE(locked.isAccepted());
    EXPECT_TRUE(m_pModel->m_added.isEmpty());

    // The resolver is global and refers to locals of this test, so the former one must be back
    // before they go out of scope.
    DragAndDropHelper::setFilesFromUrls(previous);
}

TEST_F(WTrackTableViewTest, DragsCarryTheSelectedFilesAndOtherTablesRefuseThem) {
    const auto previous = DragAndDropHelper::setFilesFromUrls(
            [](const QList<QUrl>& urls, bool, bool) {
                QList<QFileInfo> files;
                for (const QUrl& url : urls) {
                    files << QFileInfo(url.toLocalFile());
                }
                return files;
            });
    makeView(TrackModel::CapReceiveDrops, 4);
    selectRows({3, 1});
    std::unique_ptr<QDrag> pDrag(m_pView->createSelectionDrag());
    ASSERT_TRUE(pDrag);
    // Row 3 was selected first, so its file leads the list.
    EXPECT_EQ(QList<QUrl>({QUrl::fromLocalFile("/music/t3.mp3"),
                      QUrl::fromLocalFile("/music/t1.mp3")}),
            pDrag->mimeData()->urls());
    EXPECT_EQ(QString("library"), pDrag->mimeData()->text());

    struct Case {
        bool fromLibrary;  // the text "library" of a track table's drag
        bool fromThisView;
        int capabilities;
        bool accepted;
    };
    // Files from outside are welcome. A drag marked as a track table's is accepted only when it
    // comes from this very view and the model can reorder.
    const Case cases[] = {
            {false, false, TrackModel::CapReceiveDrops, true},
            {true, false, TrackModel::CapReceiveDrops, false},
            {true, true, TrackModel::CapReceiveDrops, false},
            {true, true, TrackModel::CapReceiveDrops | TrackModel::CapReorder, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fromLibrary << c.fromThisView << c.capabilities);
        // Changed on the live model without reloading it, so the view has to ask for the
        // capabilities when the drag enters.
        m_pModel->m_capabilities = c.capabilities;
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile("/new/a.mp3")});
        if (c.fromLibrary) {
            data.setText("library");
        }
        QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        m_pView->handleDragEnter(&event, c.fromThisView ? m_pView.get() : nullptr);
        EXPECT_EQ(c.accepted, event.isAccepted());
        // The view's dragging state has to follow the answer: a refused drag must not leave it
        // dragging.
        EXPECT_EQ(c.accepted, m_pView->isDragging());
        // Whatever becomes of the drop, the drag is over.
        QDropEvent drop(pointInRow(1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        m_pView->handleDrop(&drop, c.fromThisView ? m_pView.get() : nullptr);
        EXPECT_FALSE(m_pView->isDragging());
    }
    DragAndDropHelper::setFilesFromUrls(previous);
}

TEST_F(WTrackTableViewTest, SortingKeepsTheSelectedTracks) {
    makeView(0);
    QHeaderView* pHeader = m_pView->horizontalHeader();
    // The first visible column, ascending, by default, sorted once.
    EXPECT_EQ(1, pHeader->sortIndicatorSection());
    EXPECT_EQ(QList<int>({1}), m_pModel->m_sorts);
    // Rows 2 and 7 mirror each other in a table of ten. After the order is reversed the same two
    // rows are selected but hold each other's tracks, so the row check and the name check together
    // show that the selection followed the tracks.
    selectRows({2, 7});
    EXPECT_EQ(QString("t2.mp3 t7.mp3"), selectedNames());

    pHeader->setSortIndicator(1, Qt::DescendingOrder);
    EXPECT_EQ(QString("t9.mp3"), m_pModel->index(0, 1).data().toString());
    EXPECT_EQ(QList<int>({2, 7}), selectedRows());
    EXPECT_EQ(QString("t7.mp3 t2.mp3"), selectedNames());

    // The same model again only sorts; the header stays.
    const int sorts = m_pModel->m_sorts.size();
    // Loading a model again costs exactly one more sort, and the reversed order and the selection
    // survive it.
    m_pView->loadTrackModel(m_pModel.get());
    EXPECT_EQ(pHeader, m_pView->horizontalHeader());
    EXPECT_EQ(sorts + 1, m_pModel->m_sorts.size());
    EXPECT_EQ(QString("t7.mp3 t2.mp3"), selectedNames());
    // Column 0 is internal and column 3 hidden by default according to the model; the location has
    // neither mark and stays visible.
    EXPECT_TRUE(m_pView->isColumnHidden(0));
    EXPECT_TRUE(m_pView->isColumnHidden(3));
    EXPECT_FALSE(m_pView->isColumnHidden(2));
}

// A selection change switches the view to cached covers at once, while the track is announced on a
// tick more than 100 ms after the last change. The second selection at 40 ms restarts the wait:
// the tick at 140 is exactly 100 ms later and still too early, the one at 141 announces.
TEST_F(WTrackTableViewTest, TheSelectedTrackIsAnnouncedOnceAfterAQuietPause) {
    makeView(0, 60);
    QSignalSpy selected(m_pView.get(), &WLibraryTableView::trackSelected);
    QSignalSpy cachedOnly(m_pView.get(), &WLibraryTableView::onlyCachedCoverArt);
    // Loading left the view in its cached-only mode; a quiet tick ends it.
    tarvo::Time::setTestElapsedTime(tarvo::Duration::fromSeconds(20.0));
    setTick(1);
    selected.clear();
    cachedOnly.clear();

    // Times in this test are offsets in milliseconds from 30 seconds.
    const auto at = [](int millis) {
        tarvo::Time::setTestElapsedTime(
                tarvo::Duration::fromSeconds(30.0) + tarvo::Duration::fromMillis(millis));
    };
    at(0);
    selectRows({2});
    ASSERT_EQ(1, cachedOnly.count());
    EXPECT_TRUE(cachedOnly.at(0).at(0).toBool());
    at(40);
    selectRows({1});  // the pause starts again
    at(100);
    setTick(2);
    at(140);
    setTick(3);
    EXPECT_EQ(0, selected.count());
    // The second selection changed nothing here: the view was already in cached-only mode and does
    // not repeat the signal.
    EXPECT_EQ(1, cachedOnly.count());
    at(141);
    setTick(4);
    ASSERT_EQ(1, selected.count());
    EXPECT_EQ(m_pModel->track(1), selected.at(0).at(0).value<TrackPointer>());
    ASSERT_EQ(2, cachedOnly.count());
    EXPECT_FALSE(cachedOnly.at(1).at(0).toBool());
    at(500);
    // Further ticks without a new selection stay silent.
    setTick(5);
    EXPECT_EQ(1, selected.count());

    // Scrolling alone announces nothing, two rows announce no track.
    at(1000);
    m_pView->verticalScrollBar()->setValue(1);
    m_pView->verticalScrollBar()->setValue(0);
    at(1200);
    setTick(6);
    EXPECT_EQ(1, selected.count());
    // Scrolling adds one more pair, cached-only on and then off again after the pause, so the
    // count goes from two to four.
    EXPECT_EQ(4, cachedOnly.count());
    at(2000);
    selectRows({0, 3});
    at(2200);
    setTick(7);
    ASSERT_EQ(2, selected.count());
    // With two rows selected the signal still comes, but carries a null track.
    EXPECT_FALSE(selected.at(1).at(0).value<TrackPointer>());
}

// The position is saved when a search begins from an empty text and restored when the text is
// empty again. Of the values 30, 3 and 5, just the first was set outside a search, so the view
// must return to it.
TEST_F(WTrackTableViewTest, LeavingASearchReturnsToTheFormerScrollPosition) {
    makeView(0, 80);
    QScrollBar* pScrollBar = m_pView->verticalScrollBar();
    ASSERT_GT(pScrollBar->maximum(), 30);
    pScrollBar->setValue(30);
    m_pView->applySearch("t1");
    EXPECT_EQ(QString("t1"), m_pModel->currentSearch());
    pScrollBar->setValue(3);
    // Refining the search keeps the position saved before it.
    m_pView->applySearch("t12");
    pScrollBar->setValue(5);
    m_pView->applySearch("");
    EXPECT_EQ(30, pScrollBar->value());
    EXPECT_TRUE(m_pModel->currentSearch().isEmpty());
}

// A library page that is no table.
class OtherPage : public QWidget, public LibraryView {
  public:
    // Nothing to activate: the page is needed only to take the table's place.
    void activateView() override {
    }
    bool isViewFocused() const override {
        return false;
    }
};

// Whatever moves the table while another page is shown, or while it is
// asked for a page that does not exist, it comes back where it was left.
TEST_F(WTrackTableViewTest, SwitchingPagesKeepsTheTablePosition) {
    makeView(0, 80);
    QScrollBar* pScrollBar = m_pView->verticalScrollBar();
    ASSERT_GT(pScrollBar->maximum(), 30);
    WLibrary library(nullptr);
    ASSERT_TRUE(library.registerView("tracks", m_pView.get()));
    ASSERT_TRUE(library.registerView("other", new OtherPage()));
    // Putting the view into the library makes it a child widget there, while m_pView still owns
    // it. The guard is declared after the library and so runs before its destructor; without
    // taking the view out and clearing its parent it would be deleted twice.
    const auto giveBack = qScopeGuard([this, &library] {
        library.removeWidget(m_pView.get());
        m_pView->setParent(nullptr);
    });
    library.resize(640, 480);
    library.show();
    QApplication::processEvents();

    pScrollBar->setValue(30);
    library.switchToView("other");
    // Stands for anything that scrolls the table while it is hidden. The return has to bring back
    // 30, the value at the moment of switching away.
    pScrollBar->setValue(0);
    library.switchToView("tracks");
    EXPECT_EQ(30, pScrollBar->value());

    // An unknown page still saves the table's position.
    pScrollBar->setValue(20);
    library.switchToView("no such page");
    // The page on display does not change when the name is unknown.
    EXPECT_EQ(m_pView.get(), library.currentWidget());
    pScrollBar->setValue(2);
    m_pView->restoreCurrentModelScrollPosition();
    EXPECT_EQ(20, pScrollBar->value());

    // Asking for the page shown saves and restores: it stays where it is.
    pScrollBar->setValue(7);
    library.switchToView("tracks");
    EXPECT_EQ(7, pScrollBar->value());
}

// The two keys differ in Qt: Key_Return is the main key and Key_Enter the one on the keypad. Other
// keys still reach the table, so Down moves from row 2 to 3.
TEST_F(WTrackTableViewTest, ReturnIsLeftToTheLibraryButEnterActivates) {
    makeView(0, 4);
    m_pView->setCurrentIndex(m_pModel->index(2, 1));
    QSignalSpy activated(m_pView.get(), &QAbstractItemView::activated);
    QTest::keyClick(m_pView.get(), Qt::Key_Return);
    EXPECT_EQ(0, activated.count());
    QTest::keyClick(m_pView.get(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(1, activated.count());
    QTest::keyClick(m_pView.get(), Qt::Key_Down);
    EXPECT_EQ(3, m_pView->currentIndex().row());
}

TEST_F(WTrackTableViewTest, EscapeAnywhereInTheWindowFocusesTheTable) {
    QWidget window;
    auto* pSearch = new QLineEdit(&window);
    // This test builds its own view because the window, as its parent, deletes it. It is moved
    // below the line edit so that the two do not overlap.
    auto* pView = new TestTrackTableView(config(), collection());
    pView->setParent(&window);
    pView->move(0, 40);
    window.show();
    // A widget has the focus only in the active window, so the window is activated before the line
    // edit is asked to take it.
    QApplication::setActiveWindow(&window);
    pSearch->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(pSearch->hasFocus());
    QTest::keyClick(pSearch, Qt::Key_Escape);
    EXPECT_TRUE(pView->hasFocus());
    EXPECT_TRUE(pView->isViewFocused());
}

// Setting 0 loads the clicked track, 1 appends the selection to the queue, 2 puts it in front, and
// 3 leaves player and queue alone. If the model lacks the matching capability, nothing happens
// instead of another action. The queue starts with track 9, which tells front from back: 9, 1, 3
// against 1, 3, 9.
TEST_F(WTrackTableViewTest, DoubleClickFollowsTheTrackLoadAction) {
    struct Case {
        int action;
        int capabilities;
        int loads;
        QList<int> autoDjRows;  // rows of the tracks in the queue afterwards
    };
    const int both = TrackModel::CapLoadToDeck | TrackModel::CapAddToAutoDJ;
    const Case cases[] = {
            {0, both, 1, {9}},
            {0, TrackModel::CapAddToAutoDJ, 0, {9}},
            {1, both, 0, {9, 1, 3}},
            {2, both, 0, {1, 3, 9}},
            {2, TrackModel::CapLoadToDeck, 0, {9}},
            {3, both, 0, {9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.action << " " << c.capabilities);
        makeView(c.capabilities);
        PlaylistDAO& playlists = collection()->getPlaylistDAO();
        // The library outlives the cases, so the queue left by the previous one is removed before
        // a fresh one is created.
        if (playlistId("Auto DJ") != -1) {
            playlists.deletePlaylist(playlistId("Auto DJ"));
        }
        const int autoDj = playlists.createPlaylist("Auto DJ", PlaylistDAO::PLHT_AUTODJ);
        playlists.appendTracksToPlaylist({m_pModel->track(9)->getId()}, autoDj);
        // Written after the view was made, so the view has to look up the setting at the time of
        // the click.
        config()->setValue(ConfigKey("[Library]", "TrackLoadAction"), c.action);
        selectRows({1, 3});
        QSignalSpy loads(m_pView.get(), &WLibraryTableView::loadTrack);
        // The click hits row 3 although row 1 is selected too: loading takes the clicked row,
        // while loadSelection() below takes the first one.
        m_pView->slotMouseDoubleClicked(m_pModel->index(3, 1));
        ASSERT_EQ(c.loads, loads.count());
        if (c.loads) {
            EXPECT_EQ(m_pModel->track(3), loads.at(0).at(0).value<TrackPointer>());
            // The library's navigation loads the first selected row.
            m_pView->loadSelection();
            ASSERT_EQ(2, loads.count());
            EXPECT_EQ(m_pModel->track(1), loads.at(1).at(0).value<TrackPointer>());
        }
        QList<TrackId> expected;
        for (int row : c.autoDjRows) {
            expected.append(m_pModel->track(row)->getId());
        }
        EXPECT_EQ(expected, playlists.getTrackIds(autoDj));
    }
}

// A playing player refuses a track unless the setting is a number other than zero; an absent value
// or text such as "abc" counts as no. The first preview deck takes tracks while playing without
// the setting, the second does not.
TEST_F(WTrackTableViewTest, LoadingToAPlayingPlayerNeedsTheSetting) {
    struct Case {
        const char* group;
        const char* allowSetting;  // null: absent
        bool loads;
    };
    const Case cases[] = {
            {"[Channel1]", nullptr, false},
            {"[Channel1]", "0", false},
            {"[Channel1]", "abc", false},
            {"[Channel1]", "1", true},
            {"[Channel1]", "2", true},
            {"[PreviewDeck1]", nullptr, true},
            {"[PreviewDeck2]", nullptr, false},
            {"[Sampler1]", nullptr, false},
            {"[Channel2]", nullptr, true},  // not playing
    };
    makeView(TrackModel::CapLoadToDeck);
    for (const char* group : {"[Channel1]", "[PreviewDeck1]", "[PreviewDeck2]", "[Sampler1]"}) {
        ControlObject::set(ConfigKey(group, "play"), 1.0);
    }
    selectRows({4, 6});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.group << " " << (c.allowSetting ? c.allowSetting : "-"));
        // Removed for each case, so a value from the one before cannot decide the outcome.
        config()->remove(ConfigKey("[Controls]", "AllowTrackLoadToPlayingDeck"));
        if (c.allowSetting) {
            config()->setValue(ConfigKey("[Controls]", "AllowTrackLoadToPlayingDeck"),
                    QString(c.allowSetting));
        }
        QSignalSpy loads(m_pView.get(), &WLibraryTableView::loadTrackToPlayer);
        m_pView->loadSelectionIntoGroup(c.group, true);
        ASSERT_EQ(c.loads ? 1 : 0, loads.count());
        if (c.loads) {
            // Two rows are selected, but a player takes one track, the upper one.
            EXPECT_EQ(m_pModel->track(4), loads.at(0).at(0).value<TrackPointer>());
            EXPECT_EQ(QString(c.group), loads.at(0).at(1).toString());
            // The flag passed to loadSelectionIntoGroup() has to arrive unchanged as the signal's
            // third argument.
            EXPECT_TRUE(loads.at(0).at(2).toBool());
        }
    }
}

// Compares the whole menu as text for different capability bits, selections and locks. A missing
// capability leaves its entries out, whereas a lock, a playing deck or an unsuitable number of
// rows keeps them and disables them.
TEST_F(WTrackTableViewTest, MenuEntriesFollowTheCapabilities) {
    struct Case {
        const char* name;
        int capabilities;
        QList<int> rows;
        const char* allowSetting;
        QString menu;
    };
    const int loads = TrackModel::CapLoadToDeck | TrackModel::CapLoadToSampler |
            TrackModel::CapLoadToPreviewDeck;
    const int removals = TrackModel::CapRemove | TrackModel::CapRemovePlaylist |
            TrackModel::CapRemoveCrate | TrackModel::CapHide | TrackModel::CapUnhide |
            TrackModel::CapPurge;
    // The placeholders take either nothing or "(off)": %1 is for the lookup that needs a single
    // row, %2 for what changes the BPM and is barred by one locked track in the selection, %3 for
    // unlocking, which needs at least one locked track.
    const QString metadata =
            "Metadata{Import From File Tags, Import From MusicBrainz%1, Export To File Tags, "
            "Cover Art{Choose new cover, Clear cover, Reload from file/folder}}, "
            "Reset{BPM and Beatgrid%2, Hotcues, ReplayGain, Waveform, -, All}, "
            "Change BPM{Double BPM%2, Halve BPM%2, 2/3 BPM%2, 3/4 BPM%2, 4/3 BPM%2, "
            "3/2 BPM%2, -, Lock BPM%2, Unlock BPM%3}";
    const Case cases[] = {
            {"nothing", 0, {1}, nullptr, "Load to{}, -, Open in File Browser"},
            {"loading, deck 2 plays", loads, {1}, nullptr,
                    "Load to{Deck{Deck 1, Deck 2(off), Deck 3, Deck 4}, "
                    "Sampler{Sampler 1(off), Sampler 2}, Preview Deck}, -, "
                    "Open in File Browser"},
            {"loading allowed", loads, {1}, "1",
                    "Load to{Deck{Deck 1, Deck 2, Deck 3, Deck 4}, "
                    "Sampler{Sampler 1(off), Sampler 2}, Preview Deck}, -, "
                    "Open in File Browser"},
            {"loading two rows", loads, {1, 2}, "1",
                    "Load to{Deck{Deck 1(off), Deck 2(off), Deck 3(off), Deck 4(off)}, "
                    "Sampler{Sampler 1(off), Sampler 2(off)}, Preview Deck}, -, "
                    "Open in File Browser"},
            {"queue and containers",
                    TrackModel::CapAddToAutoDJ | TrackModel::CapAddToPlaylist |
                            TrackModel::CapAddToCrate | removals,
                    {1}, nullptr,
                    "Add to Auto DJ Queue (Bottom), Add to Auto DJ Queue (Top), "
                    "Add to Auto DJ Queue (Replace), -, Load to{}, -, Add to Playlist{}, "
                    "Crates{}, Remove, Remove from Playlist, Remove from Crate, -, "
                    "Hide from Library, Unhide from Library, Purge from Library, "
                    "Open in File Browser"},
            {"locked", removals | TrackModel::CapLocked, {1}, nullptr,
                    "Load to{}, -, Remove(off), Remove from Playlist(off), "
                    "Remove from Crate(off), -, Hide from Library(off), "
                    "Unhide from Library(off), Purge from Library(off), Open in File Browser"},
            {"metadata, one row", TrackModel::CapEditMetadata, {1}, nullptr,
                    "Load to{}, -, " + metadata.arg("", "", "(off)") +
                            ", -, Open in File Browser, -, Properties"},
            {"metadata, one of two locked", TrackModel::CapEditMetadata, {1, 2}, nullptr,
                    "Load to{}, -, " + metadata.arg("(off)", "(off)", "") +
                            ", -, Open in File Browser, -, Properties(off)"},
    };
    // Deck 2 and sampler 1 play in all cases. Allowing loads to playing decks enables the deck but
    // not the sampler, and with two rows decks and samplers are all off while the preview deck
    // stays on.
    ControlObject::set(ConfigKey("[Channel2]", "play"), 1.0);
    ControlObject::set(ConfigKey("[Sampler1]", "play"), 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeView(c.capabilities);
        // Row 2 is the locked track. Of the metadata cases just the one selecting rows 1 and 2
        // includes it, so the other shows the menu for an unlocked track.
        m_pModel->track(2)->setBpmLocked(true);
        config()->remove(ConfigKey("[Controls]", "AllowTrackLoadToPlayingDeck"));
        if (c.allowSetting) {
            config()->setValue(
                    ConfigKey("[Controls]", "AllowTrackLoadToPlayingDeck"), QString(c.allowSetting));
        }
        selectRows(c.rows);
        m_pView->populateContextMenu();
        EXPECT_QSTRING_EQ(c.menu, outline(m_pView->contextMenu()));
    }

    // "Play Count" needs its own bit in addition.
    makeView(TrackModel::CapEditMetadata | TrackModel::CapResetPlayed);
    // The expected text has "Play Count" between the beats and the hotcues, an entry missing from
    // the Reset menus above, where the bit was not set.
    selectRows({1});
    m_pView->populateContextMenu();
    EXPECT_QSTRING_EQ("BPM and Beatgrid, Play Count, Hotcues, ReplayGain, Waveform, -, All",
            outline(findMenu(m_pView->contextMenu(), "Reset")));

    // The removal family hands the selected rows to the model.
    makeView(removals);
    selectRows({1, 2});
    m_pView->populateContextMenu();
    for (const char* entry : {"Remove", "Remove from Crate", "Hide from Library",
                 "Unhide from Library", "Purge from Library"}) {
        findAction(m_pView->contextMenu(), entry)->trigger();
    }
    // "Remove" and "Remove from Crate" end in the same model call, hence the first two equal
    // records. Each entry passes both selected rows.
    EXPECT_EQ(QStringList({"remove 2", "remove 2", "hide 2", "unhide 2", "purge 2"}),
            m_pModel->m_calls);
}

// The cover menu's choice goes to every selected track, and a reload
// guesses their covers anew.
TEST_F(WTrackTableViewTest, CoverArtMenuChangesTheSelectedTracksCovers) {
    // Registering the type lets its values pass through signals that are delivered later from a
    // queue.
    qRegisterMetaType<CoverInfoRelative>();
    makeView(TrackModel::CapEditMetadata);
    const auto coverOf = [this](int row) {
        return m_pModel->track(row)->getCoverInfo();
    };
    // Row 3 lies between the two selected rows, so an action that took the range from 2 to 4
    // instead of the selection would show here.
    const CoverInfoRelative untouched = coverOf(3);
    selectRows({2, 4});
    m_pView->populateContextMenu();
    auto* pCoverMenu = qobject_cast<WCoverArtMenu*>(
            findMenu(m_pView->contextMenu(), "Cover Art"));
    ASSERT_TRUE(pCoverMenu);

    CoverInfoRelative chosen;
    chosen.source = CoverInfoRelative::USER_SELECTED;
    chosen.type = CoverInfoRelative::FILE;
    chosen.coverLocation = "front.png";
    chosen.hash = 0x1234;
    // Emitting the signal replaces the file dialog that would otherwise supply the choice.
    emit pCoverMenu->coverInfoSelected(chosen);
    EXPECT_EQ(chosen, coverOf(2));
    EXPECT_EQ(chosen, coverOf(4));
    EXPECT_EQ(untouched, coverOf(3));

    findAction(pCoverMenu, "Clear cover")->trigger();
    for (int row : {2, 4}) {
        EXPECT_EQ(CoverInfoRelative::NONE, coverOf(row).type);
        // A cleared cover still counts as the user's choice. Type and source together tell "no
        // cover wanted" from "none found by guessing".
        EXPECT_EQ(CoverInfoRelative::USER_SELECTED, coverOf(row).source);
    }

    {
        // Without the cover cache nothing is guessed.
        MessageCapture capture;
        findAction(pCoverMenu, "Reload from file/folder")->trigger();
        EXPECT_TRUE(capture.contains("Singleton class has not been created yet"));
        EXPECT_EQ(CoverInfoRelative::USER_SELECTED, coverOf(2).source);
    }

    Singleton<CoverArtCache>::createInstance();
    // Guessing runs on the global thread pool. The guard waits for the workers before destroying
    // the cache, because one still running could reach for it afterwards. It also runs if a check
    // ends the test early.
    const auto destroyCache = qScopeGuard([] {
        QThreadPool::globalInstance()->waitForDone();
        Singleton<CoverArtCache>::destroy();
    });
    // The result arrives in the background, so the test waits for both selected tracks instead of
    // looking at them right away.
    findAction(pCoverMenu, "Reload from file/folder")->trigger();
    // The files do not exist: the guess finds no cover, but it is a guess.
    EXPECT_TRUE(QTest::qWaitFor([&coverOf] {
        return coverOf(2).source == CoverInfoRelative::GUESSED &&
                coverOf(4).source == CoverInfoRelative::GUESSED;
    }));
    EXPECT_EQ(CoverInfoRelative::NONE, coverOf(2).type);
    EXPECT_EQ(untouched, coverOf(3));
}

TEST_F(WTrackTableViewTest, PlaylistEntriesAppendTheSelectionToThePlaylist) {
    makeView(TrackModel::CapAddToPlaylist);
    PlaylistDAO& playlists = collection()->getPlaylistDAO();
    const int b = playlists.createPlaylist("b");
    const int a = playlists.createPlaylist("a");
    playlists.setPlaylistLocked(a, true);
    playlists.createPlaylist("Auto DJ", PlaylistDAO::PLHT_AUTODJ);
    playlists.createPlaylist("B");

    selectRows({3, 5});
    m_pView->populateContextMenu();
    QMenu* pPlaylists = findMenu(m_pView->contextMenu(), "Add to Playlist");
    ASSERT_TRUE(pPlaylists);
    // The submenu is filled when it is about to open, so the test sends that signal in place of a
    // real popup.
    emit pPlaylists->aboutToShow();
    // Capital letters sort before small ones, which puts B ahead of a and b. The locked playlist
    // is listed but disabled, and the Auto DJ queue is left out.
    EXPECT_QSTRING_EQ("B, a(off), b, -, Create New Playlist", outline(pPlaylists));
    // Filled once per opening.
    emit pPlaylists->aboutToShow();
    EXPECT_QSTRING_EQ("B, a(off), b, -, Create New Playlist", outline(pPlaylists));

    findAction(pPlaylists, "b")->trigger();
    // The tracks are appended in row order, and the comparison covers that order too.
    const QList<TrackId> selection = {m_pModel->track(3)->getId(), m_pModel->track(5)->getId()};
    EXPECT_EQ(selection, playlists.getTrackIds(b));

    // Blank and taken names are refused and asked again; cancel adds
    // nothing.
    m_pView->m_playlistNames = QStringList({"   ", "b", "  new  "});
    findAction(pPlaylists, "Create New Playlist")->trigger();
    // Three answers produce two warnings: the spaces trim to an empty name, "b" exists already,
    // and "  new  " trims to a free name that ends the asking.
    EXPECT_EQ(QStringList({"A playlist cannot have a blank name.",
                      "A playlist by that name already exists."}),
            m_pView->m_warnings);
    ASSERT_NE(-1, playlistId("new"));
    EXPECT_EQ(selection, playlists.getTrackIds(playlistId("new")));
    const int count = playlists.playlistCount();
    // An empty list makes the next prompt count as cancelled, so the number of playlists must stay
    // as it was.
    m_pView->m_playlistNames.clear();
    findAction(pPlaylists, "Create New Playlist")->trigger();
    EXPECT_EQ(count, static_cast<int>(playlists.playlistCount()));
}

// The box state sums up the selection: all three tracks in the crate give 2, one of three gives 1,
// none gives 0. A locked crate is listed but disabled.
TEST_F(WTrackTableViewTest, CrateCheckBoxesShowAndChangeMembership) {
    makeView(TrackModel::CapAddToCrate);
    const auto insertCrate = [this](const QString& name, bool locked = false) {
        Crate crate;
        crate.setName(name);
        crate.setLocked(locked);
        CrateId id;
        EXPECT_TRUE(collection()->insertCrate(crate, &id));
        return id;
    };
    const QList<TrackId> selection = {m_pModel->track(0)->getId(), m_pModel->track(1)->getId(),
            m_pModel->track(2)->getId()};
    const CrateId all = insertCrate("all");
    const CrateId some = insertCrate("some");
    insertCrate("none");
    insertCrate("sealed", true);
    ASSERT_TRUE(collection()->addCrateTracks(all, selection));
    ASSERT_TRUE(collection()->addCrateTracks(some, {selection[1]}));

    selectRows({0, 1, 2});
    m_pView->populateContextMenu();
    QMenu* pCrates = findMenu(m_pView->contextMenu(), "Crates");
    ASSERT_TRUE(pCrates);
    emit pCrates->aboutToShow();
    EXPECT_QSTRING_EQ("all[2], none[0], sealed[0](off), some[1], -, Create New Crate",
            outline(pCrates));

    // Finds a box by its label. Separators and plain actions are passed over, and an unknown name
    // gives null.
    const auto checkBox = [pCrates](const QString& name) -> QCheckBox* {
        for (QAction* pAction : pCrates->actions()) {
            auto* pWidgetAction = qobject_cast<QWidgetAction*>(pAction);
            auto* pBox = pWidgetAction ? qobject_cast<QCheckBox*>(pWidgetAction->defaultWidget())
                                       : nullptr;
            if (pBox && pBox->text() == name) {
                return pBox;
            }
        }
        return nullptr;
    };
    // Reads the membership from the database, so the checks cover what was stored and not just
    // what the box displays.
    const auto members = [this](CrateId crate) {
        QSet<TrackId> ids;
        CrateTrackSelectResult tracks = collection()->crates().selectCrateTracksSorted(crate);
        while (tracks.next()) {
            ids.insert(tracks.trackId());
        }
        return ids;
    };

    QCheckBox* pSome = checkBox("some");
    ASSERT_TRUE(pSome);
    pSome->click();
    EXPECT_EQ(Qt::Checked, pSome->checkState());
    // A tristate box would step from unchecked back to partly checked on a later click. Once the
    // user has decided, only all or none make sense, so the third state has to be gone.
    EXPECT_FALSE(pSome->isTristate());
    EXPECT_EQ(QSet<TrackId>(selection.begin(), selection.end()), members(some));
    pSome->click();
    EXPECT_EQ(Qt::Unchecked, pSome->checkState());
    EXPECT_TRUE(members(some).isEmpty());

    checkBox("all")->click();
    EXPECT_TRUE(members(all).isEmpty());

    // A new crate comes from the library's prompt; without one nothing
    // is created.
    findAction(pCrates, "Create New Crate")->trigger();
    int crates = 0;
    CrateSummarySelectResult allCrates = collection()->crates().selectCrateSummaries();
    CrateSummary summary;
    while (allCrates.populateNext(&summary)) {
        ++crates;
    }
    // Just the four crates inserted above.
    EXPECT_EQ(4, crates);
    // The callback returns the id of the crate it made, and the view then adds the selected tracks
    // to it.
    m_pView->setCreateEmptyCrate([&]() { return insertCrate("fresh"); });
    findAction(pCrates, "Create New Crate")->trigger();
    Crate crate;
    ASSERT_TRUE(collection()->crates().readCrateByName("fresh", &crate));
    EXPECT_EQ(QSet<TrackId>(selection.begin(), selection.end()), members(crate.getId()));
}

TEST_F(WTrackTableViewTest, FileBrowserOpensFoldersNeverFiles) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The temporary directory may be reached through a symbolic link. Resolving it first keeps the
    // expected paths equal to the folders the view reports.
    const QString base = QDir(root.path()).canonicalPath();
    ASSERT_TRUE(QDir(base).mkpath("one"));
    ASSERT_TRUE(QDir(base).mkpath("two"));
    for (const char* file : {"one/a.mp3", "one/b.mp3", "two/c.mp3"}) {
        QFile f(base + "/" + QString(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A folder named like a track file must not stand in for its parent.
    ASSERT_TRUE(QDir(base).mkpath("two/gone/d.mp3.d"));

    struct Case {
        QStringList locations;
        QStringList opened;  // relative to the base
    };
    // Two files in one folder open it once. For a missing path the nearest existing folder above
    // is opened: "two/gone" for a missing subfolder, and the base itself when both "three" and
    // "four" are absent. A folder at the track's own path opens its parent.
    const Case cases[] = {
            {{"one/a.mp3", "one/b.mp3", "two/c.mp3"}, {"one", "two"}},
            {{"two/gone/missing/x.mp3"}, {"two/gone"}},
            {{"two/gone/d.mp3.d"}, {"two/gone"}},
            {{"three/four/x.mp3"}, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locations.join(" ").toStdString());
        QList<TrackPointer> tracks;
        for (const QString& location : c.locations) {
            tracks.append(Track::createUncached(QFileInfo(base + "/" + location)));
        }
        // The model is declared before the view, so it is still there when the view is destroyed.
        TestTrackModel model(tracks, 0);
        TestTrackTableView view(config(), collection());
        view.loadTrackModel(&model);
        view.selectAll();
        view.populateContextMenu();
        findAction(view.contextMenu(), "Open in File Browser")->trigger();
        QStringList expected;
        for (const QString& folder : c.opened) {
            // An empty entry stands for the base directory; joining it as usual would leave a
            // slash at the end and fail the comparison.
            expected.append(folder.isEmpty() ? base : base + "/" + folder);
        }
        EXPECT_EQ(expected, view.m_openedFolders);
    }

    // A stored location that is no absolute path opens nothing.
    TestTrackModel model({Track::createUncached(QFileInfo("/music/x.mp3")),
                                 Track::createUncached(QFileInfo("/music/y.mp3"))},
            0);
    // The tracks themselves have absolute locations. The view can open nothing only if it takes
    // the location from the model and rejects both the relative and the empty one.
    model.m_locations = {{0, "relative/x.mp3"}, {1, ""}};
    TestTrackTableView view(config(), collection());
    view.loadTrackModel(&model);
    view.selectAll();
    // Calls the slot by name, without going through the menu.
    QMetaObject::invokeMethod(&view, "slotOpenInFileBrowser");
    EXPECT_TRUE(view.m_openedFolders.isEmpty());
}

TEST_F(WTrackTableViewTest, BpmActionsSkipLockedTracks) {
    makeView(TrackModel::CapEditMetadata, 3);
    for (int row = 0; row < 3; ++row) {
        TrackPointer pTrack = m_pModel->track(row);
        // The grid is made from the track, so its sample rate is set first.
        pTrack->setSampleRate(44100);
        pTrack->setBeats(BeatFactory::makeBeatGrid(*pTrack, 128.0, 0.0));
    }
    m_pModel->track(1)->setBpmLocked(true);
    selectRows({0, 1});

    struct Step {
        int code;
        double bpm0;
    };
    // Halve, 3/2, 4/3, 3/4, double, 2/3. Row 2 is not selected and keeps
    // its grid throughout; row 1 is locked.
    for (const Step& step : {Step{1, 64.0}, Step{5, 96.0}, Step{4, 128.0}, Step{3, 96.0},
                 Step{0, 192.0}, Step{2, 128.0}}) {
        SCOPED_TRACE(step.code);
        QMetaObject::invokeMethod(m_pView.get(), "slotScaleBpm", Q_ARG(int, step.code));
        EXPECT_DOUBLE_EQ(step.bpm0, m_pModel->track(0)->getBpm());
        EXPECT_DOUBLE_EQ(128.0, m_pModel->track(1)->getBpm());
        EXPECT_DOUBLE_EQ(128.0, m_pModel->track(2)->getBpm());
    }

    // Clearing beats spares the locked track too.
    QMetaObject::invokeMethod(m_pView.get(), "slotClearBeats");
    EXPECT_FALSE(m_pModel->track(0)->getBeats());
    EXPECT_TRUE(m_pModel->track(1)->getBeats());

    // Unlocking applies to every selected track.
    m_pView->populateContextMenu();
    findAction(m_pView->contextMenu(), "Unlock BPM")->trigger();
    EXPECT_FALSE(m_pModel->track(1)->isBpmLocked());
    // Enabled states are worked out when the menu is filled, so it must be filled again to reflect
    // the unlocking.
    m_pView->populateContextMenu();
    EXPECT_TRUE(findAction(m_pView->contextMenu(), "BPM and Beatgrid")->isEnabled());
}

// Resetting everything drops beats, replay gain and the cues of the three named types, but a cue
// of another type stays, and so does the play count. That count has an entry of its own, tested
// afterwards. The second track is set up alike and not selected, to show that nothing spills over.
TEST_F(WTrackTableViewTest, ResetAllClearsAnalysisButKeepsThePlayCount) {
    makeView(TrackModel::CapEditMetadata | TrackModel::CapResetPlayed, 2);
    for (int row = 0; row < 2; ++row) {
        TrackPointer pTrack = m_pModel->track(row);
        pTrack->setSampleRate(44100);
        pTrack->setBeats(BeatFactory::makeBeatGrid(*pTrack, 120.0, 0.0));
        for (int type : {Cue::kTypeCue, Cue::kTypeMainCue, Cue::kTypeLoop, 3}) {
            CuePointer pCue = pTrack->createAndAddCue();
            pCue->setType(type);
        }
        pTrack->setReplayGain(tarvo::ReplayGain(0.5, 0.9f));
        PlayCounter counter(7);
        // Marking the track as played raises the count from 7 to 8, the number expected after the
        // reset.
        counter.setPlayedAndUpdateTimesPlayed(true);
        pTrack->setPlayCounter(counter);
    }
    selectRows({0});
    m_pView->populateContextMenu();
    findAction(m_pView->contextMenu(), "All")->trigger();

    const TrackPointer pCleared = m_pModel->track(0);
    EXPECT_FALSE(pCleared->getBeats());
    ASSERT_EQ(1, pCleared->getCuePoints().size());
    EXPECT_EQ(3, pCleared->getCuePoints().first()->getType());
    EXPECT_FALSE(tarvo::ReplayGain::isValidRatio(pCleared->getReplayGain().getRatio()));
    EXPECT_EQ(8, pCleared->getPlayCounter().getTimesPlayed());
    // The unselected track keeps everything.
    EXPECT_TRUE(m_pModel->track(1)->getBeats());
    EXPECT_EQ(4, m_pModel->track(1)->getCuePoints().size());

    findAction(m_pView->contextMenu(), "Play Count")->trigger();
    EXPECT_EQ(0, pCleared->getPlayCounter().getTimesPlayed());
    EXPECT_FALSE(pCleared->getPlayCounter().isPlayed());
    findAction(m_pView->contextMenu(), "Hotcues")->trigger();
    // The other track still has all four cues after a direct hotcue reset as well.
    EXPECT_EQ(4, m_pModel->track(1)->getCuePoints().size());
}

} // namespace

namespace {

// The view over the library's own table model: internal and hidden-by-default
// columns are hidden, and a header click sorts the model's rows.
class WTrackTableViewLibraryModelTest : public LibraryTest {
};

// Adds three tracks whose artists and titles sort in different orders, shows them through the
// library's own model and checks hidden columns, the row order after header changes and the sort
// setting kept by the model.
TEST_F(WTrackTableViewLibraryModelTest, SortsAndHidesThroughTheLibraryModel) {
    TrackDAO& trackDao = collection()->getTrackDAO();
    trackDao.addTracksPrepare();
    // The capital C separates the two ways of comparing: with case it would come first, without
    // case it comes last.
    const QStringList artists = {"b", "C", "a"};
    for (int i = 0; i < artists.size(); ++i) {
        TrackPointer pTrack = Track::createUncached(QFileInfo(QString("/music/%1.mp3").arg(i)));
        pTrack->setArtist(artists.at(i));
        pTrack->setTitle(QString("title %1").arg(2 - i));
        trackDao.addTracksAddTrack(pTrack, false);
    }
    ASSERT_TRUE(trackDao.addTracksFinish(false));

    LibraryTableModel model(nullptr, collection());
    WTrackTableView view(nullptr, config(), collection(), true);
    view.resize(640, 480);
    view.loadTrackModel(&model);
    QApplication::processEvents();

    struct Column {
        ColumnCache::Column column;
        bool hidden;
    };
    const Column columns[] = {
            {ColumnCache::Id, true},
            {ColumnCache::Artist, false},
            {ColumnCache::Title, false},
            {ColumnCache::Location, true},
            {ColumnCache::KeyId, true},
            {ColumnCache::Bpm, false},
    };
    for (const Column& c : columns) {
        EXPECT_EQ(c.hidden, view.isColumnHidden(model.fieldIndex(c.column))) << c.column;
    }

    // Reads the artists from the model row by row, so the checks see the order of the rows
    // themselves.
    const auto artistsShown = [&model] {
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row) {
            shown.append(model.index(row, model.fieldIndex(ColumnCache::Artist)).data().toString());
        }
        return shown;
    };
    // The model's default sort: the artist, ascending, without case.
    EXPECT_EQ(QStringList({"a", "b", "C"}), artistsShown());
    // The titles run against the artists.
    view.horizontalHeader()->setSortIndicator(model.fieldIndex(ColumnCache::Title),
            Qt::AscendingOrder);
    // The titles are "title 2" for b, "title 1" for C and "title 0" for a, so sorting by title
    // gives an order the artist sort cannot produce.
    EXPECT_EQ(QStringList({"a", "C", "b"}), artistsShown());
    view.horizontalHeader()->setSortIndicator(model.fieldIndex(ColumnCache::Title),
            Qt::DescendingOrder);
    EXPECT_EQ(QStringList({"b", "C", "a"}), artistsShown());
    // The latest sort column comes first, with -1 for descending, and the artist stays behind it
    // as the next key. Title was sorted twice but appears once, with its last direction.
    EXPECT_EQ(QString("title -1 artist 1 "), model.getModelSetting("ColumnsSorting"));
}

} // namespace
