/*
 * Shows tracks imported from another library as a read-only table, either all of them or one
 * playlist. setPlaylist() makes a temporary view for the choice, hands it to the base class with
 * the track source, sets the sort order and then selects. Since the row ids belong to the imported
 * tables, getTrack() goes by file location instead, and playlistLocations() reads the tables
 * directly, whatever the model shows.
 */
#include "library/baseexternaltrackmodel.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include "library/basetrackcache.h"
#include "library/trackcollection.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("BaseExternalTrackModel");

} // namespace

BaseExternalTrackModel::BaseExternalTrackModel(QObject* pParent,
        TrackCollection* pTrackCollection,
        const char* settingsNamespace,
        const QString& trackTable,
        const QString& playlistTracksTable,
        std::shared_ptr<BaseTrackCache> trackSource)
        : BaseSqlTableModel(pParent, pTrackCollection, settingsNamespace),
          m_trackTable(trackTable),
          m_playlistTracksTable(playlistTracksTable),
          m_trackSource(std::move(trackSource)) {
}

BaseExternalTrackModel::~BaseExternalTrackModel() = default;

void BaseExternalTrackModel::setPlaylist(int playlistId) {
    // m_playlistId starts at -2, so the first call with -1 still builds its view; the same id
    // again only reads the rows anew.
    if (playlistId == m_playlistId) {
        select();
        return;
    }
    m_playlistId = playlistId;
    // Both kinds of view have the same columns, so that the sort columns
    // keep their meaning from one to the other.
    const QStringList columns = {
            QStringLiteral("id"), QStringLiteral("position"), QStringLiteral("preview")};
    QString viewName;
    QString statement;
    if (playlistId < 0) {
        // The whole table has no playlist order, so the id also serves as the position.
        viewName = m_trackTable + QStringLiteral("_view");
        statement = QStringLiteral(
                "CREATE TEMPORARY VIEW IF NOT EXISTS %1 AS SELECT id, id AS position, '' AS "
                "preview FROM %2")
                            .arg(viewName, m_trackTable);
    } else {
        // Each playlist has its own view: table "t" and playlist 7 give "t_view_7", which IF NOT
        // EXISTS lets a later visit reuse.
        viewName = QStringLiteral("%1_view_%2").arg(m_playlistTracksTable).arg(playlistId);
        statement = QStringLiteral(
                "CREATE TEMPORARY VIEW IF NOT EXISTS %1 AS SELECT %2.track_id AS id, "
                "%2.position AS position, '' AS preview FROM %2 INNER JOIN %3 ON "
                "%3.id = %2.track_id WHERE %2.playlist_id = %4")
                            .arg(viewName, m_playlistTracksTable, m_trackTable)
                            .arg(playlistId);
    }
    QSqlQuery query(m_database);
    if (!query.exec(statement)) {
        kLogger.warning() << "FAILED QUERY [" << statement << "]" << query.lastError();
    }
    // setTable() comes first, because fieldIndex() looks columns up in what it sets; setSort()
    // precedes select(), which reads the order clause it builds.
    setTable(viewName, columns.first(), columns, m_trackSource);
    setSearch(QString(), QString());
    if (playlistId < 0) {
        setDefaultSort(fieldIndex(ColumnCache::Artist), Qt::AscendingOrder);
    } else {
        setDefaultSort(fieldIndex(ColumnCache::PlaylistPosition), Qt::AscendingOrder);
    }
    setSort(defaultSortColumn(), defaultSortOrder());
    select();
}

TrackPointer BaseExternalTrackModel::getTrack(const QModelIndex& index) const {
    const QString location = getTrackLocation(index);
    if (location.isEmpty()) {
        return TrackPointer();
    }
    // Only files that exist join the library.
    if (!QFileInfo::exists(location)) {
        kLogger.warning() << "Imported track not found:" << location;
        return TrackPointer();
    }
    // The base class would look the row's id up in the library, where it means another track or
    // none; the location holds in both.
    return m_pTrackCollection->getTrackDAO().getOrAddTrack(location, true, nullptr);
}

bool BaseExternalTrackModel::isColumnInternal(int column) {
    return isInternalAmong(column, {ColumnCache::Id});
}

Qt::ItemFlags BaseExternalTrackModel::flags(const QModelIndex& index) const {
    return readOnlyFlags(index);
}

int BaseExternalTrackModel::getCapabilities() const {
    // The rows' ids are not the library's: only what loads by track.
    return CapLoadToDeck | CapLoadToSampler | CapLoadToPreviewDeck;
}

QStringList BaseExternalTrackModel::playlistLocations(int playlistId) const {
    QSqlQuery query(m_database);
    if (playlistId < 0) {
        query.prepare(QStringLiteral("SELECT location FROM %1 ORDER BY id").arg(m_trackTable));
    } else {
        // Tracks listed in the playlist but absent from the track table drop out through the inner
        // join.
        query.prepare(QStringLiteral("SELECT %2.location FROM %1 INNER JOIN %2 ON %2.id = "
                                     "%1.track_id WHERE %1.playlist_id = :id ORDER BY "
                                     "%1.position")
                              .arg(m_playlistTracksTable, m_trackTable));
        query.bindValue(QStringLiteral(":id"), playlistId);
    }
    QStringList locations;
    // A failed query gives an empty list, the same as a playlist without tracks.
    if (!query.exec()) {
        kLogger.warning() << "FAILED QUERY [" << query.lastQuery() << "]" << query.lastError();
        return locations;
    }
    while (query.next()) {
        locations.append(query.value(0).toString());
    }
    return locations;
}
