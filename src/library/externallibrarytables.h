#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <memory>

class BaseTrackCache;
class TrackCollection;

namespace tarvo {
class Logger;
} // namespace tarvo

// The tables of another player's library in their common layout
// (<prefix>_library, <prefix>_playlists and <prefix>_playlist_tracks) as
// an import fills them: the tracks, each under the key by which the
// library's playlists name it, and the playlists with their entries in
// order. Failures are logged with the importer's logger. An object runs
// on the thread that owns the connection.
class ExternalLibraryTables {
  public:
    struct ImportedTrack {
        QString artist;
        QString title;
        QString album;
        QString year;
        QString genre;
        QString comment;
        QString trackNumber;
        QString location;
        QString key;
        double bpm = 0.0;
        int bitrate = 0;
        int duration = 0;
        int rating = 0;
    };

    // Without the key column the track's key is not stored.
    ExternalLibraryTables(const QSqlDatabase& database,
            const QString& prefix,
            bool withKeyColumn,
            const tarvo::Logger& logger);

    // The track cache that the feature shows the imported tracks from.
    static std::shared_ptr<BaseTrackCache> makeTrackSource(
            TrackCollection* pTrackCollection, const QString& prefix);

    // Empties the three tables.
    void clear();
    // False when the track could not be stored (such as a second entry of
    // a location).
    bool insertTrack(const QString& entryKey, const ImportedTrack& track);
    // The new playlist's id; -1 when it could not be stored.
    int insertPlaylist(const QString& name);
    // Appends the track stored under the key at the position; false when
    // no stored track has that key.
    bool appendToPlaylist(int playlistId, const QString& entryKey, int position);

  private:
    void logFailedQuery(const QSqlQuery& query) const;

    QSqlDatabase m_database;
    const QString m_prefix;
    const bool m_withKeyColumn;
    const tarvo::Logger& m_logger;
    QSqlQuery m_trackQuery;
    QSqlQuery m_playlistQuery;
    QSqlQuery m_entryQuery;
    // The stored tracks' keys with their ids.
    QHash<QString, int> m_trackIds;
};
