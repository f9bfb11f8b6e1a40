#pragma once

#include <QIcon>
#include <QList>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QSet>
#include <QUrl>

#include "library/crate/crateid.h"
#include "library/cratetablemodel.h"
#include "library/libraryfeature.h"
#include "library/treeitemmodel.h"
#include "track/trackid.h"

class Crate;
class CrateSummary;
class Library;
class QAction;
class TrackCollection;
class TreeItem;

// The crate list of the sidebar: one item per crate with its track count
// and duration, the chosen crate shown in the crate table model, the
// crates holding the selected track in bold, and the menu actions on a
// crate turned into crate-store calls. A lock only forbids deletion here.
// GUI thread; every dialog is modal.
class CrateFeature : public LibraryFeature {
    Q_OBJECT
  public:
    // The library is the parent; its selected track drives the bold marks.
    CrateFeature(Library* pLibrary, UserSettingsPointer pConfig, TrackCollection* pTrackCollection);
    ~CrateFeature() override;

    QVariant title() override;
    QIcon getIcon() override;
    QAbstractItemModel* getChildModel() override {
        return &m_childModel;
    }
    bool hasTrackTable() override {
        return true;
    }

    // Invalid for an index without an item.
    CrateId crateIdOfIndex(const QModelIndex& index) const;
    QModelIndex indexFromCrateId(CrateId crateId) const;
    // False when the id has no item.
    bool activateCrate(CrateId crateId);
    CrateTableModel* tableModel() {
        return &m_crateTableModel;
    }
    // The item whose menu was opened last (or that was activated last).
    QModelIndex rememberedIndex() const {
        return m_lastRightClickedIndex;
    }
    // The label of a crate's item: name, "(count)" and the duration.
    static QString crateLabel(const CrateSummary& crateSummary);

  signals:
    void analyzeTracks(QList<TrackId>);

  public slots:
    void activate() override;
    void activateChild(const QModelIndex& index) override;
    void onRightClick(const QPoint& globalPos) override;
    void onRightClickChild(const QPoint& globalPos, const QModelIndex& index) override;
    void slotCreateCrate();

  private slots:
    void slotDeleteCrate();
    void slotRenameCrate();
    void slotDuplicateCrate();
    void slotAutoDjTrackSourceChanged();
    void slotToggleCrateLock();
    void slotImportPlaylist();
    void slotImportPlaylistFile(const QString& playlist_file);
    void slotCreateImportCrate();
    void slotExportPlaylist();
    void slotExportTrackFiles();
    void slotAnalyzeCrate();
    void slotCrateTableChanged(CrateId crateId);
    void slotCrateContentChanged(CrateId crateId);
    void htmlLinkClicked(const QUrl& link);
    void slotTrackSelected(TrackPointer pTrack);
    void slotResetSelectedTrack();
    void slotUpdateCrateLabels(const QSet<CrateId>& updatedCrateIds);

  private:
    bool readLastRightClickedCrate(Crate* pCrate) const;
    // The index of the selected crate's new row, or invalid.
    QModelIndex rebuildChildModel(CrateId selectedCrateId = CrateId());
    void refreshCrateItems(const QSet<CrateId>& crateIds);
    TreeItem* makeCrateTreeItem(const CrateSummary& crateSummary);
    void refreshCrateTreeItem(TreeItem* pTreeItem, const CrateSummary& crateSummary);
    // A model of every track of the shown crate, whatever the shown
    // table's search.
    CrateTableModel* createExportModel();
    QString choosePlaylistFile();
    void updateChildModelBold();

    const QIcon m_cratesIcon;
    const QIcon m_lockedCrateIcon;
    TrackCollection* const m_pTrackCollection;
    CrateTableModel m_crateTableModel;
    TreeItemModel m_childModel;
    // Persistent: a rebuilt list invalidates it instead of leaving it on
    // a deleted item.
    QPersistentModelIndex m_lastRightClickedIndex;
    TrackPointer m_pSelectedTrack;

    QAction* m_pCreateCrateAction;
    QAction* m_pDeleteCrateAction;
    QAction* m_pRenameCrateAction;
    QAction* m_pLockCrateAction;
    QAction* m_pDuplicateCrateAction;
    QAction* m_pAutoDjTrackSourceAction;
    QAction* m_pAnalyzeCrateAction;
    QAction* m_pImportPlaylistAction;
    QAction* m_pCreateImportPlaylistAction;
    QAction* m_pExportPlaylistAction;
    QAction* m_pExportTrackFilesAction;
};
