/*
 * Switches the track table between all tracks and recent ones by rerunning the current search with
 * or without an extra SQL filter.
 */
#include "library/analysislibrarytablemodel.h"

namespace {

// SQLite works out the seven-day limit itself, in UTC.
const QString kRecentFilter = QStringLiteral("datetime_added > datetime('now', '-7 days')");

} // namespace

AnalysisLibraryTableModel::AnalysisLibraryTableModel(
        QObject* pParent, TrackCollection* pTrackCollection)
        : LibraryTableModel(pParent, pTrackCollection, "tarvo.db.model.prepare") {
}

AnalysisLibraryTableModel::~AnalysisLibraryTableModel() = default;

void AnalysisLibraryTableModel::showRecentSongs() {
    search(currentSearch(), kRecentFilter);
}

void AnalysisLibraryTableModel::showAllSongs() {
    search(currentSearch(), QString());
}
