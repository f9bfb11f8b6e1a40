#pragma once

#include <QString>

#include "library/importedlibraryfeature.h"

// A Traktor collection (NML), imported into the traktor_* tables on a
// thread of the global pool when the feature is first activated; its
// playlist folders and playlists become the feature's children. GUI
// thread.
class TraktorFeature : public ImportedLibraryFeature {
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

  public slots:
    void activate() override;
    void refreshLibraryModels();
    void onTrackCollectionLoaded() override;

  protected:
    int playlistIdOf(const QModelIndex& index) const override;

  private:
    const QString m_nmlFile;
};
