#pragma once

#include <QString>

#include "library/importedlibraryfeature.h"

// A Rhythmbox library (its database and playlist XML files), imported
// into the rhythmbox_* tables on a thread of the global pool when the
// feature is first activated; its static playlists become the feature's
// children. GUI thread.
class RhythmboxFeature : public ImportedLibraryFeature {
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

  public slots:
    void activate() override;
    void onTrackCollectionLoaded() override;

  protected:
    int playlistIdOf(const QModelIndex& index) const override;

  private:
    const QString m_databaseFile;
    const QString m_playlistsFile;
};
