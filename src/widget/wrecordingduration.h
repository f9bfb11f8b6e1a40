#pragma once

#include "widget/wlabel.h"

class RecordingManager;

// The length of the running recording, as the recording manager reports
// it; the inactive text while nothing records. GUI thread.
class WRecordingDuration : public WLabel {
    Q_OBJECT
  public:
    // The manager is not owned and outlives the widget.
    WRecordingDuration(QWidget* pParent, RecordingManager* pRecordingManager);

    void setup(const QDomNode& node, const SkinContext& context) override;

  public slots:
    void refreshLabel(const QString& durationText);
    void slotRecordingInactive(bool recording);

  private:
    RecordingManager* m_pRecordingManager;
    QString m_inactiveText;
};
