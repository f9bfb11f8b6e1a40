#include "library/hiddentablemodel.h"

#include <QSqlError>
#include <QSqlQuery>

#include "library/trackcollection.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("HiddenTableModel");

const QString kTable = QStringLiteral("hidden_library");

QList<TrackId> trackIdsOf(const BaseSqlTableModel& model, const QModelIndexList& indices) {
    QList<TrackId> trackIds;
    for (const QModelIndex& index : indices) {
        const TrackId trackId = model.getTrackId(index);
        if (trackId.isValid() && !trackIds.contains(trackId)) {
            trackIds.append(trackId);
        }
    }
    return trackIds;
}

} // namespace

HiddenTableModel::HiddenTableModel(QObject* pParent, TrackCollection* pTrackCollection)
        : BaseSqlTableModel(pParent, pTrackCollection, "tarvo.db.model.hidden") {
    setTableModel();
}

HiddenTableModel::~HiddenTableModel() = default;

void HiddenTableModel::setTableModel() {
    const QStringList columns = {QStringLiteral("id"),
            QStringLiteral("preview"),
            QStringLiteral("coverart")};
    // Hidden tracks, whether their files exist or not.
    const QString statement = QStringLiteral(
            "CREATE TEMPORARY VIEW IF NOT EXISTS %1 AS SELECT library.id AS id, "
            "'' AS preview, coverart_hash AS coverart FROM library INNER JOIN "
            "track_locations ON library.location = track_locations.id "
            "WHERE library.tarvo_deleted=1")
                                      .arg(kTable);
    QSqlQuery query(m_database);
    if (!query.exec(statement)) {
        kLogger.warning() << "FAILED QUERY [" << statement << "]" << query.lastError();
    }
    setTable(kTable, columns.first(), columns, m_pTrackCollection->getTrackSource());
    setSearch(QString(), QString());
    setDefaultSort(fieldIndex(ColumnCache::Artist), Qt::AscendingOrder);
    setSort(defaultSortColumn(), defaultSortOrder());
}

bool HiddenTableModel::isColumnInternal(int column) {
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

void HiddenTableModel::unhideTracks(const QModelIndexList& indices) {
    const QList<TrackId> trackIds = trackIdsOf(*this, indices);
    if (trackIds.isEmpty()) {
        return;
    }
    if (!m_pTrackCollection->unhideTracks(trackIds)) {
        kLogger.warning() << "Failed to unhide" << trackIds.size() << "tracks";
    }
    select();
}

void HiddenTableModel::purgeTracks(const QModelIndexList& indices) {
    const QList<TrackId> trackIds = trackIdsOf(*this, indices);
    if (trackIds.isEmpty()) {
        return;
    }
    if (!m_pTrackCollection->purgeTracks(trackIds)) {
        kLogger.warning() << "Failed to purge" << trackIds.size() << "tracks";
    }
    select();
}

int HiddenTableModel::getCapabilities() const {
    return CapUnhide | CapPurge;
}
