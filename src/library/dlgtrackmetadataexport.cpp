#include "library/dlgtrackmetadataexport.h"

#include <QMessageBox>

namespace tarvo {

bool DlgTrackMetadataExport::s_bShownDlgOnce = false;

// static
void DlgTrackMetadataExport::showExportMetadataNoticeOnce() {
    if (s_bShownDlgOnce) {
        return;
    }
    // Set before the box runs its event loop: a request made while it is
    // open shows no second box.
    s_bShownDlgOnce = true;
    QMessageBox::information(nullptr,
            tr("Export Modified Track Metadata"),
            tr("Tarvo may wait to modify files until they are not loaded to any decks or "
               "samplers. If you do not see changed metadata in other programs immediately, "
               "eject the track from all decks and samplers or shutdown Tarvo."),
            QMessageBox::Ok);
}

} // namespace tarvo
