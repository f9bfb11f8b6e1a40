#pragma once

#include <QSet>

#include "library/basesqltablemodel.h"

// The entries of one playlist in position order, through a temporary view
// "playlist_<id>" of its entries joined with the library. Changes go
// through the playlist storage, whose change report selects again.
class PlaylistTableModel : public BaseSqlTableModel {
    Q_OBJECT
  public:
    PlaylistTableModel(QObject* pParent,
            TrackCollection* pTrackCollection,
            const char* settingsNamespace,
            bool showAll = false);
    ~PlaylistTableModel() override;

    void setTableModel(int playlistId);
    int getPlaylist() const {
        return m_iPlaylistId;
    }

    bool appendTrack(TrackId trackId);
    void removeTrack(const QModelIndex& index);
    // Shuffles the positions of the given rows (all rows when fewer than
    // two are given), keeping the excluded row in place.
    void shuffleTracks(const QModelIndexList& shuffle, const QModelIndex& exclude);

    bool isColumnInternal(int column) override;
    bool isColumnHiddenByDefault(int column) override;
    int addTracks(const QModelIndex& index, const QList<QString>& locations) override;
    void removeTracks(const QModelIndexList& indices) override;
    void moveTrack(const QModelIndex& sourceIndex, const QModelIndex& destIndex) override;
    bool isLocked() override;
    int getCapabilities() const override;

  public slots:
    void playlistsChanged(QSet<int> playlistIds);

  private:
    int positionOf(const QModelIndex& index) const;

    int m_iPlaylistId;
    const bool m_showAll;
};
