/*
 * Shows the tracks of one chosen crate as a table and edits that crate's contents. selectCrate()
 * comes first: it puts a temporary view over the library and makes it the model's table, and the
 * chosen id then directs adding, removing and the capabilities. Adding and removing go through the
 * track collection and call select() only on success. The lock is read from the crate storage at
 * each use, not kept in the model.
 */
#include "library/cratetablemodel.h"

#include "library/crate/crate.h"
#include "library/trackcollection.h"
#include "util/db/fwdsqlquery.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("CrateTableModel");

// The flags that hold whether or not the crate is locked; getCapabilities() adds the lock flag.
constexpr int kCapabilities = TrackModel::CapReceiveDrops | TrackModel::CapAddToPlaylist |
        TrackModel::CapAddToCrate | TrackModel::CapAddToAutoDJ | TrackModel::CapEditMetadata |
        TrackModel::CapLoadToDeck | TrackModel::CapLoadToSampler |
        TrackModel::CapLoadToPreviewDeck | TrackModel::CapResetPlayed |
        TrackModel::CapRemoveCrate;

} // namespace

CrateTableModel::CrateTableModel(QObject* pParent, TrackCollection* pTrackCollection)
        : BaseSqlTableModel(pParent, pTrackCollection, "tarvo.db.model.crate") {
}

CrateTableModel::~CrateTableModel() = default;

void CrateTableModel::selectCrate(CrateId crateId) {
    if (crateId == m_selectedCrate) {
        kLogger.debug() << "Already focused on crate " << crateId;
        return;
    }
    m_selectedCrate = crateId;

    const QString tableName = QStringLiteral("crate_%1").arg(m_selectedCrate.toString());
    // The expressions the view selects. The plain names below must match their aliases, and the id
    // stays first because setTable() is given the first name separately.
    const QStringList viewColumns = {QStringLiteral("id"),
            QStringLiteral("'' AS preview"),
            QStringLiteral("coverart_hash AS coverart")};
    const QStringList columns = {QStringLiteral("id"),
            QStringLiteral("preview"),
            QStringLiteral("coverart")};
    // The view's name contains the crate id, so coming back to a crate finds its view already
    // there. A view stores no rows, so tracks added in the meantime still appear.
    const QString statement =
            QStringLiteral("CREATE TEMPORARY VIEW IF NOT EXISTS %1 AS SELECT %2 FROM %3 "
                           "WHERE %4 IN (%5) AND %6=0")
                    .arg(tableName,
                            viewColumns.join(QLatin1Char(',')),
                            QStringLiteral("library"),
                            QStringLiteral("id"),
                            CrateStorage::formatCrateTrackIdsSubselect(m_selectedCrate),
                            QStringLiteral("tarvo_deleted"));
    FwdSqlQuery query(m_database, statement);
    query.execPrepared();

    setTable(tableName, columns.first(), columns, m_pTrackCollection->getTrackSource());
    setSearch(QString(), QString());
}

// The library's internal columns, which have no title to show.
bool CrateTableModel::isColumnInternal(int column) {
    return isLibraryColumnInternal(column);
}

// The drop position plays no part. The result counts the ids that the locations resolved to, not
// the locations.
int CrateTableModel::addTracks(const QModelIndex& index, const QList<QString>& locations) {
    Q_UNUSED(index);
    const QList<TrackId> trackIds = m_pTrackCollection->resolveTrackIdsFromLocations(locations);
    if (m_pTrackCollection->addCrateTracks(m_selectedCrate, trackIds)) {
        select();
        return trackIds.size();
    }
    kLogger.warning() << "CrateTableModel::addTracks could not add" << locations.size()
                      << "tracks to crate" << m_selectedCrate;
    return 0;
}

void CrateTableModel::removeTracks(const QModelIndexList& indices) {
    if (!m_selectedCrate.isValid() || indices.isEmpty()) {
        return;
    }
    Crate crate;
    if (!m_pTrackCollection->crates().readCrateById(m_selectedCrate, &crate)) {
        kLogger.warning() << "Failed to read create" << m_selectedCrate;
        return;
    }
    if (crate.isLocked()) {
        return;
    }
    QList<TrackId> trackIds;
    for (const QModelIndex& index : indices) {
        // All ids are taken before the removal, since the indices may no longer fit the rows once
        // select() has run.
        trackIds.append(getTrackId(index));
    }
    if (m_pTrackCollection->removeCrateTracks(crate.getId(), trackIds)) {
        select();
    } else {
        kLogger.warning() << "Failed to remove tracks from crate" << crate.getId() << crate.getName();
    }
}

// Without a chosen crate, or when it cannot be read, the flags come without the lock.
int CrateTableModel::getCapabilities() const {
    if (!m_selectedCrate.isValid()) {
        return kCapabilities;
    }
    Crate crate;
    if (!m_pTrackCollection->crates().readCrateById(m_selectedCrate, &crate)) {
        kLogger.warning() << "Failed to read create" << m_selectedCrate;
        return kCapabilities;
    }
    return crate.isLocked() ? kCapabilities | CapLocked : kCapabilities;
}
