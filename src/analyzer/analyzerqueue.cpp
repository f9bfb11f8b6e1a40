/*
 * Analyses queued tracks one after another on a low-priority thread. Callers add tracks under
 * m_qm; the worker takes one, giving preference to tracks loaded in a player, opens it,
 * initializes the analyzers, feeds them block by block and then finalizes them or cleans them up.
 * Progress goes the other way: the worker fills m_progressInfo under m_progressMutex and signals
 * the owner's thread, whose slot updates the track and releases m_progressSemaphore, which paces
 * the worker. stop() sets m_exit, which the worker checks between blocks and before and after it
 * waits.
 */
#include "analyzer/analyzerqueue.h"

#include <QElapsedTimer>

#include "analyzer/analyzerbeats.h"
#include "analyzer/analyzerebur128.h"
#include "analyzer/analyzergain.h"
#include "analyzer/analyzerkey.h"
#include "analyzer/analyzerwaveform.h"
#include "library/dao/analysisdao.h"
#include "mixer/playerinfo.h"
#include "sources/audiosourcestereoproxy.h"
#include "sources/soundsourceproxy.h"
#include "track/track.h"
#include "util/db/dbconnectionpooled.h"
#include "util/db/dbconnectionpooler.h"
#include "util/logger.h"
#include "util/scopedtimer.h"
#include "util/stat.h"
#include "util/trace.h"

namespace {

const tarvo::Logger kLogger("AnalyzerQueue");

constexpr SINT kAnalysisChannels = 2;
constexpr SINT kAnalysisFramesPerBlock = 4096;
constexpr SINT kAnalysisSamplesPerBlock = kAnalysisFramesPerBlock * kAnalysisChannels;

constexpr int kProgressFinishing = 999;
// Progress counts in thousandths. 999 means that all samples are read but the results are not yet
// stored; 1000 is also posted for tracks that were skipped or broke off with a read error.
constexpr int kProgressDone = 1000;
constexpr qint64 kProgressIntervalMillis = 60;

constexpr int kComputeFlags = 0x6F;

std::atomic<int> s_instanceCounter{0};

} // namespace

AnalyzerQueue::AnalyzerQueue(DbConnectionPoolPtr pDbConnectionPool,
        UserSettingsPointer pConfig,
        Mode mode)
        : m_pDbConnectionPool(std::move(pDbConnectionPool)),
          m_sampleBuffer(kAnalysisSamplesPerBlock) {
    // Without the waveform analyzer there is no store, and execThread() then works without a
    // database connection.
    if (mode != Mode::SkipWaveform) {
        m_pAnalysisDao = std::make_unique<AnalysisDao>(pConfig);
        m_analyzers.push_back(std::make_unique<AnalyzerWaveform>(m_pAnalysisDao.get()));
    }
    m_analyzers.push_back(std::make_unique<AnalyzerGain>(pConfig));
    m_analyzers.push_back(std::make_unique<AnalyzerEbur128>(pConfig));
    m_analyzers.push_back(std::make_unique<AnalyzerBeats>(pConfig, false));
    m_analyzers.push_back(std::make_unique<AnalyzerKey>(pConfig));
    // The thread starts last, because the worker uses m_analyzers without a lock.
    startThread();
}

AnalyzerQueue::AnalyzerQueue(DbConnectionPoolPtr pDbConnectionPool,
        std::vector<std::unique_ptr<Analyzer>> analyzers)
        : m_pDbConnectionPool(std::move(pDbConnectionPool)),
          m_analyzers(std::move(analyzers)),
          m_sampleBuffer(kAnalysisSamplesPerBlock) {
    startThread();
}

void AnalyzerQueue::startThread() {
    // The worker asks the player info which tracks are loaded: it is made
    // here, on the owner's thread, before the worker can be first.
    PlayerInfo::instance();
    // The signal is emitted on the worker, so the default connection queues the slot for the
    // thread that owns this object.
    connect(this, &AnalyzerQueue::updateProgress,
            this, &AnalyzerQueue::slotUpdateProgress);
    start(QThread::LowPriority);
}

AnalyzerQueue::~AnalyzerQueue() {
    stop();
    // The worker may be blocked in emitUpdateProgress() while this thread, busy here, cannot run
    // the slot that would free it. One release is enough: m_exit is already set, so the worker
    // returns and later calls do not reach the semaphore.
    m_progressSemaphore.release();
    m_threadEnded.acquire();
    wait();
    // The analyzers refer to the store: they go first.
    m_analyzers.clear();
    m_pAnalysisDao.reset();
}

void AnalyzerQueue::stop() {
    m_exit.store(true);
    // The lock makes sure that the worker is either already waiting, and gets the wake-up, or has
    // yet to check m_exit, and sees it set.
    std::unique_lock<std::mutex> locker(m_qm);
    m_qwait.notify_all();
}

void AnalyzerQueue::queueAnalyseTrack(TrackPointer tio) {
    if (!tio) {
        return;
    }
    std::unique_lock<std::mutex> locker(m_qm);
    if (!m_tioq.contains(tio)) {
        m_tioq.append(tio);
        m_qwait.notify_all();
    }
}

void AnalyzerQueue::slotAnalyseTrack(TrackPointer tio) {
    // The track is queued before the flag is raised, so that a worker that sees the flag finds the
    // track in the queue.
    queueAnalyseTrack(tio);
    m_aiCheckPriorities.store(1);
}

void AnalyzerQueue::run() {
    runThread();
    // Last action of the thread: the destructor's join, visible to tools
    // that do not see inside QThread::wait().
    m_threadEnded.release();
}

void AnalyzerQueue::runThread() {
    if (m_analyzers.empty()) {
        return;
    }
    const int instanceId = ++s_instanceCounter;
    QThread::currentThread()->setObjectName(QStringLiteral("AnalyzerQueue %1").arg(instanceId));
    kLogger.debug() << "Entering thread";
    execThread();
    kLogger.debug() << "Exiting thread";
}

void AnalyzerQueue::emptyCheck() {
    int queueSize;
    {
        std::unique_lock<std::mutex> locker(m_qm);
        queueSize = m_tioq.size();
    }
    // The signal is sent after the lock is released, so that a receiver called directly may queue
    // another track without a deadlock.
    if (queueSize == 0) {
        emit queueEmpty();
    }
}

void AnalyzerQueue::execThread() {
    // The connection of this thread lives as long as the loop.
    DbConnectionPooler dbConnectionPooler;
    if (m_pAnalysisDao) {
        dbConnectionPooler = DbConnectionPooler(m_pDbConnectionPool);
        if (!dbConnectionPooler.isPooling()) {
            kLogger.warning() << "Failed to obtain database connection for analyzer queue thread";
            return;
        }
        m_pAnalysisDao->initialize(DbConnectionPooled(m_pDbConnectionPool));
    }

    {
        std::lock_guard<std::mutex> locker(m_progressMutex);
        m_progressInfo = ProgressRecord();
    }
    m_progressSemaphore.release();

    while (!m_exit.load()) {
        TrackPointer nextTrack = dequeueNextBlocking();
        if (m_exit.load()) {
            break;
        }
        if (!nextTrack) {
            emptyCheck();
            continue;
        }

        kLogger.debug() << "Analyzing" << nextTrack->getTitle() << nextTrack->getLocation();
        Trace trace("AnalyzerQueue analyzing track");

        tarvo::AudioSource::OpenParams openParams;
        openParams.setChannelCount(kAnalysisChannels);
        SoundSourceProxy soundSourceProxy(nextTrack);
        tarvo::AudioSourcePointer pAudioSource = soundSourceProxy.openAudioSource(openParams);
        if (!pAudioSource) {
            kLogger.warning() << "Failed to open file for analyzing:" << nextTrack->getLocation();
            emptyCheck();
            continue;
        }

        const int sampleRate = static_cast<int>(pAudioSource->sampleRate());
        const int totalSamples = static_cast<int>(
                pAudioSource->frameIndexRange().length() * kAnalysisChannels);
        bool processTrack = false;
        for (const auto& pAnalyzer : m_analyzers) {
            // Every analyzer is initialized, whatever the others answer.
            if (pAnalyzer->initialize(nextTrack, sampleRate, totalSamples)) {
                processTrack = true;
            }
        }

        if (processTrack) {
            emitUpdateProgress(nextTrack, 0);
            bool readFailed = false;
            const bool completed = doAnalysis(nextTrack, pAudioSource, &readFailed);
            if (completed) {
                emitUpdateProgress(nextTrack, kProgressFinishing);
                for (const auto& pAnalyzer : m_analyzers) {
                    pAnalyzer->finalize(nextTrack);
                }
                emit trackDone(nextTrack);
                emitUpdateProgress(nextTrack, kProgressDone);
            } else if (readFailed) {
                // Partial results must not be stored as current ones.
                for (const auto& pAnalyzer : m_analyzers) {
                    pAnalyzer->cleanup(nextTrack);
                }
                // The track is reported as done and not put back in the queue, where the same read
                // would likely fail again.
                emitUpdateProgress(nextTrack, kProgressDone);
            } else {
                for (const auto& pAnalyzer : m_analyzers) {
                    pAnalyzer->cleanup(nextTrack);
                }
                // An interrupted track goes back to the end of the queue and is later analysed
                // from its start; it is not added if it was queued again meanwhile.
                queueAnalyseTrack(nextTrack);
                emitUpdateProgress(nextTrack, 0);
            }
        } else {
            emitUpdateProgress(nextTrack, kProgressDone);
            kLogger.debug() << "Skipping track analysis because no analyzer initialized.";
        }
        emptyCheck();
    }

    if (m_pAnalysisDao) {
        // The store must let go of the connection before dbConnectionPooler gives it up at the end
        // of this function.
        m_pAnalysisDao->initialize(QSqlDatabase());
    }
    emit queueEmpty();
}

// Returns null when the thread is to stop or when the queue is still empty after a wake-up. A
// single wait without a loop is enough, since the caller copes with null and tries again.
TrackPointer AnalyzerQueue::dequeueNextBlocking() {
    std::unique_lock<std::mutex> locker(m_qm);
    if (m_tioq.isEmpty()) {
        // stop() may have run between the loop's check and this lock; its
        // wake-up would then be lost.
        if (m_exit.load()) {
            return TrackPointer();
        }
        Stat::track(QStringLiteral("AnalyzerQueue process"), Stat::EVENT_END, 0, 0.0);
        m_qwait.wait(locker);
        Stat::track(QStringLiteral("AnalyzerQueue process"), Stat::EVENT_START, 0, 0.0);
        if (m_exit.load()) {
            return TrackPointer();
        }
    }

    // Loaded tracks come first, whatever their place; the rest keep the order of queueing. m_qm is
    // held during these calls and is not recursive, so the player info must not call back into the
    // queue from here.
    const PlayerInfo& playerInfo = PlayerInfo::instance();
    for (int i = 0; i < m_tioq.size(); ++i) {
        const TrackPointer& pTrack = m_tioq.at(i);
        if (pTrack && playerInfo.isTrackLoaded(pTrack)) {
            kLogger.debug() << "Prioritizing" << pTrack->getTitle() << pTrack->getLocation();
            return m_tioq.takeAt(i);
        }
    }
    if (!m_tioq.isEmpty()) {
        return m_tioq.takeFirst();
    }
    return TrackPointer();
}

// Returns true only if every block was read and passed to the analyzers. On false, *pReadFailed
// tells a read error from an interruption; the caller has to set it to false beforehand.
bool AnalyzerQueue::doAnalysis(
        TrackPointer tio, tarvo::AudioSourcePointer pAudioSource, bool* pReadFailed) {
    QElapsedTimer progressUpdateInhibitTimer;
    progressUpdateInhibitTimer.start();

    tarvo::AudioSourceStereoProxy audioSourceProxy(pAudioSource, kAnalysisFramesPerBlock);
    const tarvo::IndexRange frameIndexRange = pAudioSource->frameIndexRange();
    const SINT frameCount = frameIndexRange.length();
    tarvo::IndexRange remainingFrames = frameIndexRange;

    bool dieflag = false;
    bool cancelled = false;
    while (!dieflag && !remainingFrames.empty()) {
        ScopedTimer t("AnalyzerQueue::doAnalysis block", nullptr, kComputeFlags);

        // Takes the next block off the front of remainingFrames: 10000 frames are read as 4096,
        // 4096 and 1808.
        const tarvo::IndexRange chunkFrameIndexRange =
                remainingFrames.splitAndShrinkFront(
                        std::min(kAnalysisFramesPerBlock, remainingFrames.length()));
        const auto readableSampleFrames = audioSourceProxy.readSampleFrames(
                tarvo::WritableSampleFrames(chunkFrameIndexRange,
                        tarvo::SampleBuffer::WritableSlice(m_sampleBuffer)));
        const tarvo::IndexRange readFrames = readableSampleFrames.frameIndexRange();

        if (readFrames == chunkFrameIndexRange) {
            // Every complete read is analysed, the last and shorter block
            // of the track included.
            for (const auto& pAnalyzer : m_analyzers) {
                pAnalyzer->process(readableSampleFrames.readableData(),
                        static_cast<int>(readableSampleFrames.readableLength()));
            }
        } else {
            kLogger.warning()
                    << "Aborting analysis after failed to read sample data from"
                    << tio->getLocation()
                    << ": expected frames =" << chunkFrameIndexRange
                    << ", actual frames =" << readFrames;
            *pReadFailed = true;
            dieflag = true;
        }

        // With 40960 frames, 36864 remain after the first block, which gives 0.1 * 999 = 99.9, cut
        // to 99. frameCount cannot be 0 here, as the loop would not have been entered.
        const int progress = static_cast<int>(
                double(frameCount - remainingFrames.length()) / double(frameCount) *
                double(kProgressFinishing));
        if (postedProgress() != progress &&
                progressUpdateInhibitTimer.elapsed() > kProgressIntervalMillis) {
            emitUpdateProgress(tio, progress);
            progressUpdateInhibitTimer.start();
        }

        // exchange() reads and clears the flag in one step, so a request that arrives during the
        // check is seen at the next block.
        if (m_aiCheckPriorities.exchange(0) && hasWaitingLoadedTrack(tio)) {
            kLogger.debug() << "Interrupting analysis to give preference to a loaded track.";
            dieflag = true;
            cancelled = true;
        }
        if (m_exit.load()) {
            dieflag = true;
            cancelled = true;
        }
        if (dieflag) {
            t.cancel();
        }
    }
    return !cancelled && !*pReadFailed;
}

// Decides whether the current track should give way, and tidies the queue on the way: tracks
// already done or needing no analysis are removed, and those not yet looked at get a first
// progress value. A current track that is loaded itself is not interrupted.
bool AnalyzerQueue::hasWaitingLoadedTrack(const TrackPointer& current) {
    const PlayerInfo& playerInfo = PlayerInfo::instance();
    bool foundLoaded = false;
    QList<TrackPointer> progress100List;
    QList<TrackPointer> progress0List;
    {
        std::unique_lock<std::mutex> locker(m_qm);
        QMutableListIterator<TrackPointer> it(m_tioq);
        while (it.hasNext()) {
            TrackPointer& pTrack = it.next();
            if (!pTrack) {
                it.remove();
                continue;
            }
            if (!foundLoaded) {
                foundLoaded = playerInfo.isTrackLoaded(pTrack);
            }
            const int trackProgress = pTrack->getAnalyzerProgress();
            // Negative progress marks a track not yet looked at. The 0 or 1000 posted below
            // replaces it, so later calls skip the lookup of stored results.
            if (trackProgress < 0) {
                bool processTrack = false;
                for (const auto& pAnalyzer : m_analyzers) {
                    // All are asked, so that each loads what it has stored.
                    if (!pAnalyzer->isDisabledOrLoadStoredSuccess(pTrack)) {
                        processTrack = true;
                    }
                }
                if (!processTrack) {
                    progress100List.append(pTrack);
                    it.remove();
                } else {
                    progress0List.append(pTrack);
                }
            } else if (trackProgress == kProgressDone) {
                it.remove();
            }
        }
    }
    // The updates are posted after m_qm is released: emitUpdateProgress() locks it itself, and it
    // waits for the owner's thread, which may in turn want the lock to queue a track.
    for (const TrackPointer& pTrack : progress100List) {
        emitUpdateProgress(pTrack, kProgressDone);
    }
    for (const TrackPointer& pTrack : progress0List) {
        emitUpdateProgress(pTrack, 0);
    }
    if (playerInfo.isTrackLoaded(current)) {
        return false;
    }
    return foundLoaded;
}

int AnalyzerQueue::postedProgress() {
    std::lock_guard<std::mutex> locker(m_progressMutex);
    return m_progressInfo.track_progress;
}

void AnalyzerQueue::emitUpdateProgress(TrackPointer tio, int progress) {
    if (m_exit.load()) {
        return;
    }
    // Values from 1 to 998 may be lost; 0, 999 and 1000 wait for the owner, because they mark the
    // start and end of a track's analysis.
    if (progress >= 1 && progress <= kProgressFinishing - 1) {
        if (!m_progressSemaphore.tryAcquire()) {
            return; // the owner is behind: drop the intermediate value
        }
    } else {
        m_progressSemaphore.acquire();
        if (m_exit.load()) {
            return;
        }
    }
    int queueSize;
    {
        // As it is now: tracks queued while this one ran count too.
        std::unique_lock<std::mutex> locker(m_qm);
        queueSize = m_tioq.size();
    }
    {
        std::lock_guard<std::mutex> locker(m_progressMutex);
        m_progressInfo.current_track = tio;
        m_progressInfo.track_progress = progress;
        m_progressInfo.queue_size = queueSize;
    }
    emit updateProgress();
}

void AnalyzerQueue::slotUpdateProgress() {
    ProgressRecord progressInfo;
    {
        std::lock_guard<std::mutex> locker(m_progressMutex);
        progressInfo = m_progressInfo;
        // Drops the reference so that this record does not keep the track alive; track_progress
        // stays, since doAnalysis() compares with it.
        m_progressInfo.current_track.reset();
    }
    if (progressInfo.current_track) {
        progressInfo.current_track->setAnalyzerProgress(progressInfo.track_progress);
    }
    // The division cuts to whole percent, so 999 is reported as 99 and 100 appears only when the
    // track is done.
    emit trackProgress(progressInfo.track_progress / 10);
    if (progressInfo.track_progress == kProgressDone) {
        emit trackFinished(progressInfo.queue_size);
    }
    // Released last, so that the worker's next milestone waits until this one is fully handled.
    m_progressSemaphore.release();
}
