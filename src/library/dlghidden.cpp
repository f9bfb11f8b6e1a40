/*
 * Adds an unhide button to the shared pane for purgeable tracks and supplies it with the model of
 * hidden tracks.
 */
#include "library/dlghidden.h"

#include <QPushButton>

#include "library/hiddentablemodel.h"
#include "widget/wtracktableview.h"

DlgHidden::DlgHidden(
        QWidget* pParent, UserSettingsPointer pConfig, TrackCollection* pTrackCollection)
        : DlgPurgeableTracks(pParent,
                  std::move(pConfig),
                  pTrackCollection,
                  new HiddenTableModel(nullptr, pTrackCollection)),
          m_pUnhideButton(new QPushButton(tr("Unhide"), this)) {
    m_pUnhideButton->setToolTip(tr("Unhide selected tracks from the library."));
    addSelectionButton(m_pUnhideButton, &WTrackTableView::slotUnhide);
}

DlgHidden::~DlgHidden() = default;

HiddenTableModel* DlgHidden::tableModel() const {
    // The cast needs no check as long as the constructor passes a HiddenTableModel to the base.
    return static_cast<HiddenTableModel*>(baseTableModel());
}
