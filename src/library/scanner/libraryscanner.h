#pragma once

#include <QSemaphore>
#include <QSqlDatabase>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "library/dao/analysisdao.h"
#include "library/dao/cuedao.h"
#include "library/dao/directorydao.h"
#include "library/dao/libraryhashdao.h"
#include "library/dao/playlistdao.h"
#include "library/dao/trackdao.h"
#include "library/scanner/scancontext.h"
#include "preferences/usersettings.h"
#include "track/trackid.h"
#include "track/track.h"
#include "util/db/dbconnectionpool.h"
#include "util/performancetimer.h"

class LibraryScannerDlg;
class ScannerTask;
class TrackCollection;

// Brings the library database in step with the watched folders, on a
// thread of its own with its own connection and a one-thread task pool.
// Directories whose hash is unchanged are verified as a whole; changed
// ones have their files checked; directories without a stored hash come in
// a second pass. A one-permit semaphore and the state guard start and
// cancel.
//
// What a scan adds is committed in batches (kBatchTracks tracks or
// kBatchDuration, whichever comes first), each between two of the tasks'
// reports: a track with all of its rows, a directory's hash after every
// track of it. A full batch is committed when the next track comes, so
// that the last one also holds the clean-up. A batch ends early when
// another connection asks for a turn (DbWriteTurns), and the next one
// waits until that write is done. The
// clean-up at the end (marks, verification, moves) and the covers found
// after it go into the batch of the last adds, and on into further batches
// when that one is due.
//
// Each commit syncs the journal, its folder and the database file, which
// takes as long as adding many small files: batches of kBatchTracks keep a
// first scan's syncs few, and kBatchDuration bounds what a kill loses.
class LibraryScanner : public QThread {
    Q_OBJECT
  public:
    enum ScannerState {
        IDLE = 0,
        STARTING = 1,
        SCANNING = 2,
        CANCELING = 3,
        // Never kept: requesting it returns to IDLE.
        FINISHED = 4,
        DONE = FINISHED,
    };

    LibraryScanner(DbConnectionPoolPtr pDbConnectionPool, TrackCollection* pTrackCollection,
            const UserSettingsPointer& pConfig);
    ~LibraryScanner() override;

    static int execCleanupQuery(QSqlDatabase database, const QString& statement);

    static constexpr int kBatchTracks = 1000;
    static constexpr std::chrono::milliseconds kBatchDuration{1000};

  public slots:
    // Any thread: starts a scan unless one is under way.
    void scan();
    // Any thread. From another thread the scan stops at once (no further
    // file is added) and the rest of the cancel is queued to the scanner.
    void slotCancel();
    void queueTask(ScannerTask* pTask);

  signals:
    void scanStarted();
    void scanFinished();
    void progressHashing(QString);
    void progressLoading(QString path);
    void progressCoverArt(QString file);
    void trackAdded(TrackPointer pTrack);
    void tracksMoved(QSet<TrackId> tracksMovedSetOld, QSet<TrackId> tracksMovedSetNew);
    void tracksChanged(QSet<TrackId> changedTrackIds);
    // Just before scanFinished, when the scan left files of the watched
    // folders out of the library: their paths, sorted.
    void filesNotAdded(QStringList paths);
    // Just before scanFinished, when the scan committed anything; a scan
    // that found nothing new commits nothing and sends neither this nor
    // tracksMoved or tracksChanged.
    void libraryChanged();
    // Internal: carries scan() over to the scanner thread.
    void startScan();

  protected:
    void run() override;

  private slots:
    void slotStartScan();
    void slotFinishHashedScan();
    void slotFinishUnhashedScan();
    void slotDirectoryHashedAndScanned(QString directoryPath, bool newDirectory, int hash);
    void slotDirectoryUnchanged(QString directoryPath);
    void slotTrackExists(QString trackPath);
    void slotAddNewTrack(QString trackPath);

  private:
    friend class LibraryScannerTest;
    friend class LibraryScannerTest_ScannerRoundtrip_Test;

    // The state, readable from any thread.
    class State {
      public:
        State& operator=(ScannerState state) {
            m_state.store(state);
            return *this;
        }
        operator ScannerState() const {
            return m_state.load();
        }

      private:
        std::atomic<ScannerState> m_state{IDLE};
    };

    bool changeScannerState(ScannerState newState);
    // The add batch that the scan's writes go into, begun when the first
    // needs it; false (and the scan is stopped) when it cannot begin.
    bool ensureBatch();
    // Commits the open batch; a batch that does not commit stops the scan,
    // so that no later batch stores the hash of a directory whose tracks
    // it lost.
    void endBatch();
    // Whether the open batch is old or asked to end.
    bool isBatchDue() const;
    // Commits the open batch and then lets a requested turn be taken.
    void endBatchAndGiveTurn();
    // Between two reports: ends the batch when it is due.
    void endBatchIfDue();
    // Gives the permit back unless it is free already, so that the
    // semaphore never holds more than one.
    void releasePermit();
    void cancelScanContext();
    // Verifies, marks what is gone and detects moves, inside the open add
    // batch; nothing of it stays when verifying or move detection stops.
    void cleanUpScan(QSet<TrackId>* pTracksMovedSetOld, QSet<TrackId>* pTracksMovedSetNew);
    void detectCoverArt(QSet<TrackId>* pTracksChanged);
    // Marks what is left to verify at the end of a scan: the directories
    // and track locations that were there at its start, except those it
    // hashed, and with exceptVerified also those it verified.
    void invalidateUnverified(bool exceptVerified);
    bool execSavepointStatement(const QString& statement);
    // Reads what tells at the end whether the clean-up would write
    // anything: the marks of the stored tracks and the covers they lack.
    void readStoredState(ScanContext* pContext);
    // True when the scan found every stored directory unchanged and nothing
    // else, and the library is as it was at the start: the clean-up and the
    // cover detection would then find and write nothing.
    bool isUnchangedScan(const ScanContext& context);
    // -1 on failure.
    int queryDataVersion();
    static QStringList skippedDirectoryList();

    DbConnectionPoolPtr m_pDbConnectionPool;
    TrackCollection* const m_pTrackCollection;
    QThreadPool m_pool;

    LibraryHashDAO m_libraryHashDao;
    CueDAO m_cueDao;
    PlaylistDAO m_playlistDao;
    DirectoryDAO m_directoryDao;
    AnalysisDao m_analysisDao;
    TrackDAO m_trackDao;

    // Set and reset on the scanner thread, under the lock; the pool thread
    // and the destructor read it under the lock too (a std::mutex, whose
    // hand-offs the thread sanitizer sees).
    std::mutex m_scanContextMutex;
    ScanContextPointer m_pScanContext;

    QSemaphore m_stateSema;
    std::mutex m_permitMutex;
    State m_state;
    // Set by the destructor: a waiting cancel gives up, no scan starts.
    std::atomic<bool> m_stopping{false};

    // The open batch; scanner thread only.
    bool m_batchOpen = false;
    int m_batchTracks = 0;
    // Whether a batch of the scan under way committed.
    bool m_batchCommitted = false;
    PerformanceTimer m_batchTimer;
    // Of the committed batches of the scan under way.
    QSet<TrackId> m_tracksAddedWithoutEmbeddedCover;

    QStringList m_rootDirectories;
    // The scanner thread's own connection, while its loop runs.
    QSqlDatabase m_database;

    std::unique_ptr<LibraryScannerDlg> m_pProgressDlg;
};
