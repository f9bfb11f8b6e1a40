/*
 * Drives the sidebar tree with drags, drops, keys, clicks and direct selection, and checks what it
 * asks its model and which rows it opens, selects or reports. The fixture holds two models with
 * the same rows: one implements the feature interface and logs every drag and drop question, the
 * other is a plain item model that shows how the view behaves without that interface. Drag events
 * are passed straight to the view's handlers, while keys and context menus go through Qt's event
 * delivery. Tests of the opening delay also move the real mouse cursor, which is why the fixture
 * waits until the window is exposed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "test/tarvotest.h"
#include "test/unit/trackfileresolver.h"
#include "widget/sidebarfeaturemodel.h"
#include "widget/wlibrarysidebar.h"

namespace {

// Custom roles start above Qt::UserRole so that they cannot clash with the roles Qt uses itself.
constexpr int kAcceptsRole = Qt::UserRole + 1;
constexpr int kTrackTableRole = Qt::UserRole + 2;

// Features as rows: a row whose item has kAcceptsRole takes ".ogg" files;
// a top-level row with kTrackTableRole shows a track table. Records what
// the sidebar asks.
class FeatureModel : public QStandardItemModel, public SidebarFeatureModel {
  public:
    // One entry per URL asked about, so the length of the log tells how far the sidebar went
    // through a list of URLs.
    struct DragMove {
        QString row;
        QUrl url;
    };
    // One entry per drop, with the whole list of URLs. The row is a null string when the index was
    // invalid. The source is only recorded for comparison and is not owned.
    struct Drop {
        QString row;
        QList<QUrl> urls;
        QObject* pSource;
    };

    bool dragMoveAccept(const QModelIndex& index, const QUrl& url) override {
        // Logged before the answer is worked out, so refused questions are in the log too.
        m_dragMoves.push_back({index.data().toString(), url});
        return accepts(index, url);
    }
    bool dropAccept(const QModelIndex& index, const QList<QUrl>& urls, QObject* pSource) override {
        m_drops.push_back({index.data().toString(), urls, pSource});
        // One fitting URL is enough to take the whole drop: a.mp3 with b.ogg is accepted on a
        // playlist.
        for (const QUrl& url : urls) {
            if (accepts(index, url)) {
                return true;
            }
        }
        return false;
    }
    bool hasTrackTable(const QModelIndex& index) const override {
        // An index without a valid parent is a top-level row, so the role has no effect on nested
        // rows.
        return index.isValid() && !index.parent().isValid() &&
                index.data(kTrackTableRole).toBool();
    }

    std::vector<DragMove> m_dragMoves;
    std::vector<Drop> m_drops;

  private:
    // Compares the end of the path with regard to case, and refuses an invalid index whatever the
    // URL.
    static bool accepts(const QModelIndex& index, const QUrl& url) {
        return index.isValid() && index.data(kAcceptsRole).toBool() &&
                url.path().endsWith(QStringLiteral(".ogg"));
    }
};

// The parent takes ownership of the new item. The returned pointer is only for adding children or
// further data.
QStandardItem* addRow(QStandardItem* pParent, const QString& text, bool accepts = false) {
    auto* pItem = new QStandardItem(text);
    pItem->setData(accepts, kAcceptsRole);
    pParent->appendRow(pItem);
    return pItem;
}

// Tracks (a leaf with a track table), Playlists (many playlists), Crates
// (a track table, with a crate that holds a crate).
void fillFeatures(QStandardItemModel* pModel) {
    QStandardItem* pRoot = pModel->invisibleRootItem();
    addRow(pRoot, QStringLiteral("Tracks"))->setData(true, kTrackTableRole);
    QStandardItem* pPlaylists = addRow(pRoot, QStringLiteral("Playlists"));
    // Thirty rows are more than the 150 pixel high view can show, which the scrolling test depends
    // on.
    for (int i = 1; i <= 30; ++i) {
        addRow(pPlaylists, QStringLiteral("Set %1").arg(i), true);
    }
    QStandardItem* pCrates = addRow(pRoot, QStringLiteral("Crates"));
    pCrates->setData(true, kTrackTableRole);
    // The inner call returns Warmup, which becomes the parent of Deep: a branch inside a branch.
    addRow(addRow(pCrates, QStringLiteral("Warmup"), true), QStringLiteral("Deep"), true);
    addRow(pCrates, QStringLiteral("Peak"), true);
}

// A drag reaches a widget only while a real one runs; the tests hand the
// events to the view's handlers as its viewport would.
class DropSidebar : public WLibrarySidebar {
  public:
    using WLibrarySidebar::dragEnterEvent;
    using WLibrarySidebar::dragMoveEvent;
    using WLibrarySidebar::dropEvent;
};

// The caller owns the data, and an event only points to it. A temporary passed as
// urlData(...).get() lives until the end of the full expression, so it outlasts the handler called
// there.
std::unique_ptr<QMimeData> urlData(const QList<QUrl>& urls) {
    auto pData = std::make_unique<QMimeData>();
    pData->setUrls(urls);
    return pData;
}

class WLibrarySidebarTest : public testing::Test {
  protected:
    // Both models get the same rows, so a test can swap them and still look rows up by the same
    // names. The view needs to be on screen before positions and the cursor mean anything.
    WLibrarySidebarTest() {
        fillFeatures(&m_features);
        fillFeatures(&m_plain);
        m_sidebar.setModel(&m_features);
        m_sidebar.resize(200, 150);
        m_sidebar.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_sidebar));
    }

    // Searches all levels of the model the view has now, so look rows up again after setModel():
    // an index of the other model would be wrong for the view. The search stops at the first hit,
    // so the check notices a name that is absent but not one that occurs twice. In the first case
    // the result is an invalid index.
    QModelIndex row(const QString& text) const {
        const QModelIndexList found = m_sidebar.model()->match(
                m_sidebar.model()->index(0, 0), Qt::DisplayRole, text, 1,
                Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(1, found.size()) << qPrintable(text);
        return found.value(0);
    }
    // A row inside a closed branch has no rectangle, so tests that aim at nested rows call
    // expandAll() first.
    QPoint centre(const QModelIndex& index) const {
        return m_sidebar.visualRect(index).center();
    }
    QPoint centre(const QString& text) const {
        return centre(row(text));
    }

    // Positions in viewport coordinates, as the viewport passes them on.
    // Each event starts out ignored and says whether the handler took it.
    bool dragMove(const QPoint& pos, const QMimeData* pData) {
        QDragMoveEvent event(pos, Qt::CopyAction | Qt::MoveAction, pData, Qt::LeftButton,
                Qt::NoModifier);
        event.ignore();
        m_sidebar.dragMoveEvent(&event);
        return event.isAccepted();
    }
    bool drop(const QPoint& pos, const QMimeData* pData) {
        QDropEvent event(QPointF(pos), Qt::CopyAction, pData, Qt::LeftButton, Qt::NoModifier);
        event.ignore();
        m_sidebar.dropEvent(&event);
        return event.isAccepted();
    }
    bool dragEnter(const QMimeData* pData) {
        QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction, pData, Qt::LeftButton,
                Qt::NoModifier);
        event.ignore();
        m_sidebar.dragEnterEvent(&event);
        return event.isAccepted();
    }
    // A drag held over the row: the cursor stays there.
    void hover(const QString& text, const QMimeData* pData) {
        const QPoint pos = centre(text);
        // The cursor has to be on the row as well as the event: the sidebar goes by the cursor
        // when the delay ends, as the test that only moves the cursor away shows.
        QCursor::setPos(m_sidebar.viewport()->mapToGlobal(pos));
        dragMove(pos, pData);
    }
    // Goes through the selection model and not through a click, so it emits no pressed signal and
    // does not disturb the counts of the key tests.
    void select(const QString& text) {
        m_sidebar.selectionModel()->setCurrentIndex(
                row(text), QItemSelectionModel::ClearAndSelect);
    }
    // Gives a null string when nothing is selected, and otherwise the first row only; tests that
    // need exactly one selected row check the count themselves.
    QString selectedRow() const {
        const QModelIndexList rows = m_sidebar.selectionModel()->selectedRows();
        return rows.isEmpty() ? QString() : rows.first().data().toString();
    }
    // The first argument of the pressed signal is the index. Names are read when this runs, not
    // when the signal came, so the model must not change in between.
    static QStringList pressedRows(const QSignalSpy& spy) {
        QStringList rows;
        for (const QList<QVariant>& arguments : spy) {
            rows.append(arguments.at(0).toModelIndex().data().toString());
        }
        return rows;
    }

    // The view is declared last and so destroyed first, while both models still exist.
    FeatureModel m_features;
    QStandardItemModel m_plain;
    DropSidebar m_sidebar;
};

TEST_F(WLibrarySidebarTest, DropGoesToTheFeatureUnderThePointer) {
    const QList<QUrl> urls{QUrl::fromLocalFile("/music/a.mp3"),
            QUrl::fromLocalFile("/music/b.ogg")};
    const auto pData = urlData(urls);

    // Below the last row: the feature model gets an invalid index.
    EXPECT_FALSE(drop(QPoint(5, m_sidebar.viewport()->height() - 2), pData.get()));
    // ASSERT and not EXPECT, because the next line reads the first entry and must not run on an
    // empty log.
    ASSERT_EQ(1u, m_features.m_drops.size());
    EXPECT_TRUE(m_features.m_drops[0].row.isNull());

    m_sidebar.expandAll();
    EXPECT_TRUE(drop(centre("Set 2"), pData.get()));
    // The feature is asked and refuses, which still adds a log entry: the third, after the empty
    // area and Set 2.
    EXPECT_FALSE(drop(centre("Tracks"), pData.get()));
    ASSERT_EQ(3u, m_features.m_drops.size());
    EXPECT_QSTRING_EQ("Set 2", m_features.m_drops[1].row);
    EXPECT_EQ(urls, m_features.m_drops[1].urls);
    // From no widget of this program.
    EXPECT_EQ(nullptr, m_features.m_drops[1].pSource);
    EXPECT_QSTRING_EQ("Tracks", m_features.m_drops[2].row);

    QMimeData text;
    // Plain text that looks like a path is not a URL. The drop is refused without asking the
    // model, so the log stays at three entries.
    text.setText(QStringLiteral("/music/b.ogg"));
    EXPECT_FALSE(drop(centre("Set 2"), &text));
    EXPECT_EQ(3u, m_features.m_drops.size());

    // A model without features takes no drop.
    m_sidebar.setModel(&m_plain);
    m_sidebar.expandAll();
    EXPECT_FALSE(drop(centre("Set 2"), pData.get()));
}

TEST_F(WLibrarySidebarTest, DragMoveAsksTheFeatureForEachUrlUntilOneFits) {
    m_sidebar.expandAll();
    const QUrl mp3 = QUrl::fromLocalFile("/music/a.mp3");
    const QUrl ogg = QUrl::fromLocalFile("/music/b.ogg");
    const QUrl ogg2 = QUrl::fromLocalFile("/music/c.ogg");

    // The first URL is refused and the second fits, so the third is never asked about: two
    // entries.
    EXPECT_TRUE(dragMove(centre("Peak"), urlData({mp3, ogg, ogg2}).get()));
    ASSERT_EQ(2u, m_features.m_dragMoves.size());
    EXPECT_EQ(mp3, m_features.m_dragMoves[0].url);
    EXPECT_EQ(ogg, m_features.m_dragMoves[1].url);
    EXPECT_QSTRING_EQ("Peak", m_features.m_dragMoves[1].row);

    m_features.m_dragMoves.clear();
    // No URL fits on this row, so the sidebar goes through the whole list before it refuses.
    EXPECT_FALSE(dragMove(centre("Tracks"), urlData({mp3, ogg}).get()));
    EXPECT_EQ(2u, m_features.m_dragMoves.size());

    m_features.m_dragMoves.clear();
    QMimeData text;
    text.setText(QStringLiteral("/music/b.ogg"));
    EXPECT_FALSE(dragMove(centre("Peak"), &text));
    EXPECT_TRUE(m_features.m_dragMoves.empty());

    // Any other model: every feature is taken to accept.
    m_sidebar.setModel(&m_plain);
    m_sidebar.expandAll();
    EXPECT_TRUE(dragMove(centre("Tracks"), urlData({mp3}).get()));
}

TEST_F(WLibrarySidebarTest, DragEnterWantsTrackFilesOrPlaylistsOfThem) {
    // Logs the look-ups of track files made while the test runs, so their flags and their number
    // can be checked below.
    TrackFileResolver resolver;
    QTemporaryDir dir;
    const QString playlist = QDir(dir.path()).filePath("set.m3u");
    {
        // The inner block closes the file, which writes its contents to disk before the sidebar
        // reads it.
        QFile file(playlist);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("/music/a.ogg\n/music/b.mp3\n");
    }
    const QString emptyPlaylist = QDir(dir.path()).filePath("empty.m3u");
    {
        QFile file(emptyPlaylist);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A playlist that exists and can be read but names no track file; it must be refused just
        // like a plain text file.
        file.write("/music/notes.txt\n");
    }
    struct Case {
        const char* name;
        QList<QUrl> urls;
        bool accepted;
    };
    const Case cases[] = {
            {"track files", {QUrl::fromLocalFile("/music/a.ogg")}, true},
            {"unsupported then a track",
                    {QUrl::fromLocalFile("/music/notes.txt"), QUrl::fromLocalFile("/music/a.ogg")},
                    true},
            {"a folder", {QUrl::fromLocalFile(dir.path())}, false},
            {"unsupported files only", {QUrl::fromLocalFile("/music/notes.txt")}, false},
            {"a playlist of tracks", {QUrl::fromLocalFile(playlist)}, true},
            {"a playlist without tracks", {QUrl::fromLocalFile(emptyPlaylist)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.accepted, dragEnter(urlData(c.urls).get()));
        // Stops the test if no look-up was made, since back() on an empty list is undefined.
        ASSERT_FALSE(resolver.calls().empty());
        EXPECT_FALSE(resolver.calls().back().firstOnly);
        EXPECT_TRUE(resolver.calls().back().acceptPlaylists);
    }
    // Data without URLs is refused before any look-up, so the number of calls must not grow.
    const size_t calls = resolver.calls().size();
    QMimeData text;
    text.setText(QStringLiteral("/music/a.ogg"));
    EXPECT_FALSE(dragEnter(&text));
    EXPECT_EQ(calls, resolver.calls().size());
}

TEST_F(WLibrarySidebarTest, BranchUnderAHeldDragTogglesAfterTheDelay) {
    const auto pData = urlData({QUrl::fromLocalFile("/music/b.ogg")});
    const QModelIndex playlists = row("Playlists");

    hover("Playlists", pData.get());
    EXPECT_FALSE(m_sidebar.isExpanded(playlists));
    // Polls for up to two seconds, so a slow machine does not fail the test as a fixed wait would.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_sidebar.isExpanded(playlists); }, 2000));
    // The timer fires once.
    QTest::qWait(400);
    EXPECT_TRUE(m_sidebar.isExpanded(playlists));

    // Back onto the open branch: it closes.
    hover("Tracks", pData.get());
    // Passing over Tracks first makes Playlists a newly entered row again, which starts the delay
    // anew. Tracks has no children, so nothing opens there.
    hover("Playlists", pData.get());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_sidebar.isExpanded(playlists); }, 2000));
}

TEST_F(WLibrarySidebarTest, MovingToAnotherRowRestartsTheDelay) {
    const auto pData = urlData({QUrl::fromLocalFile("/music/b.ogg")});
    const QModelIndex playlists = row("Playlists");
    const QModelIndex crates = row("Crates");

    // Started before the first hover, so the measured time is never shorter than the time the drag
    // was really held.
    QElapsedTimer held;
    held.start();
    hover("Playlists", pData.get());
    QTest::qWait(100);
    hover("Crates", pData.get());
    // The checks that nothing has opened yet hold only if the machine kept pace. The two waits add
    // up to 200 ms, under the limit of 240; on a slower run those checks are skipped instead of
    // failing for no reason.
    const bool movedInTime = held.elapsed() < 240;
    QTest::qWait(100);
    if (movedInTime && held.elapsed() < 240) {
        EXPECT_FALSE(m_sidebar.isExpanded(crates));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_sidebar.isExpanded(crates); }, 2000));
    // If the move to Crates came late, Playlists may rightly have opened before it, so this is
    // checked only when the move was in time.
    if (movedInTime) {
        EXPECT_FALSE(m_sidebar.isExpanded(playlists));
    }
}

TEST_F(WLibrarySidebarTest, LeavingTheViewportBeforeTheDelayOpensNothing) {
    const auto pData = urlData({QUrl::fromLocalFile("/music/b.ogg")});
    hover("Playlists", pData.get());
    // Only the cursor moves; the view gets no leave or move event. It has to look at the cursor
    // itself when the delay ends.
    QCursor::setPos(m_sidebar.viewport()->mapToGlobal(QPoint(-50, -50)));
    QTest::qWait(500);
    EXPECT_FALSE(m_sidebar.isExpanded(row("Playlists")));
}

TEST_F(WLibrarySidebarTest, UpAndDownActivateTheNewRowAtOnce) {
    QSignalSpy pressed(&m_sidebar, &QAbstractItemView::pressed);
    select("Tracks");
    QTest::keyClick(&m_sidebar, Qt::Key_Down);
    EXPECT_QSTRING_EQ("Playlists", selectedRow());
    QTest::keyClick(&m_sidebar, Qt::Key_Down);
    EXPECT_QSTRING_EQ("Crates", selectedRow());
    QTest::keyClick(&m_sidebar, Qt::Key_Up);
    // Each arrow key emits one pressed signal for the row it arrives at. Tracks is absent because
    // select() does not emit the signal. The branches are closed, so Down goes from Playlists
    // straight to Crates.
    EXPECT_EQ((QStringList{"Playlists", "Crates", "Playlists"}), pressedRows(pressed));

    // Other keys are the tree's: Right opens, without activating.
    QTest::keyClick(&m_sidebar, Qt::Key_Right);
    EXPECT_TRUE(m_sidebar.isExpanded(row("Playlists")));
    EXPECT_EQ(3, pressed.size());
}

TEST_F(WLibrarySidebarTest, ReturnActivatesAndTogglesTheSelectedBranch) {
    QSignalSpy pressed(&m_sidebar, &QAbstractItemView::pressed);
    const QModelIndex playlists = row("Playlists");

    // Nothing is selected yet, so Return has no row to activate and emits nothing.
    QTest::keyClick(&m_sidebar, Qt::Key_Return);
    EXPECT_EQ(0, pressed.size());

    select("Playlists");
    QTest::keyClick(&m_sidebar, Qt::Key_Return);
    EXPECT_TRUE(m_sidebar.isExpanded(playlists));
    QTest::keyClick(&m_sidebar, Qt::Key_Return);
    EXPECT_FALSE(m_sidebar.isExpanded(playlists));
    // Return emits the signal on opening and on closing alike, hence the same row twice.
    EXPECT_EQ((QStringList{"Playlists", "Playlists"}), pressedRows(pressed));

    // The keypad's Enter is not Return.
    QTest::keyClick(&m_sidebar, Qt::Key_Enter);
    EXPECT_FALSE(m_sidebar.isExpanded(playlists));
    EXPECT_EQ(2, pressed.size());
}

TEST_F(WLibrarySidebarTest, LeafItemSelected) {
    // With no selection there is no leaf either, so the answer is false and not an error.
    EXPECT_FALSE(m_sidebar.isLeafItemSelected());
    m_sidebar.expandAll();
    struct Case {
        const char* row;
        bool features;
        bool leaf;
    };
    // A row counts as a leaf if it has no children or if the feature model gives it a track table.
    // Crates has children, so it is a leaf only with the feature model; Warmup has a child and no
    // table, while Deep inside it has neither.
    for (const Case& c : {Case{"Tracks", true, true},
                 Case{"Set 3", true, true},
                 Case{"Crates", true, true},
                 Case{"Playlists", true, false},
                 Case{"Warmup", true, false},
                 Case{"Deep", true, true},
                 Case{"Crates", false, false},
                 Case{"Tracks", false, true}}) {
        SCOPED_TRACE(std::string(c.row) + (c.features ? " (features)" : " (plain)"));
        m_sidebar.setModel(c.features ? static_cast<QAbstractItemModel*>(&m_features)
                                      : &m_plain);
        // The row is looked up after the model was set, so the index belongs to the model of this
        // case.
        select(c.row);
        EXPECT_EQ(c.leaf, m_sidebar.isLeafItemSelected());
    }
}

TEST_F(WLibrarySidebarTest, SelectIndexOpensTheBranchAndScrollsToTheRow) {
    // The branch is still closed and the row lies far below the visible part, so both the opening
    // and the scrolling are needed to reach it.
    const QModelIndex target = row("Set 28");
    m_sidebar.selectIndex(target);
    EXPECT_TRUE(m_sidebar.isExpanded(row("Playlists")));
    EXPECT_QSTRING_EQ("Set 28", selectedRow());
    EXPECT_EQ(1, m_sidebar.selectionModel()->selectedRows().size());
    // The whole rectangle has to be inside the viewport; a row that is only partly visible does
    // not count.
    EXPECT_TRUE(m_sidebar.viewport()->rect().contains(m_sidebar.visualRect(target)));

    // Selected alone, in a new selection model each time.
    m_sidebar.selectIndex(row("Tracks"));
    EXPECT_QSTRING_EQ("Tracks", selectedRow());
    EXPECT_EQ(1, m_sidebar.selectionModel()->selectedRows().size());
}

TEST_F(WLibrarySidebarTest, SelectIndexLetsThePreviousSelectionModelGo) {
    // The guarded pointer turns null when the object is deleted, so the end of the test can tell
    // without touching freed memory.
    QPointer<QItemSelectionModel> pFirst = m_sidebar.selectionModel();
    for (int i = 0; i < 5; ++i) {
        m_sidebar.selectIndex(row("Tracks"));
    }
    // Objects handed to deleteLater() wait for an event loop that the test does not return to, so
    // their deletion is carried out here by hand. The null receiver means all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pFirst.isNull());
    // Five selections must leave just the current selection model as a child of the view; any that
    // were not released would add up here.
    EXPECT_EQ(1,
            m_sidebar.findChildren<QItemSelectionModel*>(QString(), Qt::FindDirectChildrenOnly)
                    .size());
}

TEST_F(WLibrarySidebarTest, RightClickReportsTheRowAndScreenPosition) {
    QSignalSpy rightClicked(&m_sidebar, &WLibrarySidebar::rightClicked);
    struct Case {
        QPoint pos;
        QString row;
    };
    for (const Case& c : {Case{centre("Crates"), "Crates"},
                 Case{QPoint(5, m_sidebar.viewport()->height() - 2), QString()}}) {
        // The offset is arbitrary and does not match where the window really is. That shows the
        // signal passes on the event's own global position instead of one worked out from the
        // view.
        const QPoint global(c.pos + QPoint(1000, 2000));
        QContextMenuEvent event(QContextMenuEvent::Mouse, c.pos, global);
        // Sent to the viewport, as a real click would be; the scroll area then passes it to the
        // view's handler with the position still in viewport coordinates.
        QApplication::sendEvent(m_sidebar.viewport(), &event);
        ASSERT_FALSE(rightClicked.isEmpty());
        // Taking the entry out empties the spy, so the check above fails in the next round if that
        // click reports nothing.
        const QList<QVariant> arguments = rightClicked.takeLast();
        EXPECT_EQ(global, arguments.at(0).toPoint());
        const QModelIndex index = arguments.at(1).toModelIndex();
        // A click below the last row is reported too, with an invalid index, whose text is empty.
        EXPECT_EQ(!c.row.isEmpty(), index.isValid());
        EXPECT_QSTRING_EQ(c.row, index.data().toString());
    }
}

} // namespace
