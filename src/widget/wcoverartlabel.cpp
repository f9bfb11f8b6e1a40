/*
 * Draws a cover thumbnail and keeps the label's frame tight around it. The picture and the track
 * come in separately: setCoverArt sets what is drawn and what the menu starts from, loadTrack sets
 * what the enlarged view opens, so a caller needs both calls to keep them in step. The menu's
 * signals are passed on as the label's own, and nothing is stored on the track here.
 */
#include "widget/wcoverartlabel.h"

#include <QMouseEvent>

#include "library/dlgcoverartfullsize.h"
#include "track/coverartutils.h"
#include "util/logger.h"
#include "widget/wcoverartmenu.h"

namespace {

const tarvo::Logger kLogger("WCoverArtLabel");

} // namespace

WCoverArtLabel::WCoverArtLabel(QWidget* pParent)
        : QLabel(pParent),
          m_pCoverMenu(new WCoverArtMenu(this)),
          m_pDlgFullSize(new DlgCoverArtFullSize(this, nullptr)),
          m_defaultCover(CoverArtUtils::defaultCoverLocation()) {
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    setFrameShape(QFrame::Box);
    setAlignment(Qt::AlignCenter);
    // With this policy a right click arrives as customContextMenuRequested, which is why
    // mousePressEvent handles the left button alone.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &WCoverArtLabel::slotCoverMenu);
    connect(m_pCoverMenu,
            &WCoverArtMenu::coverInfoSelected,
            this,
            &WCoverArtLabel::coverInfoSelected);
    connect(m_pCoverMenu, &WCoverArtMenu::reloadCoverArt, this, &WCoverArtLabel::reloadCoverArt);

    m_defaultCover.setDevicePixelRatio(devicePixelRatioF());
    m_defaultCover = scaledToDisplay(m_defaultCover);
    setPixmap(m_defaultCover);
}

WCoverArtLabel::~WCoverArtLabel() = default;

QPixmap WCoverArtLabel::scaledToDisplay(const QPixmap& pixmap) const {
    if (pixmap.isNull()) {
        return QPixmap();
    }
    const qreal ratio = devicePixelRatioF();
    QPixmap scaled = pixmap.scaled(QSize(kDisplaySize, kDisplaySize) * ratio,
            Qt::KeepAspectRatio,
            Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}

void WCoverArtLabel::setCoverArt(const CoverInfo& info, QPixmap pixmap) {
    kLogger.debug() << "WCoverArtLabel::setCoverArt" << info << pixmap.size();
    m_loadedCover = scaledToDisplay(pixmap);
    m_pCoverMenu->setCoverInfo(info);

    const QPixmap& shown = m_loadedCover.isNull() ? m_defaultCover : m_loadedCover;
    setPixmap(shown);
    const qreal ratio = shown.isNull() ? 1.0 : shown.devicePixelRatioF();
    // The 2 adds one pixel of frame on each side. A 400 x 200 cover at ratio 2 is scaled to 200 x
    // 100 device pixels, is 100 x 50 on screen and gives a 102 x 52 label. Equal minimum and
    // maximum sizes stop a layout from stretching it.
    const QSize frameSize(qRound(shown.width() / ratio) + 2, qRound(shown.height() / ratio) + 2);
    setMinimumSize(frameSize);
    setMaximumSize(frameSize);
}

void WCoverArtLabel::loadTrack(TrackPointer pTrack) {
    m_pLoadedTrack = pTrack;
}

void WCoverArtLabel::slotCoverMenu(QPoint pos) {
    // The position comes in label coordinates, but popup needs screen coordinates.
    m_pCoverMenu->popup(mapToGlobal(pos));
}

void WCoverArtLabel::mousePressEvent(QMouseEvent* pEvent) {
    if (m_pCoverMenu->isVisible()) {
        return;
    }
    if (pEvent->button() == Qt::LeftButton) {
        if (m_pDlgFullSize->isVisible()) {
            m_pDlgFullSize->close();
        } else {
            m_pDlgFullSize->init(m_pLoadedTrack);
        }
    }
}
