#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

#include "library/crate/crateid.h"
#include "preferences/usersettings.h"
#include "track/trackid.h"
#include "track/trackpointer.h"

class TrackCollection;

// The working table of the tracks that Auto DJ may add at random: every
// track of the crates marked as Auto DJ sources, with its number of source
// crates, play count, queue and deck references and last-played time, plus
// a view of the tracks neither queued nor loaded in the order the random
// pick prefers. Both live in the connection's temporary schema, are built
// on the first random pick and then follow the signals of the collection,
// the playlists and the player information. Main thread only.
class AutoDJCratesDAO : public QObject {
    Q_OBJECT
  public:
    AutoDJCratesDAO(int autoDjPlaylistId,
            TrackCollection* pTrackCollection,
            const QSqlDatabase& database,
            UserSettingsPointer pConfig);
    ~AutoDJCratesDAO() override;

    // A track of the source crates that is neither queued nor loaded,
    // favouring the least or longest-ago played; when every one is queued
    // one of the queued ones. Invalid when none is available.
    TrackId getRandomTrackId();
    // A crate track already in the Auto DJ queue, drawn among the first
    // percent of them by references and queue position.
    TrackId getRandomTrackIdFromAutoDj(int percent);
    // A library track that is not in the playlist, biased towards the
    // middle of the play-count order. For Auto DJ without source crates.
    TrackId getRandomTrackIdFromLibrary(int playlistId);

    // Builds the table, the view and the connections once; rebuilds the
    // view when the ignore-time setting has changed.
    void createAndConnectAutoDjCratesDatabase();
    bool createActiveTracksView(bool useIgnoreTime);
    // Adds the tracks of the crate.
    void updateAutoDjCrate(CrateId crateId);
    // Removes the crate's references from its tracks.
    void deleteAutoDjCrate(CrateId crateId);
    // Recounts the queue and deck references of every track.
    bool updateAutoDjPlaylistReferences();
    bool updateAutoDjPlaylistReferencesForTrack(TrackId trackId);
    bool updateLastPlayedDateTime();
    bool updateLastPlayedDateTimeForTrack(TrackId trackId);

  private slots:
    void slotTrackDirty(TrackId trackId);
    void slotCrateInserted(CrateId crateId);
    void slotCrateUpdated(CrateId crateId);
    void slotCrateDeleted(CrateId crateId);
    void slotCrateTracksChanged(CrateId crateId,
            QList<TrackId> addedTrackIds,
            QList<TrackId> removedTrackIds);
    void slotPlaylistAdded(int playlistId);
    void slotPlaylistDeleted(int playlistId);
    void slotPlaylistTrackAdded(int playlistId, TrackId trackId, int position);
    void slotPlaylistTrackRemoved(int playlistId, TrackId trackId, int position);
    void slotPlayerInfoTrackLoaded(QString group, TrackPointer pTrack);
    void slotPlayerInfoTrackUnloaded(QString group, TrackPointer pTrack);

  private:
    bool isSourceCrate(CrateId crateId) const;
    // Sets the crate references of the track to the number of source crates
    // holding it: drops its row at 0, adds a row when it has none. Inside
    // the caller's transaction.
    bool recountCrateReferencesForTrack(TrackId trackId);
    // The same for every row of the table.
    bool recountCrateReferences();
    // The number of decks that hold the track now.
    int countDecksHoldingTrack(TrackId trackId) const;
    bool isDeckGroup(const QString& group) const;
    bool updateDeckReference(TrackPointer pTrack, int delta);

    const int m_autoDjPlaylistId;
    TrackCollection* const m_pTrackCollection;
    QSqlDatabase m_database;
    UserSettingsPointer m_pConfig;
    bool m_bAutoDjCratesDbCreated;
    bool m_bUseIgnoreTime;
    QList<int> m_setLogPlaylistIds;
    // The crates whose tracks the table counts, so that only a real change
    // of the source flag adds or removes references.
    QSet<CrateId> m_sourceCrateIds;
};
