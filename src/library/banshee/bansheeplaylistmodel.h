#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>

#include "library/banshee/bansheedbconnection.h"
#include "library/basesqltablemodel.h"

class BaseTrackCache;

// The tracks of one Banshee playlist (or of its whole library), read from
// Banshee's database on a thread of the global pool and held in a
// temporary table of the collection's connection. Rows carry their place
// in the playlist as id; a track joins the own library when it is loaded.
// GUI thread.
class BansheePlaylistModel : public BaseSqlTableModel {
    Q_OBJECT
  public:
    BansheePlaylistModel(QObject* pParent,
            TrackCollection* pTrackCollection,
            const QString& databaseFile);
    ~BansheePlaylistModel() override;

    // Starts reading the playlist; -1 reads the whole library.
    void setTableModel(int playlistId);
    int playlistId() const {
        return m_playlistId;
    }

    TrackPointer getTrack(const QModelIndex& index) const override;
    bool isColumnInternal(int column) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    int getCapabilities() const override;

  signals:
    // The rows of the playlist are shown.
    void playlistLoaded(int playlistId);

  private slots:
    void tracksChanged(QSet<TrackId> trackIds) override;
    void trackLoaded(QString group, TrackPointer pTrack) override;

  private:
    void entriesRead();
    void markPreviewRow();

    const QString m_databaseFile;
    std::shared_ptr<BaseTrackCache> m_trackSource;
    int m_playlistId = -2;
    QString m_previewLocation;
    QFuture<QList<BansheeDbConnection::Track>> m_future;
    QFutureWatcher<QList<BansheeDbConnection::Track>> m_watcher;
};
