/*
 * Shows a track's rating as stars and lets the mouse change it. m_starRating holds what is
 * painted, which can differ from what the track stores: mouse moves put a preview there and a
 * button release writes that preview to the track. Leaving the widget, loading another track or a
 * change signalled by the track sets it back to the stored rating.
 */
#include "widget/wstarrating.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

#include "track/track.h"

WStarRating::WStarRating(const QString& group, QWidget* pParent)
        : WWidget(pParent),
          m_starRating(0, 5) {
    Q_UNUSED(group);
}

void WStarRating::setup(const QDomNode& node, const SkinContext& context) {
    Q_UNUSED(node);
    Q_UNUSED(context);
    // Without tracking, Qt sends move events only while a button is held, and hovering would show
    // no preview.
    setMouseTracking(true);
}

QSize WStarRating::sizeHint() const {
    QStyleOption option;
    option.initFrom(this);
    const QSize starSize = m_starRating.sizeHint();
    const QSize widgetSize =
            style()->sizeFromContents(QStyle::CT_PushButton, &option, starSize, this);
    m_contentRect.setRect((widgetSize.width() - starSize.width()) / 2,
            (widgetSize.height() - starSize.height()) / 2,
            starSize.width(),
            starSize.height());
    return widgetSize;
}

void WStarRating::paintEvent(QPaintEvent* pEvent) {
    Q_UNUSED(pEvent);
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    painter.setBrush(option.palette.text());
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    m_starRating.paint(&painter, m_contentRect);
}

int WStarRating::starAtPosition(int x) const {
    const int width = m_starRating.sizeHint().width();
    const int maxStars = m_starRating.maxStarCount();
    // The leftmost twentieth means no stars, which lets the user clear a rating. With five stars
    // over 100 pixels, x = 4 gives 0, x = 5 to 19 gives 1, x = 20 gives 2 and x = 100 gives 0
    // again.
    if (maxStars <= 0 || x < width * 0.05) {
        return 0;
    }
    const int star = x / (width / maxStars) + 1;
    if (star < 1 || star > maxStars) {
        return 0;
    }
    return star;
}

void WStarRating::mouseMoveEvent(QMouseEvent* pEvent) {
    if (!m_pCurrentTrack) {
        return;
    }
    const int star = starAtPosition(pEvent->x());
    if (star != m_starRating.starCount()) {
        m_starRating.setStarCount(star);
        update();
    }
}

void WStarRating::mouseReleaseEvent(QMouseEvent* pEvent) {
    Q_UNUSED(pEvent);
    if (m_pCurrentTrack) {
        // Stores the count last previewed; the position of the release itself is not evaluated.
        m_pCurrentTrack->setRating(m_starRating.starCount());
    }
}

void WStarRating::leaveEvent(QEvent* pEvent) {
    Q_UNUSED(pEvent);
    m_starRating.setStarCount(currentRating());
    update();
}

void WStarRating::slotTrackLoaded(TrackPointer pTrack) {
    if (pTrack == m_pCurrentTrack) {
        return;
    }
    if (m_pCurrentTrack) {
        // Drops every connection from the old track to this widget, so its later changes no longer
        // touch the stars.
        disconnect(m_pCurrentTrack.get(), nullptr, this, nullptr);
    }
    m_pCurrentTrack = pTrack;
    if (m_pCurrentTrack) {
        connect(m_pCurrentTrack.get(), &Track::changed, this, &WStarRating::updateRating);
    }
    m_starRating.setStarCount(currentRating());
    update();
}

void WStarRating::updateRating(Track* pTrack) {
    Q_UNUSED(pTrack);
    m_starRating.setStarCount(currentRating());
    update();
}

int WStarRating::currentRating() const {
    return m_pCurrentTrack ? m_pCurrentTrack->getRating() : 0;
}

void WStarRating::fillDebugTooltip(QStringList* pDebug) {
    WWidget::fillDebugTooltip(pDebug);
    // The stored rating, not the preview; "-" tells a missing track from a rating of 0.
    const QString rating =
            m_pCurrentTrack ? QString::number(m_pCurrentTrack->getRating()) : QStringLiteral("-");
    *pDebug << QStringLiteral("Rating: %1/%2").arg(rating).arg(m_starRating.maxStarCount());
}
