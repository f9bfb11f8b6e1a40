/*
 * Shows one playlist as a table and turns edits on rows into calls to the playlist storage.
 * setTableModel() has to choose the playlist first; it creates a temporary view and points the
 * base table at it. Edits translate row indices into playlist positions, because a row number
 * depends on the current sort and search while the position belongs to the stored entry. The
 * storage's tracksChanged signal comes back to playlistsChanged(), which selects again, so the
 * edit methods don't refresh the table themselves.
 */
#include "library/playlisttablemodel.h"

#include <QSqlError>
#include <QSqlQuery>

#include "library/trackcollection.h"
#include "util/db/fieldescaper.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("PlaylistTableModel");

// Looked up by name in getCapabilities(), so it has to equal the stored playlist name and stays
// untranslated.
const QString kAutoDjPlaylistName = QStringLiteral("Auto DJ");

} // namespace

// Starts with playlist id -1, so the first setTableModel() call with a real id counts as a change.
PlaylistTableModel::PlaylistTableModel(QObject* pParent,
        TrackCollection* pTrackCollection,
        const char* settingsNamespace,
        bool showAll)
        : BaseSqlTableModel(pParent, pTrackCollection, settingsNamespace),
          m_iPlaylistId(-1),
          m_showAll(showAll) {
}

PlaylistTableModel::~PlaylistTableModel() = default;

void PlaylistTableModel::setTableModel(int playlistId) {
    // Choosing the same playlist again keeps the view, search and sort as they are.
    if (playlistId == m_iPlaylistId) {
        kLogger.debug() << "Already focused on playlist " << playlistId;
        return;
    }
    m_iPlaylistId = playlistId;
    PlaylistDAO& playlistDao = m_pTrackCollection->getPlaylistDAO();
    // Comes before the table is set, so that whatever it changes is in place when the rows are
    // read.
    if (!m_showAll) {
        playlistDao.removeHiddenTracks(m_iPlaylistId);
    }

    // Each playlist has its own view name, for example "playlist_7" for id 7. A temporary view
    // belongs to the database connection, so IF NOT EXISTS lets a return to an earlier playlist,
    // or a second model on the same connection, reuse it.
    const QString playlistTableName = QStringLiteral("playlist_%1").arg(m_iPlaylistId);
    // The names these expressions produce must match the list below, so a new column has to be
    // added to both. The preview column is a constant placeholder in SQL.
    const QStringList viewColumns = {QStringLiteral("track_id AS id"),
            QStringLiteral("position"),
            QStringLiteral("pl_datetime_added"),
            QStringLiteral("'' AS preview"),
            QStringLiteral("coverart_hash AS coverart")};
    const QStringList columns = {QStringLiteral("id"),
            QStringLiteral("position"),
            QStringLiteral("pl_datetime_added"),
            QStringLiteral("preview"),
            QStringLiteral("coverart")};
    const FieldEscaper escaper(m_database);
    // A view stores the query and not its rows, so later changes to the playlist appear at the
    // next select without creating it again. The inner join leaves out entries whose track has no
    // library row.
    const QString statement =
            QStringLiteral("CREATE TEMPORARY VIEW IF NOT EXISTS %1 AS SELECT %2 FROM "
                           "PlaylistTracks INNER JOIN library ON library.id = "
                           "PlaylistTracks.track_id WHERE PlaylistTracks.playlist_id = %3")
                    .arg(escaper.escapeString(playlistTableName),
                            viewColumns.join(QLatin1Char(',')),
                            QString::number(m_iPlaylistId));
    QSqlQuery query(m_database);
    if (!query.exec(statement)) {
        kLogger.warning() << "FAILED QUERY [" << statement << "]" << query.lastError();
    }

    setTable(playlistTableName, columns.first(), columns, m_pTrackCollection->getTrackSource());
    // Search and sort are set anew for each playlist, so those of the one shown before don't carry
    // over.
    setSearch(QString(), QString());
    setDefaultSort(fieldIndex(ColumnCache::PlaylistPosition), Qt::AscendingOrder);
    setSort(defaultSortColumn(), defaultSortOrder());

    // This runs again at each switch of playlist. Without the unique connection every switch would
    // add another one, and a single change report would then select several times.
    connect(&playlistDao,
            &PlaylistDAO::tracksChanged,
            this,
            &PlaylistTableModel::playlistsChanged,
            Qt::UniqueConnection);
}

// Works from an index in any column of the row, since it reads the position from the sibling cell.
// An invalid index gives 0, which addTracks() and moveTrack() treat as "no row".
int PlaylistTableModel::positionOf(const QModelIndex& index) const {
    if (!index.isValid()) {
        return 0;
    }
    return index.sibling(index.row(), fieldIndex(ColumnCache::PlaylistPosition)).data().toInt();
}

bool PlaylistTableModel::appendTrack(TrackId trackId) {
    if (!trackId.isValid()) {
        return false;
    }
    return m_pTrackCollection->getPlaylistDAO().appendTrackToPlaylist(trackId, m_iPlaylistId);
}

void PlaylistTableModel::removeTrack(const QModelIndex& index) {
    PlaylistDAO& playlistDao = m_pTrackCollection->getPlaylistDAO();
    if (playlistDao.isPlaylistLocked(m_iPlaylistId)) {
        return;
    }
    playlistDao.removeTrackFromPlaylist(m_iPlaylistId, positionOf(index));
}

void PlaylistTableModel::removeTracks(const QModelIndexList& indices) {
    PlaylistDAO& playlistDao = m_pTrackCollection->getPlaylistDAO();
    if (playlistDao.isPlaylistLocked(m_iPlaylistId)) {
        return;
    }
    // The positions are gathered first and removed in one call. Removing row by row could trigger
    // a select in between and leave the remaining indices stale.
    QList<int> positions;
    for (const QModelIndex& index : indices) {
        positions.append(positionOf(index));
    }
    playlistDao.removeTracksFromPlaylist(m_iPlaylistId, positions);
}

int PlaylistTableModel::addTracks(const QModelIndex& index, const QList<QString>& locations) {
    if (locations.isEmpty()) {
        return 0;
    }
    const QList<TrackId> trackIds = m_pTrackCollection->resolveTrackIdsFromLocations(locations);
    // Without a valid target row the tracks go behind the last row: a table of 10 rows gives
    // position 11.
    int position = positionOf(index);
    if (position <= 0) {
        position = rowCount() + 1;
    }
    const int tracksAdded = m_pTrackCollection->getPlaylistDAO().insertTracksIntoPlaylist(
            trackIds, m_iPlaylistId, position);
    // Compared with the locations and not with the resolved ids, so a file that yields no track id
    // counts as not added.
    if (tracksAdded < locations.size()) {
        kLogger.debug() << "PlaylistTableModel::addTracks could not add"
                        << locations.size() - tracksAdded << "to playlist" << m_iPlaylistId;
    }
    return tracksAdded;
}

void PlaylistTableModel::moveTrack(const QModelIndex& sourceIndex, const QModelIndex& destIndex) {
    const int oldPosition = positionOf(sourceIndex);
    int newPosition = positionOf(destIndex);
    // Taking an entry out moves those behind it up by one. Dragging position 2 onto 5 therefore
    // passes on 4, the place just before the former 5, while dragging 5 onto 2 keeps 2.
    if (oldPosition < newPosition) {
        --newPosition;
    }
    // Dropping an entry onto the next row ends here as well: 2 onto 3 becomes 2, which is where it
    // already is.
    if (newPosition < 0 || newPosition == oldPosition) {
        return;
    }
    PlaylistDAO& playlistDao = m_pTrackCollection->getPlaylistDAO();
    // An invalid destination reads as position 0 and means the end of the playlist.
    if (newPosition == 0) {
        newPosition = playlistDao.getMaxPosition(m_iPlaylistId);
    }
    playlistDao.moveTrack(m_iPlaylistId, oldPosition, newPosition);
}

void PlaylistTableModel::shuffleTracks(const QModelIndexList& shuffle, const QModelIndex& exclude) {
    const int positionColumn = fieldIndex(ColumnCache::PlaylistPosition);
    const int idColumn = fieldIndex(ColumnCache::Id);
    // With no excluded row this is -1, which matches no real position, so nothing is left out
    // below.
    const int excludePosition = exclude.row() >= 0 ? positionOf(exclude) : -1;
    QList<int> positions;
    if (shuffle.size() < 2) {
        for (int row = 0; row < rowCount(); ++row) {
            const int position = index(row, positionColumn).data().toInt();
            if (position != excludePosition) {
                positions.append(position);
            }
        }
    } else {
        for (const QModelIndex& shuffleIndex : shuffle) {
            const int position = positionOf(shuffleIndex);
            if (position != excludePosition) {
                positions.append(position);
            }
        }
    }
    // Covers every row of the table, including the excluded one and those not being shuffled. The
    // position is the key because a track may stand in the playlist more than once.
    QHash<int, TrackId> allIds;
    for (int row = 0; row < rowCount(); ++row) {
        allIds.insert(index(row, positionColumn).data().toInt(),
                TrackId(index(row, idColumn).data()));
    }
    m_pTrackCollection->getPlaylistDAO().shuffleTracks(m_iPlaylistId, positions, allIds);
}

// The library's internal columns (which have no title to show) and the
// playlist's own track id.
bool PlaylistTableModel::isColumnInternal(int column) {
    return isLibraryColumnInternal(column) ||
            isInternalAmong(column, {ColumnCache::PlaylistTrackId});
}

bool PlaylistTableModel::isColumnHiddenByDefault(int column) {
    if (column == fieldIndex(ColumnCache::PlaylistDateTimeAdded)) {
        return true;
    }
    if (column == fieldIndex(ColumnCache::PlaylistPosition)) {
        return false;
    }
    return BaseSqlTableModel::isColumnHiddenByDefault(column);
}

bool PlaylistTableModel::isLocked() {
    return m_pTrackCollection->getPlaylistDAO().isPlaylistLocked(m_iPlaylistId);
}

int PlaylistTableModel::getCapabilities() const {
    const PlaylistDAO& playlistDao = m_pTrackCollection->getPlaylistDAO();
    const bool isAutoDj = m_iPlaylistId == playlistDao.getPlaylistIdFromName(kAutoDjPlaylistName);
    const bool isSetLog = playlistDao.getHiddenType(m_iPlaylistId) == PlaylistDAO::PLHT_SETLOG;
    constexpr int kCommon = CapReceiveDrops | CapAddToPlaylist | CapAddToCrate |
            CapEditMetadata | CapLoadToDeck | CapLoadToSampler | CapLoadToPreviewDeck |
            CapResetPlayed;
    int capabilities;
    // The set log is tested first, so it doesn't get CapReorder even if it is also the Auto DJ
    // playlist. The Auto DJ playlist isn't offered CapAddToAutoDJ, which would add its tracks to
    // itself.
    if (isSetLog) {
        capabilities = isAutoDj ? kCommon | CapRemove : kCommon | CapAddToAutoDJ;
    } else if (isAutoDj) {
        capabilities = kCommon | CapReorder | CapRemove;
    } else {
        capabilities = kCommon | CapReorder | CapAddToAutoDJ | CapRemovePlaylist;
    }
    // The lock adds a flag and withdraws none: a locked ordinary playlist still reports
    // CapReorder, so callers have to look at CapLocked too.
    if (playlistDao.isPlaylistLocked(m_iPlaylistId)) {
        capabilities |= CapLocked;
    }
    return capabilities;
}

void PlaylistTableModel::playlistsChanged(QSet<int> playlistIds) {
    // The signal reports changes to any playlist, so changes elsewhere don't cost a new select
    // here.
    if (playlistIds.contains(m_iPlaylistId)) {
        select();
    }
}
