#include "widget/wtracktext.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMouseEvent>

#include "track/track.h"
#include "widget/draganddrophelper.h"

WTrackText::WTrackText(const QString& group, UserSettingsPointer pConfig, QWidget* pParent)
        : WLabel(pParent),
          m_group(group),
          m_pConfig(pConfig) {
    setAcceptDrops(true);
}

void WTrackText::slotTrackLoaded(TrackPointer pTrack) {
    if (!pTrack) {
        return;
    }
    m_pCurrentTrack = pTrack;
    connect(pTrack.get(), &Track::changed, this, &WTrackText::updateLabel, Qt::UniqueConnection);
    updateLabel(pTrack.get());
}

void WTrackText::slotLoadingTrack(TrackPointer pNewTrack, TrackPointer pOldTrack) {
    Q_UNUSED(pNewTrack);
    Q_UNUSED(pOldTrack);
    if (m_pCurrentTrack) {
        disconnect(m_pCurrentTrack.get(), nullptr, this, nullptr);
    }
    m_pCurrentTrack.reset();
    setText(QString());
}

void WTrackText::updateLabel(Track* pTrack) {
    Q_UNUSED(pTrack);
    if (m_pCurrentTrack) {
        setText(m_pCurrentTrack->getInfo());
    }
}

void WTrackText::mouseMoveEvent(QMouseEvent* pEvent) {
    if ((pEvent->buttons() & Qt::LeftButton) && m_pCurrentTrack) {
        DragAndDropHelper::startTrackDrag(m_pCurrentTrack, this, m_group);
    }
}

void WTrackText::dragEnterEvent(QDragEnterEvent* pEvent) {
    DragAndDropHelper::handleTrackDragEnterEvent(pEvent, m_group, m_pConfig);
}

void WTrackText::dropEvent(QDropEvent* pEvent) {
    DragAndDropHelper::handleTrackDrop(pEvent, *this, m_group, m_pConfig);
}
