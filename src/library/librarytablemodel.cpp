/*
 * Shows the library table through BaseSqlTableModel, which gets its table and row filter from
 * setTableModel(). The constructor applies that view first and then connects the track DAO's
 * tracksAdded signal to refresh, so later additions reach the view too.
 */
#include "library/librarytablemodel.h"

#include "library/trackcollection.h"

namespace {

const QString kLibraryTable = QStringLiteral("library_table");

} // namespace

LibraryTableModel::LibraryTableModel(
        QObject* pParent, TrackCollection* pTrackCollection, const char* settingsNamespace)
        : BaseSqlTableModel(pParent, pTrackCollection, settingsNamespace) {
    setTableModel();
    // A large library is selected again in the background.
    connect(&pTrackCollection->getTrackDAO(),
            &TrackDAO::tracksAdded,
            this,
            &LibraryTableModel::refresh);
}

LibraryTableModel::~LibraryTableModel() = default;

void LibraryTableModel::setTableModel() {
    // MissingTableModel uses the same condition with fs_deleted=1, so an unhidden track moves from
    // this view to that one when its file is marked as gone.
    setLibraryView(kLibraryTable,
            QStringLiteral("library.tarvo_deleted=0 AND track_locations.fs_deleted=0"));
}

bool LibraryTableModel::isColumnInternal(int column) {
    return isLibraryColumnInternal(column);
}

int LibraryTableModel::addTracks(const QModelIndex& index, const QList<QString>& locations) {
    Q_UNUSED(index);
    // The drop position in index has no meaning here. The result counts the resolved ids, which
    // need not equal the number of locations.
    const QList<TrackId> trackIds = m_pTrackCollection->resolveTrackIdsFromLocations(locations);
    // Without this the view would keep its old rows after the drop.
    select();
    return trackIds.size();
}

int LibraryTableModel::getCapabilities() const {
    return CapReceiveDrops | CapAddToPlaylist | CapAddToCrate | CapAddToAutoDJ |
            CapEditMetadata | CapLoadToDeck | CapLoadToSampler | CapLoadToPreviewDeck |
            CapResetPlayed | CapHide;
}
