#pragma once

#include <QList>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QString>
#include <QUrl>
#include <functional>

#include "library/crate/crateid.h"
#include "library/dao/playlistdao.h"
#include "preferences/usersettings.h"
#include "track/coverinfo.h"
#include "track/trackid.h"
#include "track/trackpointer.h"
#include "util/duration.h"
#include "widget/wlibrarytableview.h"

class ControlProxy;
class DlgTagFetcher;
class DlgTrackInfo;
class WCoverArtMenu;
class QAction;
class QDrag;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMenu;
class QSignalMapper;
class TrackCollection;
class TrackModel;

// The library's track table: shows any TrackModel, whose capability bits
// decide what the table and its context menu offer. Loads tracks by
// double-click, announces the selected track once the selection has been
// quiet for more than 100 ms, drags tracks out as file URLs, takes file
// drops and reorders rows by drag. GUI thread.
class WTrackTableView : public WLibraryTableView {
    Q_OBJECT
  public:
    // Asks the user for a new crate and stores it; an invalid id when the
    // user cancels or the insert fails.
    using CreateEmptyCrate = std::function<CrateId()>;

    WTrackTableView(QWidget* pParent,
            UserSettingsPointer pConfig,
            TrackCollection* pTrackCollection,
            bool sorting);
    ~WTrackTableView() override;

    QList<TrackId> getSelectedTrackIds() const;
    // Adds the tracks' rows to the selection.
    void setSelectedTracks(const QList<TrackId>& trackIds);
    void sendToAutoDJ(PlaylistDAO::AutoDJSendLoc loc);

    void saveCurrentModelScrollPosition();
    void restoreCurrentModelScrollPosition();

    // The library's crate prompt, behind "Create New Crate" and the crate
    // check boxes without a crate; without one no crate is created.
    void setCreateEmptyCrate(CreateEmptyCrate createEmptyCrate);

    void activateView() override;
    bool isViewFocused() const override;
    void applySearch(const QString& text) override;
    void loadSelection() override;
    void loadSelectionIntoGroup(QString group, bool play = false) override;

  public slots:
    void loadTrackModel(QAbstractItemModel* pModel);
    void slotMouseDoubleClicked(const QModelIndex& index);
    void slotUnhide();
    void slotPurge();
    void slotSendToAutoDJBottom() override;
    void slotSendToAutoDJTop() override;
    void slotSendToAutoDJReplace() override;

  protected:
    void contextMenuEvent(QContextMenuEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dragMoveEvent(QDragMoveEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;
    void selectionChanged(
            const QItemSelection& selected, const QItemSelection& deselected) override;
    void resizeEvent(QResizeEvent* pEvent) override;

    // The drag handlers with the drag's source widget (null for another
    // program), which Qt knows only while a drag runs.
    void handleDragEnter(QDragEnterEvent* pEvent, const QObject* pSource);
    void handleDragMove(QDragMoveEvent* pEvent, const QObject* pSource);
    void handleDrop(QDropEvent* pEvent, const QObject* pSource);

    // The drag of the selected rows' files, built but not run; null
    // without a track model or a selected row.
    QDrag* createSelectionDrag();

    // Clears and fills the context menu for the current selection.
    void populateContextMenu();
    QMenu* contextMenu() const {
        return m_pMenu;
    }

    // The user interaction of the playlist and file-browser entries.
    // Modal: the name prompt (trimmed; *pOk false on cancel) and the
    // warning boxes.
    virtual QString askForPlaylistName(bool* pOk);
    virtual void warnPlaylistCreationFailed(const QString& text);
    // A local folder, never a file.
    virtual void openFolder(const QUrl& folderUrl);

  private slots:
    void slotRemove();
    void slotHide();
    void slotOpenInFileBrowser();
    void slotShowTrackInfo();
    void slotShowDlgTagFetcher();
    void slotNextTrackInfo();
    void slotNextDlgTagFetcher();
    void slotPrevTrackInfo();
    void slotPrevDlgTagFetcher();
    void slotShowTrackInTagFetcher(TrackPointer pTrack);
    void slotImportTrackMetadataFromFileTags();
    void slotExportTrackMetadataIntoFileTags();
    void slotPopulatePlaylistMenu();
    void addSelectionToPlaylist(int playlistId);
    void updateSelectionCrates(QWidget* pWidget);
    void slotPopulateCrateMenu();
    void addSelectionToNewCrate();
    void loadSelectionToGroup(QString group, bool play = false);
    void doSortByColumn(int headerSection);
    void slotLockBpm();
    void slotUnlockBpm();
    void slotScaleBpm(int scale);
    void slotClearBeats();
    void slotClearPlayCount();
    void slotClearMainCue();
    void slotClearHotCues();
    void slotClearLoop();
    void slotClearReplayGain();
    void slotClearWaveform();
    void slotClearAllMetadata();
    void slotGuiTick50ms(double value);
    void slotScrollValueChanged(int value);
    void slotCoverInfoSelected(const CoverInfoRelative& coverInfo);
    void slotReloadCoverArt();
    void slotTrackInfoClosed();
    void slotTagFetcherClosed();

  private:
    TrackModel* getTrackModel() const;
    bool modelHasCapabilities(int capabilities) const;
    // "[Controls]" "AllowTrackLoadToPlayingDeck" holds a non-zero integer.
    bool loadToPlayingDeckAllowed() const;
    void noteUserAction();

    QModelIndexList selectedRowIndices() const;
    // The cover of a row, from the model's cover columns.
    CoverInfo coverInfoOfRow(const QModelIndex& index) const;
    // The tracks of the selected rows, without the rows that give none.
    QList<TrackPointer> selectedTracks() const;
    // Whether some selected row shows a locked BPM.
    bool isAnySelectedBpmLocked() const;
    void addTracksToCrate(CrateId crateId, const QList<TrackId>& trackIds);

    void createActions();
    void fillLoadToMenu(int selectedCount);
    void fillMetadataMenus(int selectedCount);
    void clearWaveforms(const QList<TrackPointer>& tracks);
    void removeCuesOfType(int type);
    void lockBpm(bool lock);
    void showTrackInfo(const QModelIndex& index);
    void showDlgTagFetcher(const QModelIndex& index);
    void fitColumnsToWidth();
    // Moves each open dialog to the row offset rows from the remembered one.
    void stepDialogs(int offset);

    const UserSettingsPointer m_pConfig;
    TrackCollection* const m_pTrackCollection;
    CreateEmptyCrate m_createEmptyCrate;

    // Owned; created on first use, deleted once it is finished.
    DlgTrackInfo* m_pTrackInfo = nullptr;
    DlgTagFetcher* m_pTagFetcher = nullptr;

    // The row last shown in the track dialogs; persistent, so that it
    // never outlives its model's rows.
    QPersistentModelIndex m_selectedTrackIndex;

    ControlProxy* m_pNumSamplers;
    ControlProxy* m_pNumDecks;
    ControlProxy* m_pNumPreviewDecks;

    QMenu* m_pMenu;
    QMenu* m_pLoadToMenu;
    QMenu* m_pDeckMenu;
    QMenu* m_pSamplerMenu;
    QMenu* m_pPlaylistMenu;
    QMenu* m_pCrateMenu;
    QMenu* m_pMetadataMenu;
    QMenu* m_pClearMetadataMenu;
    QMenu* m_pBPMMenu;
    WCoverArtMenu* m_pCoverMenu;

    QSignalMapper* m_pPlaylistMapper;
    QSignalMapper* m_pCrateMapper;
    QSignalMapper* m_pDeckMapper;
    QSignalMapper* m_pSamplerMapper;
    QSignalMapper* m_pBpmMapper;

    QAction* m_pRemoveAct;
    QAction* m_pRemovePlaylistAct;
    QAction* m_pRemoveCrateAct;
    QAction* m_pHideAct;
    QAction* m_pUnhideAct;
    QAction* m_pPurgeAct;
    QAction* m_pPropertiesAct;
    QAction* m_pFileBrowserAct;
    QAction* m_pAutoDJBottomAct;
    QAction* m_pAutoDJTopAct;
    QAction* m_pAutoDJReplaceAct;
    QAction* m_pImportMetadataFromFileAct;
    QAction* m_pImportMetadataFromMusicBrainzAct;
    QAction* m_pExportMetadataAct;
    QAction* m_pAddToPreviewDeck;
    QAction* m_pClearBeatsAction;
    QAction* m_pClearPlayCountAction;
    QAction* m_pClearHotCuesAction;
    QAction* m_pClearReplayGainAction;
    QAction* m_pClearWaveformAction;
    QAction* m_pClearAllMetadataAction;
    QAction* m_pBpmLockAction;
    QAction* m_pBpmUnlockAction;
    QList<QAction*> m_bpmScaleActions;

    const bool m_sorting;

    int m_iCoverSourceColumn;
    int m_iCoverTypeColumn;
    int m_iCoverLocationColumn;
    int m_iCoverHashColumn;
    int m_iTrackLocationColumn;
    // The model's layout is not stored: the wide text columns narrow once,
    // on the first width, so that every shown column fits.
    bool m_fitColumnsPending = false;

    tarvo::Duration m_lastUserAction;
    bool m_selectionChangedSinceLastGuiTick;
    bool m_loadCachedOnly;
    bool m_bPlaylistMenuLoaded;
    bool m_bCrateMenuLoaded;

    ControlProxy* m_pGuiTick50ms;
};
