/*
 * Exercises the widgets that show a track's cover: WCoverArt on a deck or in the library,
 * WCoverArtLabel, and the full-size window. Tests make tracks with one-coloured images, hand them
 * over directly or through InstantPlayer, and then run the event loop until the picture has come
 * back through the shared CoverArtCache. The colour of a single pixel tells which cover is shown.
 * To check which answers a widget accepts, some tests emit the cache's coverFound signal
 * themselves. The fixture creates the cache before the widgets and destroys it after them.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmapCache>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QWheelEvent>
#include <memory>

#include "library/coverartcache.h"
#include "library/dlgcoverartfullsize.h"
#include "mixer/basetrackplayer.h"
#include "skin/skincontext.h"
#include "test/tarvotest.h"
#include "test/unit/eventwait.h"
#include "test/unit/screenshot.h"
#include "track/coverartutils.h"
#include "track/track.h"
#include "widget/wcoverart.h"
#include "widget/wcoverartlabel.h"
#include "widget/wcoverartmenu.h"

namespace {

// A player that loads at once: loadingTrack, then newTrackLoaded.
class InstantPlayer : public BaseTrackPlayer {
  public:
    explicit InstantPlayer(const QString& group)
            : BaseTrackPlayer(nullptr, group) {
    }
    // Still gives the old track while loadingTrack is sent, as m_pTrack changes only between the
    // two signals.
    TrackPointer getLoadedTrack() const override {
        return m_pTrack;
    }
    // Directly connected slots run inside the emits, so by the time this returns a widget on the
    // same thread has seen both signals and tests can check it on the next line.
    void slotLoadTrack(TrackPointer pTrack, bool bPlay) override {
        Q_UNUSED(bPlay);
        const TrackPointer pOld = m_pTrack;
        emit loadingTrack(pTrack, pOld);
        m_pTrack = pTrack;
        emit newTrackLoaded(pTrack);
    }

  private:
    TrackPointer m_pTrack;
};

// Matches the whole visible text and gives nullptr when no action has it, so a changed menu label
// must be changed in the tests as well.
QAction* menuAction(QMenu* pMenu, const char* text) {
    for (QAction* pAction : pMenu->actions()) {
        if (pAction->text() == QString::fromLatin1(text)) {
            return pAction;
        }
    }
    return nullptr;
}

// Delivers the event straight to the widget and returns after it is handled, so its effect can be
// checked at once. The position is in the widget's own coordinates; the global one is derived from
// where the widget lies.
void sendMouse(QWidget* pWidget, QEvent::Type type, Qt::MouseButton button,
        QPoint position = QPoint(10, 10)) {
    QMouseEvent event(type, QPointF(position), QPointF(pWidget->mapToGlobal(position)), button,
            button, Qt::NoModifier);
    QApplication::sendEvent(pWidget, &event);
}

// Tracks in folders of their own, with covers as image files, and the cover
// cache.
class CoverWidgetsTest : public TarvoTest {
  protected:
    CoverWidgetsTest()
            : m_pCache(Singleton<CoverArtCache>::createInstance()),
              m_context(config(), QStringLiteral("skin.xml")) {
        // The pixmap cache belongs to the whole process. It is emptied before and after each test
        // so that a cover kept by one test cannot answer for another.
        QPixmapCache::clear();
        // Both types are registered so that they can travel in a QVariant or a queued signal; the
        // spies below read CoverInfoRelative back from one.
        qRegisterMetaType<CoverInfoRelative>();
        qRegisterMetaType<TrackPointer>();
    }
    ~CoverWidgetsTest() override {
        // The test's own widgets are gone by now. Pending events get a chance to run while the
        // cache still exists, and only then is it destroyed.
        runEventsFor(100);
        Singleton<CoverArtCache>::destroy();
        QPixmapCache::clear();
    }

    // A track whose cover is an image file of the size and colour; an
    // invalid colour gives a track without a cover.
    TrackPointer makeTrack(const QString& name, QColor color, QSize size = QSize(200, 200)) {
        // Each name has its own folder, so guessing a cover from the folder can find only this
        // track's cover.png.
        QDir(m_dir.path()).mkpath(name);
        const QString folder = m_dir.filePath(name);
        // No audio file is written; the path alone gives the track its folder.
        TrackPointer pTrack = Track::createUncached(QFileInfo(folder + QStringLiteral("/track.ogg")));
        if (color.isValid()) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(color);
            const QString path = folder + QStringLiteral("/cover.png");
            EXPECT_TRUE(image.save(path));
            CoverInfoRelative info;
            info.source = CoverInfoRelative::USER_SELECTED;
            info.type = CoverInfoRelative::FILE;
            info.coverLocation = path;
            // Taken from the saved file, so it matches the hash of the image as it is read from
            // disk.
            info.hash = CoverArtUtils::calculateHash(QImage(path));
            pTrack->setCoverInfo(info);
        }
        return pTrack;
    }

    // The children are placed as XML inside <CoverArt>. An empty group makes a library cover, a
    // deck's group a deck cover, and the player may be null. Callers that pass a player declare it
    // before the widget, so it is destroyed later.
    std::unique_ptr<WCoverArt> makeCover(
            const QString& group, BaseTrackPlayer* pPlayer, const QString& children = QString()) {
        auto pCover = std::make_unique<WCoverArt>(nullptr, config(), group, pPlayer);
        QDomDocument document;
        EXPECT_TRUE(document.setContent(
                QStringLiteral("<CoverArt>") + children + QStringLiteral("</CoverArt>")));
        pCover->resize(100, 100);
        pCover->setup(document.documentElement(), m_context);
        return pCover;
    }

    // Needs a loaded cover of at least 6 by 6 pixels. The images are of one colour, so a single
    // pixel is enough to tell them apart.
    static QColor coverColor(const WCoverArt& cover) {
        return cover.loadedCover().toImage().pixelColor(5, 5);
    }

    QTemporaryDir m_dir;
    // Not owned through this pointer: the destructor ends the cache through Singleton.
    CoverArtCache* m_pCache;
    SkinContext m_context;
};

TEST_F(CoverWidgetsTest, DeckCoverFollowsItsPlayer) {
    InstantPlayer player(QStringLiteral("[Channel1]"));
    const TrackPointer pRed = makeTrack(QStringLiteral("red"), Qt::red);
    // Loaded before the widget exists, so the widget gets no signal for this track and must ask
    // the player for it.
    player.slotLoadTrack(pRed, false);

    auto pCover = makeCover(QStringLiteral("[Channel1]"), &player);
    // The player's track is asked for at once.
    EXPECT_EQ(pRed, pCover->loadedTrack());
    // The track is known at once, but its picture comes later through the event loop.
    ASSERT_TRUE(waitForEvents([&] { return !pCover->loadedCover().isNull(); }));
    EXPECT_EQ(QColor(Qt::red), coverColor(*pCover));
    saveScreenshot(pCover->grab().toImage(), QStringLiteral("deck-cover"));

    // Blank while the next one loads, then its cover.
    const TrackPointer pBlue = makeTrack(QStringLiteral("blue"), Qt::blue);
    // The lambda holds references to this flag and to pCover and runs on every later load too, so
    // both must live as long as the player still loads tracks.
    bool blankWhileLoading = false;
    // Runs after the cover's own slot.
    QObject::connect(&player, &BaseTrackPlayer::loadingTrack, [&] {
        blankWhileLoading = pCover->loadedCover().isNull() && !pCover->loadedTrack();
    });
    player.slotLoadTrack(pBlue, false);
    EXPECT_TRUE(blankWhileLoading);
    EXPECT_EQ(pBlue, pCover->loadedTrack());
    ASSERT_TRUE(waitForEvents([&] { return !pCover->loadedCover().isNull(); }));
    EXPECT_EQ(QColor(Qt::blue), coverColor(*pCover));

    // A track without a cover shows the default one.
    const TrackPointer pPlain = makeTrack(QStringLiteral("plain"), QColor());
    player.slotLoadTrack(pPlain, false);
    // The cover is blank both before and after the track is dealt with, so there is no change to
    // wait for; pending events are simply run once.
    QCoreApplication::processEvents();
    EXPECT_TRUE(pCover->loadedCover().isNull());
    EXPECT_FALSE(pCover->defaultCover().isNull());
    saveScreenshot(pCover->grab().toImage(), QStringLiteral("deck-cover-default"));
}

TEST_F(CoverWidgetsTest, AnswersForOthersOrForAnOldCoverAreDropped) {
    InstantPlayer player(QStringLiteral("[Channel1]"));
    const TrackPointer pRed = makeTrack(QStringLiteral("red"), Qt::red);
    player.slotLoadTrack(pRed, false);
    auto pCover = makeCover(QStringLiteral("[Channel1]"), &player);
    ASSERT_TRUE(waitForEvents([&] { return !pCover->loadedCover().isNull(); }));

    // No track here has a green cover, so green can only come from the signals emitted below.
    QPixmap green(50, 50);
    green.fill(Qt::green);
    CoverInfo current = pRed->getCoverInfoWithLocation();
    CoverInfo stale = current;
    // One more than the real hash, and the cast wraps 65535 to 0, so the two always differ while
    // the rest of the information stays equal.
    stale.hash = static_cast<quint16>(current.hash + 1);
    QObject other;
    // The first argument names who asked. This answer fits the cover but is addressed to another
    // object; the next one is addressed to the widget but has the wrong hash. Either fault alone
    // must be enough to drop it.
    emit m_pCache->coverFound(&other, current, green, false);
    emit m_pCache->coverFound(pCover.get(), stale, green, false);
    EXPECT_EQ(QColor(Qt::red), coverColor(*pCover));
    // Disabled, it ignores even its own answers and paints no cover.
    pCover->slotEnable(false);
    emit m_pCache->coverFound(pCover.get(), current, green, false);
    EXPECT_EQ(QColor(Qt::red), coverColor(*pCover));
    // Enabled again, it asks anew and takes its own answer.
    pCover->slotEnable(true);
    // No events run between this and the check, so an answer still queued in the event loop cannot
    // replace the green one.
    emit m_pCache->coverFound(pCover.get(), current, green, false);
    EXPECT_EQ(QColor(Qt::green), coverColor(*pCover));
}

TEST_F(CoverWidgetsTest, MenuActionsChangeTheTrack) {
    InstantPlayer player(QStringLiteral("[Channel1]"));
    const TrackPointer pRed = makeTrack(QStringLiteral("red"), Qt::red);
    player.slotLoadTrack(pRed, false);
    auto pCover = makeCover(QStringLiteral("[Channel1]"), &player);
    // Red must be on display first, otherwise the wait for an empty cover after clearing would
    // succeed without any change.
    ASSERT_TRUE(waitForEvents([&] { return !pCover->loadedCover().isNull(); }));

    // Clearing is stored on the track; the widget follows.
    QAction* pClear = menuAction(pCover->coverMenu(), "Clear cover");
    ASSERT_TRUE(pClear);
    pClear->trigger();
    // The track is changed while the action is triggered; the widget catches up through the event
    // loop, which is why only its check waits.
    EXPECT_EQ(CoverInfoRelative::NONE, pRed->getCoverInfo().type);
    EXPECT_EQ(CoverInfoRelative::USER_SELECTED, pRed->getCoverInfo().source);
    ASSERT_TRUE(waitForEvents([&] { return pCover->loadedCover().isNull(); }));

    // Reloading guesses again: the folder's image.
    QAction* pReload = menuAction(pCover->coverMenu(), "Reload from file/folder");
    ASSERT_TRUE(pReload);
    pReload->trigger();
    // Waits for both halves: the track has its guessed cover information and the widget has the
    // picture. The guess finds red's own cover.png, hence FILE and red again.
    ASSERT_TRUE(waitForEvents([&] {
        return pRed->getCoverInfo().source == CoverInfoRelative::GUESSED &&
                !pCover->loadedCover().isNull();
    }));
    EXPECT_EQ(CoverInfoRelative::FILE, pRed->getCoverInfo().type);
    EXPECT_EQ(QColor(Qt::red), coverColor(*pCover));
}

TEST_F(CoverWidgetsTest, ClicksOpenTheMenuAndToggleTheFullSizeWindow) {
    // Has no track yet, which is the state the first two clicks are checked in.
    InstantPlayer player(QStringLiteral("[Channel1]"));
    auto pCover = makeCover(QStringLiteral("[Channel1]"), &player);
    pCover->show();

    // Without a track: no menu, and no window to open.
    sendMouse(pCover.get(), QEvent::MouseButtonPress, Qt::RightButton);
    EXPECT_FALSE(pCover->coverMenu()->isVisible());
    sendMouse(pCover.get(), QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_FALSE(pCover->fullSizeWindow()->isVisible());

    const TrackPointer pRed = makeTrack(QStringLiteral("red"), Qt::red);
    player.slotLoadTrack(pRed, false);
    sendMouse(pCover.get(), QEvent::MouseButtonPress, Qt::RightButton);
    EXPECT_TRUE(pCover->coverMenu()->isVisible());
    pCover->coverMenu()->hide();

    // The same click does both: it opens the window when hidden and closes it when shown.
    sendMouse(pCover.get(), QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_TRUE(pCover->fullSizeWindow()->isVisible());
    sendMouse(pCover.get(), QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_FALSE(pCover->fullSizeWindow()->isVisible());

    // Disabled, clicks do nothing.
    pCover->slotEnable(false);
    // The track is still loaded, so only the disabled state can keep the window shut.
    sendMouse(pCover.get(), QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_FALSE(pCover->fullSizeWindow()->isVisible());
}

TEST_F(CoverWidgetsTest, LibraryCoverTakesNoDropsAndResets) {
    // The two differ only in their group, and neither has a player: an empty group refuses drops,
    // a deck's group takes them.
    auto pLibraryCover = makeCover(QString(), nullptr);
    auto pDeckCover = makeCover(QStringLiteral("[Channel1]"), nullptr);
    EXPECT_FALSE(pLibraryCover->acceptDrops());
    EXPECT_TRUE(pDeckCover->acceptDrops());

    QMimeData mimeData;
    mimeData.setUrls({QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("a.ogg")))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mimeData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pLibraryCover.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());

    // The library's selection is followed by slot; a reset drops it.
    const TrackPointer pRed = makeTrack(QStringLiteral("red"), Qt::red);
    pLibraryCover->slotLoadTrack(pRed);
    // Waits until there is a cover, so that the reset has something to drop; the reset itself
    // takes effect without running events.
    ASSERT_TRUE(waitForEvents([&] { return !pLibraryCover->loadedCover().isNull(); }));
    pLibraryCover->slotReset();
    EXPECT_FALSE(pLibraryCover->loadedTrack());
    EXPECT_TRUE(pLibraryCover->loadedCover().isNull());

    // Disabled, a selection is kept but asked for only once enabled.
    pLibraryCover->slotEnable(false);
    pLibraryCover->slotLoadTrack(pRed);
    // This wait is meant to run out, so it has a limit of its own; the last wait then shows that
    // the same track does load once enabled.
    EXPECT_FALSE(waitForEvents([&] { return !pLibraryCover->loadedCover().isNull(); }, 100));
    pLibraryCover->slotEnable(true);
    EXPECT_TRUE(waitForEvents([&] { return !pLibraryCover->loadedCover().isNull(); }));
}

TEST_F(CoverWidgetsTest, SkinColours) {
    struct Case {
        const char* name;
        const char* children;
        QColor background;
        QColor foreground;
        bool autoFill;
    };
    // Without a foreground colour the background's inverse is used, each part taken from 0xff:
    // #102030 gives 0xef, 0xdf, 0xcf. Without either colour it is black on white, and the
    // background is filled automatically only when the skin names one.
    const Case cases[] = {
            {"defaults", "", QColor(255, 255, 255), QColor(0, 0, 0), false},
            {"background inverted", "<BgColor>#102030</BgColor>", QColor(0x10, 0x20, 0x30),
                    QColor(0xef, 0xdf, 0xcf), true},
            {"both", "<BgColor>#102030</BgColor><FgColor>#ff0000</FgColor>",
                    QColor(0x10, 0x20, 0x30), QColor(0xff, 0, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pCover = makeCover(QString(), nullptr, QString::fromLatin1(c.children));
        // All three groups are checked, since Qt switches between them with focus and enabled
        // state and the colours must not change with that.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            EXPECT_EQ(c.background, pCover->palette().color(group, pCover->backgroundRole()));
            EXPECT_EQ(c.foreground, pCover->palette().color(group, pCover->foregroundRole()));
        }
        EXPECT_EQ(c.autoFill, pCover->autoFillBackground());
    }
    // A default cover that cannot be read falls back to the built-in one.
    auto pCover = makeCover(QString(), nullptr, QStringLiteral("<DefaultCover>nowhere.png</DefaultCover>"));
    EXPECT_FALSE(pCover->defaultCover().isNull());
}

TEST_F(CoverWidgetsTest, LabelFitsTheCoverIntoItsBox) {
    WCoverArtLabel label;
    // A label that has been given no cover shows the default one; it is kept here for comparison
    // after the cover is taken away again.
    const QPixmap defaultCover = label.pixmap(Qt::ReturnByValue);
    ASSERT_FALSE(defaultCover.isNull());
    EXPECT_LE(defaultCover.width(), 100);
    EXPECT_LE(defaultCover.height(), 100);

    // Scaled to fit 100 by 100 with its proportions kept: 500 x 250 shrinks to a fifth, 100 x 50.
    // Minimum and maximum size are equal, two pixels more each way, so a layout cannot stretch the
    // label.
    QPixmap wide(500, 250);
    wide.fill(Qt::darkGreen);
    CoverInfo info;
    info.type = CoverInfoRelative::FILE;
    label.setCoverArt(info, wide);
    EXPECT_EQ(QSize(100, 50), label.pixmap(Qt::ReturnByValue).size());
    EXPECT_EQ(QSize(102, 52), label.minimumSize());
    EXPECT_EQ(QSize(102, 52), label.maximumSize());
    saveScreenshot(label.grab().toImage(), QStringLiteral("cover-label"));

    // A null pixmap brings the default cover back.
    label.setCoverArt(CoverInfo(), QPixmap());
    EXPECT_EQ(defaultCover.size(), label.pixmap(Qt::ReturnByValue).size());

    // The menu's choices are the label's.
    QSignalSpy selected(&label, &WCoverArtLabel::coverInfoSelected);
    QSignalSpy reload(&label, &WCoverArtLabel::reloadCoverArt);
    menuAction(label.coverMenu(), "Clear cover")->trigger();
    menuAction(label.coverMenu(), "Reload from file/folder")->trigger();
    ASSERT_EQ(1, selected.count());
    EXPECT_EQ(CoverInfoRelative::NONE, selected[0][0].value<CoverInfoRelative>().type);
    EXPECT_EQ(1, reload.count());

    // A click opens the full-size window for the track, another closes it.
    label.loadTrack(makeTrack(QStringLiteral("red"), Qt::red));
    sendMouse(&label, QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_TRUE(label.fullSizeWindow()->isVisible());
    sendMouse(&label, QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_FALSE(label.fullSizeWindow()->isVisible());
}

TEST_F(CoverWidgetsTest, FullSizeWindowZoomsAroundTheCursor) {
    DlgCoverArtFullSize dialog;
    dialog.show();
    dialog.setGeometry(100, 100, 300, 300);
    // The numbers below hold only if the window really has this geometry, so the test stops here
    // if it was not granted.
    ASSERT_EQ(QRect(100, 100, 300, 300), dialog.geometry());
    // One wheel notch (120) up, with the cursor in the middle of the window, at 250 on the screen.
    // The side grows from 300 to 324, so the point 150 inside moves to 162, and the corner must go
    // to 250 - 162 = 88 for the image to stay under the cursor.
    QWheelEvent wheel(QPointF(150, 150), QPointF(dialog.mapToGlobal(QPoint(150, 150))), QPoint(),
            QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&dialog, &wheel);
    EXPECT_TRUE(wheel.isAccepted());
    EXPECT_EQ(QRect(88, 88, 324, 324), dialog.geometry());
}

TEST_F(CoverWidgetsTest, FullSizeWindowFitsTheScreenAndNamesTheAlbum) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const int maxHeight = qRound(available.height() * 0.9);
    // Twice as high as the screen allows.
    const QSize imageSize(maxHeight / 2, maxHeight * 2);
    const TrackPointer pTall = makeTrack(QStringLiteral("tall"), Qt::yellow, imageSize);
    pTall->setArtist(QStringLiteral("Artist"));
    pTall->setAlbum(QStringLiteral("Album"));
    pTall->setYear(QStringLiteral("2001"));

    DlgCoverArtFullSize dialog;
    dialog.init(pTall);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(QStringLiteral("Artist - Album (2001)"), dialog.windowTitle());
    const QSize expected =
            imageSize.scaled(QSize(imageSize.width(), maxHeight), Qt::KeepAspectRatio);
    // The window is shown at once but gets its final size only when the cover arrives.
    ASSERT_TRUE(waitForEvents([&] { return dialog.size() == expected; }))
            << dialog.size().width() << "x" << dialog.size().height();
    EXPECT_EQ(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, expected, available),
            dialog.geometry());
    EXPECT_FALSE(dialog.coverArt->pixmap(Qt::ReturnByValue).isNull());

    // The album artist comes first; empty fields leave no separators.
    pTall->setAlbumArtist(QStringLiteral("Band"));
    pTall->setAlbum(QString());
    // The same track object is loaded again so that the title is built anew from the changed
    // fields. With the album empty, the " - " goes too.
    dialog.slotLoadTrack(pTall);
    EXPECT_EQ(QStringLiteral("Band (2001)"), dialog.windowTitle());

    // An answer for a cover the track no longer has changes nothing.
    QPixmap other(10, 10);
    CoverInfo stale = pTall->getCoverInfoWithLocation();
    stale.hash = static_cast<quint16>(stale.hash + 1);
    // Gives the real answer to the load above time to arrive, so that the geometry noted next is
    // the settled one.
    runEventsFor(100);
    const QRect before = dialog.geometry();
    emit m_pCache->coverFound(&dialog, stale, other, false);
    EXPECT_EQ(before, dialog.geometry());
}

TEST_F(CoverWidgetsTest, FullSizeWindowClosesOnALeftClickOnly) {
    DlgCoverArtFullSize dialog;
    dialog.init(makeTrack(QStringLiteral("red"), Qt::red));
    ASSERT_TRUE(dialog.isVisible());
    sendMouse(&dialog, QEvent::MouseButtonPress, Qt::RightButton);
    EXPECT_TRUE(dialog.isVisible());
    // A mouse press sent by hand brings no context menu request with it, so the request is emitted
    // directly.
    emit dialog.customContextMenuRequested(QPoint(10, 10));
    EXPECT_TRUE(dialog.coverMenu()->isVisible());
    // Not while the menu shows.
    sendMouse(&dialog, QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    // The next click equals the one just ignored; hiding the menu is the only difference, and now
    // it closes the window.
    dialog.coverMenu()->hide();
    sendMouse(&dialog, QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(CoverWidgetsTest, FullSizeWindowFollowsItsPlayer) {
    InstantPlayer player(QStringLiteral("[Channel1]"));
    DlgCoverArtFullSize dialog(nullptr, &player);
    const TrackPointer pRed = makeTrack(QStringLiteral("red"), Qt::red);
    // Red is handed to the window directly while the player is still empty. The window must
    // nevertheless switch when the player loads a track.
    dialog.init(pRed);
    ASSERT_TRUE(waitForEvents([&] { return !dialog.coverArt->pixmap(Qt::ReturnByValue).isNull(); }));
    const TrackPointer pBlue = makeTrack(QStringLiteral("blue"), Qt::blue);
    player.slotLoadTrack(pBlue, false);
    // Compares the colour instead of waiting for any picture, because the red one is already there
    // and would end the wait at once.
    ASSERT_TRUE(waitForEvents([&] {
        return dialog.coverArt->pixmap(Qt::ReturnByValue).toImage().pixelColor(5, 5) ==
                QColor(Qt::blue);
    }));
    saveScreenshot(dialog.grab().toImage(), QStringLiteral("cover-full-size"));

    // The menu's choice goes to the shown track.
    menuAction(dialog.coverMenu(), "Clear cover")->trigger();
    EXPECT_EQ(CoverInfoRelative::NONE, pBlue->getCoverInfo().type);
    EXPECT_EQ(CoverInfoRelative::FILE, pRed->getCoverInfo().type);
}

} // namespace
