/*
 * Sets up PurgeableTableModel through constructor arguments alone and offers purging as its one
 * capability.
 */
#include "library/missingtablemodel.h"

MissingTableModel::MissingTableModel(QObject* pParent, TrackCollection* pTrackCollection)
        : PurgeableTableModel(pParent,
                  pTrackCollection,
                  "tarvo.db.model.missing",
                  "MissingTableModel",
                  QStringLiteral("missing_library"),
                  // Missing files of tracks that are not hidden.
                  QStringLiteral("library.tarvo_deleted=0 AND track_locations.fs_deleted=1")) {
}

MissingTableModel::~MissingTableModel() = default;

// Returns the one flag without adding the base's: with the files gone, loading a track to a deck
// makes no sense.
int MissingTableModel::getCapabilities() const {
    return CapPurge;
}
