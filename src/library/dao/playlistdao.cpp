/*
 * Stores playlists and their ordered entries, and keeps an in-memory map from each track to the
 * playlists that contain it. Changes to entries follow one path: open an immediate transaction,
 * work on the rows, commit, and only then update the map and emit signals. A failure returns
 * before the commit, so neither the map nor a receiver learns of a change that did not last.
 * Positions start at 1 and are renumbered on insert, move and removal so that no gaps arise. The
 * methods ending in Inner open no transaction; they collect what they removed, and their caller
 * commits and announces it.
 */
#include "library/dao/playlistdao.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <algorithm>
#include <functional>

#include "library/dao/queryutil.h"
#include "library/dao/scopedtransaction.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("PlaylistDAO");

const QString kAutoDJPlaylistName = QStringLiteral("Auto DJ");

} // namespace

// The generator is seeded once here and then serves each shuffle, so successive shuffles continue
// one random sequence.
PlaylistDAO::PlaylistDAO()
        : m_randomGenerator(std::random_device()()) {
    // The signals reach receivers on other threads as queued copies.
    qRegisterMetaType<TrackId>("TrackId");
    qRegisterMetaType<QSet<int>>("QSet<int>");
}

void PlaylistDAO::initialize(const QSqlDatabase& database) {
    m_database = database;
    // Let go of the connection: nothing to read.
    if (m_database.isOpen()) {
        populatePlaylistMembershipCache();
    }
}

void PlaylistDAO::populatePlaylistMembershipCache() {
    QSqlQuery query(m_database);
    // The count only sizes the map ahead of filling it. If it fails, loading still goes on and the
    // map grows as needed.
    if (query.exec("SELECT COUNT(*) from PlaylistTracks") && query.next()) {
        m_playlistsTrackIsIn.reserve(query.value(0).toInt());
    } else {
        LOG_FAILED_QUERY(query);
    }
    if (!query.exec("SELECT track_id, playlist_id from PlaylistTracks")) {
        LOG_FAILED_QUERY(query);
        return;
    }
    while (query.next()) {
        // One value is inserted per entry, so a track that stands twice in a playlist has that
        // playlist's id twice. announceRemoved depends on this when it takes out one value per
        // removed entry.
        m_playlistsTrackIsIn.insert(TrackId(query.value(0)), query.value(1).toInt());
    }
}

// Returns the new id, or -1 on any failure.
int PlaylistDAO::createPlaylist(const QString& name, HiddenType hidden) {
    // Every change here reads, then writes: an immediate transaction waits
    // for a writer on another connection (the scanner starting up) instead
    // of failing at its first write.
    ScopedTransaction transaction(m_database, SqlTransaction::Mode::Immediate);
    if (!transaction.isActive()) {
        return -1;
    }
    QSqlQuery query(m_database);
    query.prepare("SELECT max(position) as posmax FROM Playlists");
    if (!query.exec() || !query.next()) {
        LOG_FAILED_QUERY(query);
        return -1;
    }
    // On an empty table max() gives NULL, which converts to 0, so the first playlist gets position
    // 1.
    const int position = query.value(0).toInt() + 1;

    query.prepare("INSERT INTO Playlists (name, position, hidden, date_created, date_modified) "
                  "VALUES (:name, :position, :hidden,  CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)");
    query.bindValue(":name", name);
    query.bindValue(":position", position);
    query.bindValue(":hidden", static_cast<int>(hidden));
    if (!query.exec()) {
        LOG_FAILED_QUERY(query);
        return -1;
    }
    const int playlistId = query.lastInsertId().toInt();
    if (!transaction.commit()) {
        return -1;
    }
    // Emitted after the commit, so that a receiver that reads through another connection finds the
    // playlist.
    emit added(playlistId);
    return playlistId;
}

// Tries the given name first, then numbers it from 2: with "Mix" and "Mix(2)" taken, the result is
// "Mix(3)". The number is always put behind the original name, not behind the previous attempt.
// The name that was chosen is left in *pName for the caller.
int PlaylistDAO::createUniquePlaylist(QString* pName, HiddenType hidden) {
    const QString baseName = *pName;
    for (int i = 2; getPlaylistIdFromName(*pName) != -1; ++i) {
        *pName = baseName + QStringLiteral("(%1)").arg(i);
    }
    return createPlaylist(*pName, hidden);
}

// Removes the playlist and its entries together, so that no entries stay behind without a
// playlist.
void PlaylistDAO::deletePlaylist(int playlistId) {
    ScopedTransaction transaction(m_database, SqlTransaction::Mode::Immediate);
    if (!transaction.isActive()) {
        return;
    }
    QSqlQuery query(m_database);
    query.prepare("DELETE FROM Playlists WHERE id= :id");
    query.bindValue(":id", playlistId);
    if (!query.exec()) {
        LOG_FAILED_QUERY(query);
        return;
    }
    query.prepare("DELETE FROM PlaylistTracks WHERE playlist_id = :id");
    query.bindValue(":id", playlistId);
    if (!query.exec()) {
        LOG_FAILED_QUERY(query);
        return;
    }
    if (!transaction.commit()) {
        return;
    }
    // The map is keyed by track, so finding one playlist's values takes a walk over all of it.
    // erase returns the next iterator; advancing after it as well would skip a value.
    for (auto it = m_playlistsTrackIsIn.begin(); it != m_playlistsTrackIsIn.end();) {
        if (it.value() == playlistId) {
            it = m_playlistsTrackIsIn.erase(it);
        } else {
            ++it;
        }
    }
    // Stands for the loss of all the entries; no trackRemoved is emitted for them.
    emit deleted(playlistId);
}

void PlaylistDAO::renamePlaylist(int playlistId, const QString& newName) {
    QSqlQuery query(m_database);
    query.prepare("UPDATE Playlists SET name = :name WHERE id = :id");
    query.bindValue(":name", newName);
    query.bindValue(":id", playlistId);
    if (!query.exec()) {
        LOG_FAILED_QUERY(query);
        return;
    }
    // Emitted whenever the statement ran, even if no playlist has this id.
    emit renamed(playlistId, newName);
}

bool PlaylistDAO::setPlaylistLocked(int playlistId, bool locked) {
    QSqlQuery query(m_database);
    query.prepare("UPDATE Playlists SET locked = :lock WHERE id = :id");
    query.bindValue(":lock", locked ? 1 : 0);
    query.bindValue(":id", playlistId);
    if (!query.exec()) {
        LOG_FAILED_QUERY(query);
        return false;
    }
    emit lockChanged(playlistId);
    return true;
}

// An unknown id and a failed query both count as not locked.
bool PlaylistDAO::isPlaylistLocked(int playlistId) const {
    QSqlQuery query(m_database);
    query.prepare("SELECT locked FROM Playlists WHERE id = :id");
    query.bindValue(":id", playlistId);
    if (!query.exec()) {
        LOG_FAILED_QUERY(query);
        return false;
    }
    return query.next() && query.value(0).toInt() == 1;
}

// PLHT_UNKNOWN covers a failed query as well as a missing playlist; both fall through to the log
// line at the end.
PlaylistDAO::HiddenType PlaylistDAO::getHiddenType(int playlistId) const {
    QSqlQuery query(m_database);
    query.prepare("SELECT hidden FROM Playlists WHERE id = :id");
    query.bindValue(":id", playlistId);
    if (!query.exec()) {
        LOG_FAILED_QUERY(query);
    } else if (query.next()) {
        return static_cast<HiddenType>(query.value(0).toInt());
    }
    kLogger.debug() << "PlaylistDAO::getHiddenType returns PLHT_UNKNOWN for playlistId "
                    << playlistId;
    return PLHT_UNKNOWN;
}

bool PlaylistDAO::isHidden(int playlistId) const {
    // Everything other than PLHT_VISIBLE counts as hidden, including PLHT_UNKNOWN, so a playlist
    // that does not exist is reported as hidden.
    return getHiddenType(playlistId) != PLHT_VISIBLE;
}

// Counts all rows, hidden playlists included. A result of 0 can also mean that the query failed.
unsigned int PlaylistDAO::playlistCount() const {
    QSqlQuery query(m_database);
    query.prepare("SELECT count(*) as count FROM Playlists");
    if (!query.exec()) {
        LOG_FAILED_QUERY(query);
        return 0;
    }
    return query.next() ? query.value(0).toUInt() : 0;
}

// The index counts from 0 over all rows in the order the query returns them, hidden playlists
// included. It is neither the id nor the "position" column. An index outside the rows gives -1.
int PlaylistDAO::getPlaylistId(int index) const {
    QSqlQuery query(m_database);
    query.prepare("SELECT id FROM Playlists");
    if (!query.exec()) {
        LOG_FAILED_QUERY(query);
        return -1;
    }
    for (int row = 0; query.next(); ++row) {
        if (row == index) {
            return query.value(0).toInt();
        }
    }
    return -1;
}

int PlaylistDAO::getPlaylistIdFromName(const QString& name) const {
    QSqlQuery query(m_database);
    query.prepare("SELECT id FROM Playlists WHERE name = :name");
    query.bindValue(":name", name);
    if (!query.exec()) {
        LOG_FAILED_QUERY(query);
        return -1;
    }
    // If several playlists share the name, the first row returned decides. -1 stands for no match
    // and for a failed query alike.
    return query.next() ? query.value(0).toInt() : -1;
}

// An empty string is returned for an unknown id and after a failure.
QString PlaylistDAO::getPlaylistName(int playlistId) const {
    QSqlQuery query(m_database);
    query.prepare("SELECT name FROM Playlists WHERE id= :id");
    query.bindValue(":id", playlistId);
    if (!query.exec()) {
        LOG_FAILED_QUERY(query);
        return QString("");
    }
    return query.next() ? query.value(0).toString() : QString("");
}

// Finds the nearest smaller id with the same hidden type. With ids 1, 3 and 7 of that type, 7
// gives 3 and 1 gives -1.
int PlaylistDAO::getPreviousPlaylist(int currentPlaylistId, HiddenType hidden) const {
    QSqlQuery query(m_database);
    query.prepare("SELECT max(id) as id FROM Playlists WHERE id < :id AND hidden = :hidden");
    query.bindValue(":id", currentPlaylistId);
    query.bindValue(":hidden", static_cast<int>(hidden));
    // max() without GROUP BY yields one row even when nothing matches, so the missing predecessor
    // shows up as a NULL value below and not as a missing row.
    if (!query.exec() || !query.next()) {
        LOG_FAILED_QUERY(query);
        return -1;
    }
    // No earlier playlist gives NULL, which is no playlist id.
    const QVariant previous = query.value(0);
    return previous.isNull() ? -1 : previous.toInt();
}

// An empty playlist gives NULL, which converts to 0. Callers add 1 to get the next free position,
// so a first entry lands at 1. The value holds only as long as nobody else writes, which is why
// the methods that change entries read it inside their transaction.
int PlaylistDAO::getMaxPosition(int playlistId) const {
    QSqlQuery query(m_database);
    query.prepare("SELECT max(position) as position FROM PlaylistTracks "
                  "WHERE playlist_id = :id");
    query.bindValue(":id", playlistId);
    if (!query.exec()) {
        LOG_FAILED_QUERY(query);
        return 0;
    }
    return query.next() ? query.value(0).toInt() : 0;
}

// Each track is returned once, however often it occurs in the playlist, so the size of the list is
// not the number of entries. No order is requested.
QList<TrackId> PlaylistDAO::getTrackIds(int playlistId) const {
    QList<TrackId> trackIds;
    QSqlQuery query(m_database);
    query.prepare("SELECT DISTINCT track_id FROM PlaylistTracks WHERE playlist_id = :id");
    query.bindValue(":id", playlistId);
    if (!query.exec()) {
        LOG_FAILED_QUERY(query);
        return trackIds;
    }
    while (query.next()) {
        trackIds.append(TrackId(query.value(0)));
    }
    return trackIds;
}

// Answers from the map without a query. The ids are added to the set, which is not cleared first;
// a track's repeated entries in one playlist merge there.
void PlaylistDAO::getPlaylistsTrackIsIn(TrackId trackId, QSet<int>* playlistSet) const {
    // Values with the same key lie next to each other in the map, so the walk can stop at the
    // first other key.
    for (auto it = m_playlistsTrackIsIn.constFind(trackId);
            it != m_playlistsTrackIsIn.constEnd() && it.key() == trackId; ++it) {
        playlistSet->insert(it.value());
    }
}

// The new entries follow the last one in list order: with a highest position of 5, three tracks
// get 6, 7 and 8. If one insert fails, none of them is kept. An empty list succeeds and still
// emits tracksChanged.
bool PlaylistDAO::appendTracksToPlaylist(const QList<TrackId>& trackIds, int playlistId) {
    ScopedTransaction transaction(m_database, SqlTransaction::Mode::Immediate);
    if (!transaction.isActive()) {
        return false;
    }
    const int start = getMaxPosition(playlistId) + 1;
    QSqlQuery query(m_database);
    query.prepare("INSERT INTO PlaylistTracks (playlist_id, track_id, position, pl_datetime_added)"
                  "VALUES (:playlist_id, :track_id, :position, CURRENT_TIMESTAMP)");
    int position = start;
    for (const TrackId& trackId : trackIds) {
        query.bindValue(":playlist_id", playlistId);
        query.bindValue(":track_id", trackId.toVariant());
        query.bindValue(":position", position++);
        if (!query.exec()) {
            LOG_FAILED_QUERY(query);
            return false;
        }
    }
    if (!transaction.commit()) {
        return false;
    }
    // Counts through the same positions again, now for the signals. They are held back until here
    // because an insert later in the loop could still have failed.
    position = start;
    for (const TrackId& trackId : trackIds) {
        m_playlistsTrackIsIn.insert(trackId, playlistId);
        emit trackAdded(playlistId, trackId, position++);
    }
    emit tracksChanged(QSet<int>{playlistId});
    return true;
}

bool PlaylistDAO::appendTrackToPlaylist(TrackId trackId, int playlistId) {
    return appendTracksToPlaylist(QList<TrackId>{trackId}, playlistId);
}

// Inserts the valid ids as one block from the given position and returns how many went in, or 0
// after a failure. Inserting X and Y at 2 first moves the entries from 2 on up by one and puts X
// at 2, then moves those from 3 on and puts Y at 3; the old second entry ends at 4.
int PlaylistDAO::insertTracksIntoPlaylist(
        const QList<TrackId>& trackIds, int playlistId, int position) {
    if (playlistId < 0 || position < 0) {
        return 0;
    }
    ScopedTransaction transaction(m_database, SqlTransaction::Mode::Immediate);
    if (!transaction.isActive()) {
        return 0;
    }
    // A position behind the end is pulled back so that no gap arises: with 5 entries, 9 becomes 6,
    // which appends.
    position = std::min(position, getMaxPosition(playlistId) + 1);
    const int firstPosition = position;
    int insertPosition = position;
    int tracksAdded = 0;
    QList<TrackId> insertedIds;
    QSqlQuery query(m_database);
    for (const TrackId& trackId : trackIds) {
        if (!trackId.isValid()) {
            // An invalid id takes up no position, so the ids that follow it stay consecutive.
            continue;
        }
        const QString shift = QStringLiteral(
                "UPDATE PlaylistTracks SET position=position+1 "
                "WHERE position>=%1 AND playlist_id=%2")
                                      .arg(insertPosition)
                                      .arg(playlistId);
        if (!query.exec(shift)) {
            LOG_FAILED_QUERY(query);
            return 0;
        }
        // Prepared anew for each track, because running the shift on the same query object has
        // replaced the prepared insert.
        query.prepare("INSERT INTO PlaylistTracks (playlist_id, track_id, position)"
                      "VALUES (:playlist_id, :track_id, :position)");
        query.bindValue(":playlist_id", playlistId);
        query.bindValue(":track_id", trackId.toVariant());
        query.bindValue(":position", insertPosition);
        if (!query.exec()) {
            // The shift above has opened a gap: leave nothing half done.
            LOG_FAILED_QUERY(query);
            return 0;
        }
        insertedIds.append(trackId);
        ++insertPosition;
        ++tracksAdded;
    }
    if (!transaction.commit()) {
        return 0;
    }
    // Only the ids really inserted are counted here, so the announced positions match the stored
    // ones even when invalid ids were skipped.
    int announcedPosition = firstPosition;
    for (const TrackId& trackId : insertedIds) {
        m_playlistsTrackIsIn.insert(trackId, playlistId);
        emit trackAdded(playlistId, trackId, announcedPosition++);
    }
    emit tracksChanged(QSet<int>{playlistId});
    return tracksAdded;
}

// Appends the source's entries in a single statement that keeps their order and their date of
// adding.
bool PlaylistDAO::copyPlaylistTracks(int sourcePlaylistId, int targetPlaylistId) {
    ScopedTransaction transaction(m_database, SqlTransaction::Mode::Immediate);
    if (!transaction.isActive()) {
        return false;
    }
    // Added to each source position: with 4 entries in the target, source positions 1 to 3 become
    // 5 to 7.
    const int positionOffset = getMaxPosition(targetPlaylistId);
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("INSERT INTO PlaylistTracks (%1, %2, %3, %4) "
                                 "SELECT :target_plid, %2, %3 + :position_offset, %4 "
                                 "FROM PlaylistTracks WHERE %1 = :source_plid")
                          .arg("playlist_id", "track_id", "position", "pl_datetime_added"));
    query.bindValue(":target_plid", targetPlaylistId);
    query.bindValue(":position_offset", positionOffset);
    query.bindValue(":source_plid", sourcePlaylistId);
    if (!query.exec()) {
        LOG_FAILED_QUERY(query);
        return false;
    }
    // Reads the copied rows back for the map and the signals. Everything above the old maximum is
    // new, and since the transaction is still open, no other writer can have added to it.
    query.prepare(QStringLiteral("SELECT %2, %3 FROM PlaylistTracks "
                                 "WHERE %1 = :target_plid AND %3 > :position_offset")
                          .arg("playlist_id", "track_id", "position"));
    query.bindValue(":target_plid", targetPlaylistId);
    query.bindValue(":position_offset", positionOffset);
    if (!query.exec()) {
        LOG_FAILED_QUERY(query);
        return false;
    }
    QList<QPair<TrackId, int>> added;
    while (query.next()) {
        added.append(qMakePair(TrackId(query.value(0)), query.value(1).toInt()));
    }
    if (!transaction.commit()) {
        return false;
    }
    for (const auto& entry : added) {
        m_playlistsTrackIsIn.insert(entry.first, targetPlaylistId);
        emit trackAdded(targetPlaylistId, entry.first, entry.second);
    }
    emit tracksChanged(QSet<int>{targetPlaylistId});
    return true;
}

// Runs one update inside the caller's transaction. On false the caller has to return without
// committing, because the earlier updates of its sequence are already applied.
bool PlaylistDAO::execPositionUpdate(const QString& statement) {
    QSqlQuery query(m_database);
    if (!query.exec(statement)) {
        LOG_FAILED_QUERY(query);
        return false;
    }
    return true;
}

// Moves one entry and shifts those between the two positions by one. From 5 to 2, the entries at
// 2, 3 and 4 go to 3, 4 and 5; from 2 to 5, those at 3, 4 and 5 go to 2, 3 and 4. The map is left
// alone because the tracks in the playlist stay the same.
bool PlaylistDAO::moveTrack(int playlistId, int oldPosition, int newPosition) {
    ScopedTransaction transaction(m_database, SqlTransaction::Mode::Immediate);
    if (!transaction.isActive()) {
        return false;
    }
    // The entry is parked at -1, which no regular entry uses. Without that, the shift would give a
    // neighbour the same position, and the last update could not tell the two apart.
    bool success = execPositionUpdate(
            QStringLiteral("UPDATE PlaylistTracks SET position=-1 "
                           "WHERE position=%1 AND playlist_id=%2")
                    .arg(oldPosition)
                    .arg(playlistId));
    if (success && newPosition < oldPosition) {
        success = execPositionUpdate(
                QStringLiteral("UPDATE PlaylistTracks SET position=position+1 "
                               "WHERE position >= %1 AND position < %2 AND playlist_id=%3")
                        .arg(newPosition)
                        .arg(oldPosition)
                        .arg(playlistId));
    } else if (success) {
        success = execPositionUpdate(
                QStringLiteral("UPDATE PlaylistTracks SET position=position-1 "
                               "WHERE position>%1 AND position<=%2 AND playlist_id=%3")
                        .arg(oldPosition)
                        .arg(newPosition)
                        .arg(playlistId));
    }
    success = success &&
            execPositionUpdate(QStringLiteral("UPDATE PlaylistTracks SET position = %1 "
                                              "WHERE position=-1 AND playlist_id=%2")
                                       .arg(newPosition)
                                       .arg(playlistId));
    // A half-done move would leave a parked entry or a gap: roll it back.
    if (!success || !transaction.commit()) {
        return false;
    }
    emit tracksChanged(QSet<int>{playlistId});
    return true;
}

// Removes one entry and closes the gap behind it: taking 3 out of 1 to 5 turns 4 and 5 into 3 and
// 4. The removal is only noted in pRemoved, since the caller's transaction may still fail.
bool PlaylistDAO::removeTracksFromPlaylistInner(
        int playlistId, int position, QList<RemovedEntry>* pRemoved) {
    QSqlQuery query(m_database);
    query.prepare("SELECT track_id FROM PlaylistTracks "
                  "WHERE playlist_id=:id AND position=:position");
    query.bindValue(":id", playlistId);
    query.bindValue(":position", position);
    if (!query.exec()) {
        LOG_FAILED_QUERY(query);
        return false;
    }
    // No entry at the position is not an error: nothing is noted, and the caller goes on with its
    // other positions.
    if (!query.next()) {
        kLogger.debug() << "removeTrackFromPlaylist no track exists at position:" << position
                        << "in playlist:" << playlistId;
        return true;
    }
    // Read before the delete, because afterwards the row can no longer tell which track stood
    // there.
    const TrackId trackId(query.value(0));

    query.prepare("DELETE FROM PlaylistTracks WHERE playlist_id=:id AND position= :position");
    query.bindValue(":id", playlistId);
    query.bindValue(":position", position);
    if (!query.exec()) {
        LOG_FAILED_QUERY(query);
        return false;
    }
    if (!execPositionUpdate(QStringLiteral("UPDATE PlaylistTracks SET position=position-1 "
                                           "WHERE position>=%1 AND playlist_id=%2")
                                    .arg(position)
                                    .arg(playlistId))) {
        return false;
    }
    pRemoved->append(RemovedEntry{playlistId, trackId, position});
    return true;
}

// Updates the map and emits one signal per removed entry. To be called only after the commit, as
// neither can be taken back by a rollback.
void PlaylistDAO::announceRemoved(const QList<RemovedEntry>& removed) {
    for (const RemovedEntry& entry : removed) {
        // One cache value per entry: a second entry of the same track in
        // the playlist stays known.
        auto it = m_playlistsTrackIsIn.find(entry.trackId, entry.playlistId);
        if (it != m_playlistsTrackIsIn.end()) {
            m_playlistsTrackIsIn.erase(it);
        }
        emit trackRemoved(entry.playlistId, entry.trackId, entry.position);
    }
}

void PlaylistDAO::removeTrackFromPlaylist(int playlistId, int position) {
    ScopedTransaction transaction(m_database, SqlTransaction::Mode::Immediate);
    if (!transaction.isActive()) {
        return;
    }
    QList<RemovedEntry> removed;
    if (!removeTracksFromPlaylistInner(playlistId, position, &removed) ||
            !transaction.commit()) {
        return;
    }
    announceRemoved(removed);
    // Emitted even when there was no entry at the position.
    emit tracksChanged(QSet<int>{playlistId});
}

void PlaylistDAO::removeTracksFromPlaylist(int playlistId, QList<int> positions) {
    ScopedTransaction transaction(m_database, SqlTransaction::Mode::Immediate);
    if (!transaction.isActive()) {
        return;
    }
    QList<RemovedEntry> removed;
    if (!removePositionsInner(playlistId, positions, &removed) || !transaction.commit()) {
        return;
    }
    announceRemoved(removed);
    emit tracksChanged(QSet<int>{playlistId});
}

// Removes all occurrences of one track in one playlist, by looking up their positions and handing
// them on.
bool PlaylistDAO::removeTracksFromPlaylistByIdInner(
        int playlistId, TrackId trackId, QList<RemovedEntry>* pRemoved) {
    QSqlQuery query(m_database);
    query.prepare("SELECT position FROM PlaylistTracks "
                  "WHERE playlist_id=:id AND track_id=:track_id");
    query.bindValue(":id", playlistId);
    query.bindValue(":track_id", trackId.toVariant());
    if (!query.exec()) {
        LOG_FAILED_QUERY(query);
        return false;
    }
    // The positions are collected completely before the first removal, because each removal
    // renumbers rows that this query is reading.
    QList<int> positions;
    while (query.next()) {
        positions.append(query.value(0).toInt());
    }
    return removePositionsInner(playlistId, positions, pRemoved);
}

// Removing 2 and 4 takes out 4 first and then 2. The other way round, the entry from 4 would have
// moved to 3 by then, and the former 5 would be removed instead. The positions must be distinct:
// with 3 given twice, the second pass removes the entry that has moved up to 3.
bool PlaylistDAO::removePositionsInner(
        int playlistId, QList<int> positions, QList<RemovedEntry>* pRemoved) {
    // Descending, so that closing one gap does not shift a later position.
    std::sort(positions.begin(), positions.end(), std::greater<int>());
    for (int position : positions) {
        if (!removeTracksFromPlaylistInner(playlistId, position, pRemoved)) {
            return false;
        }
    }
    return true;
}

// Covers all the tracks with one transaction: either each of them leaves its playlists, or none
// does and nothing is announced.
void PlaylistDAO::removeTracksFromPlaylists(const QList<TrackId>& trackIds) {
    ScopedTransaction transaction(m_database, SqlTransaction::Mode::Immediate);
    Removal removal;
    if (!transaction.isActive() || !removeTracksFromPlaylistsInner(trackIds, &removal) ||
            !transaction.commit()) {
        return;
    }
    announceRemoval(removal);
}

// Runs in the caller's transaction, which has to be committed before announceRemoval gets the
// result. Which playlists to visit comes from the map and not from the table, so the map must be
// up to date.
bool PlaylistDAO::removeTracksFromPlaylistsInner(
        const QList<TrackId>& trackIds, Removal* pRemoval) {
    for (const TrackId& trackId : trackIds) {
        // A set, because the map repeats a playlist for each entry of the track, while the removal
        // below already takes out all of those entries at once.
        QSet<int> trackPlaylists;
        for (auto it = m_playlistsTrackIsIn.constFind(trackId);
                it != m_playlistsTrackIsIn.constEnd() && it.key() == trackId;
                ++it) {
            trackPlaylists.insert(it.value());
        }
        for (int playlistId : trackPlaylists) {
            if (!removeTracksFromPlaylistByIdInner(playlistId, trackId, &pRemoval->entries)) {
                return false;
            }
            pRemoval->playlistIds.insert(playlistId);
        }
    }
    return true;
}

// Finds entries whose track has no row in library. The caller commits and then passes the result
// to announceRemoval.
bool PlaylistDAO::removeEntriesOfMissingTracksInner(Removal* pRemoval) {
    QSqlQuery query(m_database);
    // NULL needs its own test: NULL NOT IN a list that has elements is NULL and not true, so such
    // entries would be passed over.
    if (!query.exec(QStringLiteral("SELECT playlist_id, position FROM PlaylistTracks "
                                   "WHERE track_id IS NULL OR track_id NOT IN "
                                   "(SELECT id FROM library)"))) {
        LOG_FAILED_QUERY(query);
        return false;
    }
    // Grouped by playlist because positions count separately in each, and the descending removal
    // must run within one playlist at a time.
    QHash<int, QList<int>> positionsByPlaylist;
    while (query.next()) {
        positionsByPlaylist[query.value(0).toInt()].append(query.value(1).toInt());
    }
    for (auto it = positionsByPlaylist.constBegin(); it != positionsByPlaylist.constEnd(); ++it) {
        if (!removePositionsInner(it.key(), it.value(), &pRemoval->entries)) {
            return false;
        }
        pRemoval->playlistIds.insert(it.key());
    }
    return true;
}

void PlaylistDAO::announceRemoval(const Removal& removal) {
    announceRemoved(removal.entries);
    // One signal names all the affected playlists together, so a receiver can refresh once and not
    // once per track.
    emit tracksChanged(removal.playlistIds);
}

void PlaylistDAO::removeHiddenTracks(int playlistId) {
    ScopedTransaction transaction(m_database, SqlTransaction::Mode::Immediate);
    if (!transaction.isActive()) {
        return;
    }
    QSqlQuery query(m_database);
    // The inner select lists the entries to keep, those whose track is in library with
    // tarvo_deleted at 0. Taking the complement removes hidden tracks and also entries without any
    // library row, which a direct search for hidden tracks would miss. Both %1 are filled by the
    // single arg call.
    const QString statement = QStringLiteral(
            "SELECT position FROM PlaylistTracks WHERE PlaylistTracks.id NOT IN ("
            "SELECT PlaylistTracks.id FROM PlaylistTracks INNER JOIN library ON "
            "library.id = PlaylistTracks.track_id WHERE PlaylistTracks.playlist_id = %1 "
            "AND library.tarvo_deleted = 0 ) AND PlaylistTracks.playlist_id = %1")
                                      .arg(playlistId);
    if (!query.prepare(statement) || !query.exec()) {
        LOG_FAILED_QUERY(query);
        return;
    }
    QList<int> positions;
    while (query.next()) {
        positions.append(query.value(0).toInt());
    }
    QList<RemovedEntry> removed;
    if (!removePositionsInner(playlistId, positions, &removed) || !transaction.commit()) {
        return;
    }
    announceRemoved(removed);
    emit tracksChanged(QSet<int>{playlistId});
}

// Removes the entry at startIndex and everything behind it: with 5 entries and 3 given, 1 and 2
// remain. Nothing stands behind the removed part, so no renumbering is needed. The result tells
// the caller whether the rows are really gone.
bool PlaylistDAO::removeTracksFromPlaylist(int playlistId, int startIndex) {
    ScopedTransaction transaction(m_database, SqlTransaction::Mode::Immediate);
    if (!transaction.isActive()) {
        return false;
    }
    QSqlQuery query(m_database);
    query.prepare("SELECT track_id, position FROM PlaylistTracks "
                  "WHERE playlist_id=:id AND position>=:pos ORDER BY position");
    query.bindValue(":id", playlistId);
    query.bindValue(":pos", startIndex);
    if (!query.exec()) {
        LOG_FAILED_QUERY(query);
        return false;
    }
    // Filled before the delete, since the rows are the only source of the track ids and positions
    // to announce.
    QList<RemovedEntry> removed;
    while (query.next()) {
        removed.append(RemovedEntry{playlistId, TrackId(query.value(0)), query.value(1).toInt()});
    }
    query.prepare("DELETE FROM PlaylistTracks WHERE playlist_id=:id AND position>=:pos");
    query.bindValue(":id", playlistId);
    query.bindValue(":pos", startIndex);
    if (!query.exec()) {
        LOG_FAILED_QUERY(query);
        return false;
    }
    if (!transaction.commit()) {
        return false;
    }
    // The tail goes as a whole; the cache and the followers of single
    // removals learn of every entry all the same.
    std::reverse(removed.begin(), removed.end());
    announceRemoved(removed);
    emit tracksChanged(QSet<int>{playlistId});
    return true;
}

void PlaylistDAO::addTracksToAutoDjQueue(const QList<TrackId>& trackIds, bool onTop) {
    const int autoDJPlaylistId = getPlaylistIdFromName(kAutoDJPlaylistName);
    if (autoDJPlaylistId == -1) {
        return;
    }
    if (onTop) {
        // Position 2 leaves the first entry in place. In an empty queue it is pulled back to 1.
        insertTracksIntoPlaylist(trackIds, autoDJPlaylistId, 2);
    } else {
        appendTracksToPlaylist(trackIds, autoDJPlaylistId);
    }
}

void PlaylistDAO::sendToAutoDJ(const QList<TrackId>& trackIds, AutoDJSendLoc loc) {
    const int autoDJPlaylistId = getPlaylistIdFromName(kAutoDJPlaylistName);
    if (autoDJPlaylistId == -1) {
        return;
    }
    // The callback is optional; without one, or when it returns false, the tracks go to the very
    // top. Otherwise the first entry keeps its place and the new ones go behind it.
    const int topPosition = (m_autoDJNextTrackLoaded && m_autoDJNextTrackLoaded()) ? 2 : 1;
    switch (loc) {
    case TOP:
        insertTracksIntoPlaylist(trackIds, autoDJPlaylistId, topPosition);
        break;
    case BOTTOM:
        appendTracksToPlaylist(trackIds, autoDJPlaylistId);
        break;
    case REPLACE:
        // Clears from the top position on, so an entry kept at 1 survives. If clearing fails,
        // nothing is appended, as the new tracks would end up behind the old ones that were to be
        // replaced.
        if (!removeTracksFromPlaylist(autoDJPlaylistId, topPosition)) {
            return;
        }
        appendTracksToPlaylist(trackIds, autoDJPlaylistId);
        break;
    }
}

namespace {

// The smallest (centre - p)² over the positions p of the window around the
// centre (wrapping around the ends) whose track is the one looked for,
// leaving out one position; -1 when there is none.
int conflictDistance(const QHash<int, TrackId>& ids, TrackId trackId, int centre,
        int leftOut, int searchDistance, int count) {
    int best = -1;
    // Looks at one range of positions, both ends included, and keeps the smallest hit in best. It
    // is called up to three times, for the window and for its parts beyond either end.
    auto scan = [&](int from, int to) {
        for (int p = from; p <= to; ++p) {
            if (p == leftOut) {
                continue;
            }
            // A position without an entry gives an invalid id as the default; value() does not add
            // it to the map.
            if (ids.value(p, TrackId()) == trackId) {
                const int distance = (centre - p) * (centre - p);
                if (best == -1 || distance < best) {
                    best = distance;
                }
            }
        }
    };
    scan(std::max(centre - searchDistance, 0), std::min(centre + searchDistance, count));
    // With 20 entries, a distance of 5 and centre 3, the window reaches three places past the
    // start, so 18 to 20 are searched too.
    if (centre - searchDistance < 1) {
        scan(count + centre - searchDistance, count);
    }
    // The same at the other end: centre 18 reaches 23, so 1 to 3 are searched as well.
    if (centre + searchDistance > count) {
        scan(1, centre + searchDistance - count);
    }
    return best;
}

// -1 means "no conflict" and must not win as the smaller number: -1 and 9 give 9, and only two -1
// give -1.
int minConflict(int a, int b) {
    if (a == -1) {
        return b;
    }
    if (b == -1) {
        return a;
    }
    return std::min(a, b);
}

} // namespace

// Goes through the chosen entries and swaps each with a randomly drawn one, preferring swaps that
// keep equal tracks apart. "positions" lists the places that may change; allIds maps each position
// of the playlist to its track, so that conflicts with entries outside the selection are seen too.
// All swaps share one transaction.
bool PlaylistDAO::shuffleTracks(int playlistId, const QList<int>& positions,
        const QHash<int, TrackId>& allIds) {
    ScopedTransaction transaction(m_database, SqlTransaction::Mode::Immediate);
    if (!transaction.isActive()) {
        return false;
    }
    // r from 0 to 32767, as the draws below expect.
    std::uniform_int_distribution<int> random15(0, 32767);

    // A working copy that follows each swap. Judging later draws by the original order would miss
    // tracks that have moved in the meantime.
    QHash<int, TrackId> trackPositionIds = allIds;
    // Slot i holds the current position of the i-th chosen entry, so the loop reaches each of them
    // once even after an earlier swap has moved it.
    QList<int> newPositions = positions;
    const int count = trackPositionIds.count();
    // A quarter of the playlist to each side, at least 1: 40 entries give 10, 3 entries give 1.
    const int searchDistance = std::max(count / 4, 1);
    kLogger.debug() << "shuffleTracks: Shuffling Tracks";
    kLogger.debug() << "shuffleTracks: *** Search Distance: " << searchDistance;

    const int positionCount = positions.count();
    for (int i = 0; i < positionCount; ++i) {
        const int trackPositionA = newPositions.at(i);
        const TrackId trackA = trackPositionIds.value(trackPositionA, TrackId());

        int trackPositionB = trackPositionA;
        TrackId trackB = trackA;
        int bestDistance = -1;
        int bestPosition = -1;
        int distance = -1;
        for (int draw = 0; draw < 10; ++draw) {
            // The division by 32768 keeps the factor below 1, so the index stays below
            // positionCount: with 8 positions, a draw of 16384 gives 4 and 32767 gives 7.
            const int index = static_cast<int>(random15(m_randomGenerator) / 32768.0 * positionCount);
            trackPositionB = positions.at(index);
            trackB = trackPositionIds.value(trackPositionB, TrackId());
            // Judges the order as it would be after the swap: track A around B's place and track B
            // around A's place. Each search leaves out the place its track would move away from.
            // The closer of the two conflicts counts.
            distance = minConflict(
                    conflictDistance(trackPositionIds, trackA, trackPositionB,
                            trackPositionA, searchDistance, count),
                    conflictDistance(trackPositionIds, trackB, trackPositionA,
                            trackPositionB, searchDistance, count));
            if (distance > bestDistance) {
                bestDistance = distance;
                bestPosition = trackPositionB;
            }
            // No equal track nearby on either side: this draw is taken as it is and the remaining
            // ones are saved.
            if (distance == -1) {
                break;
            }
        }
        // All ten draws had a conflict, so the one with the greatest distance to the nearest equal
        // track is used, and not simply the last one.
        if (distance != -1 && bestPosition != -1) {
            trackPositionB = bestPosition;
            trackB = trackPositionIds.value(trackPositionB, TrackId());
        }

        trackPositionIds.insert(trackPositionA, trackB);
        trackPositionIds.insert(trackPositionB, trackA);
        // Both indexes are looked up before the exchange. Swapping the two slots records that each
        // entry now stands where the other one was.
        const int indexA = newPositions.indexOf(trackPositionA);
        const int indexB = newPositions.indexOf(trackPositionB);
        if (indexA >= 0 && indexB >= 0) {
            newPositions.swapItemsAt(indexA, indexB);
        }

        // Swaps through the parking place: for 3 and 7, 3 goes to -1, 7 goes to 3 and -1 goes to
        // 7. A direct 3 to 7 would leave two entries at 7 that the next update could not tell
        // apart.
        const QString swap = QStringLiteral(
                "UPDATE PlaylistTracks SET position=%1 WHERE position=%2 AND playlist_id=%3");
        // A failed step would leave an entry parked at -1: roll back.
        if (!execPositionUpdate(swap.arg(-1).arg(trackPositionA).arg(playlistId)) ||
                !execPositionUpdate(swap.arg(trackPositionA).arg(trackPositionB).arg(playlistId)) ||
                !execPositionUpdate(swap.arg(trackPositionB).arg(-1).arg(playlistId))) {
            return false;
        }
    }
    if (!transaction.commit()) {
        return false;
    }
    // One signal for the whole shuffle. The map needs no update, since the same tracks are still
    // in the playlist.
    emit tracksChanged(QSet<int>{playlistId});
    return true;
}
