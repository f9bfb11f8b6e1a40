#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QList>
#include <QString>

#include "library/banshee/bansheedbconnection.h"
#include "library/baseexternallibraryfeature.h"

class BansheePlaylistModel;

// A Banshee library, read from its database without changing it: the
// whole library and each playlist are shown through the playlist model,
// the playlists are the feature's children. GUI thread.
class BansheeFeature : public BaseExternalLibraryFeature {
    Q_OBJECT
  public:
    // Without a file the user's Banshee database is read.
    BansheeFeature(QObject* pParent,
            UserSettingsPointer pConfig,
            TrackCollection* pTrackCollection,
            const QString& databaseFile = QString());
    ~BansheeFeature() override;

    static bool isSupported();

    BansheePlaylistModel* playlistModel() const {
        return m_pBansheePlaylistModel;
    }

  signals:
    // The playlists are in the tree.
    void playlistsLoaded();

  public slots:
    void activate() override;
    void activateChild(const QModelIndex& index) override;

  protected:
    void collectRightClickedTracks(QList<TrackId>* trackIds, QString* playlistName) override;

  private:
    void slotPlaylistsRead();

    const QString m_databaseFile;
    BansheePlaylistModel* m_pBansheePlaylistModel;
    bool m_isActivated = false;
    QFuture<QList<BansheeDbConnection::Playlist>> m_future;
    QFutureWatcher<QList<BansheeDbConnection::Playlist>> m_watcher;
};
