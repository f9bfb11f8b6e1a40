#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QSqlDatabase>
#include <QString>
#include <atomic>
#include <memory>

#include "library/baseexternallibraryfeature.h"
#include "util/db/dbconnectionpool.h"

class BaseExternalTrackModel;
class BaseTrackCache;
class TreeItem;

// Another player's library read from its XML export: the file is imported
// into the itunes_* tables on a thread of the global pool, on a database
// connection of its own, and its playlists become the feature's children.
// GUI thread.
class ITunesFeature : public BaseExternalLibraryFeature {
    Q_OBJECT
  public:
    ITunesFeature(QObject* pParent,
            UserSettingsPointer pConfig,
            DbConnectionPoolPtr pDbConnectionPool,
            TrackCollection* pTrackCollection);
    // Stops a running import and waits for it.
    ~ITunesFeature() override;

    static QString getiTunesMusicPath();

    BaseExternalTrackModel* trackModel() const {
        return m_pTrackModel;
    }
    bool isImporting() const {
        return m_future.isRunning();
    }

  public slots:
    void activate() override;
    void activate(bool forceReload);
    void activateChild(const QModelIndex& index) override;
    void onRightClick(const QPoint& globalPos) override;
    void onTrackCollectionLoaded();

  protected:
    void collectRightClickedTracks(QList<TrackId>* trackIds, QString* playlistName) override;

  private:
    // Worker thread.
    TreeItem* importLibrary();
    bool clearTable(const QString& table);
    int playlistIdOf(const QModelIndex& index) const;

    const DbConnectionPoolPtr m_pDbConnectionPool;
    QSqlDatabase m_database;
    std::shared_ptr<BaseTrackCache> m_trackSource;
    BaseExternalTrackModel* m_pTrackModel;
    std::atomic<bool> m_cancelImport{false}; // set by the GUI, read by the import
    bool m_isActivated = false;
    bool m_resultPending = false;
    QString m_dbfile; // written by the GUI before the import starts
    QFuture<TreeItem*> m_future;
    QFutureWatcher<TreeItem*> m_futureWatcher;
};
