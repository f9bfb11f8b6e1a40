#pragma once

#include "preferences/dialog/dlgpreferencepage.h"
#include "ui_dlgprefnovinyldlg.h"

// Takes the vinyl control page's place where the program has no vinyl
// control: it says so and has nothing to set.
class DlgPrefNoVinyl : public DlgPreferencePage, public Ui::DlgPrefNoVinylDlg {
    Q_OBJECT
  public:
    explicit DlgPrefNoVinyl(QWidget* pParent);
    ~DlgPrefNoVinyl() override;
};
