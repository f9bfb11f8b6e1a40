#pragma once

#include <QTime>

#include "preferences/dialog/dlgpreferencepage.h"
#include "preferences/usersettings.h"
#include "ui_dlgprefautodjdlg.h"

// The Auto DJ page: re-queueing, the tracks that must stay available, the
// time within which a played track is skipped and the random tracks added
// to a short queue. Every change goes straight into the "[Auto DJ]"
// settings. GUI thread.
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
    UserSettingsPointer m_pConfig;
};
