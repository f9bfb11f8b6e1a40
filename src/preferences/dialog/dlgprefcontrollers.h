#pragma once

#include <QList>

#include "preferences/dialog/dlgpreferencepage.h"
#include "preferences/usersettings.h"
#include "ui_dlgprefcontrollersdlg.h"

class ControllerManager;
class DlgPrefController;
class DlgPreferences;
class QTreeWidgetItem;

// The page that stands for all controllers: under its tree entry it keeps
// one entry and one controller page per controller of the manager, rebuilt
// whenever the manager's list changes. An entry is bold while its device is
// enabled. While a controller page runs the learning wizard the whole
// preferences dialog is hidden. GUI thread.
class DlgPrefControllers : public DlgPreferencePage, public Ui::DlgPrefControllersDlg {
    Q_OBJECT
  public:
    DlgPrefControllers(DlgPreferences* pPreferences,
            UserSettingsPointer pConfig,
            ControllerManager* pControllerManager,
            QTreeWidgetItem* pControllerTreeItem);
    ~DlgPrefControllers() override;

    // True when the entry is this page's or one of its controllers'; the
    // matching page is then shown.
    bool showPageForTreeItem(QTreeWidgetItem* pItem);
    // Pages for that manager's controllers from now on.
    void setControllerManager(ControllerManager* pControllerManager);

  public slots:
    void slotUpdate() override;
    void slotApply() override;
    void slotCancel() override;

  private slots:
    void rescanControllers();
    void slotHighlightDevice(DlgPrefController* dialog, bool enabled);
    void slotOpenLocalFile(QString file);

  private:
    void destroyControllerWidgets();
    void setupControllerWidgets();

    DlgPreferences* m_pDlgPreferences;  // not owned
    UserSettingsPointer m_pConfig;
    ControllerManager* m_pControllerManager;  // not owned
    QTreeWidgetItem* m_pControllerTreeItem;  // owned by the dialog's tree
    QList<DlgPrefController*> m_controllerWindows;  // owned
    QList<QTreeWidgetItem*> m_controllerTreeItems;  // parallel to m_controllerWindows
};
