#include "library/purgeabletablemodel.h"

#include <QSqlError>
#include <QSqlQuery>

#include "library/trackcollection.h"

PurgeableTableModel::PurgeableTableModel(QObject* pParent,
        TrackCollection* pTrackCollection,
        const char* settingsNamespace,
        const char* loggerName,
        const QString& table,
        const QString& where)
        : BaseSqlTableModel(pParent, pTrackCollection, settingsNamespace),
          m_logger(loggerName),
          m_table(table),
          m_where(where) {
    setTableModel();
}

PurgeableTableModel::~PurgeableTableModel() = default;

void PurgeableTableModel::setTableModel() {
    const QStringList columns = {QStringLiteral("id"),
            QStringLiteral("preview"),
            QStringLiteral("coverart")};
    const QString statement = QStringLiteral(
            "CREATE TEMPORARY VIEW IF NOT EXISTS %1 AS SELECT library.id AS id, "
            "'' AS preview, coverart_hash AS coverart FROM library INNER JOIN "
            "track_locations ON library.location = track_locations.id "
            "WHERE %2")
                                      .arg(m_table, m_where);
    QSqlQuery query(m_database);
    if (!query.exec(statement)) {
        m_logger.warning() << "FAILED QUERY [" << statement << "]" << query.lastError();
    }
    setTable(m_table, columns.first(), columns, m_pTrackCollection->getTrackSource());
    setSearch(QString(), QString());
    setDefaultSort(fieldIndex(ColumnCache::Artist), Qt::AscendingOrder);
    setSort(defaultSortColumn(), defaultSortOrder());
}

bool PurgeableTableModel::isColumnInternal(int column) {
    return isInternalAmong(column, {ColumnCache::Id,
                 ColumnCache::Url,
                 ColumnCache::CuePoint,
                 ColumnCache::WaveSummaryHex,
                 ColumnCache::SampleRate,
                 ColumnCache::Channels,
                 ColumnCache::HeaderParsed,
                 ColumnCache::Played,
                 ColumnCache::TarvoDeleted,
                 ColumnCache::BpmLock,
                 ColumnCache::KeyId,
                 ColumnCache::FsDeleted,
                 ColumnCache::CoverArtSource,
                 ColumnCache::CoverArtType,
                 ColumnCache::CoverArtLocation,
                 ColumnCache::CoverArtHash});
}

QList<TrackId> PurgeableTableModel::trackIdsOf(const QModelIndexList& indices) const {
    QList<TrackId> trackIds;
    for (const QModelIndex& index : indices) {
        const TrackId trackId = getTrackId(index);
        if (trackId.isValid() && !trackIds.contains(trackId)) {
            trackIds.append(trackId);
        }
    }
    return trackIds;
}

void PurgeableTableModel::purgeTracks(const QModelIndexList& indices) {
    const QList<TrackId> trackIds = trackIdsOf(indices);
    if (trackIds.isEmpty()) {
        return;
    }
    if (!m_pTrackCollection->purgeTracks(trackIds)) {
        m_logger.warning() << "Failed to purge" << trackIds.size() << "tracks";
    }
    select();
}
