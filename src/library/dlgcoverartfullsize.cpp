/*
 * Shows a track's cover in a window of its own. slotLoadTrack remembers the track and requests its
 * picture from CoverArtCache, which answers through slotCoverFound; there the full pixmap is kept
 * and the window is sized to it. Each later resize, the wheel zoom included, scales again from
 * that kept pixmap, so repeated zooming does not add up losses. Cover changes made in the menu are
 * written to the track, and its coverArtUpdated signal starts a new request.
 */
#include "library/dlgcoverartfullsize.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QWheelEvent>

#include "library/coverartcache.h"
#include "mixer/basetrackplayer.h"
#include "track/coverartutils.h"
#include "track/track.h"
#include "widget/wcoverartmenu.h"

DlgCoverArtFullSize::DlgCoverArtFullSize(QWidget* pParent, BaseTrackPlayer* pPlayer)
        : QDialog(pParent),
          m_pPlayer(pPlayer),
          m_pCoverMenu(new WCoverArtMenu(this)) {
    if (CoverArtCache* pCache = CoverArtCache::instance()) {
        connect(pCache, &CoverArtCache::coverFound, this, &DlgCoverArtFullSize::slotCoverFound);
    }
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this,
            &QWidget::customContextMenuRequested,
            this,
            &DlgCoverArtFullSize::slotCoverMenu);
    connect(m_pCoverMenu,
            &WCoverArtMenu::coverInfoSelected,
            this,
            &DlgCoverArtFullSize::slotCoverInfoSelected);
    connect(m_pCoverMenu,
            &WCoverArtMenu::reloadCoverArt,
            this,
            &DlgCoverArtFullSize::slotReloadCoverArt);
    if (m_pPlayer) {
        connect(m_pPlayer,
                &BaseTrackPlayer::newTrackLoaded,
                this,
                &DlgCoverArtFullSize::slotLoadTrack);
    }
    setupUi(this);
}

DlgCoverArtFullSize::~DlgCoverArtFullSize() {
    // Deleting a child takes it off its parent's list, so QObject's own clean-up does not delete
    // the menu a second time.
    delete m_pCoverMenu;
}

void DlgCoverArtFullSize::init(TrackPointer pTrack) {
    if (!pTrack) {
        return;
    }
    // The title is only set while the window is visible.
    show();
    raise();
    activateWindow();
    slotLoadTrack(pTrack);
}

void DlgCoverArtFullSize::slotLoadTrack(TrackPointer pTrack) {
    // Without this, the former track's cover changes would still trigger requests here, and
    // loading the same track twice would connect it twice.
    if (m_pLoadedTrack) {
        disconnect(m_pLoadedTrack.get(),
                &Track::coverArtUpdated,
                this,
                &DlgCoverArtFullSize::slotTrackCoverArtUpdated);
    }
    m_pLoadedTrack = pTrack;
    // With no track loaded, slotCoverFound also drops the answers still on their way.
    if (!m_pLoadedTrack) {
        return;
    }
    connect(m_pLoadedTrack.get(),
            &Track::coverArtUpdated,
            this,
            &DlgCoverArtFullSize::slotTrackCoverArtUpdated);
    if (isVisible()) {
        // Empty parts are left out together with their separators. Artist, album and year give
        // "Artist - Album (2001)", a missing album gives "Artist (2001)", and the year alone
        // "(2001)". The album artist takes precedence over the artist.
        QString title = m_pLoadedTrack->getAlbumArtist();
        if (title.isEmpty()) {
            title = m_pLoadedTrack->getArtist();
        }
        const QString album = m_pLoadedTrack->getAlbum();
        if (!album.isEmpty()) {
            if (!title.isEmpty()) {
                title += QStringLiteral(" - ");
            }
            title += album;
        }
        const QString year = m_pLoadedTrack->getYear();
        if (!year.isEmpty()) {
            if (!title.isEmpty()) {
                title += QLatin1Char(' ');
            }
            title += QStringLiteral("(%1)").arg(year);
        }
        setWindowTitle(title);
    }
    // Passing this as the requestor lets slotCoverFound tell its own answers from those meant for
    // other widgets, as the cache's signal reaches all of them.
    CoverArtCache::requestTrackCover(*m_pLoadedTrack, this);
}

void DlgCoverArtFullSize::slotCoverFound(
        const QObject* pRequestor, CoverInfoRelative info, QPixmap pixmap, bool fromCache) {
    Q_UNUSED(fromCache);
    // Answers for a track replaced meanwhile are dropped.
    if (pRequestor != this || !m_pLoadedTrack || m_pLoadedTrack->getCoverHash() != info.hash) {
        return;
    }
    m_pixmap = pixmap;

    const QScreen* pScreen = QGuiApplication::primaryScreen();
    const QRect available = pScreen ? pScreen->availableGeometry() : QRect();
    // Leaves a tenth of the screen free. With 1920x1040 available the limit is 1728x936, so a
    // cover of 1200x1872 becomes 600x936. Covers within the limit keep their size and are not
    // enlarged.
    const QSize limit(qRound(available.width() * 0.9), qRound(available.height() * 0.9));
    QSize size = m_pixmap.size();
    if (size.height() > limit.height()) {
        size.scale(size.width(), limit.height(), Qt::KeepAspectRatio);
    } else if (size.width() > limit.width()) {
        size.scale(limit.width(), size.height(), Qt::KeepAspectRatio);
    }

    // Drawn here as well because setGeometry brings a resize event only if the size changes; a new
    // cover of the same size would otherwise not appear.
    showScaledPixmap();
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, available));
}

void DlgCoverArtFullSize::showScaledPixmap() {
    // An empty pixmap clears the label, so that the previous cover does not stay on display.
    if (m_pixmap.isNull()) {
        coverArt->setPixmap(QPixmap());
        return;
    }
    // Scales to physical pixels to stay sharp on high density screens: at a ratio of 2, a 500x400
    // window gets up to 1000x800 pixels. Setting the ratio on the result makes it take up 500x400
    // again.
    const qreal ratio = devicePixelRatioF();
    QPixmap scaled = m_pixmap.scaled(
            size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    coverArt->setPixmap(scaled);
}

void DlgCoverArtFullSize::slotTrackCoverArtUpdated() {
    if (m_pLoadedTrack) {
        CoverArtCache::requestTrackCover(*m_pLoadedTrack, this);
    }
}

void DlgCoverArtFullSize::slotCoverMenu(QPoint pos) {
    // popup returns at once, unlike exec, and expects screen coordinates, while pos is relative to
    // this window.
    m_pCoverMenu->popup(mapToGlobal(pos));
}

void DlgCoverArtFullSize::slotCoverInfoSelected(CoverInfoRelative coverInfo) {
    if (m_pLoadedTrack) {
        m_pLoadedTrack->setCoverInfo(coverInfo);
    }
}

void DlgCoverArtFullSize::slotReloadCoverArt() {
    if (m_pLoadedTrack) {
        m_pLoadedTrack->setCoverInfo(CoverArtUtils::guessCoverInfo(*m_pLoadedTrack));
    }
}

void DlgCoverArtFullSize::mousePressEvent(QMouseEvent* pEvent) {
    if (pEvent->button() == Qt::LeftButton && !m_pCoverMenu->isVisible() && isVisible()) {
        close();
    }
}

// A usual wheel step of 120 adds 24 pixels to each side of the bounding box. A 400x300 window gets
// a box of 424x324, and keeping the proportions gives 424x318.
void DlgCoverArtFullSize::wheelEvent(QWheelEvent* pEvent) {
    const int delta = pEvent->angleDelta().y();
    const int oldWidth = width();
    const int oldHeight = height();
    const int newWidth = static_cast<int>(oldWidth + 0.2 * delta);
    const int newHeight = static_cast<int>(oldHeight + 0.2 * delta);
    QSize newSize = size();
    newSize.scale(newWidth, newHeight, Qt::KeepAspectRatio);

    const QPoint cursor = pEvent->position().toPoint();
    const QRect old = geometry();
    // Moves the window so that the same spot of the picture stays under the cursor. For a cursor
    // at x 100 in a width growing from 400 to 424, that spot moves to 106, so the left edge goes 6
    // pixels to the left.
    const int newLeft = old.x() + cursor.x() -
            static_cast<int>(cursor.x() / static_cast<double>(oldWidth) * newSize.width());
    const int newTop = old.y() + cursor.y() -
            static_cast<int>(cursor.y() / static_cast<double>(oldHeight) * newSize.height());
    setGeometry(newLeft, newTop, newSize.width(), newSize.height());
    pEvent->accept();
}

void DlgCoverArtFullSize::resizeEvent(QResizeEvent* pEvent) {
    QDialog::resizeEvent(pEvent);
    if (!m_pixmap.isNull()) {
        showScaledPixmap();
    }
}
