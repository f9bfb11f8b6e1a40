#pragma once

#include <QDialog>
#include <QFile>
#include <QSortFilterProxyModel>
#include <QTextCursor>

#include "control/controlmodel.h"
#include "preferences/usersettings.h"
#include "ui_dlgdevelopertools.h"
#include "util/statmodel.h"

class QTimerEvent;

// A window for developers: every control with its live value (searchable,
// dumped to a CSV file on request), the program's log as it grows and the
// statistics of the statistics manager. Refreshes the tab shown every
// 500 ms; deletes itself when closed. GUI thread.
class DlgDeveloperTools : public QDialog, public Ui::DlgDeveloperTools {
    Q_OBJECT
  public:
    DlgDeveloperTools(QWidget* pParent, UserSettingsPointer pConfig);
    ~DlgDeveloperTools() override;

  protected:
    void timerEvent(QTimerEvent* pEvent) override;

  private slots:
    void slotControlSearch(QString search);
    void slotLogSearch();
    void slotControlDump();

  private:
    void readNewLogLines();

    UserSettingsPointer m_pConfig;
    ControlModel m_controlModel;
    QSortFilterProxyModel m_controlProxyModel;
    StatModel m_statModel;
    QSortFilterProxyModel m_statProxyModel;
    QFile m_logFile;
    QTextCursor m_logCursor;
    int m_refreshTimerId = 0;
};
