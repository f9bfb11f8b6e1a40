#pragma once

#include <QTime>

#include "preferences/dialog/dlgpreferencepage.h"
#include "preferences/usersettings.h"
#include "ui_dlgprefautodjdlg.h"

// The Auto DJ page: re-queueing, the tracks that must stay available, the
// time within which a played track is skipped and the random tracks added
// to a short queue. Every change goes straight into the page's choices in
// "[Auto DJ]" (the keys ending in "Buff"); apply hands them to Auto DJ's
// own keys, cancel drops those made since. GUI thread.
class DlgPrefAutoDJ : public DlgPreferencePage, public Ui::DlgPrefAutoDJDlg {
    Q_OBJECT
  public:
    DlgPrefAutoDJ(QWidget* pParent, UserSettingsPointer pConfig);
    ~DlgPrefAutoDJ() override;

  public slots:
    void slotUpdate() override;
    void slotApply() override;
    void slotResetToDefaults() override;
    void slotCancel() override;

  private slots:
    void slotSetAutoDjRequeue(int);
    void slotSetAutoDjMinimumAvailable(int);
    void slotSetAutoDjUseIgnoreTime(int);
    void slotSetAutoDjIgnoreTime(QTime a_rTime);
    void slotSetAutoDJRandomQueueMin(int);
    void slotEnableAutoDJRandomQueueComboBox(int);
    void slotEnableAutoDJRandomQueue(int);

  private:
    // Writes what is shown into the keys Auto DJ reads.
    void applyInEffect();

    UserSettingsPointer m_pConfig;
};
