#pragma once

#include <QCoreApplication>

namespace tarvo {

// The notice that modified metadata reaches the files only once the
// tracks are unloaded. GUI thread.
class DlgTrackMetadataExport {
    Q_DECLARE_TR_FUNCTIONS(DlgTrackMetadataExport)
  public:
    // Shows the notice the first time it is called in a run (a modal
    // information box); later calls do nothing.
    static void showExportMetadataNoticeOnce();

  private:
    static bool s_bShownDlgOnce;
};

} // namespace tarvo
