#include "library/librarytablemodel.h"

#include <QSqlError>
#include <QSqlQuery>

#include "library/trackcollection.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("LibraryTableModel");

const QString kLibraryTable = QStringLiteral("library_table");

} // namespace

LibraryTableModel::LibraryTableModel(
        QObject* pParent, TrackCollection* pTrackCollection, const char* settingsNamespace)
        : BaseSqlTableModel(pParent, pTrackCollection, settingsNamespace) {
    setTableModel();
    connect(&pTrackCollection->getTrackDAO(),
            &TrackDAO::tracksAdded,
            this,
            &LibraryTableModel::select);
}

LibraryTableModel::~LibraryTableModel() = default;

void LibraryTableModel::setTableModel() {
    const QStringList columns = {QStringLiteral("id"),
            QStringLiteral("preview"),
            QStringLiteral("coverart")};
    const QString statement = QStringLiteral(
            "CREATE TEMPORARY VIEW IF NOT EXISTS %1 AS SELECT library.id AS id, "
            "'' AS preview, coverart_hash AS coverart FROM library INNER JOIN "
            "track_locations ON library.location = track_locations.id "
            "WHERE library.tarvo_deleted=0 AND track_locations.fs_deleted=0")
                                      .arg(kLibraryTable);
    QSqlQuery query(m_database);
    if (!query.exec(statement)) {
        kLogger.warning() << "FAILED QUERY [" << statement << "]" << query.lastError();
    }
    setTable(kLibraryTable,
            columns.first(),
            columns,
            m_pTrackCollection->getTrackSource());
    setSearch(QString(), QString());
    setDefaultSort(fieldIndex(ColumnCache::Artist), Qt::AscendingOrder);
    setSort(defaultSortColumn(), defaultSortOrder());
}

bool LibraryTableModel::isColumnInternal(int column) {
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

int LibraryTableModel::addTracks(const QModelIndex& index, const QList<QString>& locations) {
    Q_UNUSED(index);
    const QList<TrackId> trackIds = m_pTrackCollection->resolveTrackIdsFromLocations(locations);
    select();
    return trackIds.size();
}

int LibraryTableModel::getCapabilities() const {
    return CapReceiveDrops | CapAddToPlaylist | CapAddToCrate | CapAddToAutoDJ |
            CapEditMetadata | CapLoadToDeck | CapLoadToSampler | CapLoadToPreviewDeck |
            CapResetPlayed | CapHide;
}
