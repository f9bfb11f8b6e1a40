/*
 * Specialises the shared playlist sidebar base for ordinary playlists: it supplies the title and
 * icon, decides on drags and drops, opens the context menus and reacts when playlists change.
 */
#pragma once

#include "library/baseplaylistfeature.h"

// The user's playlists: one child per ordinary playlist, sorted by name,
// with its context menu.
class PlaylistFeature : public BasePlaylistFeature {
    Q_OBJECT
  public:
    PlaylistFeature(Library* pLibrary, UserSettingsPointer pConfig, TrackCollection* pTrackCollection);
    ~PlaylistFeature() override;

    QVariant title() override;
    QIcon getIcon() override;
    bool dragMoveAcceptChild(const QModelIndex& index, QUrl url) override;
    bool dropAcceptChild(const QModelIndex& index, QList<QUrl> urls, QObject* pSource) override;

  public slots:
    void onRightClick(const QPoint& globalPos) override;
    void onRightClickChild(const QPoint& globalPos, const QModelIndex& index) override;

  private slots:
    // A table change or a rename concerns one playlist and carries its id, while a content change
    // can cover several playlists at once and carries a set.
    void slotPlaylistTableChanged(int playlistId) override;
    void slotPlaylistContentChanged(QSet<int> playlistIds) override;
    void slotPlaylistTableRenamed(int playlistId, QString newName) override;

  private:
    void rebuild();

    QIcon m_icon;
};
