#include "library/dlghidden.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QVBoxLayout>

#include "library/hiddentablemodel.h"
#include "widget/wtracktableview.h"

DlgHidden::DlgHidden(
        QWidget* pParent, UserSettingsPointer pConfig, TrackCollection* pTrackCollection)
        : QWidget(pParent),
          m_pTableModel(new HiddenTableModel(this, pTrackCollection)),
          m_pTrackTableView(new WTrackTableView(this, std::move(pConfig), pTrackCollection, true)),
          m_pUnhideButton(new QPushButton(tr("Unhide"), this)),
          m_pPurgeButton(new QPushButton(tr("Purge"), this)),
          m_pSelectAllButton(new QPushButton(tr("Select All"), this)) {
    m_pUnhideButton->setToolTip(tr("Unhide selected tracks from the library."));
    m_pPurgeButton->setToolTip(tr("Purge selected tracks from the library."));
    m_pUnhideButton->setEnabled(false);
    m_pSelectAllButton->setToolTip(tr("Selects all tracks in the table below."));
    m_pPurgeButton->setEnabled(false);

    auto* pControls = new QHBoxLayout();
    pControls->addStretch(1);
    pControls->addWidget(m_pSelectAllButton);
    pControls->addWidget(m_pUnhideButton);
    pControls->addWidget(m_pPurgeButton);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addLayout(pControls);
    pLayout->addWidget(m_pTrackTableView, 1);

    m_pTrackTableView->loadTrackModel(m_pTableModel);
    connect(m_pUnhideButton,
            &QPushButton::clicked,
            m_pTrackTableView,
            &WTrackTableView::slotUnhide);
    connect(m_pUnhideButton, &QPushButton::clicked, this, &DlgHidden::clicked);
    connect(m_pPurgeButton,
            &QPushButton::clicked,
            m_pTrackTableView,
            &WTrackTableView::slotPurge);
    connect(m_pPurgeButton, &QPushButton::clicked, this, &DlgHidden::clicked);
    connect(m_pSelectAllButton, &QPushButton::clicked, this, &DlgHidden::selectAll);
    connect(m_pTrackTableView->selectionModel(),
            &QItemSelectionModel::selectionChanged,
            this,
            &DlgHidden::selectionChanged);
    connect(m_pTrackTableView, &WTrackTableView::trackSelected, this, &DlgHidden::trackSelected);
}

DlgHidden::~DlgHidden() = default;

void DlgHidden::activateView() {
    m_pTableModel->select();
}

bool DlgHidden::isViewFocused() const {
    return m_pTrackTableView->hasFocus();
}

void DlgHidden::applySearch(const QString& text) {
    m_pTrackTableView->applySearch(text);
}

void DlgHidden::loadSelection() {
    m_pTrackTableView->loadSelection();
}

void DlgHidden::loadSelectionIntoGroup(QString group, bool play) {
    m_pTrackTableView->loadSelectionIntoGroup(group, play);
}

void DlgHidden::moveSelectionBy(int delta) {
    m_pTrackTableView->moveSelectionBy(delta);
}

void DlgHidden::clicked() {
    activateView();
}

void DlgHidden::selectAll() {
    m_pTrackTableView->selectAll();
}

void DlgHidden::selectionChanged(
        const QItemSelection& selected, const QItemSelection& deselected) {
    Q_UNUSED(deselected);
    const bool enabled = !selected.indexes().isEmpty();
    m_pUnhideButton->setEnabled(enabled);
    m_pPurgeButton->setEnabled(enabled);
}
