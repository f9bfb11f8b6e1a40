/*
 * Shows the Auto DJ queue in a track table under a row of controls, and turns clicks and edits
 * there into calls on the processor. Control flows down through those calls and comes back through
 * the processor's signals, which set the enable button, the fade and skip buttons and the
 * transition box. The table and the pane share the processor's queue model, so the selection
 * summary is worked out from the same rows the table shows. The constructor has to load that model
 * before it connects to the table's selection, and it runs the update slots once itself to set the
 * first state.
 */
#include "library/autodj/dlgautodj.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "library/playlisttablemodel.h"
#include "track/track.h"
#include "util/duration.h"
#include "widget/wtracktableview.h"

namespace {

// The transition time in seconds; below 0 a pause between the tracks.
constexpr int kMinTransitionTime = -60;
constexpr int kMaxTransitionTime = 600;

} // namespace

// The processor must not be null here, since the constructor calls it directly; the slots test
// their stored pointer before each use.
DlgAutoDJ::DlgAutoDJ(QWidget* pParent,
        UserSettingsPointer pConfig,
        AutoDJProcessor* pProcessor,
        TrackCollection* pTrackCollection)
        : QWidget(pParent),
          m_pAutoDJProcessor(pProcessor),
          m_pTrackTableView(new WTrackTableView(this, std::move(pConfig), pTrackCollection, false)),
          m_pAutoDJTableModel(pProcessor->getQueueModel()),
          m_pEnableButton(new QPushButton(tr("Enable Auto DJ"), this)),
          m_pFadeNowButton(new QPushButton(tr("Fade Now"), this)),
          m_pSkipButton(new QPushButton(tr("Skip Track"), this)),
          m_pShuffleButton(new QPushButton(tr("Shuffle"), this)),
          m_pAddRandomButton(new QPushButton(tr("Add Random"), this)),
          m_pTransitionSpinBox(new QSpinBox(this)),
          m_pSelectionLabel(new QLabel(this)) {
    setObjectName(QStringLiteral("DlgAutoDJ"));
    m_pEnableButton->setObjectName(QStringLiteral("pushButtonAutoDJ"));
    m_pEnableButton->setCheckable(true);
    // Replaced by the state's text below and after every state change.
    m_pEnableButton->setToolTip(tr("Turn Auto DJ on or off."));
    m_pFadeNowButton->setObjectName(QStringLiteral("pushButtonFadeNow"));
    m_pFadeNowButton->setToolTip(tr("Trigger the transition to the next track."));
    m_pSkipButton->setObjectName(QStringLiteral("pushButtonSkipNext"));
    m_pSkipButton->setToolTip(tr("Skip the next track in the Auto DJ queue."));
    m_pShuffleButton->setObjectName(QStringLiteral("pushButtonShuffle"));
    m_pShuffleButton->setToolTip(tr("Shuffle the content of the Auto DJ queue."));
    m_pAddRandomButton->setObjectName(QStringLiteral("pushButtonAddRandom"));
    m_pAddRandomButton->setToolTip(
            tr("Adds a random track from track sources (crates) to the Auto DJ queue.\n"
               "If no track sources are configured, the track is added from the library "
               "instead."));
    m_pTransitionSpinBox->setObjectName(QStringLiteral("spinBoxTransition"));
    m_pTransitionSpinBox->setRange(kMinTransitionTime, kMaxTransitionTime);
    m_pTransitionSpinBox->setSuffix(tr("sec."));
    m_pTransitionSpinBox->setToolTip(tr("Determines the duration of the transition."));
    // Set before valueChanged is connected, so filling in the starting value doesn't call
    // setTransitionTime(). The cast drops any fraction, and the box clamps to its range: 700 would
    // show as 600.
    m_pTransitionSpinBox->setValue(static_cast<int>(pProcessor->getTransitionTime()));
    auto* pTransitionLabel = new QLabel(tr("Seconds"), this);
    pTransitionLabel->setBuddy(m_pTransitionSpinBox);
    m_pSelectionLabel->setObjectName(QStringLiteral("labelSelectionInfo"));
    m_pSelectionLabel->setToolTip(tr("Displays the duration and number of selected tracks."));
    m_pSelectionLabel->setEnabled(false);

    // Created without a parent; addLayout() below hands it to the pane's layout, which then owns
    // it.
    auto* pControls = new QHBoxLayout();
    pControls->addWidget(m_pEnableButton);
    pControls->addWidget(m_pFadeNowButton);
    pControls->addWidget(m_pSkipButton);
    pControls->addWidget(m_pShuffleButton);
    pControls->addWidget(m_pAddRandomButton);
    pControls->addWidget(pTransitionLabel);
    pControls->addWidget(m_pTransitionSpinBox);
    // The stretch gives the spare width to the label, so the buttons keep their size as the
    // summary text grows or empties.
    pControls->addWidget(m_pSelectionLabel, 1);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addLayout(pControls);
    pLayout->addWidget(m_pTrackTableView, 1);

    // Must come before the selectionModel() connection below: a Qt item view gets its selection
    // model when a model is set, and a connection to an earlier one would miss the user's
    // selections.
    m_pTrackTableView->loadTrackModel(pProcessor->getQueueModel());

    connect(m_pShuffleButton, &QPushButton::clicked, this, &DlgAutoDJ::shufflePlaylistButton);
    connect(m_pSkipButton, &QPushButton::clicked, this, &DlgAutoDJ::skipNextButton);
    connect(m_pFadeNowButton, &QPushButton::clicked, this, &DlgAutoDJ::fadeNowButton);
    // Only the user's click acts: the processor's own state changes check
    // and uncheck the button without switching it again.
    connect(m_pEnableButton, &QPushButton::clicked, this, &DlgAutoDJ::toggleAutoDJButton);
    connect(m_pAddRandomButton, &QPushButton::clicked, this, &DlgAutoDJ::addRandomButton);
    // Unlike clicked, valueChanged also fires when code sets the value, so a time announced by the
    // processor is passed back to it once through this connection.
    connect(m_pTransitionSpinBox,
            qOverload<int>(&QSpinBox::valueChanged),
            this,
            &DlgAutoDJ::transitionSliderChanged);
    connect(pProcessor,
            &AutoDJProcessor::transitionTimeChanged,
            this,
            &DlgAutoDJ::transitionTimeChanged);
    connect(pProcessor,
            &AutoDJProcessor::autoDJStateChanged,
            this,
            &DlgAutoDJ::autoDJStateChanged);
    connect(m_pTrackTableView->selectionModel(),
            &QItemSelectionModel::selectionChanged,
            this,
            &DlgAutoDJ::updateSelectionInfo);
    // The table's model resets when the queue changes, which drops the
    // selection without a selection signal.
    connect(pProcessor->getQueueModel(),
            &QAbstractItemModel::modelReset,
            this,
            &DlgAutoDJ::updateSelectionInfo);
    connect(m_pTrackTableView, &WTrackTableView::loadTrack, this, &DlgAutoDJ::loadTrack);
    connect(m_pTrackTableView,
            qOverload<TrackPointer, QString, bool>(&WTrackTableView::loadTrackToPlayer),
            this,
            &DlgAutoDJ::loadTrackToPlayer);
    connect(m_pTrackTableView, &WTrackTableView::trackSelected, this, &DlgAutoDJ::trackSelected);

    // The signals report later changes only, so both slots are run by hand to bring the buttons
    // and the label into line with the present state.
    autoDJStateChanged(pProcessor->getState());
    updateSelectionInfo();
}

// The widgets made in the constructor are children of the pane, and QObject deletes them with it.
DlgAutoDJ::~DlgAutoDJ() = default;

void DlgAutoDJ::activateView() {
    if (m_pAutoDJTableModel) {
        m_pAutoDJTableModel->select();
    }
}

// True only while the table itself has the keyboard focus, not while a button or the transition
// box does.
bool DlgAutoDJ::isViewFocused() const {
    return m_pTrackTableView->hasFocus();
}

void DlgAutoDJ::loadSelection() {
    m_pTrackTableView->loadSelection();
}

void DlgAutoDJ::loadSelectionIntoGroup(QString group, bool play) {
    m_pTrackTableView->loadSelectionIntoGroup(group, play);
}

void DlgAutoDJ::moveSelectionBy(int delta) {
    m_pTrackTableView->moveSelectionBy(delta);
}

// Qt delivers key events to the focused widget first, so a filter on the pane alone would not see
// those the table consumes. A key the table ignores goes on to the pane, and the filter can then
// meet it twice. The base call needs its QWidget:: qualifier, or this method would call itself.
void DlgAutoDJ::installEventFilter(QObject* pFilter) {
    QWidget::installEventFilter(pFilter);
    m_pTrackTableView->installEventFilter(pFilter);
}

void DlgAutoDJ::shufflePlaylistButton(bool) {
    if (!m_pAutoDJProcessor) {
        return;
    }
    // Gives one index for each fully selected row; with no selection the empty list is passed on
    // as it is.
    m_pAutoDJProcessor->shufflePlaylist(m_pTrackTableView->selectionModel()->selectedRows(0));
}

void DlgAutoDJ::skipNextButton(bool) {
    if (!m_pAutoDJProcessor) {
        return;
    }
    m_pAutoDJProcessor->skipNext();
}

void DlgAutoDJ::fadeNowButton(bool) {
    if (!m_pAutoDJProcessor) {
        return;
    }
    m_pAutoDJProcessor->fadeNow();
}

// Qt has already flipped the checkable button when clicked arrives, so enable is the state the
// user asked for and a refusal has to be undone here.
void DlgAutoDJ::toggleAutoDJButton(bool enable) {
    if (!m_pAutoDJProcessor) {
        m_pEnableButton->setChecked(false);
        return;
    }
    const AutoDJProcessor::AutoDJError error = m_pAutoDJProcessor->toggleAutoDJ(enable);
    QString message;
    switch (error) {
    case AutoDJProcessor::ADJ_BOTH_DECKS_PLAYING:
        message = tr("One deck must be stopped to enable Auto DJ mode.");
        break;
    case AutoDJProcessor::ADJ_DECKS_3_4_PLAYING:
        message = tr("Decks 3 and 4 must be stopped to enable Auto DJ mode.");
        break;
    default:
        return;
    }
    // Blocks until the user closes the box; the button is unchecked after that.
    QMessageBox::warning(nullptr, tr("Auto DJ"), message, QMessageBox::Ok);
    m_pEnableButton->setChecked(false);
}

// The echo through transitionSliderChanged() ends by itself, because the box signals real changes
// only: going from 10 to 15 calls setTransitionTime(15), and a second 15 does nothing.
void DlgAutoDJ::transitionTimeChanged(int time) {
    m_pTransitionSpinBox->setValue(time);
}

// Runs for each accepted keystroke as well: typing 120 into an empty box passes on 1, 12 and then
// 120.
void DlgAutoDJ::transitionSliderChanged(int value) {
    if (!m_pAutoDJProcessor) {
        return;
    }
    m_pAutoDJProcessor->setTransitionTime(value);
}

// Also called from the constructor, so it sets everything that depends on the state and assumes
// nothing about the earlier look. Shuffling and adding random tracks stay available in every
// state.
void DlgAutoDJ::autoDJStateChanged(AutoDJProcessor::AutoDJState state) {
    if (state == AutoDJProcessor::ADJ_OFF) {
        m_pEnableButton->setChecked(false);
        m_pEnableButton->setToolTip(tr("Enable Auto DJ"));
        m_pEnableButton->setText(tr("Enable Auto DJ"));
        m_pFadeNowButton->setEnabled(false);
        m_pSkipButton->setEnabled(false);
        return;
    }
    m_pEnableButton->setChecked(true);
    m_pEnableButton->setToolTip(tr("Disable Auto DJ"));
    m_pEnableButton->setText(tr("Disable Auto DJ"));
    // Of the declared states only ADJ_IDLE passes all three tests; during a fade, or while
    // ADJ_ENABLE_P1LOADED lasts, the button is greyed out.
    m_pFadeNowButton->setEnabled(state != AutoDJProcessor::ADJ_P1FADING &&
            state != AutoDJProcessor::ADJ_P2FADING &&
            state != AutoDJProcessor::ADJ_ENABLE_P1LOADED);
    m_pSkipButton->setEnabled(true);
}

// Runs on selection changes and on model resets, and reads the selection afresh each time instead
// of keeping a running total.
void DlgAutoDJ::updateSelectionInfo() {
    const QModelIndexList rows = m_pTrackTableView->selectionModel()->selectedRows(0);
    if (rows.isEmpty() || !m_pAutoDJTableModel) {
        m_pSelectionLabel->setText(QString());
        m_pSelectionLabel->setEnabled(false);
        return;
    }
    // Adds unrounded lengths so that rounding errors don't pile up: three tracks of 200.4 seconds
    // make 601.2, where rounding each first would give 600.
    double duration = 0.0;
    for (const QModelIndex& row : rows) {
        // A row without a track adds no time but still counts in the number shown. A track queued
        // twice counts twice if both rows are selected.
        if (const TrackPointer pTrack = m_pAutoDJTableModel->getTrack(row)) {
            duration += pTrack->getDuration(Track::DurationRounding::NONE);
        }
    }
    // Two rows of 180 and 200 seconds give 380 seconds as formatted time, followed by "(2)".
    m_pSelectionLabel->setText(
            tarvo::Duration::formatSeconds(duration, tarvo::Duration::Precision::SECONDS) +
            QStringLiteral(" (%1)").arg(rows.size()));
    m_pSelectionLabel->setToolTip(tr("Displays the duration and number of selected tracks."));
    m_pSelectionLabel->setEnabled(true);
}
