#include "library/dlgmissing.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QVBoxLayout>

#include "library/missingtablemodel.h"
#include "widget/wtracktableview.h"

DlgMissing::DlgMissing(
        QWidget* pParent, UserSettingsPointer pConfig, TrackCollection* pTrackCollection)
        : QWidget(pParent),
          m_pTableModel(new MissingTableModel(this, pTrackCollection)),
          m_pTrackTableView(new WTrackTableView(this, std::move(pConfig), pTrackCollection, true)),
          m_pPurgeButton(new QPushButton(tr("Purge"), this)),
          m_pSelectAllButton(new QPushButton(tr("Select All"), this)) {
    m_pPurgeButton->setToolTip(tr("Purge selected tracks from the library."));
    m_pSelectAllButton->setToolTip(tr("Selects all tracks in the table below."));
    m_pPurgeButton->setEnabled(false);

    auto* pControls = new QHBoxLayout();
    pControls->addStretch(1);
    pControls->addWidget(m_pSelectAllButton);
    pControls->addWidget(m_pPurgeButton);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addLayout(pControls);
    pLayout->addWidget(m_pTrackTableView, 1);

    m_pTrackTableView->loadTrackModel(m_pTableModel);
    connect(m_pPurgeButton,
            &QPushButton::clicked,
            m_pTrackTableView,
            &WTrackTableView::slotPurge);
    connect(m_pPurgeButton, &QPushButton::clicked, this, &DlgMissing::clicked);
    connect(m_pSelectAllButton, &QPushButton::clicked, this, &DlgMissing::selectAll);
    connect(m_pTrackTableView->selectionModel(),
            &QItemSelectionModel::selectionChanged,
            this,
            &DlgMissing::selectionChanged);
    connect(m_pTrackTableView, &WTrackTableView::trackSelected, this, &DlgMissing::trackSelected);
}

DlgMissing::~DlgMissing() = default;

void DlgMissing::activateView() {
    m_pTableModel->select();
}

bool DlgMissing::isViewFocused() const {
    return m_pTrackTableView->hasFocus();
}

void DlgMissing::applySearch(const QString& text) {
    m_pTrackTableView->applySearch(text);
}

void DlgMissing::loadSelection() {
    m_pTrackTableView->loadSelection();
}

void DlgMissing::loadSelectionIntoGroup(QString group, bool play) {
    m_pTrackTableView->loadSelectionIntoGroup(group, play);
}

void DlgMissing::moveSelectionBy(int delta) {
    m_pTrackTableView->moveSelectionBy(delta);
}

void DlgMissing::clicked() {
    activateView();
}

void DlgMissing::selectAll() {
    m_pTrackTableView->selectAll();
}

void DlgMissing::selectionChanged(
        const QItemSelection& selected, const QItemSelection& deselected) {
    Q_UNUSED(deselected);
    const bool enabled = !selected.indexes().isEmpty();
    m_pPurgeButton->setEnabled(enabled);
}
