/*
 * Turns the rows selected in the track table into a list of track ids, emits it for analysis and
 * shows the progress that is reported back. The work itself runs outside this class:
 * trackAnalysisStarted, trackAnalysisProgress and trackAnalysisFinished bring in the numbers, and
 * analysisActive switches the pane between idle and running. One button serves both states, so
 * m_bAnalysisActive decides whether a click starts or stops a batch. View calls such as searching
 * and loading go straight to the table view.
 */
#include "library/dlganalysis.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "library/analysislibrarytablemodel.h"
#include "util/logger.h"
#include "widget/wtracktableview.h"

namespace {

const tarvo::Logger kLogger("DlgAnalysis");

} // namespace

DlgAnalysis::DlgAnalysis(
        QWidget* pParent, UserSettingsPointer pConfig, TrackCollection* pTrackCollection)
        : QWidget(pParent),
          m_pTableModel(new AnalysisLibraryTableModel(this, pTrackCollection)),
          m_pTrackTableView(new WTrackTableView(this, std::move(pConfig), pTrackCollection, true)),
          m_pAnalyzeButton(new QPushButton(tr("Analyze"), this)),
          m_pSelectAllButton(new QPushButton(tr("Select All"), this)),
          m_pRecentButton(new QRadioButton(tr("New"), this)),
          m_pAllButton(new QRadioButton(tr("All"), this)),
          m_pProgressLabel(new QLabel(this)) {
    m_pRecentButton->setToolTip(tr("Shows tracks added to the library within the last 7 days."));
    m_pAllButton->setToolTip(tr("Shows all tracks in the library."));
    m_pAnalyzeButton->setToolTip(tr("Runs beatgrid, key, and ReplayGain detection on the "
                                    "selected tracks. Does not generate waveforms for the "
                                    "selected tracks to save disk space."));
    m_pSelectAllButton->setToolTip(tr("Selects all tracks in the table below."));
    // setChecked does not emit clicked, so this marks the button without running showRecentSongs.
    // The two radio buttons exclude each other because they share a parent.
    m_pRecentButton->setChecked(true);
    m_pAnalyzeButton->setEnabled(false);
    m_pProgressLabel->setEnabled(false);

    auto* pControls = new QHBoxLayout();
    pControls->addWidget(m_pRecentButton);
    pControls->addWidget(m_pAllButton);
    pControls->addWidget(m_pProgressLabel, 1);
    pControls->addWidget(m_pSelectAllButton);
    pControls->addWidget(m_pAnalyzeButton);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addLayout(pControls);
    pLayout->addWidget(m_pTrackTableView, 1);

    m_pTrackTableView->loadTrackModel(m_pTableModel);
    connect(m_pRecentButton, &QRadioButton::clicked, this, &DlgAnalysis::showRecentSongs);
    connect(m_pAllButton, &QRadioButton::clicked, this, &DlgAnalysis::showAllSongs);
    connect(m_pAnalyzeButton, &QPushButton::clicked, this, &DlgAnalysis::analyze);
    connect(m_pSelectAllButton, &QPushButton::clicked, this, &DlgAnalysis::selectAll);
    // A Qt item view gets a new selection model whenever a model is set on it, so this connection
    // has to come after loadTrackModel.
    connect(m_pTrackTableView->selectionModel(),
            &QItemSelectionModel::selectionChanged,
            this,
            &DlgAnalysis::tableSelectionChanged);
    connect(m_pTrackTableView, &WTrackTableView::loadTrack, this, &DlgAnalysis::loadTrack);
    connect(m_pTrackTableView,
            qOverload<TrackPointer, QString, bool>(&WTrackTableView::loadTrackToPlayer),
            this,
            &DlgAnalysis::loadTrackToPlayer);
    connect(m_pTrackTableView,
            &WTrackTableView::trackSelected,
            this,
            &DlgAnalysis::trackSelected);
}

DlgAnalysis::~DlgAnalysis() = default;

void DlgAnalysis::activateView() {
    m_pTableModel->select();
}

bool DlgAnalysis::isViewFocused() const {
    return m_pTrackTableView->hasFocus();
}

void DlgAnalysis::applySearch(const QString& text) {
    m_pTrackTableView->applySearch(text);
}

void DlgAnalysis::loadSelection() {
    m_pTrackTableView->loadSelection();
}

void DlgAnalysis::loadSelectionIntoGroup(QString group, bool play) {
    m_pTrackTableView->loadSelectionIntoGroup(group, play);
}

void DlgAnalysis::moveSelectionBy(int delta) {
    m_pTrackTableView->moveSelectionBy(delta);
}

// Asks for the whole selection, as the arguments hold only the change: with three rows selected,
// dropping one must leave the button enabled. During a running analysis it stays enabled without a
// selection, since it is then the stop button.
void DlgAnalysis::tableSelectionChanged(const QItemSelection&, const QItemSelection&) {
    const bool hasSelection = m_pTrackTableView->selectionModel()->hasSelection();
    m_pAnalyzeButton->setEnabled(hasSelection || m_bAnalysisActive);
}

void DlgAnalysis::selectAll() {
    m_pTrackTableView->selectAll();
}

// The running state is not changed here. Button text and flag follow only when analysisActive is
// called, so until then another click emits analyzeTracks again.
void DlgAnalysis::analyze() {
    if (m_bAnalysisActive) {
        emit stopAnalysis();
        return;
    }
    const int idColumn = m_pTableModel->fieldIndex(QStringLiteral("id"));
    QList<TrackId> trackIds;
    const QModelIndexList rows = m_pTrackTableView->selectionModel()->selectedRows();
    for (const QModelIndex& row : rows) {
        // selectedRows yields indexes of the first column, so the id is read from the sibling cell
        // in the same row. Rows without a valid id are left out.
        const TrackId trackId(row.sibling(row.row(), idColumn).data());
        if (trackId.isValid()) {
            trackIds.append(trackId);
        }
    }
    // Set before the signal: directly connected receivers run inside the emit and may already
    // report progress, which would otherwise show the last batch's number.
    m_currentTrack = 1;
    emit analyzeTracks(trackIds);
}

// size is the number of tracks still to do. With 5 queued and 4 left, 5 - 4 + 1 gives 2, the track
// now being worked on. At 0 the number stays at the last track instead of running one past the
// total.
void DlgAnalysis::trackAnalysisFinished(int size) {
    kLogger.debug() << "Analysis finished" << size << "tracks left";
    if (size > 0) {
        m_currentTrack = m_queuedTrackCount - size + 1;
    }
}

void DlgAnalysis::trackAnalysisProgress(int progress) {
    // A report that arrives after the end of the batch would write into the label that
    // analysisActive has just emptied.
    if (!m_bAnalysisActive) {
        return;
    }
    // The three values are filled in by one arg call. Track 2 of 5 at 42 reads "Analyzing 2/5
    // 42%"; the last percent sign is plain text.
    m_pProgressLabel->setText(tr("Analyzing %1/%2 %3%")
                                      .arg(QString::number(m_currentTrack),
                                              QString::number(m_queuedTrackCount),
                                              QString::number(progress)));
}

void DlgAnalysis::trackAnalysisStarted(int size) {
    m_queuedTrackCount = size;
}

void DlgAnalysis::showRecentSongs() {
    m_pTableModel->showRecentSongs();
}

void DlgAnalysis::showAllSongs() {
    m_pTableModel->showAllSongs();
}

// Key events go to the widget with the focus, which is usually the table and not this pane, so the
// filter is put on both. QObject's method is not virtual: a call through a QObject or QWidget
// pointer reaches the pane alone.
void DlgAnalysis::installEventFilter(QObject* pFilter) {
    QWidget::installEventFilter(pFilter);
    m_pTrackTableView->installEventFilter(pFilter);
}

void DlgAnalysis::analysisActive(bool bActive) {
    kLogger.debug() << this << "analysisActive" << (bActive ? "true" : "false");
    m_bAnalysisActive = bActive;
    if (bActive) {
        // The selection may be empty by now, and the batch must still be stoppable.
        m_pAnalyzeButton->setEnabled(true);
        m_pAnalyzeButton->setText(tr("Stop Analysis"));
        m_pProgressLabel->setEnabled(true);
    } else {
        m_pAnalyzeButton->setText(tr("Analyze"));
        m_pProgressLabel->setText(QString());
        m_pProgressLabel->setEnabled(false);
    }
}
