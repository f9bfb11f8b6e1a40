#pragma once

#include <QHash>
#include <QModelIndex>
#include <memory>

#include "preferences/broadcastprofile.h"
#include "preferences/dialog/dlgpreferencepage.h"
#include "ui_dlgprefbroadcastdlg.h"
#include "preferences/usersettings.h"

class BroadcastSettings;
class BroadcastSettingsModel;
class ControlProxy;

// The live-broadcasting page: the source connections in a table and the
// settings of the selected one. The page edits copies of the profiles;
// Apply hands them to the broadcast settings, which write the files.
class DlgPrefBroadcast : public DlgPreferencePage, public Ui::DlgPrefBroadcastDlg {
    Q_OBJECT
  public:
    static constexpr int kMaxConnections = 16;

    DlgPrefBroadcast(QWidget* parent, BroadcastSettings* pBroadcastSettings);
    ~DlgPrefBroadcast() override;

    BroadcastSettingsModel* model() const {
        return m_pSettingsModel;
    }
    BroadcastProfilePtr selectedProfile() const {
        return m_pProfileListSelection;
    }

    // Drops the edits: the page starts again from the stored profiles.
    void slotCancel() override;

  signals:
    void apply(const QString&);

  public slots:
    void slotApply() override;
    void slotUpdate() override;
    void slotResetToDefaults() override;
    void broadcastEnabledChanged(double value);
    void checkBoxEnableReconnectChanged(int value);
    void checkBoxLimitReconnectsChanged(int value);
    void enableCustomMetadataChanged(int value);
    // The connection choice and its note follow the server type.
    void updateConnectionNote();
    // What the page knows of the selected connection's stored password.
    void updatePasswordNote();
    void connectionListItemSelected(const QModelIndex& selected);

  private slots:
    void btnCreateConnectionClicked();
    void btnRenameConnectionClicked();
    void btnRemoveConnectionClicked();
    void btnDisconnectAllClicked();
    void onSectionResized();

  protected:
    // The column widths follow the table's width.
    void resizeEvent(QResizeEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;

  private:
    void getValuesFromProfile(BroadcastProfilePtr profile);
    void setValuesToProfile(BroadcastProfilePtr profile);
    void selectConnectionRow(int row);
    void selectConnectionRowByName(const QString& rowName);
    // A new model of copies of the stored profiles.
    void rebuildModel();
    // The stored profile's password was read: an untouched copy follows.
    void originalPasswordRead(BroadcastProfile* pCopy, const BroadcastProfilePtr& original);

    BroadcastSettings* m_pBroadcastSettings;
    BroadcastSettingsModel* m_pSettingsModel;
    // Each copy in the model and the stored profile it was made from.
    QHash<BroadcastProfile*, BroadcastProfilePtr> m_originals;
    BroadcastProfilePtr m_pProfileListSelection;
    std::unique_ptr<ControlProxy> m_pBroadcastEnabled;
};
