#pragma once

#include <QFont>
#include <QString>

#include "library/library.h"
#include "preferences/dialog/dlgpreferencepage.h"
#include "preferences/usersettings.h"
#include "ui_dlgpreflibrarydlg.h"

class QStandardItemModel;

// The library page: the watched music directories (added, relinked and
// removed through requests that the library carries out), the track
// table's font, row height and double-click action, the search delay and
// the export of metadata into the files. The font and the row height reach
// the track tables at once and the search delay the search boxes; Apply
// stores them, Cancel puts back what the page was shown with. GUI thread.
class DlgPrefLibrary : public DlgPreferencePage, public Ui::DlgPrefLibraryDlg {
    Q_OBJECT
  public:
    // The page's requests go to the library, which must outlive it.
    DlgPrefLibrary(QWidget* pParent, UserSettingsPointer pConfig, Library* pLibrary);
    ~DlgPrefLibrary() override;

    bool directoryAdded() const {
        return m_bAddedDirectory;
    }

  signals:
    void apply();
    void scanLibrary();
    void requestAddDir(QString dir);
    void requestRemoveDir(QString dir, Library::RemovalType removalType);
    void requestRelocateDir(QString currentDir, QString newDir);

  public slots:
    void slotUpdate() override;
    void slotShow() override;
    void slotHide() override;
    void slotResetToDefaults() override;
    void slotApply() override;
    void slotCancel() override;

    void slotAddDir();
    void slotRemoveDir();
    void slotRelocateDir();
    void slotExtraPlugins();

  private slots:
    void slotRowHeightValueChanged(int);
    void slotSelectFont();
    void slotSyncTrackMetadataExportToggled();
    void slotSearchDebouncingTimeoutMillisChanged(int);

  private:
    void updateDirList();
    void setLibraryFont(const QFont& font);
    void showFont(const QFont& font);
    void scanAfterAddedDirectories();

    const UserSettingsPointer m_pConfig;
    Library* const m_pLibrary;
    QStandardItemModel* m_pDirModel; // child
    bool m_bAddedDirectory;
    // What the page was shown with, for Cancel.
    QFont m_originalFont;
    int m_iOriginalRowHeight;
    QString m_originalSearchDebouncingTimeout; // null: not stored
};
