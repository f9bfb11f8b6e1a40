/*
 * Runs batch analysis behind a sidebar entry. A request to analyse tracks creates the queue if
 * there is none, saves the BPM-detection setting and forces it on. The queue then reports progress
 * to the title and the bound view, and its empty signal leads to the cleanup that releases the
 * queue and restores the setting. The queue pointer doubles as the running flag. The view may be
 * missing, so its uses are guarded.
 */
#include "library/analysisfeature.h"

#include "analyzer/analyzerqueue.h"
#include "controllers/keyboard/keyboardeventfilter.h"
#include "library/dao/trackdao.h"
#include "library/dlganalysis.h"
#include "library/trackcollection.h"
#include "widget/wlibrary.h"

namespace {

// A batch overwrites this user setting with 1, so both releaseQueue() and the destructor must
// write the saved value back.
const ConfigKey kBpmDetectionKey(QStringLiteral("[BPM]"), QStringLiteral("BPMDetectionEnabled"));
const ConfigKey kWaveformWithAnalysisKey(
        QStringLiteral("[Library]"), QStringLiteral("EnableWaveformGenerationWithAnalysis"));

} // namespace

const QString AnalysisFeature::kViewName = QStringLiteral("Analysis");

AnalysisFeature::AnalysisFeature(QObject* pParent,
        UserSettingsPointer pConfig,
        DbConnectionPoolPtr pDbConnectionPool,
        TrackCollection* pTrackCollection)
        : LibraryFeature(pParent, std::move(pConfig)),
          m_pDbConnectionPool(std::move(pDbConnectionPool)),
          m_pTrackCollection(pTrackCollection),
          m_titleName(tr("Analyze")),
          m_icon(QStringLiteral(":/images/library/ic_library_prepare.svg")) {
    // Has to stay in the body: m_title is declared before m_titleName, so an initialiser for it
    // would read a string that is not constructed yet.
    m_title = m_titleName;
}

AnalysisFeature::~AnalysisFeature() {
    // A batch cut short still puts the user's setting back.
    if (m_pAnalyzerQueue) {
        m_pAnalyzerQueue->stop();
        // No event loop may run after this: the queue goes now.
        delete m_pAnalyzerQueue;
        m_pAnalyzerQueue = nullptr;
        if (m_pConfig) {
            m_pConfig->setValue(kBpmDetectionKey, m_savedBpmDetectionEnabled);
        }
    }
}

DlgAnalysis* AnalysisFeature::analysisView() const {
    return m_pAnalysisView;
}

QVariant AnalysisFeature::title() {
    return m_title;
}

QIcon AnalysisFeature::getIcon() {
    return m_icon;
}

void AnalysisFeature::bindLibraryWidget(WLibrary* pLibraryWidget, KeyboardEventFilter* pKeyboard) {
    auto* pView = new DlgAnalysis(pLibraryWidget, m_pConfig, m_pTrackCollection);
    if (pKeyboard) {
        pView->installEventFilter(pKeyboard);
    }
    connect(pView, &DlgAnalysis::loadTrack, this, &AnalysisFeature::loadTrack);
    connect(pView,
            qOverload<TrackPointer, QString, bool>(&DlgAnalysis::loadTrackToPlayer),
            this,
            [this](TrackPointer pTrack, QString group, bool play) {
                emit loadTrackToPlayer(pTrack, group, play);
            });
    connect(pView, &DlgAnalysis::analyzeTracks, this, &AnalysisFeature::analyzeTracks);
    connect(pView, &DlgAnalysis::stopAnalysis, this, &AnalysisFeature::stopAnalysis);
    connect(pView, &DlgAnalysis::trackSelected, this, &AnalysisFeature::trackSelected);
    connect(this, &AnalysisFeature::analysisActive, pView, &DlgAnalysis::analysisActive);
    connect(this,
            &AnalysisFeature::trackAnalysisStarted,
            pView,
            &DlgAnalysis::trackAnalysisStarted);
    pLibraryWidget->registerView(kViewName, pView);
    // Held in a QPointer, which turns null by itself when the view is destroyed.
    m_pAnalysisView = pView;
}

void AnalysisFeature::activate() {
    emit switchToView(kViewName);
    if (m_pAnalysisView) {
        emit restoreSearch(QString());
    }
    emit enableCoverArtDisplay(true);
}

// A missing config or an unset key counts as true, so waveforms are generated unless the setting
// says otherwise. The mode is handed over when a queue is created, so a batch keeps the one it
// began with.
int AnalysisFeature::analyzerQueueMode() const {
    const bool withWaveforms =
            !m_pConfig || m_pConfig->getValue<bool>(kWaveformWithAnalysisKey, true);
    return withWaveforms ? static_cast<int>(AnalyzerQueue::Mode::Full)
                         : static_cast<int>(AnalyzerQueue::Mode::SkipWaveform);
}

// A call during a running batch adds its tracks to the same queue. Saving the setting again at
// that point would store the forced 1 as the user's choice, so that step belongs to the branch for
// a new queue.
void AnalysisFeature::analyzeTracks(QList<TrackId> trackIds) {
    if (!m_pAnalyzerQueue) {
        bool ok = false;
        const int saved = m_pConfig ? m_pConfig->getValueString(kBpmDetectionKey).toInt(&ok, 10)
                                    : 0;
        // A missing or non-numeric setting is kept as 0, and 0 is then what the end of the batch
        // writes back.
        m_savedBpmDetectionEnabled = ok ? saved : 0;
        if (m_pConfig) {
            m_pConfig->setValue(kBpmDetectionKey, 1);
        }
        m_pAnalyzerQueue = new AnalyzerQueue(m_pDbConnectionPool,
                m_pConfig,
                static_cast<AnalyzerQueue::Mode>(analyzerQueueMode()));
        if (m_pAnalysisView) {
            connect(m_pAnalyzerQueue,
                    &AnalyzerQueue::trackProgress,
                    m_pAnalysisView,
                    &DlgAnalysis::trackAnalysisProgress);
            connect(m_pAnalyzerQueue,
                    &AnalyzerQueue::trackFinished,
                    m_pAnalysisView,
                    &DlgAnalysis::trackAnalysisFinished);
        }
        connect(m_pAnalyzerQueue,
                &AnalyzerQueue::trackFinished,
                this,
                &AnalysisFeature::slotProgressUpdate);
        connect(m_pAnalyzerQueue,
                &AnalyzerQueue::queueEmpty,
                this,
                &AnalysisFeature::cleanupAnalyzer);
        emit analysisActive(true);
    }
    // Only the tracks that load are queued, and only they are counted.
    int queued = 0;
    for (const TrackId& trackId : qAsConst(trackIds)) {
        if (const TrackPointer pTrack = m_pTrackCollection->getTrackDAO().getTrack(trackId)) {
            m_pAnalyzerQueue->queueAnalyseTrack(pTrack);
            ++queued;
        }
    }
    if (queued > 0) {
        showProgressInTitle(0, queued);
    }
    emit trackAnalysisStarted(queued);
}

void AnalysisFeature::showProgressInTitle(int current, int total) {
    m_title = QStringLiteral("%1 (%2 / %3)").arg(m_titleName).arg(current).arg(total);
    emit featureIsLoading(this, false);
}

void AnalysisFeature::slotProgressUpdate(int num_left) {
    const int total = m_pAnalysisView ? m_pAnalysisView->queuedTrackCount() : 0;
    // With 10 tracks queued and 3 left this shows 10 - 3 + 1 = 8, as "8 / 10". At 0 left the title
    // is for cleanupAnalyzer() to reset.
    if (num_left > 0) {
        showProgressInTitle(total - num_left + 1, total);
    }
}

// Leaves the release to queueEmpty and cleanupAnalyzer(). Until then the pointer stays set and
// isAnalysisRunning() stays true.
void AnalysisFeature::stopAnalysis() {
    if (m_pAnalyzerQueue) {
        m_pAnalyzerQueue->stop();
    }
}

void AnalysisFeature::cleanupAnalyzer() {
    m_title = m_titleName;
    emit featureIsLoading(this, false);
    emit analysisActive(false);
    if (m_pAnalyzerQueue) {
        m_pAnalyzerQueue->stop();
        releaseQueue();
    }
}

void AnalysisFeature::releaseQueue() {
    // Deferred because this runs in a slot of the queue's own queueEmpty signal, where deleting
    // the sender is not allowed. The pointer is cleared at once so that the next analyzeTracks()
    // builds a new queue. The caller has checked it for null.
    m_pAnalyzerQueue->deleteLater();
    m_pAnalyzerQueue = nullptr;
    if (m_pConfig) {
        m_pConfig->setValue(kBpmDetectionKey, m_savedBpmDetectionEnabled);
    }
}

void AnalysisFeature::reloadAnalysisView() {
    if (m_pAnalysisView) {
        m_pAnalysisView->activateView();
    }
}
