/*
 * Shows one property of the loaded track as label text. setup() reads the property's name, the
 * track slots attach and detach m_pCurrentTrack through TrackLabelUtils, and updateLabel() reads
 * the value from it. Mouse and drop events go to shared helpers together with the group.
 */
#include "widget/wtrackproperty.h"

#include <QDomNode>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QVariant>

#include "skin/skincontext.h"
#include "track/track.h"
#include "widget/draganddrophelper.h"
#include "widget/tracklabelutils.h"

WTrackProperty::WTrackProperty(
        const QString& group, UserSettingsPointer pConfig, QWidget* pParent)
        : WLabel(pParent),
          m_group(group),
          m_pConfig(pConfig) {
    setAcceptDrops(true);
}

void WTrackProperty::setup(const QDomNode& node, const SkinContext& context) {
    WLabel::setup(node, context);
    m_property = context.selectString(node, QStringLiteral("Property"));
}

void WTrackProperty::slotTrackLoaded(TrackPointer pTrack) {
    // The helper gets the address of m_pCurrentTrack, the member that updateLabel() reads, and
    // updateLabel() as its handler.
    TrackLabelUtils::followTrack(this, &m_pCurrentTrack, pTrack, &WTrackProperty::updateLabel);
}

void WTrackProperty::slotLoadingTrack(TrackPointer pNewTrack, TrackPointer pOldTrack) {
    Q_UNUSED(pNewTrack);
    Q_UNUSED(pOldTrack);
    TrackLabelUtils::stopFollowing(this, &m_pCurrentTrack);
}

void WTrackProperty::updateLabel(Track* pTrack) {
    Q_UNUSED(pTrack);
    if (!m_pCurrentTrack) {
        return;
    }
    // The name is looked up at run time through Qt's property system. The temporary Latin-1 array
    // lives until the end of this statement, so its pointer is valid for the call.
    const QVariant value = m_pCurrentTrack->property(m_property.toLatin1().constData());
    if (value.isValid() && value.canConvert<QString>()) {
        setText(value.toString());
    }
}

void WTrackProperty::mouseMoveEvent(QMouseEvent* pEvent) {
    TrackLabelUtils::dragOnMouseMove(pEvent, this, m_pCurrentTrack, m_group);
}

void WTrackProperty::dragEnterEvent(QDragEnterEvent* pEvent) {
    DragAndDropHelper::handleTrackDragEnterEvent(pEvent, m_group, m_pConfig);
}

void WTrackProperty::dropEvent(QDropEvent* pEvent) {
    DragAndDropHelper::handleTrackDrop(pEvent, *this, m_group, m_pConfig);
}
