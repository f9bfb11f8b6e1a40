/*
 * Keeps a track's cover on screen, scaled to the widget, and turns mouse and drop events into
 * actions on that track. Loading a track sends a request to the cover cache; the answer arrives in
 * slotCoverFound, which stores the cover and a scaled copy for paintEvent. A cover picked in the
 * menu takes a longer way round: it is set on the track, and the track's coverArtUpdated signal
 * then leads to a new request. Whenever the track changes, the old one has to be disconnected
 * before m_loadedTrack is overwritten.
 */
#include "widget/wcoverart.h"

#include <QDomNode>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

#include "library/coverartcache.h"
#include "library/dlgcoverartfullsize.h"
#include "mixer/basetrackplayer.h"
#include "skin/skincontext.h"
#include "skin/skinfiles.h"
#include "skin/wskincolor.h"
#include "track/coverartutils.h"
#include "track/track.h"
#include "util/logger.h"
#include "widget/draganddrophelper.h"
#include "widget/wcoverartmenu.h"

namespace {

const tarvo::Logger kLogger("WCoverArt");

} // namespace

WCoverArt::WCoverArt(QWidget* pParent,
        UserSettingsPointer pConfig,
        const QString& group,
        BaseTrackPlayer* pPlayer)
        : QWidget(pParent),
          WBaseWidget(this),
          m_group(group),
          m_pConfig(pConfig),
          m_bEnable(true),
          m_pMenu(new WCoverArtMenu(this)),
          m_pPlayer(pPlayer),
          m_pDlgFullSize(new DlgCoverArtFullSize(this, pPlayer)) {
    // Only a deck's cover takes dropped tracks.
    setAcceptDrops(!m_group.isEmpty());

    if (CoverArtCache* pCache = CoverArtCache::instance()) {
        // The signal goes to each connected receiver, so slotCoverFound has to pick out the
        // answers to this widget's own requests.
        connect(pCache, &CoverArtCache::coverFound, this, &WCoverArt::slotCoverFound);
    }
    connect(m_pMenu, &WCoverArtMenu::coverInfoSelected, this, &WCoverArt::slotCoverInfoSelected);
    connect(m_pMenu, &WCoverArtMenu::reloadCoverArt, this, &WCoverArt::slotReloadCoverArt);

    if (m_pPlayer) {
        connect(m_pPlayer, &BaseTrackPlayer::newTrackLoaded, this, &WCoverArt::slotLoadTrack);
        connect(m_pPlayer, &BaseTrackPlayer::loadingTrack, this, &WCoverArt::slotLoadingTrack);
        // The two signals only report later loads; a track that is already in the player is picked
        // up here.
        slotLoadTrack(m_pPlayer->getLoadedTrack());
    }
}

WCoverArt::~WCoverArt() = default;

void WCoverArt::setup(const QDomNode& node, const SkinContext& context) {
    setMouseTracking(true);

    QColor background(255, 255, 255);
    QString bgColorName;
    if (context.hasNodeSelectString(node, QStringLiteral("BgColor"), &bgColorName)) {
        background.setNamedColor(bgColorName);
        setAutoFillBackground(true);
    }
    QPalette pal = palette();
    const QColor correctedBackground = WSkinColor::getCorrectColor(background);
    pal.setBrush(backgroundRole(), correctedBackground);

    QColor foreground;
    QString fgColorName;
    if (context.hasNodeSelectString(node, QStringLiteral("FgColor"), &fgColorName)) {
        foreground.setNamedColor(fgColorName);
    } else {
        // The inverse of the corrected colour, not of the skin's own value, keeps the contrast
        // with what is really painted: (30, 60, 90) gives (225, 195, 165).
        foreground = QColor(255 - correctedBackground.red(),
                255 - correctedBackground.green(),
                255 - correctedBackground.blue());
    }
    pal.setBrush(foregroundRole(), foreground);
    setPalette(pal);

    QString defaultCover;
    if (context.hasNodeSelectString(node, QStringLiteral("DefaultCover"), &defaultCover)) {
        // Named in a warning when refused; the program's own cover stands in.
        m_defaultCover = QPixmap::fromImage(SkinFiles::readImage(defaultCover));
    }
    // This covers both a skin without the node and an image that came back null.
    if (m_defaultCover.isNull()) {
        m_defaultCover = QPixmap(CoverArtUtils::defaultCoverLocation());
    }
    // A resize before this point could only scale a null default, so the copy for the current size
    // is made here.
    m_defaultCoverScaled = scaleToWidget(m_defaultCover);
}

// Works in device pixels and then marks the result with the ratio, so that it is sharp at its
// logical size. At ratio 2 a 100 x 80 widget asks for 200 x 160; a square cover becomes 160 x 160
// and is drawn as 80 x 80. Null stays null, which paintEvent reads as no cover.
QPixmap WCoverArt::scaleToWidget(const QPixmap& pixmap) const {
    if (pixmap.isNull()) {
        return QPixmap();
    }
    const qreal ratio = devicePixelRatioF();
    QPixmap scaled = pixmap.scaled(QSize(qRound(width() * ratio), qRound(height() * ratio)),
            Qt::KeepAspectRatio,
            Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}

// Works on the track that m_loadedTrack holds at the time of the call. Run after the pointer has
// changed, it would leave the old track triggering requests.
void WCoverArt::disconnectTrack() {
    if (m_loadedTrack) {
        disconnect(m_loadedTrack.get(),
                &Track::coverArtUpdated,
                this,
                &WCoverArt::slotTrackCoverArtUpdated);
    }
}

// Also serves slotEnable, which passes the track already held: disconnecting first leaves one
// connection instead of two. Clearing the pixmaps keeps the previous track's cover from being
// painted while the request is under way.
void WCoverArt::slotLoadTrack(TrackPointer pTrack) {
    disconnectTrack();
    m_menuCoverInfo = CoverInfo();
    m_loadedCover = QPixmap();
    m_loadedCoverScaled = QPixmap();
    m_loadedTrack = pTrack;
    if (m_loadedTrack) {
        connect(m_loadedTrack.get(),
                &Track::coverArtUpdated,
                this,
                &WCoverArt::slotTrackCoverArtUpdated);
    }
    // The widget repaints when the answer arrives.
    if (m_bEnable && m_loadedTrack) {
        // A disabled widget sends no request here; slotEnable makes up for it.
        CoverArtCache::requestTrackCover(*m_loadedTrack, this);
    }
}

// Empties the widget as soon as loading begins, so the old cover does not stand for the new track.
// The new one follows through newTrackLoaded.
void WCoverArt::slotLoadingTrack(TrackPointer pNewTrack, TrackPointer pOldTrack) {
    Q_UNUSED(pNewTrack);
    Q_UNUSED(pOldTrack);
    slotReset();
}

void WCoverArt::slotReset() {
    disconnectTrack();
    m_loadedTrack.reset();
    m_menuCoverInfo = CoverInfo();
    m_loadedCover = QPixmap();
    m_loadedCoverScaled = QPixmap();
    // No request goes out here, so no answer would cause the repaint.
    update();
}

void WCoverArt::slotEnable(bool enable) {
    const bool wasDisabled = !m_bEnable && enable;
    m_bEnable = enable;
    // Covers that arrived while disabled were dropped, so the track is requested again. m_bEnable
    // has to be set by now, because slotLoadTrack tests it. Enabling twice only repaints.
    if (wasDisabled) {
        slotLoadTrack(m_loadedTrack);
    }
    update();
}

void WCoverArt::slotCoverFound(const QObject* pRequestor,
        const CoverInfoRelative& info,
        QPixmap pixmap,
        bool fromCache) {
    Q_UNUSED(fromCache);
    // An answer may come late: if track A was requested and B is loaded by then, A's hash differs
    // from B's and its cover is dropped.
    if (!m_bEnable || pRequestor != this || !m_loadedTrack ||
            m_loadedTrack->getCoverHash() != info.hash) {
        return;
    }
    kLogger.debug() << "WCoverArt::slotCoverFound" << pRequestor << info << pixmap.size();
    m_loadedCover = pixmap;
    m_loadedCoverScaled = scaleToWidget(pixmap);
    update();
}

void WCoverArt::slotCoverInfoSelected(const CoverInfoRelative& info) {
    if (m_loadedTrack) {
        // The track's coverArtUpdated brings the new cover.
        m_loadedTrack->setCoverInfo(info);
    }
}

void WCoverArt::slotReloadCoverArt() {
    if (!m_loadedTrack) {
        return;
    }
    if (CoverArtCache* pCache = CoverArtCache::instance()) {
        pCache->requestGuessCover(m_loadedTrack);
    }
}

void WCoverArt::slotTrackCoverArtUpdated() {
    if (m_loadedTrack) {
        CoverArtCache::requestTrackCover(*m_loadedTrack, this);
    }
}

void WCoverArt::mousePressEvent(QMouseEvent* pEvent) {
    if (!m_bEnable) {
        return;
    }
    if (pEvent->button() == Qt::RightButton && m_loadedTrack) {
        m_pMenu->setCoverInfo(m_menuCoverInfo);
        m_pMenu->popup(pEvent->globalPos());
    } else if (pEvent->button() == Qt::LeftButton) {
        // The left button toggles: a click while the window is open closes it.
        if (m_pDlgFullSize->isVisible()) {
            m_pDlgFullSize->close();
        } else {
            m_pDlgFullSize->init(m_loadedTrack);
        }
    }
}

// For a move event button() names no button, so the held ones are read from buttons().
void WCoverArt::mouseMoveEvent(QMouseEvent* pEvent) {
    // No minimum distance: the first move with the button held drags.
    if ((pEvent->buttons() & Qt::LeftButton) && m_loadedTrack) {
        DragAndDropHelper::startTrackDrag(m_loadedTrack, this, m_group);
    }
}

void WCoverArt::paintEvent(QPaintEvent* pEvent) {
    Q_UNUSED(pEvent);
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // Style sheets paint the background.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    // The background is already painted, so a disabled widget still fills its place in the skin.
    if (!m_bEnable) {
        return;
    }
    const QPixmap& toDraw = m_loadedCoverScaled.isNull() ? m_defaultCoverScaled
                                                         : m_loadedCoverScaled;
    if (toDraw.isNull()) {
        return;
    }
    // A pixmap's size counts device pixels, while the painter and width() use logical ones. 160 x
    // 160 at ratio 2 is 80 x 80, which in a 100 x 80 widget lands at x = 10, y = 0.
    const QSize size = toDraw.size() / toDraw.devicePixelRatioF();
    const int x = qMax(0, (width() - size.width()) / 2);
    const int y = qMax(0, (height() - size.height()) / 2);
    painter.drawPixmap(x, y, toDraw);
}

// Starts from the unscaled pixmaps; scaling the copies again would lose detail with each resize.
void WCoverArt::resizeEvent(QResizeEvent* pEvent) {
    Q_UNUSED(pEvent);
    m_loadedCoverScaled = scaleToWidget(m_loadedCover);
    m_defaultCoverScaled = scaleToWidget(m_defaultCover);
}

// Qt delivers a drop only after the drag was accepted, so this decides whether dropEvent is
// reached.
void WCoverArt::dragEnterEvent(QDragEnterEvent* pEvent) {
    if (m_group.isEmpty()) {
        pEvent->ignore();
        return;
    }
    DragAndDropHelper::handleTrackDragEnterEvent(pEvent, m_group, m_pConfig);
}

void WCoverArt::dropEvent(QDropEvent* pEvent) {
    if (m_group.isEmpty()) {
        pEvent->ignore();
        return;
    }
    DragAndDropHelper::handleTrackDrop(pEvent, *this, m_group, m_pConfig);
}
