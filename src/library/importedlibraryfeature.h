#pragma once

#include <QString>
#include <memory>

#include "library/baseexternallibraryfeature.h"
#include "library/externallibraryimport.h"
#include "util/db/dbconnectionpool.h"

class BaseExternalTrackModel;
class BaseTrackCache;

// The base of the features that import another player's library into
// tables of their own (prefix_library, prefix_playlist_tracks) on a thread
// of the global pool when first activated, and show its tracks and
// playlists from there. GUI thread.
class ImportedLibraryFeature : public BaseExternalLibraryFeature {
    Q_OBJECT
  public:
    // The settings namespace is the track model's and must outlive it.
    ImportedLibraryFeature(QObject* pParent,
            UserSettingsPointer pConfig,
            DbConnectionPoolPtr pDbConnectionPool,
            TrackCollection* pTrackCollection,
            const QString& title,
            const QString& iconPath,
            const QString& tablePrefix,
            const char* settingsNamespace);
    ~ImportedLibraryFeature() override;

    BaseExternalTrackModel* trackModel() const {
        return m_pTrackModel;
    }
    bool isImporting() const;

  public slots:
    void activateChild(const QModelIndex& index) override;
    // The import has ended.
    virtual void onTrackCollectionLoaded() = 0;

  protected:
    void collectRightClickedTracks(QList<TrackId>* trackIds, QString* playlistName) override;

    // The imported playlist of a child; -1 for a child that is none, and
    // while importing.
    virtual int playlistIdOf(const QModelIndex& index) const = 0;

    // True, showing the imported tracks, when the import started before.
    bool showImportedTracks();
    // Starts the import with the reader and shows the feature loading.
    void startImport(ExternalLibraryImport::Reader reader, const QString& loadingTitle);
    // The finished import's tree becomes the children; false when none.
    bool takeImportResult();

    std::shared_ptr<BaseTrackCache> m_trackSource;
    BaseExternalTrackModel* m_pTrackModel;

  private:
    ExternalLibraryImport* m_pImport;
    bool m_isActivated = false;
};
