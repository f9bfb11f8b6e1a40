#include "library/externallibrarytables.h"

#include <QSqlError>
#include <QVariant>

#include "library/basetrackcache.h"
#include "util/logger.h"

namespace {

const QStringList kColumns = {QStringLiteral("id"),
        QStringLiteral("artist"),
        QStringLiteral("title"),
        QStringLiteral("album"),
        QStringLiteral("year"),
        QStringLiteral("genre"),
        QStringLiteral("tracknumber"),
        QStringLiteral("location"),
        QStringLiteral("comment"),
        QStringLiteral("duration"),
        QStringLiteral("bitrate"),
        QStringLiteral("bpm"),
        QStringLiteral("key"),
        QStringLiteral("rating")};

const QStringList kSearchColumns = {QStringLiteral("artist"),
        QStringLiteral("album"),
        QStringLiteral("location"),
        QStringLiteral("comment"),
        QStringLiteral("title"),
        QStringLiteral("genre")};

} // namespace

ExternalLibraryTables::ExternalLibraryTables(const QSqlDatabase& database,
        const QString& prefix,
        bool withKeyColumn,
        const tarvo::Logger& logger)
        : m_database(database),
          m_prefix(prefix),
          m_withKeyColumn(withKeyColumn),
          m_logger(logger),
          m_trackQuery(database),
          m_playlistQuery(database),
          m_entryQuery(database) {
    const QString key = withKeyColumn ? QStringLiteral(", key") : QString();
    const QString keyValue = withKeyColumn ? QStringLiteral(", :key") : QString();
    m_trackQuery.prepare(QStringLiteral(
            "INSERT INTO %1_library (artist, title, album, year, genre, comment, "
            "tracknumber, bpm, bitrate, duration, location, rating%2) VALUES (:artist, "
            ":title, :album, :year, :genre, :comment, :tracknumber, :bpm, :bitrate, "
            ":duration, :location, :rating%3)")
                                 .arg(prefix, key, keyValue));
    m_playlistQuery.prepare(
            QStringLiteral("INSERT INTO %1_playlists (name) VALUES (:name)").arg(prefix));
    m_entryQuery.prepare(QStringLiteral(
            "INSERT INTO %1_playlist_tracks (playlist_id, track_id, position) VALUES "
            "(:playlist_id, :track_id, :position)")
                                 .arg(prefix));
}

std::shared_ptr<BaseTrackCache> ExternalLibraryTables::makeTrackSource(
        TrackCollection* pTrackCollection, const QString& prefix) {
    return std::make_shared<BaseTrackCache>(pTrackCollection,
            prefix + QStringLiteral("_library"),
            QStringLiteral("id"),
            kColumns,
            kSearchColumns,
            false);
}

void ExternalLibraryTables::clear() {
    // The entries first, as they name the tracks and the playlists.
    for (const char* table : {"_playlist_tracks", "_library", "_playlists"}) {
        QSqlQuery query(m_database);
        if (!query.exec(QStringLiteral("DELETE FROM ") + m_prefix + QLatin1String(table))) {
            logFailedQuery(query);
        }
    }
}

bool ExternalLibraryTables::insertTrack(const QString& entryKey, const ImportedTrack& track) {
    m_trackQuery.bindValue(QStringLiteral(":artist"), track.artist);
    m_trackQuery.bindValue(QStringLiteral(":title"), track.title);
    m_trackQuery.bindValue(QStringLiteral(":album"), track.album);
    m_trackQuery.bindValue(QStringLiteral(":year"), track.year);
    m_trackQuery.bindValue(QStringLiteral(":genre"), track.genre);
    m_trackQuery.bindValue(QStringLiteral(":comment"), track.comment);
    m_trackQuery.bindValue(QStringLiteral(":tracknumber"), track.trackNumber);
    m_trackQuery.bindValue(QStringLiteral(":bpm"), track.bpm);
    m_trackQuery.bindValue(QStringLiteral(":bitrate"), track.bitrate);
    m_trackQuery.bindValue(QStringLiteral(":duration"), track.duration);
    m_trackQuery.bindValue(QStringLiteral(":location"), track.location);
    m_trackQuery.bindValue(QStringLiteral(":rating"), track.rating);
    if (m_withKeyColumn) {
        m_trackQuery.bindValue(QStringLiteral(":key"), track.key);
    }
    if (!m_trackQuery.exec()) {
        logFailedQuery(m_trackQuery);
        return false;
    }
    m_trackIds.insert(entryKey, m_trackQuery.lastInsertId().toInt());
    return true;
}

int ExternalLibraryTables::insertPlaylist(const QString& name) {
    m_playlistQuery.bindValue(QStringLiteral(":name"), name);
    if (!m_playlistQuery.exec()) {
        logFailedQuery(m_playlistQuery);
        return -1;
    }
    return m_playlistQuery.lastInsertId().toInt();
}

bool ExternalLibraryTables::appendToPlaylist(
        int playlistId, const QString& entryKey, int position) {
    const auto it = m_trackIds.constFind(entryKey);
    if (it == m_trackIds.constEnd()) {
        m_logger.debug() << "Playlist entry not in the collection:" << entryKey;
        return false;
    }
    m_entryQuery.bindValue(QStringLiteral(":playlist_id"), playlistId);
    m_entryQuery.bindValue(QStringLiteral(":track_id"), it.value());
    m_entryQuery.bindValue(QStringLiteral(":position"), position);
    if (!m_entryQuery.exec()) {
        logFailedQuery(m_entryQuery);
    }
    return true;
}

void ExternalLibraryTables::logFailedQuery(const QSqlQuery& query) const {
    m_logger.warning() << "FAILED QUERY [" << query.lastQuery() << "]" << query.lastError();
}
