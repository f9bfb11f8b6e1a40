#pragma once

#include "library/dlgpurgeabletracks.h"

class MissingTableModel;

// The library's tracks whose files are missing, with a button to purge the
// selected ones. GUI thread.
class DlgMissing : public DlgPurgeableTracks {
    Q_OBJECT
  public:
    DlgMissing(QWidget* pParent, UserSettingsPointer pConfig, TrackCollection* pTrackCollection);
    ~DlgMissing() override;

    MissingTableModel* tableModel() const;
};
