/*
 * Detaches a label from its deck's track and starts drags of that track from the label.
 */
#include "widget/tracklabelutils.h"

#include <QMouseEvent>

#include "widget/draganddrophelper.h"
#include "widget/wlabel.h"

void TrackLabelUtils::stopFollowing(WLabel* pLabel, TrackPointer* pCurrentTrack) {
    if (*pCurrentTrack) {
        // Must come before the reset, while the pointer still leads to the track whose connections
        // are to be cut.
        QObject::disconnect(pCurrentTrack->get(), nullptr, pLabel, nullptr);
    }
    pCurrentTrack->reset();
    pLabel->setText(QString());
}

void TrackLabelUtils::dragOnMouseMove(const QMouseEvent* pEvent,
        QWidget* pLabel,
        const TrackPointer& pCurrentTrack,
        const QString& group) {
    if ((pEvent->buttons() & Qt::LeftButton) && pCurrentTrack) {
        DragAndDropHelper::startTrackDrag(pCurrentTrack, pLabel, group);
    }
}
