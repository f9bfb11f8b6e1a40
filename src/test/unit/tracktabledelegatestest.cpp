/*
 * Checks the item delegates of a track table (rating stars, BPM, preview button and cover art) by
 * driving them through a fake model and a bare table view. The tests mostly emit the view's
 * signals or call the delegate directly, then read the outcome from the model, from control
 * objects, from signal spies or from painted pixels. Two fixtures carry the shared state: one
 * holds a four-column model with its view, which the preview tests extend with deck controls and
 * tracks; the other builds a cover table anew for each use around a singleton cover cache. Cover
 * loads answer asynchronously, so those tests create their spies before painting and then run the
 * event loop until an answer or a timeout.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include "control/controlobject.h"
#include "library/bpmdelegate.h"
#include "library/coverartcache.h"
#include "library/coverartdelegate.h"
#include "library/previewbuttondelegate.h"
#include "library/stardelegate.h"
#include "library/stareditor.h"
#include "library/starrating.h"
#include "mixer/playerinfo.h"
#include "test/tarvotest.h"
#include "test/unit/faketrackmodel.h"
#include "test/unit/eventwait.h"
#include "test/unit/screenshot.h"
#include "track/coverartutils.h"
#include "track/track.h"

namespace {

// A table view with the signals of the library's track table that the
// delegates find by name.
class TrackTableStandIn : public QTableView {
    Q_OBJECT
  signals:
    // Q_OBJECT in a source file needs the moc include at the end of this file; without it the
    // signals have no definition and linking fails.
    void loadTrackToPlayer(TrackPointer pTrack, QString group, bool play);
    void onlyCachedCoverArt(bool onlyCached);
};

// A fake track model whose rows hold the given tracks.
class TracksModel : public FakeTrackModel {
  public:
    using FakeTrackModel::FakeTrackModel;

    // QList::value gives a null pointer for a row beyond the list, so a model whose m_tracks was
    // left empty answers null for every row instead of asserting.
    TrackPointer getTrack(const QModelIndex& index) const override {
        return index.isValid() ? m_tracks.value(index.row()) : TrackPointer();
    }

    QList<TrackPointer> m_tracks;
};

// Takes a position local to the widget and derives the global one from it, so the two agree.
// sendEvent delivers before it returns and does not take ownership, which is why the event can
// live on the stack and callers can check the result on the next line.
void sendMouse(QWidget* pWidget, QEvent::Type type, QPoint position,
        Qt::MouseButton button = Qt::NoButton, Qt::MouseButtons buttons = Qt::NoButton) {
    QMouseEvent event(type, QPointF(position), QPointF(pWidget->mapToGlobal(position)), button,
            buttons, Qt::NoModifier);
    QApplication::sendEvent(pWidget, &event);
}

class TrackTableDelegatesTest : public TarvoTest {
  protected:
    // Columns are addressed by index throughout: 0 title, 1 rating, 2 BPM, 3 preview. The values
    // differ by row so that a mix-up shows: row 1 holds "Track 2", two stars and 121.5 BPM.
    TrackTableDelegatesTest()
            : m_model({{"Title", "title", 100}, {"Rating", "rating", 100},
                              {"BPM", "bpm", 100}, {"Preview", "preview", 50}},
                      3) {
        qRegisterMetaType<TrackPointer>();
        for (int row = 0; row < 3; ++row) {
            m_model.setData(m_model.index(row, 0), QStringLiteral("Track %1").arg(row + 1));
            m_model.setData(m_model.index(row, 1), QVariant::fromValue(StarRating(row + 1)));
            m_model.setData(m_model.index(row, 2), 120.5 + row);
            m_model.setData(m_model.index(row, 3), false);
        }
        // The view does not own the model. It is declared after the model and so destroyed before
        // it; swapping the two members would leave the view with a dead model for a while.
        m_view.setModel(&m_model);
        m_view.setMouseTracking(true);
        m_view.resize(420, 150);
    }

    TracksModel m_model;
    TrackTableStandIn m_view;
};

TEST_F(TrackTableDelegatesTest, StarEditorPicksTheStarUnderThePointer) {
    StarEditor editor(nullptr, &m_view, m_model.index(0, 1), QStyleOptionViewItem());
    editor.setStarRating(StarRating(2, 5));
    EXPECT_EQ(QSize(75, 15), editor.sizeHint());
    editor.resize(editor.sizeHint());
    struct Case {
        int x;
        int star;
    };
    // Below 5 % of 75 pixels clears; each 15 pixels is one more star; at
    // and beyond the last place nothing.
    for (const Case c : {Case{0, 0}, Case{3, 0}, Case{4, 1}, Case{14, 1}, Case{15, 2},
                 Case{20, 2}, Case{74, 5}, Case{75, 0}, Case{200, 0}}) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(c.star, editor.starAtPosition(c.x));
        // Resets the count before the move, so that the result of the former case, such as the 2
        // left by x = 15 before x = 20, can't pass for this one's.
        editor.setStarRating(StarRating(-1, 5));
        sendMouse(&editor, QEvent::MouseMove, QPoint(c.x, 7));
        EXPECT_EQ(c.star, editor.starRating().starCount());
    }

    // 40 / 15 is 2, so the pointer is in the third place. The count must be non-zero here, or the
    // leave event below would prove nothing by clearing it.
    sendMouse(&editor, QEvent::MouseMove, QPoint(40, 7));
    EXPECT_EQ(3, editor.starRating().starCount());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&editor, &leave);
    EXPECT_EQ(0, editor.starRating().starCount());
}

TEST_F(TrackTableDelegatesTest, StarEditorFollowsThePointerAndWritesBack) {
    auto* pDelegate = new StarDelegate(&m_view);
    m_view.setItemDelegateForColumn(1, pDelegate);
    m_view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));

    const QModelIndex first = m_model.index(0, 1);
    const QModelIndex second = m_model.index(1, 1);
    // Emitting entered() directly replaces a real hover, which keeps the test independent of where
    // the mouse pointer is on the screen.
    emit m_view.entered(first);
    EXPECT_TRUE(m_view.isPersistentEditorOpen(first));
    // The editor moves with the pointer; another column closes it.
    emit m_view.entered(second);
    EXPECT_FALSE(m_view.isPersistentEditorOpen(first));
    EXPECT_TRUE(m_view.isPersistentEditorOpen(second));
    emit m_view.entered(m_model.index(1, 0));
    EXPECT_FALSE(m_view.isPersistentEditorOpen(second));

    emit m_view.entered(second);
    // indexWidget() returns the open persistent editor of the cell, and the cast gives null if the
    // delegate made some other widget. The editor was closed above, so it has to be reopened
    // first.
    auto* pEditor = qobject_cast<StarEditor*>(m_view.indexWidget(second));
    ASSERT_TRUE(pEditor);
    // The editor starts from the cell's rating.
    EXPECT_EQ(2, pEditor->starRating().starCount());
    // The move picks the rating and the release commits it: 50 / 15 is 3, so the fourth star is
    // chosen and the cell goes from 2 to 4. The check reads the model, not the editor, to cover
    // the whole way back.
    sendMouse(pEditor, QEvent::MouseMove, QPoint(50, 5));
    sendMouse(pEditor, QEvent::MouseButtonRelease, QPoint(50, 5), Qt::LeftButton);
    ASSERT_TRUE(second.data().canConvert<StarRating>());
    EXPECT_EQ(4, second.data().value<StarRating>().starCount());
    // Other rows keep theirs.
    EXPECT_EQ(1, first.data().value<StarRating>().starCount());
    EXPECT_EQ(QSize(75, 15), pDelegate->sizeHint(QStyleOptionViewItem(), first));
}

TEST_F(TrackTableDelegatesTest, BpmEditorIsAPreciseSpinBox) {
    auto* pDelegate = new BPMDelegate(&m_view);
    m_view.setItemDelegateForColumn(2, pDelegate);
    // The check box is found by its object name among the view's children, where it appears once
    // the delegate exists. It has to stay hidden, as it would otherwise show on top of the table.
    auto* pCheckBox = m_view.findChild<QCheckBox*>(QStringLiteral("LibraryBPMButton"));
    ASSERT_TRUE(pCheckBox);
    EXPECT_TRUE(pCheckBox->isHidden());

    const QModelIndex index = m_model.index(0, 2);
    // The viewport is the editor's parent, but the unique_ptr deletes it at the end of the test,
    // before the view goes. A deleted child leaves its parent's list, so it is not deleted twice.
    std::unique_ptr<QWidget> pEditor(
            pDelegate->createEditor(m_view.viewport(), QStyleOptionViewItem(), index));
    auto* pSpinBox = qobject_cast<QDoubleSpinBox*>(pEditor.get());
    ASSERT_TRUE(pSpinBox);
    EXPECT_EQ(QStringLiteral("LibraryBPMSpinBox"), pSpinBox->objectName());
    EXPECT_FALSE(pSpinBox->hasFrame());
    EXPECT_EQ(0.0, pSpinBox->minimum());
    EXPECT_EQ(1000.0, pSpinBox->maximum());
    EXPECT_EQ(8, pSpinBox->decimals());
    EXPECT_DOUBLE_EQ(1e-8, pSpinBox->singleStep());

    pDelegate->setEditorData(pSpinBox, index);
    EXPECT_DOUBLE_EQ(120.5, pSpinBox->value());
    struct Case {
        double typed;
        double stored;
    };
    // Eight decimals are kept; the range clamps.
    for (const Case c : {Case{128.12345678, 128.12345678}, Case{1500.0, 1000.0},
                 Case{-3.0, 0.0}}) {
        // Each value makes the full trip from spin box through setModelData() to the model. 1500.0
        // is already clamped to 1000.0 by setValue(), so the model never sees the typed number.
        SCOPED_TRACE(c.typed);
        pSpinBox->setValue(c.typed);
        pDelegate->setModelData(pSpinBox, &m_model, index);
        EXPECT_DOUBLE_EQ(c.stored, index.data(Qt::EditRole).toDouble());
    }
}

TEST_F(TrackTableDelegatesTest, TableOfDelegatesScreenshot) {
    m_view.setItemDelegateForColumn(1, new StarDelegate(&m_view));
    m_view.setItemDelegateForColumn(2, new BPMDelegate(&m_view));
    for (int row = 0; row < 3; ++row) {
        // Only the middle row is checked, so the screenshot shows both states of the BPM column.
        m_model.setData(m_model.index(row, 2), row == 1 ? Qt::Checked : Qt::Unchecked,
                Qt::CheckStateRole);
    }
    // Selects the last row, which leaves the first row, measured below, on its plain background.
    m_view.selectRow(2);
    const QImage image = m_view.grab().toImage();
    saveScreenshot(image, QStringLiteral("track-table-delegates"));

    // Row 3 has three stars in the rating column: each star inks many
    // pixels of its place, a diamond a few.
    const QRect cell = m_view.visualRect(m_model.index(0, 1));
    // visualRect() is in viewport coordinates, while grab() takes in the whole view with its
    // headers. Without the mapping the pixels would be read too far up and to the left.
    const QPoint origin = m_view.viewport()->mapTo(&m_view, cell.topLeft());
    // Counts the pixels in one star's 15-pixel-wide place that differ from the background; place 2
    // covers x from 30 to 44 of the cell. The background is sampled near the cell's top right
    // corner, so the stars must not reach that far. Positions are used as image pixels one to one,
    // which presumes a device pixel ratio of 1.
    auto inkAt = [&image, origin, &cell](int place) {
        int ink = 0;
        const QColor background = image.pixelColor(origin + QPoint(cell.width() - 2, 1));
        for (int y = 0; y < cell.height(); ++y) {
            for (int x = place * 15; x < place * 15 + 15; ++x) {
                if (image.pixelColor(origin + QPoint(x, y)) != background) {
                    ++ink;
                }
            }
        }
        return ink;
    };
    // Row 1: one star and four diamonds.
    EXPECT_GT(inkAt(0), 30);
    for (int place = 1; place < 5; ++place) {
        SCOPED_TRACE(place);
        // A lower and an upper bound together tell a diamond from both an empty place and a star:
        // 1 to 19 pixels here, more than 30 for the star.
        EXPECT_GT(inkAt(place), 0);
        EXPECT_LT(inkAt(place), 20);
    }
}

class PreviewButtonDelegateTest : public TrackTableDelegatesTest {
  protected:
    // The two controls play the part of the preview deck's own, so a test can set the play state
    // and read back what a click wrote.
    PreviewButtonDelegateTest()
            : m_play(ConfigKey(kGroup, QStringLiteral("play"))),
              m_cueGotoAndPlay(ConfigKey(kGroup, QStringLiteral("cue_gotoandplay"))) {
        for (int row = 0; row < 3; ++row) {
            // The list position is the row number, as getTrack() looks tracks up by row. Nothing
            // is written at these paths; the tests only need three distinct tracks.
            m_model.m_tracks.append(Track::createUncached(
                    QFileInfo(m_dir.filePath(QStringLiteral("track%1.ogg").arg(row)))));
        }
    }
    ~PreviewButtonDelegateTest() override {
        // PlayerInfo is a singleton that outlives the test. Clearing the deck's track keeps it
        // from leaking into the next test.
        PlayerInfo::instance().setTrackInfo(kGroup, TrackPointer());
    }

    static inline const QString kGroup = QStringLiteral("[PreviewDeck1]");
    QTemporaryDir m_dir;
    ControlObject m_play;
    ControlObject m_cueGotoAndPlay;
};

TEST_F(PreviewButtonDelegateTest, ButtonLoadsRestartsOrStops) {
    auto* pDelegate = new PreviewButtonDelegate(&m_view, 3);
    m_view.setItemDelegateForColumn(3, pDelegate);
    QSignalSpy loads(&m_view, &TrackTableStandIn::loadTrackToPlayer);

    const QModelIndex cell = m_model.index(1, 3);
    emit m_view.entered(cell);
    auto* pButton = qobject_cast<LibraryPreviewButton*>(m_view.indexWidget(cell));
    ASSERT_TRUE(pButton);
    EXPECT_EQ(QStringLiteral("LibraryPreviewButton"), pButton->objectName());
    EXPECT_FALSE(pButton->isChecked());

    // Another row's track: load it and play.
    PlayerInfo::instance().setTrackInfo(kGroup, m_model.m_tracks[0]);
    // The deck is playing, yet the click must load and not stop, because the playing track belongs
    // to row 0 and the button to row 1.
    m_play.set(1.0);
    pButton->click();
    ASSERT_EQ(1, loads.count());
    EXPECT_EQ(m_model.m_tracks[1], loads[0][0].value<TrackPointer>());
    EXPECT_EQ(kGroup, loads[0][1].toString());
    EXPECT_TRUE(loads[0][2].toBool());

    // Its own track while it plays: stop; then again from the cue point.
    PlayerInfo::instance().setTrackInfo(kGroup, m_model.m_tracks[1]);
    // The fixture filled this cell with false; it is now true, in line with the deck holding this
    // row's track.
    m_model.setData(cell, true);
    pButton->click();
    // The first click only sets play to 0. That makes the second click find the deck stopped with
    // the same track, so it triggers cue_gotoandplay and leaves the load count at 1.
    EXPECT_EQ(0.0, m_play.get());
    EXPECT_EQ(0.0, m_cueGotoAndPlay.get());
    pButton->click();
    EXPECT_EQ(1.0, m_cueGotoAndPlay.get());
    EXPECT_EQ(1, loads.count());

    // The button shows the deck's play state for its own track.
    m_play.set(1.0);
    // No events are run between setting the control and this check, so the button has to follow
    // the control directly and not through a queued call.
    EXPECT_TRUE(pButton->isChecked());
    m_play.set(0.0);
    EXPECT_FALSE(pButton->isChecked());

    // Leaving the column closes the button.
    emit m_view.entered(m_model.index(1, 0));
    EXPECT_FALSE(m_view.isPersistentEditorOpen(cell));
}

// The cover column over a model with the cover fields, its image files in
// a temporary folder and the cover cache.
class CoverArtDelegateTest : public TarvoTest {
  protected:
    CoverArtDelegateTest()
            : m_pCache(Singleton<CoverArtCache>::createInstance()) {
        // The pixmap cache is shared by the whole process. A cover left there by an earlier test
        // could be drawn at once, and the load that a test waits for would never start.
        QPixmapCache::clear();
        qRegisterMetaType<CoverInfoRelative>();
    }
    ~CoverArtDelegateTest() override {
        // Loads still running answer into the cache before it goes.
        runEventsFor(100);
        // The delegate goes before the view. Deleted first, it leaves the view's child list; in
        // the other order the view would delete it and the unique_ptr would do so a second time.
        // The cache goes last, when nothing that uses it is left.
        m_pDelegate.reset();
        m_pView.reset();
        Singleton<CoverArtCache>::destroy();
        QPixmapCache::clear();
    }

    // One table row. Rows that name the same image share one file, and the colour counts only for
    // the row that first writes it.
    struct Row {
        int type;
        QString image; // empty: none written
        QColor color;
    };

    // Columns: coverart, source, type, location, hash, location, id.
    void makeTable(const QList<Row>& rows, bool withHash = true) {
        // Without withHash the fifth column loses its coverart_hash name but keeps its place, so
        // the fixed column numbers used for setData() below stay right.
        QList<FakeTrackModel::Column> columns = {{"Cover", "coverart", 100},
                {"Source", "coverart_source", 10}, {"Type", "coverart_type", 10},
                {"Cover location", "coverart_location", 10},
                {"Hash", withHash ? "coverart_hash" : "", 10}, {"Location", "location", 10},
                {"Id", "id", 10}};
        // The view owns its delegate as its child.
        m_pDelegate.reset();
        m_pView.reset();
        // Assigning here destroys the former model, which is possible only because the view using
        // it has just been released.
        m_pModel = std::make_unique<TracksModel>(columns, rows.size());
        for (int row = 0; row < rows.size(); ++row) {
            const Row& r = rows[row];
            quint16 hash = 0;
            QString path = m_dir.filePath(r.image.isEmpty() ? QStringLiteral("gone.png") : r.image);
            // An existing file is kept, both for a second row of the same name and for a later
            // makeTable() in the same test.
            if (!r.image.isEmpty() && !QFileInfo::exists(path)) {
                QImage image(200, 200, QImage::Format_RGB32);
                image.fill(r.color);
                EXPECT_TRUE(image.save(path));
            }
            if (QFileInfo::exists(path)) {
                // Taken from the file as read back, so rows sharing an image get equal hashes,
                // which is what lets one load serve them all.
                hash = CoverArtUtils::calculateHash(QImage(path));
            } else {
                // A missing file still gets a non-zero hash, different for each row: row 0 has
                // 1000, row 1 has 1001. The row thus looks as if it had a cover, and a load is
                // tried and fails.
                hash = static_cast<quint16>(1000 + row);
            }
            m_pModel->setData(m_pModel->index(row, 1), CoverInfoRelative::GUESSED);
            m_pModel->setData(m_pModel->index(row, 2), r.type);
            m_pModel->setData(m_pModel->index(row, 3), path);
            m_pModel->setData(m_pModel->index(row, 4), hash);
            m_pModel->setData(m_pModel->index(row, 5), m_dir.filePath(QStringLiteral("t.mp3")));
            m_pModel->setData(m_pModel->index(row, 6), row + 1);
        }
        m_pView = std::make_unique<TrackTableStandIn>();
        m_pView->setModel(m_pModel.get());
        m_pDelegate = std::make_unique<CoverArtDelegate>(m_pView.get());
        m_pView->setItemDelegateForColumn(0, m_pDelegate.get());
    }

    // Paints the row's cover cell into a 100 x 100 image.
    QImage paintRow(int row) {
        // Black marks what the delegate left untouched; the tests use covers of other colours and
        // read the centre pixel. Calling paintItem() directly, on a view that is not shown, means
        // that each call is exactly one paint and the signal counts can be exact.
        QImage image(100, 100, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        m_pDelegate->paintItem(&painter, option, m_pModel->index(row, 0));
        return image;
    }

    QTemporaryDir m_dir;
    CoverArtCache* m_pCache;
    std::unique_ptr<TracksModel> m_pModel;
    std::unique_ptr<TrackTableStandIn> m_pView;
    std::unique_ptr<CoverArtDelegate> m_pDelegate;
};

using Cells = QList<QList<QVariant>>;

// Copies the spy's records into a plain list, so that a test can compare all recorded cells, their
// order included, in one step. Each entry is a row and a column.
Cells cells(const QSignalSpy& spy) {
    Cells result;
    for (const QList<QVariant>& args : spy) {
        result.append(args);
    }
    return result;
}

TEST_F(CoverArtDelegateTest, OnlyFileAndTagCoversAreAskedFor) {
    struct Case {
        const char* name;
        int type;
        bool withHash;
        bool asks;
    };
    // The row without a hash column has the FILE type on purpose: the missing column is then the
    // only thing that can stop the request.
    const Case cases[] = {
            {"none", CoverInfoRelative::NONE, true, false},
            {"unknown type", 7, true, false},
            {"negative type", -1, true, false},
            {"no hash column", CoverInfoRelative::FILE, false, false},
            {"file", CoverInfoRelative::FILE, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPixmapCache::clear();
        makeTable({{c.type, QStringLiteral("a.png"), Qt::red}}, c.withHash);
        // The spies must come after makeTable(), which replaces the delegate, and before the paint
        // that may start the load.
        QSignalSpy found(m_pCache, &CoverArtCache::coverFound);
        QSignalSpy ready(m_pDelegate.get(), &CoverArtDelegate::coverReadyForCell);
        paintRow(0);
        // The long timeout ends as soon as an answer comes. Where none is expected the full 100 ms
        // pass, so that a wrongly started load has time to show up.
        EXPECT_EQ(c.asks, waitForEvents([&] { return found.count() > 0; }, c.asks ? 5000 : 100));
        EXPECT_EQ(c.asks ? 1 : 0, ready.count());
    }
}

TEST_F(CoverArtDelegateTest, RowsOfOneCoverAreRepaintedOnceByTheAnswer) {
    makeTable({{CoverInfoRelative::FILE, QStringLiteral("album.png"), Qt::red},
            {CoverInfoRelative::FILE, QStringLiteral("album.png"), Qt::red},
            {CoverInfoRelative::FILE, QStringLiteral("other.png"), Qt::blue}});
    QSignalSpy found(m_pCache, &CoverArtCache::coverFound);
    QSignalSpy ready(m_pDelegate.get(), &CoverArtDelegate::coverReadyForCell);
    // Painted again while its load runs: still one repaint.
    paintRow(0);
    paintRow(1);
    paintRow(0);
    ASSERT_TRUE(waitForEvents([&] { return found.count() == 1; }));
    // The wait above ends at the first answer. These extra 50 ms let a surplus load or repaint
    // arrive before the counts are checked.
    runEventsFor(50);
    // One load for the album; both its rows in the order they asked.
    EXPECT_EQ(1, found.count());
    EXPECT_EQ((Cells{{0, 0}, {1, 0}}), cells(ready));

    // Now the cell's width is in the cache: drawn at once, nothing queued.
    ready.clear();
    // Row 1 is painted at the same 100 x 100 size as before, so the answer for the album already
    // left a fitting pixmap. PNG is lossless, hence the exact comparison with red.
    const QImage image = paintRow(1);
    EXPECT_EQ(QColor(Qt::red), image.pixelColor(50, 50));
    saveScreenshot(image, QStringLiteral("cover-delegate-cell"));
    EXPECT_EQ(0, ready.count());

    // The third row's answer repaints the third row only.
    paintRow(2);
    ASSERT_TRUE(waitForEvents([&] { return ready.count() == 1; }));
    EXPECT_EQ((Cells{{2, 0}}), cells(ready));

    // The table as the user sees it once the answers are in.
    m_pView->resize(260, 260);
    m_pView->verticalHeader()->setDefaultSectionSize(60);
    m_pView->setColumnWidth(0, 60);
    // This first grab only makes the visible cells ask for covers at their new size of 60 pixels.
    // The answers get 300 ms to come in, and the second grab shows them.
    m_pView->grab();
    runEventsFor(300);
    saveScreenshot(m_pView->grab().toImage(), QStringLiteral("cover-delegate-table"));
}

TEST_F(CoverArtDelegateTest, OnlyCachedModeRepaintsItsMissesWhenItEnds) {
    makeTable({{CoverInfoRelative::FILE, QStringLiteral("a.png"), Qt::red},
            {CoverInfoRelative::FILE, QStringLiteral("b.png"), Qt::green},
            {CoverInfoRelative::FILE, QStringLiteral("c.png"), Qt::blue}});
    QSignalSpy found(m_pCache, &CoverArtCache::coverFound);
    QSignalSpy ready(m_pDelegate.get(), &CoverArtDelegate::coverReadyForCell);
    emit m_pView->onlyCachedCoverArt(true);
    // Row 2 is painted twice and row 1 not at all. The misses are kept in the order of their first
    // paint, so ending the mode gives row 2, then row 0, and nothing for row 1.
    paintRow(2);
    paintRow(0);
    paintRow(2);
    // No load starts while scrolling.
    EXPECT_FALSE(waitForEvents([&] { return found.count() > 0; }, 100));
    EXPECT_EQ(0, ready.count());

    emit m_pView->onlyCachedCoverArt(false);
    // Checked without running events: the repaints are signalled while onlyCachedCoverArt(false)
    // is being emitted.
    EXPECT_EQ((Cells{{2, 0}, {0, 0}}), cells(ready));
    // Each once: the list is empty afterwards.
    emit m_pView->onlyCachedCoverArt(true);
    emit m_pView->onlyCachedCoverArt(false);
    // The spy was not cleared, so 2 is the total over both rounds and the second round added
    // nothing.
    EXPECT_EQ(2, ready.count());
}

TEST_F(CoverArtDelegateTest, FailedLoadRepaintsNothing) {
    makeTable({{CoverInfoRelative::FILE, QString(), QColor()}});
    QSignalSpy found(m_pCache, &CoverArtCache::coverFound);
    QSignalSpy ready(m_pDelegate.get(), &CoverArtDelegate::coverReadyForCell);
    const QImage image = paintRow(0);
    ASSERT_TRUE(waitForEvents([&] { return found.count() == 1; }));
    // A failed load is still answered, with a null pixmap as the third argument. Waiting for that
    // answer is what gives the zero repaints below their meaning.
    EXPECT_TRUE(found[0][2].value<QPixmap>().isNull());
    EXPECT_EQ(0, ready.count());
    EXPECT_EQ(QColor(Qt::black), image.pixelColor(50, 50));
}

TEST_F(CoverArtDelegateTest, OtherRequestorsAnswersAreIgnored) {
    makeTable({{CoverInfoRelative::FILE, QStringLiteral("a.png"), Qt::red}});
    QSignalSpy ready(m_pDelegate.get(), &CoverArtDelegate::coverReadyForCell);
    paintRow(0);
    CoverInfo info;
    info.type = CoverInfoRelative::FILE;
    info.hash = m_pModel->index(0, 4).data().toUInt();
    // A non-null pixmap, so that the answers below can't be passed over merely for being empty.
    // Its content is left unset, as nothing looks at it.
    QPixmap pixmap(10, 10);
    QObject other;
    // Another requestor's answer, and a cached answer of ours, for the
    // waiting hash.
    emit m_pCache->coverFound(&other, info, pixmap, false);
    emit m_pCache->coverFound(m_pDelegate.get(), info, pixmap, true);
    EXPECT_EQ(0, ready.count());
    // The real answer still brings the one repaint, which proves that the two foreign ones did not
    // use up the waiting row.
    ASSERT_TRUE(waitForEvents([&] { return ready.count() == 1; }));
}

} // namespace

#include "tracktabledelegatestest.moc"
