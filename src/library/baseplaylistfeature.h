#pragma once

#include <QIcon>
#include <QList>
#include <QModelIndex>
#include <QSet>
#include <QUrl>

#include "library/libraryfeature.h"
#include "library/treeitemmodel.h"
#include "track/trackid.h"

class Library;
class PlaylistDAO;
class PlaylistTableModel;
class TrackCollection;

// The playlist tree of the sidebar: turns the menu actions on a playlist
// (create, duplicate, rename, delete, lock, import, export, analyse, send
// to Auto DJ) into playlist-store calls, shows the chosen playlist in its
// table model and marks in bold the playlists that hold the selected
// track. The user's playlists and the history derive from it. GUI thread;
// every dialog is modal.
class BasePlaylistFeature : public LibraryFeature {
    Q_OBJECT
  public:
    // The library is the parent; its selected track drives the bold marks.
    BasePlaylistFeature(Library* pLibrary,
            UserSettingsPointer pConfig,
            TrackCollection* pTrackCollection,
            const char* modelSettingsNamespace);
    ~BasePlaylistFeature() override;

    QAbstractItemModel* getChildModel() override {
        return &m_childModel;
    }
    bool hasTrackTable() override {
        return true;
    }

    // -1 for an index without an item or whose data is no number.
    int playlistIdOfIndex(const QModelIndex& index) const;
    PlaylistTableModel* tableModel() const {
        return m_pPlaylistTableModel;
    }
    // The tree index of the playlist; invalid when it is not in the tree.
    QModelIndex indexOfPlaylist(int playlistId) const;
    // The item whose menu was opened last.
    void setRememberedIndex(const QModelIndex& index) {
        m_lastRightClickedIndex = index;
    }

  signals:
    void showPage(const QUrl& page);
    void analyzeTracks(QList<TrackId>);

  public slots:
    void activate() override;
    void activateChild(const QModelIndex& index) override;
    virtual void activatePlaylist(int playlistId);
    virtual void htmlLinkClicked(const QUrl& link);
    virtual void slotPlaylistTableChanged(int playlistId);
    virtual void slotPlaylistContentChanged(QSet<int> playlistIds);
    virtual void slotPlaylistTableRenamed(int playlistId, QString newName);
    void slotCreatePlaylist();

  protected slots:
    void slotDeletePlaylist();
    void slotDuplicatePlaylist();
    void slotAddToAutoDJ();
    void slotAddToAutoDJTop();
    void slotRenamePlaylist();
    void slotTogglePlaylistLock();
    void slotImportPlaylist();
    void slotImportPlaylistFile(const QString& playlist_file);
    void slotCreateImportPlaylist();
    void slotExportPlaylist();
    void slotExportTrackFiles();
    void slotAnalyzePlaylist();

  private slots:
    void slotTrackSelected(TrackPointer pTrack);
    void slotResetSelectedTrack();

  protected:
    virtual void queueToAutoDJ(bool top);
    // The tree of the playlists of the hidden type, sorted by name.
    void rebuildChildModel(int hiddenType);
    // The first selected playlist file, or empty.
    QString choosePlaylistFile();
    // A name for a new or renamed playlist, asked until it is free and not
    // blank; empty when cancelled (or when the answer equals unchanged).
    QString askPlaylistName(const QString& title,
            const QString& label,
            const QString& defaultName,
            const QString& failureTitle,
            const QString& unchanged);
    static void showWarning(const QString& title, const QString& text);
    // A model of the whole playlist in its order, whatever the shown
    // table's search.
    PlaylistTableModel* createExportModel(int playlistId);

    TrackCollection* const m_pTrackCollection;
    PlaylistDAO& m_playlistDao;
    PlaylistTableModel* m_pPlaylistTableModel;
    QModelIndex m_lastRightClickedIndex;
    TreeItemModel m_childModel;
    TrackPointer m_pSelectedTrack;
    QSet<int> m_playlistsSelectedTrackIsIn;
};
