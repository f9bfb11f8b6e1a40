#pragma once

#include <QString>
#include <memory>

#include "library/baseexternallibraryfeature.h"
#include "util/db/dbconnectionpool.h"

class BaseExternalTrackModel;
class BaseTrackCache;
class ExternalLibraryImport;

// A Traktor collection (NML), imported into the traktor_* tables on a
// thread of the global pool when the feature is first activated; its
// playlist folders and playlists become the feature's children. GUI
// thread.
class TraktorFeature : public BaseExternalLibraryFeature {
    Q_OBJECT
  public:
    // Without a file the newest collection in the user's documents is read.
    TraktorFeature(QObject* pParent,
            UserSettingsPointer pConfig,
            DbConnectionPoolPtr pDbConnectionPool,
            TrackCollection* pTrackCollection,
            const QString& nmlFile = QString());
    ~TraktorFeature() override;

    // The collection of the newest Traktor version in the user's
    // documents; empty when there is none.
    static QString getTraktorMusicDatabase();
    static bool isSupported();

    BaseExternalTrackModel* trackModel() const {
        return m_pTrackModel;
    }
    bool isImporting() const;

  public slots:
    void activate() override;
    void activateChild(const QModelIndex& index) override;
    void refreshLibraryModels();
    void onTrackCollectionLoaded();

  protected:
    void collectRightClickedTracks(QList<TrackId>* trackIds, QString* playlistName) override;

  private:
    int playlistIdOf(const QModelIndex& index) const;

    const QString m_nmlFile;
    std::shared_ptr<BaseTrackCache> m_trackSource;
    BaseExternalTrackModel* m_pTrackModel;
    ExternalLibraryImport* m_pImport;
    bool m_isActivated = false;
};
