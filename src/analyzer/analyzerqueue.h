#pragma once

#include <QList>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "analyzer/analyzer.h"
#include "analyzer/countingsemaphore.h"
#include "preferences/usersettings.h"
#include "sources/audiosource.h"
#include "track/trackpointer.h"
#include "util/db/dbconnectionpool.h"
#include "util/samplebuffer.h"

class AnalysisDao;

// The background thread that decodes queued tracks once each and runs them
// through the chain of analyzers. A track loaded in a player goes first and
// interrupts a running track that is not loaded. Progress reaches the
// owning thread through one record guarded by a one-permit semaphore.
class AnalyzerQueue : public QThread {
    Q_OBJECT
  public:
    enum class Mode {
        Full = 0,
        SkipWaveform = 1,
    };

    AnalyzerQueue(DbConnectionPoolPtr pDbConnectionPool,
            UserSettingsPointer pConfig,
            Mode mode = Mode::Full);
    // A queue over the given chain and no analysis store (for tests and
    // tools); the thread starts at once.
    AnalyzerQueue(DbConnectionPoolPtr pDbConnectionPool,
            std::vector<std::unique_ptr<Analyzer>> analyzers);
    ~AnalyzerQueue() override;

    void stop();
    // Appends the track unless that same object is queued; null is ignored.
    void queueAnalyseTrack(TrackPointer tio);

    int analyzerCount() const {
        return static_cast<int>(m_analyzers.size());
    }

  public slots:
    void slotAnalyseTrack(TrackPointer tio);
    void slotUpdateProgress();

  signals:
    void trackProgress(int progress);
    void trackDone(TrackPointer track);
    void trackFinished(int size);
    void queueEmpty();
    void updateProgress();

  protected:
    void run() override;

  private:
    struct ProgressRecord {
        TrackPointer current_track;
        int track_progress = 0; // per mille
        int queue_size = 0;
    };

    void startThread();
    void runThread();
    void execThread();
    TrackPointer dequeueNextBlocking();
    // True when the track was read to its end; false when interrupted or
    // when reading failed before the end (*pReadFailed set).
    bool doAnalysis(TrackPointer tio, tarvo::AudioSourcePointer pAudioSource, bool* pReadFailed);
    bool hasWaitingLoadedTrack(const TrackPointer& current);
    void emitUpdateProgress(TrackPointer tio, int progress);
    int postedProgress();
    void emptyCheck();

    DbConnectionPoolPtr m_pDbConnectionPool;
    std::unique_ptr<AnalysisDao> m_pAnalysisDao;
    std::vector<std::unique_ptr<Analyzer>> m_analyzers;
    std::atomic<bool> m_exit{false};
    std::atomic<int> m_aiCheckPriorities{0};
    tarvo::SampleBuffer m_sampleBuffer;

    QList<TrackPointer> m_tioq;
    std::mutex m_qm;
    std::condition_variable m_qwait;

    // Written by the worker while it holds the semaphore's count, read by
    // the owner's slot; the mutex only makes the hand-over visible to tools
    // (the queued signal between them orders it already).
    std::mutex m_progressMutex;
    ProgressRecord m_progressInfo;
    CountingSemaphore m_progressSemaphore;
    CountingSemaphore m_threadEnded;
};
