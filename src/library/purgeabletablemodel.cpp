/*
 * Lists the library tracks picked by a WHERE clause and purges those of chosen rows. The
 * constructor stores the view's name and clause and builds the view at once; purgeTracks() reduces
 * rows to track ids, hands them to the track collection and selects again.
 */
#include "library/purgeabletablemodel.h"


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
    setLibraryView(m_table, m_where);
}

bool PurgeableTableModel::isColumnInternal(int column) {
    return isLibraryColumnInternal(column);
}

QList<TrackId> PurgeableTableModel::trackIdsOf(const QModelIndexList& indices) const {
    QList<TrackId> trackIds;
    for (const QModelIndex& index : indices) {
        const TrackId trackId = getTrackId(index);
        // A selection can hold one index per cell, so several indices may lead to the same track.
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
    // Selects after a failure as well, so the table shows what the database holds now.
    select();
}
