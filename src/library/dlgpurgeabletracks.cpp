/*
 * Common base for panes that list tracks and act on the selected ones. The derived class brings
 * the table model and may add buttons through addSelectionButton; purging is built in. A click
 * first runs the button's action on the table view and then selects the model again.
 * m_selectionButtons holds the buttons that are switched together when the selection changes.
 */
#include "library/dlgpurgeabletracks.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QVBoxLayout>

#include "library/basesqltablemodel.h"
#include "widget/wtracktableview.h"

DlgPurgeableTracks::DlgPurgeableTracks(QWidget* pParent,
        UserSettingsPointer pConfig,
        TrackCollection* pTrackCollection,
        BaseSqlTableModel* pTableModel)
        : QWidget(pParent),
          m_pTableModel(pTableModel),
          m_pTrackTableView(new WTrackTableView(this, std::move(pConfig), pTrackCollection, true)),
          m_pPurgeButton(new QPushButton(tr("Purge"), this)),
          m_pSelectAllButton(new QPushButton(tr("Select All"), this)),
          m_pControls(new QHBoxLayout()) {
    // Takes ownership: derived classes create the model without a parent, since this widget does
    // not exist yet at that point.
    m_pTableModel->setParent(this);
    m_pPurgeButton->setToolTip(tr("Purge selected tracks from the library."));
    m_pSelectAllButton->setToolTip(tr("Selects all tracks in the table below."));
    m_pPurgeButton->setEnabled(false);
    m_selectionButtons.append(m_pPurgeButton);

    m_pControls->addStretch(1);
    m_pControls->addWidget(m_pSelectAllButton);
    m_pControls->addWidget(m_pPurgeButton);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addLayout(m_pControls);
    pLayout->addWidget(m_pTrackTableView, 1);

    m_pTrackTableView->loadTrackModel(m_pTableModel);
    connectSelectionButton(m_pPurgeButton, &WTrackTableView::slotPurge);
    connect(m_pSelectAllButton, &QPushButton::clicked, this, &DlgPurgeableTracks::selectAll);
    // Has to follow loadTrackModel, because setting a model gives the view a new selection model.
    connect(m_pTrackTableView->selectionModel(),
            &QItemSelectionModel::selectionChanged,
            this,
            &DlgPurgeableTracks::selectionChanged);
    connect(m_pTrackTableView,
            &WTrackTableView::trackSelected,
            this,
            &DlgPurgeableTracks::trackSelected);
}

DlgPurgeableTracks::~DlgPurgeableTracks() = default;

void DlgPurgeableTracks::addSelectionButton(
        QPushButton* pButton, void (WTrackTableView::*action)()) {
    pButton->setParent(this);
    pButton->setEnabled(false);
    // Keeps Purge at the right end: the row reads Select All, the added buttons in order of
    // adding, Purge.
    m_pControls->insertWidget(m_pControls->indexOf(m_pPurgeButton), pButton);
    // The list keeps the same order. With only Purge in it the index is 0, the next added button
    // gets 1. This needs Purge to be in the list already, which the constructor sees to.
    m_selectionButtons.insert(m_selectionButtons.size() - 1, pButton);
    connectSelectionButton(pButton, action);
}

void DlgPurgeableTracks::connectSelectionButton(
        QPushButton* pButton, void (WTrackTableView::*action)()) {
    // Qt calls slots in the order they were connected, so the action is done before clicked()
    // selects the model again. Swapped, the table would be refreshed ahead of the change.
    connect(pButton, &QPushButton::clicked, m_pTrackTableView, action);
    connect(pButton, &QPushButton::clicked, this, &DlgPurgeableTracks::clicked);
}

void DlgPurgeableTracks::activateView() {
    m_pTableModel->select();
}

bool DlgPurgeableTracks::isViewFocused() const {
    return m_pTrackTableView->hasFocus();
}

void DlgPurgeableTracks::applySearch(const QString& text) {
    m_pTrackTableView->applySearch(text);
}

void DlgPurgeableTracks::loadSelection() {
    m_pTrackTableView->loadSelection();
}

void DlgPurgeableTracks::loadSelectionIntoGroup(QString group, bool play) {
    m_pTrackTableView->loadSelectionIntoGroup(group, play);
}

void DlgPurgeableTracks::moveSelectionBy(int delta) {
    m_pTrackTableView->moveSelectionBy(delta);
}

void DlgPurgeableTracks::clicked() {
    activateView();
}

void DlgPurgeableTracks::selectAll() {
    m_pTrackTableView->selectAll();
}

void DlgPurgeableTracks::selectionChanged(
        const QItemSelection& selected, const QItemSelection& deselected) {
    Q_UNUSED(deselected);
    const bool enabled = !selected.indexes().isEmpty();
    for (QPushButton* pButton : qAsConst(m_selectionButtons)) {
        pButton->setEnabled(enabled);
    }
}
