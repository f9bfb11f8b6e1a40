#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <random>

#include "library/dao/dao.h"
#include "track/trackid.h"

// The playlists of the library ("Playlists", "PlaylistTracks"): ordinary
// playlists, the Auto DJ queue and the set logs. The entries of a playlist
// keep the positions 1..n without gaps; -1 parks an entry only inside one
// transaction. Every change runs in one transaction and is announced after
// its commit. Main thread, on the track collection's connection.
class PlaylistDAO : public QObject, public DAO {
    Q_OBJECT
  public:
    enum HiddenType {
        PLHT_UNKNOWN = -1,
        PLHT_VISIBLE = 0,
        PLHT_AUTODJ = 1,
        PLHT_SETLOG = 2,
    };

    enum AutoDJSendLoc {
        TOP = 0,
        BOTTOM = 1,
        REPLACE = 2,
    };

    PlaylistDAO();
    ~PlaylistDAO() override = default;

    void initialize(const QSqlDatabase& database) override;

    // Tells whether the waiting deck already holds the first queued track;
    // set by the owner of the Auto DJ processor, unset means false.
    void setAutoDJNextTrackLoaded(std::function<bool()> nextTrackLoaded) {
        m_autoDJNextTrackLoaded = std::move(nextTrackLoaded);
    }

    int createPlaylist(const QString& name, HiddenType hidden = PLHT_VISIBLE);
    int createUniquePlaylist(QString* pName, HiddenType hidden = PLHT_VISIBLE);
    void deletePlaylist(int playlistId);
    void renamePlaylist(int playlistId, const QString& newName);
    bool setPlaylistLocked(int playlistId, bool locked);
    bool isPlaylistLocked(int playlistId) const;
    HiddenType getHiddenType(int playlistId) const;
    bool isHidden(int playlistId) const;
    unsigned int playlistCount() const;
    int getPlaylistId(int index) const;
    int getPlaylistIdFromName(const QString& name) const;
    QString getPlaylistName(int playlistId) const;
    int getPreviousPlaylist(int currentPlaylistId, HiddenType hidden) const;
    int getMaxPosition(int playlistId) const;
    QList<TrackId> getTrackIds(int playlistId) const;
    void getPlaylistsTrackIsIn(TrackId trackId, QSet<int>* playlistSet) const;

    bool appendTracksToPlaylist(const QList<TrackId>& trackIds, int playlistId);
    bool appendTrackToPlaylist(TrackId trackId, int playlistId);
    int insertTracksIntoPlaylist(const QList<TrackId>& trackIds, int playlistId, int position);
    bool copyPlaylistTracks(int sourcePlaylistId, int targetPlaylistId);
    // False (and nothing changed) when a position update fails.
    bool moveTrack(int playlistId, int oldPosition, int newPosition);
    void removeTrackFromPlaylist(int playlistId, int position);
    void removeTracksFromPlaylist(int playlistId, QList<int> positions);
    bool removeTracksFromPlaylist(int playlistId, int startIndex);
    void removeTracksFromPlaylists(const QList<TrackId>& trackIds);
    void removeHiddenTracks(int playlistId);

    // The entries that a change inside the caller's transaction removed,
    // announced by announceRemoval() after the caller's commit.
    struct RemovedEntry {
        int playlistId;
        TrackId trackId;
        int position;
    };
    struct Removal {
        QList<RemovedEntry> entries;
        QSet<int> playlistIds;
    };
    // Inside the caller's transaction: removes every entry of the tracks
    // and closes the gaps; false when a statement failed.
    bool removeTracksFromPlaylistsInner(const QList<TrackId>& trackIds, Removal* pRemoval);
    // Inside the caller's transaction: removes the entries whose track is no
    // longer in the library; false when a statement failed.
    bool removeEntriesOfMissingTracksInner(Removal* pRemoval);
    void announceRemoval(const Removal& removal);
    void addTracksToAutoDjQueue(const QList<TrackId>& trackIds, bool onTop);
    void sendToAutoDJ(const QList<TrackId>& trackIds, AutoDJSendLoc loc);

    // Reorders the entries at the positions at random, keeping repeats of a
    // track apart where it can; allIds maps every position to its track.
    // False (and nothing changed) when a position update fails.
    bool shuffleTracks(int playlistId, const QList<int>& positions,
            const QHash<int, TrackId>& allIds);

  signals:
    void added(int playlistId);
    void deleted(int playlistId);
    void renamed(int playlistId, QString newName);
    void lockChanged(int playlistId);
    void trackAdded(int playlistId, TrackId trackId, int position);
    void trackRemoved(int playlistId, TrackId trackId, int position);
    void tracksChanged(QSet<int> playlistIds);

  private:
    void populatePlaylistMembershipCache();
    // Inside the caller's transaction: removes the entry at the position and
    // closes the gap; false when a statement failed.
    bool removeTracksFromPlaylistInner(int playlistId, int position,
            QList<RemovedEntry>* pRemoved);
    bool removeTracksFromPlaylistByIdInner(int playlistId, TrackId trackId,
            QList<RemovedEntry>* pRemoved);
    bool removePositionsInner(int playlistId, QList<int> positions,
            QList<RemovedEntry>* pRemoved);
    // After the commit: one cache value per entry, then the signals.
    void announceRemoved(const QList<RemovedEntry>& removed);
    bool execPositionUpdate(const QString& statement);

    QSqlDatabase m_database;
    QMultiHash<TrackId, int> m_playlistsTrackIsIn;
    std::function<bool()> m_autoDJNextTrackLoaded;
    // The shuffle's own generator, seeded once: the process-wide one is
    // shared by every thread and would repeat its order within a second.
    std::mt19937 m_randomGenerator;
};
