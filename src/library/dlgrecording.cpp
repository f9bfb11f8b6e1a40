/*
 * Ties a record button and a status line to the recording manager and lists the recording folder's
 * files in a track table. Control runs in a loop: the button asks the manager to start or stop,
 * and the manager's isRecording signal then sets the button, the label and the list, so the
 * manager's state leads and the pane follows. The list is a caller's model behind a proxy that
 * does the searching; until setBrowseModel() has been called the proxy has no source and a refresh
 * fills nothing. Without a manager the button starts no recording.
 */
#include "library/dlgrecording.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "library/trackmodelproxy.h"
#include "recording/recordingfolder.h"
#include "recording/recordingmanager.h"
#include "widget/wtracktableview.h"

// m_pConfig is declared before the table, so it copies the settings pointer before the table's
// initialiser moves pConfig away. Declaring it after the table would make it copy a moved-from
// pointer.
DlgRecording::DlgRecording(QWidget* pParent,
        UserSettingsPointer pConfig,
        TrackCollection* pTrackCollection,
        RecordingManager* pRecordingManager)
        : QWidget(pParent),
          m_pConfig(pConfig),
          m_pRecordingManager(pRecordingManager),
          m_pProxyModel(new TrackModelProxy(this)),
          m_pTrackTableView(new WTrackTableView(this, std::move(pConfig), pTrackCollection, true)),
          m_pRecordButton(new QPushButton(tr("Start Recording"), this)),
          m_pStatusLabel(new QLabel(this)),
          m_bytesRecordedStr(QStringLiteral("--")),
          m_durationRecordedStr(QStringLiteral("--")) {
    // The toggled signal connected below comes only from a checkable button.
    m_pRecordButton->setCheckable(true);
    m_pStatusLabel->setEnabled(false);

    auto* pControls = new QHBoxLayout();
    pControls->addWidget(m_pStatusLabel, 1);
    pControls->addWidget(m_pRecordButton);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addLayout(pControls);
    pLayout->addWidget(m_pTrackTableView, 1);

    m_pTrackTableView->loadTrackModel(m_pProxyModel);
    connect(m_pRecordButton, &QPushButton::toggled, this, &DlgRecording::toggleRecording);
    connect(m_pTrackTableView, &WTrackTableView::loadTrack, this, &DlgRecording::loadTrack);
    connect(m_pTrackTableView,
            qOverload<TrackPointer, QString, bool>(&WTrackTableView::loadTrackToPlayer),
            this,
            &DlgRecording::loadTrackToPlayer);
    if (m_pRecordingManager) {
        connect(m_pRecordingManager,
                &RecordingManager::isRecording,
                this,
                &DlgRecording::slotRecordingEnabled);
        connect(m_pRecordingManager,
                &RecordingManager::bytesRecorded,
                this,
                &DlgRecording::slotBytesRecorded);
        connect(m_pRecordingManager,
                &RecordingManager::durationRecorded,
                this,
                &DlgRecording::slotDurationRecorded);
    }
}

DlgRecording::~DlgRecording() = default;

void DlgRecording::setBrowseModel(RecordingBrowseModel browseModel) {
    m_browseModel = std::move(browseModel);
    // A new proxy, so that the table sets up its columns for the model.
    TrackModelProxy* pOldProxy = m_pProxyModel;
    m_pProxyModel = new TrackModelProxy(this);
    m_pProxyModel->setSourceModel(m_browseModel.pModel);
    m_pTrackTableView->loadTrackModel(m_pProxyModel);
    // The old proxy is deleted only once the table has the new one, so the table is not left with
    // a deleted model.
    delete pOldProxy;
    refreshBrowseModel();
}

void DlgRecording::activateView() {
    refreshBrowseModel();
}

bool DlgRecording::isViewFocused() const {
    return m_pTrackTableView->hasFocus();
}

void DlgRecording::applySearch(const QString& text) {
    m_pProxyModel->search(text);
}

void DlgRecording::loadSelection() {
    m_pTrackTableView->loadSelection();
}

void DlgRecording::loadSelectionIntoGroup(QString group, bool play) {
    m_pTrackTableView->loadSelectionIntoGroup(group, play);
}

void DlgRecording::moveSelectionBy(int delta) {
    m_pTrackTableView->moveSelectionBy(delta);
}

QString DlgRecording::currentSearch() const {
    return m_pProxyModel->currentSearch();
}

void DlgRecording::toggleRecording(bool toggle) {
    Q_UNUSED(toggle);
    if (!m_pRecordingManager) {
        return;
    }
    if (!m_pRecordingManager->isRecordingActive()) {
        m_pRecordingManager->startRecording();
    } else {
        m_pRecordingManager->stopRecording();
    }
}

void DlgRecording::slotRecordingEnabled(bool isRecording) {
    // The button follows the recorder, which may also have been started
    // by a control; that must not toggle the recording again.
    {
        const QSignalBlocker blocker(m_pRecordButton);
        m_pRecordButton->setChecked(isRecording);
    }
    if (isRecording) {
        m_pRecordButton->setText(tr("Stop Recording"));
        m_pStatusLabel->setEnabled(true);
    } else {
        m_pRecordButton->setText(tr("Start Recording"));
        m_pStatusLabel->setText(QString());
        m_pStatusLabel->setEnabled(false);
    }
    // A start or stop changes which file is being written, so the list is built again.
    refreshBrowseModel();
}

void DlgRecording::slotBytesRecorded(int bytes) {
    // The divisor is a double, so the fraction survives: 1572864 bytes give 1.5, shown as "1.50".
    const double megabytes = bytes / 1048576.0;
    m_bytesRecordedStr = QString::number(megabytes, 'f', 2);
    updateStatusLabel();
}

void DlgRecording::slotDurationRecorded(QString durationRecorded) {
    m_durationRecordedStr = std::move(durationRecorded);
    updateStatusLabel();
}

// Size and duration arrive by separate signals, so each is kept as text and the whole line is
// rebuilt when either changes. The "--" set at construction fills the place of a figure that has
// not come yet.
void DlgRecording::updateStatusLabel() {
    const QString fileName =
            m_pRecordingManager ? m_pRecordingManager->recordingFileName() : QString();
    // One arg() call fills the three places in a single pass, so a file name that itself contains
    // "%2" is not substituted again.
    m_pStatusLabel->setText(tr("Recording to file: %1 (%2 MiB written in %3)")
                                    .arg(fileName, m_bytesRecordedStr, m_durationRecordedStr));
}

void DlgRecording::refreshBrowseModel() {
    // Read from the settings at each refresh, so a changed folder is picked up at the next
    // activation, start or stop.
    m_recordingDir = tarvo::recording::recordingFolder(m_pConfig);
    // The file being written is no track yet.
    const QString fileBeingWritten =
            m_pRecordingManager ? m_pRecordingManager->recordingLocation() : QString();
    if (m_browseModel.showFolder) {
        m_browseModel.showFolder(m_recordingDir, fileBeingWritten);
    }
}

void DlgRecording::slotRestoreSearch() {
    emit restoreSearch(currentSearch());
}
