#pragma once

#include <QPointer>
#include <QString>

#include "controllers/controllerpreset.h"
#include "controllers/midimessage.h"
#include "preferences/dialog/dlgpreferencepage.h"
#include "preferences/usersettings.h"
#include "ui_dlgprefcontrollerdlg.h"

class Controller;
class ControllerInputMappingTableModel;
class ControllerManager;
class ControllerOutputMappingTableModel;
class DlgControllerLearning;
class QSortFilterProxyModel;
class QTableView;

// The preferences page of one controller: its preset's header, the list
// of preset files to load, the input and output mappings and the script
// files. Edits stay on the page until it is applied; then the preset goes
// to the controller through the manager, which also opens or closes the
// device. GUI thread.
class DlgPrefController : public DlgPreferencePage {
    Q_OBJECT
  public:
    // A preset's forum or wiki link is shown only as an http or https
    // address with a host; other schemes (file:, smb:, ...) are dropped.
    static bool isWebLink(const QString& link);

    DlgPrefController(QWidget* parent,
            Controller* controller,
            ControllerManager* controllerManager,
            UserSettingsPointer pConfig);
    ~DlgPrefController() override;

    // Whether a script file name from a preset names a file directly
    // inside the folder it is looked up in: no folder part, no "." or "..".
    static bool isPlainScriptFileName(const QString& name);

  signals:
    void controllerEnabled(DlgPrefController* dialog, bool enabled);
    void openController(Controller* pController);
    void closeController(Controller* pController);
    void loadPreset(Controller* pController, QString controllerName);
    void loadPreset(Controller* pController, ControllerPresetPointer pPreset);
    void mappingStarted();
    void mappingEnded();

  public slots:
    void slotApply() override;
    void slotCancel() override;
    void slotUpdate() override;
    void slotEnableDevice(bool enable);
    void slotLoadPreset(int index);
    void slotDirty();

  private slots:
    void slotPresetLoaded(ControllerPresetPointer preset);
    void addInputMapping();
    void showLearningWizard();
    void removeInputMappings();
    void clearAllInputMappings();
    void addOutputMapping();
    void removeOutputMappings();
    void clearAllOutputMappings();
    void addScript();
    void removeScript();
    void openScript();
    void midiInputMappingsLearned(MidiInputMappings mappings);

  private:
    friend class DlgPrefControllerTest;

    void initTableView(QTableView* pTable);
    void showPresetHeader(const ControllerPresetPointer& preset);
    void showInputMappings(const ControllerPresetPointer& preset);
    void showOutputMappings(const ControllerPresetPointer& preset);
    void showScripts(const ControllerPresetPointer& preset);
    // Selects the new last row of the view, across all its columns.
    void selectLastRow(QTableView* pView, QSortFilterProxyModel* pProxy);
    // Copies the preset's own scripts into the user preset folder.
    void importScripts(ControllerPreset* pPreset, const QString& presetDirectory);
    void appendScriptRow(const QString& fileName, const QString& functionPrefix, bool builtin);
    // The distinct rows of the selected script cells, highest first.
    QList<int> selectedScriptRows() const;

    Ui::DlgPrefControllerDlg m_ui;
    UserSettingsPointer m_pConfig;
    ControllerManager* m_pControllerManager;
    Controller* m_pController;
    // The wizard deletes itself when closed.
    QPointer<DlgControllerLearning> m_pDlgControllerLearning;
    ControllerPresetPointer m_pPreset;
    ControllerInputMappingTableModel* m_pInputTableModel;
    QSortFilterProxyModel* m_pInputProxyModel;
    ControllerOutputMappingTableModel* m_pOutputTableModel;
    QSortFilterProxyModel* m_pOutputProxyModel;
    bool m_bDirty;
};
