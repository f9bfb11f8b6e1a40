/*
 * Shows what two signals of the recording manager deliver: the duration text goes into the label
 * as it arrives, and the end of a recording puts back the inactive text chosen at set-up.
 */
#include "widget/wrecordingduration.h"

#include "recording/recordingmanager.h"
#include "skin/skincontext.h"

WRecordingDuration::WRecordingDuration(QWidget* pParent, RecordingManager* pRecordingManager)
        : WLabel(pParent),
          m_pRecordingManager(pRecordingManager) {
}

void WRecordingDuration::setup(const QDomNode& node, const SkinContext& context) {
    WLabel::setup(node, context);
    if (m_pRecordingManager) {
        // UniqueConnection keeps a repeated set-up from connecting twice, so a signal still runs
        // its slot once.
        connect(m_pRecordingManager,
                &RecordingManager::durationRecorded,
                this,
                &WRecordingDuration::refreshLabel,
                Qt::UniqueConnection);
        connect(m_pRecordingManager,
                &RecordingManager::isRecording,
                this,
                &WRecordingDuration::slotRecordingInactive,
                Qt::UniqueConnection);
    }
    if (!context.hasNodeSelectString(node, QStringLiteral("InactiveText"), &m_inactiveText)) {
        m_inactiveText = QStringLiteral("--:--");
    }
    setText(m_inactiveText);
}

void WRecordingDuration::refreshLabel(const QString& durationText) {
    setText(durationText);
}

void WRecordingDuration::slotRecordingInactive(bool recording) {
    // A start changes nothing here: the inactive text stays until the first duration arrives.
    if (!recording) {
        setText(m_inactiveText);
    }
}
