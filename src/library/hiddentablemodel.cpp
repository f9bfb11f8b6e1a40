#include "library/hiddentablemodel.h"

#include "library/trackcollection.h"

HiddenTableModel::HiddenTableModel(QObject* pParent, TrackCollection* pTrackCollection)
        : PurgeableTableModel(pParent,
                  pTrackCollection,
                  "tarvo.db.model.hidden",
                  "HiddenTableModel",
                  QStringLiteral("hidden_library"),
                  // Hidden tracks, whether their files exist or not.
                  QStringLiteral("library.tarvo_deleted=1")) {
}

HiddenTableModel::~HiddenTableModel() = default;

void HiddenTableModel::unhideTracks(const QModelIndexList& indices) {
    const QList<TrackId> trackIds = trackIdsOf(indices);
    if (trackIds.isEmpty()) {
        return;
    }
    if (!m_pTrackCollection->unhideTracks(trackIds)) {
        m_logger.warning() << "Failed to unhide" << trackIds.size() << "tracks";
    }
    select();
}

int HiddenTableModel::getCapabilities() const {
    return CapUnhide | CapPurge;
}
