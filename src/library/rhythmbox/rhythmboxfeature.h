#pragma once

#include <QString>
#include <memory>

#include "library/baseexternallibraryfeature.h"
#include "util/db/dbconnectionpool.h"

class BaseExternalTrackModel;
class BaseTrackCache;
class ExternalLibraryImport;

// A Rhythmbox library (its database and playlist XML files), imported
// into the rhythmbox_* tables on a thread of the global pool when the
// feature is first activated; its static playlists become the feature's
// children. GUI thread.
class RhythmboxFeature : public BaseExternalLibraryFeature {
    Q_OBJECT
  public:
    // Without files the user's Rhythmbox files are read.
    RhythmboxFeature(QObject* pParent,
            UserSettingsPointer pConfig,
            DbConnectionPoolPtr pDbConnectionPool,
            TrackCollection* pTrackCollection,
            const QString& databaseFile = QString(),
            const QString& playlistsFile = QString());
    ~RhythmboxFeature() override;

    // The user's Rhythmbox database; empty when there is none.
    static QString getRhythmboxDatabase();
    static bool isSupported();

    BaseExternalTrackModel* trackModel() const {
        return m_pTrackModel;
    }
    bool isImporting() const;

  public slots:
    void activate() override;
    void activateChild(const QModelIndex& index) override;
    void onTrackCollectionLoaded();

  protected:
    void collectRightClickedTracks(QList<TrackId>* trackIds, QString* playlistName) override;

  private:
    int playlistIdOf(const QModelIndex& index) const;

    const QString m_databaseFile;
    const QString m_playlistsFile;
    std::shared_ptr<BaseTrackCache> m_trackSource;
    BaseExternalTrackModel* m_pTrackModel;
    ExternalLibraryImport* m_pImport;
    bool m_isActivated = false;
};
