/*
 * Shows the info text of the track it follows, while shared helpers do the following, dragging and
 * dropping; m_pCurrentTrack is handed to them by address and read back by updateLabel().
 */
#include "widget/wtracktext.h"

#include <QDragEnterEvent>
#include <QDropEvent>

#include "track/track.h"
#include "widget/draganddrophelper.h"
#include "widget/tracklabelutils.h"

WTrackText::WTrackText(const QString& group, UserSettingsPointer pConfig, QWidget* pParent)
        : WLabel(pParent),
          m_group(group),
          m_pConfig(pConfig) {
    // Without this Qt delivers no drag enter or drop events here.
    setAcceptDrops(true);
}

void WTrackText::slotTrackLoaded(TrackPointer pTrack) {
    TrackLabelUtils::followTrack(this, &m_pCurrentTrack, pTrack, &WTrackText::updateLabel);
}

void WTrackText::slotLoadingTrack(TrackPointer pNewTrack, TrackPointer pOldTrack) {
    Q_UNUSED(pNewTrack);
    Q_UNUSED(pOldTrack);
    TrackLabelUtils::stopFollowing(this, &m_pCurrentTrack);
}

void WTrackText::updateLabel(Track* pTrack) {
    Q_UNUSED(pTrack);
    // The text comes from the followed track, not from the argument; with none followed the old
    // text stays.
    if (m_pCurrentTrack) {
        setText(m_pCurrentTrack->getInfo());
    }
}

void WTrackText::mouseMoveEvent(QMouseEvent* pEvent) {
    TrackLabelUtils::dragOnMouseMove(pEvent, this, m_pCurrentTrack, m_group);
}

void WTrackText::dragEnterEvent(QDragEnterEvent* pEvent) {
    DragAndDropHelper::handleTrackDragEnterEvent(pEvent, m_group, m_pConfig);
}

void WTrackText::dropEvent(QDropEvent* pEvent) {
    DragAndDropHelper::handleTrackDrop(pEvent, *this, m_group, m_pConfig);
}
