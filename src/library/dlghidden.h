#pragma once

#include "library/dlgpurgeabletracks.h"

class HiddenTableModel;
class QPushButton;

// The tracks hidden from the library, with buttons to unhide or purge the
// selected ones. GUI thread.
class DlgHidden : public DlgPurgeableTracks {
    Q_OBJECT
  public:
    DlgHidden(QWidget* pParent, UserSettingsPointer pConfig, TrackCollection* pTrackCollection);
    ~DlgHidden() override;

    QPushButton* unhideButton() const {
        return m_pUnhideButton;
    }
    HiddenTableModel* tableModel() const;

  private:
    QPushButton* m_pUnhideButton;
};
