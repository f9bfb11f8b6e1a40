/*
 * Supplies the shared pane for purgeable tracks with the model of missing tracks.
 */
#include "library/dlgmissing.h"

#include "library/missingtablemodel.h"

DlgMissing::DlgMissing(
        QWidget* pParent, UserSettingsPointer pConfig, TrackCollection* pTrackCollection)
        : DlgPurgeableTracks(pParent,
                  std::move(pConfig),
                  pTrackCollection,
                  new MissingTableModel(nullptr, pTrackCollection)) {
}

DlgMissing::~DlgMissing() = default;

MissingTableModel* DlgMissing::tableModel() const {
    // Relies on the constructor having passed a MissingTableModel.
    return static_cast<MissingTableModel*>(baseTableModel());
}
