#include "library/scanner/libraryscanner.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <initializer_list>

#include "library/scanner/libraryscannerdlg.h"
#include "library/scanner/recursivescandirectorytask.h"
#include "library/trackcollection.h"
#include "sources/soundsourceproxy.h"
#include "util/db/dbconnectionpooled.h"
#include "util/db/dbconnectionpooler.h"
#include "util/db/dbwriteturns.h"
#include "util/db/sqltransaction.h"
#include "util/logger.h"
#include "util/mdir.h"
#include "util/performancetimer.h"
#include "util/scopedtimer.h"
#include "util/trace.h"

namespace {

const tarvo::Logger kLogger("LibraryScanner");

std::atomic<int> s_instanceCounter(0);

const QString kDeleteOrphanedHashes = QStringLiteral(
        "delete from LibraryHashes where hash <> 0 and directory_path not in "
        "(select directory from track_locations)");

} // namespace

LibraryScanner::LibraryScanner(DbConnectionPoolPtr pDbConnectionPool,
        TrackCollection* pTrackCollection, const UserSettingsPointer& pConfig)
        : m_pDbConnectionPool(std::move(pDbConnectionPool)),
          m_pTrackCollection(pTrackCollection),
          m_analysisDao(pConfig),
          m_trackDao(m_cueDao, m_playlistDao, m_analysisDao, m_libraryHashDao, pConfig),
          m_stateSema(1),
          m_pProgressDlg(std::make_unique<LibraryScannerDlg>(nullptr, Qt::Dialog)) {
    qRegisterMetaType<ScannerTask*>("ScannerTask*");
    qRegisterMetaType<QSet<TrackId>>("QSet<TrackId>");
    qRegisterMetaType<TrackPointer>("TrackPointer");

    kLogger.debug() << "Starting thread";
    moveToThread(this);
    m_pool.moveToThread(this);

    setObjectName(QStringLiteral("LibraryScanner %1").arg(++s_instanceCounter));
    m_pool.setMaxThreadCount(1);

    connect(this, &LibraryScanner::startScan, this, &LibraryScanner::slotStartScan);
    TrackDAO& mainTrackDao = m_pTrackCollection->getTrackDAO();
    connect(this, &LibraryScanner::trackAdded, &mainTrackDao, &TrackDAO::databaseTrackAdded);
    connect(this, &LibraryScanner::tracksMoved, &mainTrackDao, &TrackDAO::databaseTracksMoved);
    connect(this, &LibraryScanner::tracksChanged, &mainTrackDao,
            &TrackDAO::databaseTracksChanged);

    LibraryScannerDlg* pDlg = m_pProgressDlg.get();
    connect(this, &LibraryScanner::progressLoading, pDlg, &LibraryScannerDlg::slotUpdate);
    connect(this, &LibraryScanner::progressHashing, pDlg, &LibraryScannerDlg::slotUpdate);
    connect(this, &LibraryScanner::scanStarted, pDlg, &LibraryScannerDlg::slotScanStarted);
    connect(this, &LibraryScanner::scanFinished, pDlg, &LibraryScannerDlg::slotScanFinished);
    connect(pDlg, &LibraryScannerDlg::scanCancelled, this, &LibraryScanner::slotCancel,
            Qt::DirectConnection);
    connect(&m_trackDao, &TrackDAO::progressVerifyTracksOutside, pDlg,
            &LibraryScannerDlg::slotUpdate);
    connect(&m_trackDao, &TrackDAO::progressCoverArt, pDlg, &LibraryScannerDlg::slotUpdateCover);

    start();
}

LibraryScanner::~LibraryScanner() {
    // Never waits for the permit: a cancel that waits for it on the scanner
    // thread gives up once m_stopping is set, so the thread can end.
    m_stopping = true;
    const bool permitTaken = m_stateSema.tryAcquire();
    m_state = CANCELING;
    cancelScanContext();
    m_pool.waitForDone();
    quit();
    wait();
    m_state = IDLE;
    if (permitTaken) {
        releasePermit();
    }
}

// static
int LibraryScanner::execCleanupQuery(QSqlDatabase database, const QString& statement) {
    QSqlQuery query(database);
    if (!query.prepare(statement) || !query.exec()) {
        return -1;
    }
    return query.numRowsAffected();
}

void LibraryScanner::run() {
    kLogger.debug() << "Entering thread";
    {
        Trace trace("LibraryScanner");
        DbWriteTurns::markBackgroundWriterThread();
        const DbConnectionPooler dbConnectionPooler(m_pDbConnectionPool);
        QSqlDatabase dbConnection = DbConnectionPooled(m_pDbConnectionPool);
        if (!dbConnection.isOpen()) {
            kLogger.warning() << "Failed to open database connection for library scanner";
            kLogger.debug() << "Exiting thread";
            return;
        }

        kLogger.info() << "Cleaning up database...";
        PerformanceTimer timer;
        timer.start();
        const int numRows = execCleanupQuery(dbConnection, kDeleteOrphanedHashes);
        if (numRows < 0) {
            kLogger.warning() << "Failed to delete orphaned directory hashes";
        } else if (numRows > 0) {
            kLogger.info() << "Deleted" << numRows << "orphaned directory hashes)";
        }
        kLogger.info() << "Finished database cleanup:" << timer.elapsed().formatMillisWithUnit();

        m_database = dbConnection;
        m_libraryHashDao.initialize(dbConnection);
        m_cueDao.initialize(dbConnection);
        m_trackDao.initialize(dbConnection);
        m_playlistDao.initialize(dbConnection);
        m_analysisDao.initialize(dbConnection);
        m_directoryDao.initialize(dbConnection);

        kLogger.debug() << "Event loop starting";
        exec();
        kLogger.debug() << "Event loop stopped";
        if (m_pScanContext) {
            // Shut down in the middle of a scan: keep what was added, as a
            // cancel does.
            if (ensureBatch()) {
                invalidateUnverified(false);
            }
            endBatch();
            const std::lock_guard<std::mutex> locker(m_scanContextMutex);
            m_pScanContext.reset();
        }
        // The connection goes with the pooler: nothing may hold it then.
        for (DAO* pDao : std::initializer_list<DAO*>{&m_libraryHashDao,
                     &m_cueDao,
                     &m_trackDao,
                     &m_playlistDao,
                     &m_analysisDao,
                     &m_directoryDao}) {
            pDao->initialize(QSqlDatabase());
        }
        m_database = QSqlDatabase();
        dbConnection = QSqlDatabase();
    }
    kLogger.debug() << "Exiting thread";
}

void LibraryScanner::releasePermit() {
    const std::lock_guard<std::mutex> locker(m_permitMutex);
    if (m_stateSema.available() == 0) {
        m_stateSema.release();
    }
}

bool LibraryScanner::changeScannerState(ScannerState newState) {
    switch (newState) {
    case IDLE:
        m_state = IDLE;
        releasePermit();
        return true;
    case STARTING:
        if (m_stateSema.tryAcquire()) {
            if (m_state == IDLE) {
                m_state = STARTING;
                return true;
            }
            kLogger.debug() << "Scan already in progress";
            releasePermit();
            return false;
        }
        kLogger.debug() << "can't acquire semaphore, state =" << static_cast<int>(m_state);
        return false;
    case SCANNING:
        m_state = SCANNING;
        releasePermit();
        return true;
    case CANCELING:
        m_stateSema.acquire();
        m_state = CANCELING;
        return true;
    case FINISHED:
        m_state = IDLE;
        return true;
    }
    return false;
}

void LibraryScanner::scan() {
    if (changeScannerState(STARTING)) {
        emit startScan();
    }
}

void LibraryScanner::queueTask(ScannerTask* pTask) {
    ScopedTimer timer("LibraryScanner::queueTask");
    ScanContextPointer pContext;
    {
        // Called from the pool thread too, while the scanner thread may
        // replace the pointer.
        const std::lock_guard<std::mutex> locker(m_scanContextMutex);
        pContext = m_pScanContext;
    }
    if (!pContext || pContext->cancelRequested) {
        // Deleting counts it as done: count it first so that the books
        // balance.
        if (pContext) {
            pContext->watchTask();
        }
        delete pTask;
        return;
    }
    pContext->watchTask();
    connect(pTask, &ScannerTask::queueTask, this, &LibraryScanner::queueTask);
    connect(pTask, &ScannerTask::directoryHashedAndScanned, this,
            &LibraryScanner::slotDirectoryHashedAndScanned);
    connect(pTask, &ScannerTask::directoryUnchanged, this, &LibraryScanner::slotDirectoryUnchanged);
    connect(pTask, &ScannerTask::trackExists, this, &LibraryScanner::slotTrackExists);
    connect(pTask, &ScannerTask::addNewTrack, this, &LibraryScanner::slotAddNewTrack);
    connect(pTask, &ScannerTask::progressLoading, this, &LibraryScanner::progressLoading);
    connect(pTask, &ScannerTask::progressHashing, this, &LibraryScanner::progressHashing);
    m_pool.start(pTask);
}

// static
QStringList LibraryScanner::skippedDirectoryList() {
    const QString musicDir = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    return {
            QDir::toNativeSeparators(musicDir + "/iTunes/Album Artwork"),
            QDir::toNativeSeparators(musicDir + "/_Serato_"),
    };
}

void LibraryScanner::slotStartScan() {
    kLogger.debug() << "slotStartScan()";
    if (m_stopping) {
        changeScannerState(IDLE);
        return;
    }
    m_rootDirectories = m_directoryDao.getDirs();
    if (m_rootDirectories.isEmpty()) {
        changeScannerState(IDLE);
        return;
    }
    changeScannerState(SCANNING);
    m_batchCommitted = false;

    // Read first: another connection's commit after it shows at the end.
    const int dataVersion = queryDataVersion();
    int markedDirectoryCount = 0;
    auto pContext = std::make_shared<ScanContext>(
            m_libraryHashDao.getDirectoryHashes(&markedDirectoryCount),
            SoundSourceProxy::getSupportedFileNamesRegex(), skippedDirectoryList());
    pContext->scanTimer.start();
    {
        const std::lock_guard<std::mutex> locker(m_scanContextMutex);
        m_pScanContext = pContext;
    }

    // Only the import of a changed folder needs the known locations: read
    // when the first import asks for them, which waits meanwhile. What
    // this scan has added by then is found as known, which it is.
    // Connected before any task runs.
    const ScanContext* pRequester = pContext.get();
    connect(pContext.get(), &ScanContext::knownTrackLocationsNeeded, this,
            [this, pRequester] {
                if (m_pScanContext.get() == pRequester) {
                    m_pScanContext->setKnownTrackLocations(m_trackDao.getTrackLocations());
                }
            },
            Qt::QueuedConnection);

    emit scanStarted();
    kLogger.debug() << "Recursively scanning library.";

    // The extra count keeps allTasksDone back while the roots are queued.
    // Queued even when the count ends on this thread: the tasks' reports
    // (folders unchanged or hashed, tracks found) wait in this thread's
    // queue, and the scan must only finish after them.
    pContext->watchTask();
    connect(pContext.get(), &TaskWatcher::allTasksDone, this,
            &LibraryScanner::slotFinishHashedScan, Qt::QueuedConnection);
    for (const QString& dirPath : qAsConst(m_rootDirectories)) {
        MDir dir(dirPath);
        if (!pContext->isDirectoryVisited(dir.dir())) {
            queueTask(new RecursiveScanDirectoryTask(this, pContext, dir.dir(), dir.token(), false));
        }
    }

    pContext->dataVersion = dataVersion;
    pContext->storedStateClean = dataVersion >= 0 && markedDirectoryCount == 0;
    readStoredState(pContext.get());
    pContext->lastTrackLocationId = m_trackDao.lastTrackLocationId();

    // What the scan writes goes into add batches, the first begun with the
    // first write. The marks of what is to be verified are written only
    // when the scan ends (invalidateUnverified): nothing reads them before,
    // and a scan that finds nothing changed then writes nothing at all.
    m_tracksAddedWithoutEmbeddedCover.clear();
    pContext->taskDone();
}

bool LibraryScanner::ensureBatch() {
    if (m_batchOpen) {
        return true;
    }
    // Counted before the lock is taken: a writer that waits for this one
    // must not miss it.
    DbWriteTurns::backgroundBatchBegun();
    // The write lock at once: a batch that read first could not take it
    // later while another connection commits, and would lose the track.
    if (!m_trackDao.addTracksPrepare(SqlTransaction::Mode::Immediate)) {
        DbWriteTurns::backgroundBatchEnded();
        kLogger.warning() << "No transaction for the scan's next batch: the scan stops";
        cancelScanContext();
        return false;
    }
    m_batchOpen = true;
    m_batchTracks = 0;
    m_batchTimer.start();
    return true;
}

void LibraryScanner::endBatch() {
    if (!m_batchOpen) {
        return;
    }
    const QSet<TrackId> withoutEmbeddedCover = m_trackDao.tracksAddedWithoutEmbeddedCover();
    const bool committed = m_trackDao.addTracksFinish(false);
    m_batchOpen = false;
    DbWriteTurns::backgroundBatchEnded();
    if (committed) {
        m_batchCommitted = true;
        m_tracksAddedWithoutEmbeddedCover += withoutEmbeddedCover;
    } else {
        kLogger.warning() << "A batch of the scan could not be committed: the scan stops";
        cancelScanContext();
    }
}

bool LibraryScanner::isBatchDue() const {
    return m_batchOpen &&
            (m_batchTimer.elapsed().toIntegerMillis() >= kBatchDuration.count() ||
                    DbWriteTurns::isTurnRequested());
}

void LibraryScanner::endBatchAndGiveTurn() {
    endBatch();
    if (m_pScanContext) {
        DbWriteTurns::yieldWhileTurnRequested(&m_pScanContext->cancelRequested);
    }
}

void LibraryScanner::endBatchIfDue() {
    if (isBatchDue()) {
        endBatchAndGiveTurn();
    }
}

void LibraryScanner::readStoredState(ScanContext* pContext) {
    if (!pContext->storedStateClean) {
        return;
    }
    QSqlQuery query(m_database);
    query.setForwardOnly(true);
    // The tracks that the cover detection would look at.
    const bool coverless = !query.exec(QStringLiteral(
                                   "SELECT EXISTS (SELECT 1 FROM library INNER JOIN "
                                   "track_locations ON library.location = track_locations.id "
                                   "WHERE coverart_source IS NULL OR coverart_source = 0)")) ||
            !query.next() || query.value(0).toInt() != 0;
    query.finish();
    pContext->storedStateClean = !coverless &&
            m_directoryDao.getSettledTrackDirectories(&pContext->trackDirectories);
}

int LibraryScanner::queryDataVersion() {
    QSqlQuery query(m_database);
    if (!query.exec(QStringLiteral("PRAGMA data_version")) || !query.next()) {
        return -1;
    }
    return query.value(0).toInt();
}

bool LibraryScanner::isUnchangedScan(const ScanContext& context) {
    if (!context.storedStateClean || context.cancelRequested || !context.cleanFinish ||
            context.hashedDirectoryCount != 0 || !context.hashedDirectories.isEmpty() ||
            !context.confirmedTracks.isEmpty() || !context.newTrackPaths.isEmpty() ||
            !context.deferredDirectories().isEmpty()) {
        return false;
    }
    // Every stored directory was found unchanged: none is left to be
    // marked deleted.
    if (context.countStoredDirectories(context.unchangedDirectories) !=
            context.storedDirectoryCount()) {
        return false;
    }
    // Every stored location lies in one of them: none is left to check.
    const QSet<QString> unchanged(
            context.unchangedDirectories.begin(), context.unchangedDirectories.end());
    for (const QString& directory : context.trackDirectories) {
        if (!unchanged.contains(directory)) {
            return false;
        }
    }
    // And nobody else wrote since the start.
    return queryDataVersion() == context.dataVersion;
}

void LibraryScanner::slotDirectoryHashedAndScanned(
        QString directoryPath, bool newDirectory, int hash) {
    ScopedTimer timer("LibraryScanner::slotDirectoryHashedAndScanned");
    // After a cancel the directory's files may not all have been added:
    // its old hash makes the next scan look again.
    if (!m_pScanContext || m_pScanContext->cancelRequested) {
        return;
    }
    // In the batch of the directory's last track or a later one.
    if (!ensureBatch()) {
        return;
    }
    ++m_pScanContext->hashedDirectoryCount;
    m_pScanContext->hashedDirectories.append(directoryPath);
    if (newDirectory) {
        m_libraryHashDao.saveDirectoryHash(directoryPath, hash);
    } else {
        m_libraryHashDao.updateDirectoryHash(directoryPath, hash, 0);
    }
    emit progressHashing(directoryPath);
    endBatchIfDue();
}

void LibraryScanner::slotDirectoryUnchanged(QString directoryPath) {
    ScopedTimer timer("LibraryScanner::slotDirectoryUnchanged");
    if (!m_pScanContext) {
        return;
    }
    m_pScanContext->unchangedDirectories.append(directoryPath);
    emit progressHashing(directoryPath);
    endBatchIfDue();
}

void LibraryScanner::slotTrackExists(QString trackPath) {
    ScopedTimer timer("LibraryScanner::slotTrackExists");
    if (!m_pScanContext) {
        return;
    }
    m_pScanContext->confirmedTracks.append(trackPath);
    endBatchIfDue();
}

void LibraryScanner::slotAddNewTrack(QString trackPath) {
    ScopedTimer timer("LibraryScanner::addNewTrack");
    if (!m_pScanContext) {
        return;
    }
    if (m_pScanContext->cancelRequested) {
        // The task stops at its next file; what it read is not needed.
        m_pScanContext->dropPreparedImports();
        return;
    }
    const std::shared_ptr<const PreparedTrackImport> pPrepared =
            m_pScanContext->takePreparedImport(trackPath);
    // A full batch is committed only when another track comes: the last
    // one of a scan takes the clean-up into its commit.
    if (m_batchOpen && m_batchTracks >= kBatchTracks) {
        endBatchAndGiveTurn();
    }
    if (!ensureBatch()) {
        m_pScanContext->dropPreparedImports();
        return;
    }
    const TrackPointer pTrack = pPrepared
            ? m_trackDao.addTracksAddFile(pPrepared->fileInfo, false, pPrepared.get())
            : m_trackDao.addTracksAddFile(QFileInfo(trackPath), false);
    if (pTrack) {
        m_pScanContext->newTrackPaths.append(pTrack->getLocation());
        emit trackAdded(pTrack);
        emit progressLoading(pTrack->getLocation());
    } else {
        m_pScanContext->newTrackPaths.append(trackPath);
        m_pScanContext->noteFileNotAdded(trackPath);
        kLogger.warning() << "Failed to add track to library:" << trackPath;
    }
    ++m_batchTracks;
    endBatchIfDue();
}

void LibraryScanner::slotFinishHashedScan() {
    kLogger.debug() << "slotFinishHashedScan";
    const ScanContextPointer pContext = m_pScanContext;
    if (!pContext) {
        kLogger.critical() << "No scanner global state exists in slotFinishHashedScan";
        return;
    }
    disconnect(pContext.get(), &TaskWatcher::allTasksDone, this,
            &LibraryScanner::slotFinishHashedScan);

    const QList<DeferredDirectory> deferred = pContext->deferredDirectories();
    if (deferred.isEmpty()) {
        slotFinishUnhashedScan();
        return;
    }
    pContext->watchTask();
    connect(pContext.get(), &TaskWatcher::allTasksDone, this,
            &LibraryScanner::slotFinishUnhashedScan, Qt::QueuedConnection);
    for (const DeferredDirectory& dir : deferred) {
        queueTask(new RecursiveScanDirectoryTask(this, pContext, dir.dir, dir.token, true));
    }
    pContext->taskDone();
}

void LibraryScanner::slotFinishUnhashedScan() {
    kLogger.debug() << "slotFinishUnhashedScan";
    const ScanContextPointer pContext = m_pScanContext;
    if (!pContext) {
        kLogger.critical() << "No scanner global state exists in slotFinishUnhashedScan";
        return;
    }
    disconnect(pContext.get(), &TaskWatcher::allTasksDone, this,
            &LibraryScanner::slotFinishUnhashedScan);

    const bool cancelled = pContext->cancelRequested;
    const bool clean = pContext->cleanFinish;
    if (clean) {
        kLogger.debug() << "Recursive scanning finished cleanly";
    } else {
        kLogger.debug() << "Recursive scanning interrupted by the user";
    }

    const bool cleanUp = !cancelled && clean;
    const bool rollback = !cancelled && !clean;
    QSet<TrackId> tracksMovedSetOld;
    QSet<TrackId> tracksMovedSetNew;
    QSet<TrackId> coverArtTracksChanged;
    if (cleanUp && isUnchangedScan(*pContext)) {
        // Nothing to mark, verify, move or guess a cover for.
        kLogger.debug() << "Nothing changed since the last scan";
    } else if (cleanUp) {
        // The last batch: one commit for its adds, the clean-up and the
        // covers.
        if (ensureBatch()) {
            cleanUpScan(&tracksMovedSetOld, &tracksMovedSetNew);
            if (!pContext->cancelRequested) {
                detectCoverArt(&coverArtTracksChanged);
            }
        }
    } else if (!rollback) {
        // The batches are kept: with the marks of a scan that did not
        // verify.
        if (ensureBatch()) {
            invalidateUnverified(false);
        }
    }
    if (rollback) {
        // Only the last batch goes; those before it are whole.
        m_trackDao.addTracksFinish(true);
        if (m_batchOpen) {
            m_batchOpen = false;
            DbWriteTurns::backgroundBatchEnded();
        }
    } else {
        endBatch();
    }
    m_tracksAddedWithoutEmbeddedCover.clear();
    if (cleanUp) {
        if (!tracksMovedSetOld.isEmpty() || !tracksMovedSetNew.isEmpty()) {
            emit tracksMoved(tracksMovedSetOld, tracksMovedSetNew);
        }
        if (!coverArtTracksChanged.isEmpty()) {
            emit tracksChanged(coverArtTracksChanged);
        }
        kLogger.debug() << "Scan finished cleanly";
    } else {
        kLogger.debug() << "Scan cancelled";
    }

    kLogger.debug() << QString::asprintf(
            "Scan took: %s. %d unchanged directories. %d changed/added directories. "
            "%d tracks verified from changed/added directories. %d new tracks.",
            qPrintable(QStringLiteral("%1 ns").arg(
                    pContext->scanTimer.elapsed().toIntegerNanos())),
            pContext->unchangedDirectories.size(), pContext->hashedDirectoryCount,
            pContext->confirmedTracks.size(), pContext->newTrackPaths.size());

    QStringList filesNotAdded = pContext->filesNotAdded();
    {
        const std::lock_guard<std::mutex> locker(m_scanContextMutex);
        m_pScanContext.reset();
    }
    m_state = IDLE;
    // A cancelled scan says nothing: it did not look at every file.
    if (!cancelled && !filesNotAdded.isEmpty()) {
        filesNotAdded.sort();
        emit this->filesNotAdded(filesNotAdded);
    }
    if (m_batchCommitted) {
        emit libraryChanged();
    }
    emit scanFinished();
}

bool LibraryScanner::execSavepointStatement(const QString& statement) {
    QSqlQuery query(m_database);
    if (!query.exec(statement)) {
        kLogger.warning() << "Failed:" << statement << query.lastError().text();
        return false;
    }
    return true;
}

void LibraryScanner::cleanUpScan(QSet<TrackId>* pTracksMovedSetOld,
        QSet<TrackId>* pTracksMovedSetNew) {
    const ScanContextPointer pContext = m_pScanContext;
    // Inside the add batch, as a savepoint: all of it goes, or none of it,
    // and the batch's one commit writes it together with the adds.
    if (!execSavepointStatement(QStringLiteral("SAVEPOINT scan_cleanup"))) {
        return;
    }
    const auto rollBack = [this, pTracksMovedSetOld, pTracksMovedSetNew] {
        execSavepointStatement(QStringLiteral("ROLLBACK TO SAVEPOINT scan_cleanup"));
        execSavepointStatement(QStringLiteral("RELEASE SAVEPOINT scan_cleanup"));
        invalidateUnverified(false);
        pTracksMovedSetOld->clear();
        pTracksMovedSetNew->clear();
    };

    invalidateUnverified(true);

    kLogger.debug() << "Marking tracks in changed directories as verified";
    m_trackDao.markTrackLocationsAsVerified(pContext->confirmedTracks);

    kLogger.debug() << "Marking unchanged directories and tracks as verified";
    m_libraryHashDao.updateDirectoryStatuses(pContext->unchangedDirectories, false, true);
    m_trackDao.markTracksInDirectoriesAsVerified(pContext->unchangedDirectories);

    kLogger.debug() << "Checking remaining unverified tracks";
    if (!m_trackDao.verifyRemainingTracks(m_rootDirectories, &pContext->cancelRequested)) {
        rollBack();
        return;
    }

    kLogger.debug() << "Marking unverified tracks as deleted";
    m_trackDao.markUnverifiedTracksAsDeleted();

    kLogger.debug() << "Marking unverified directories as deleted";
    m_libraryHashDao.markUnverifiedDirectoriesAsDeleted();

    kLogger.debug() << "Detecting moved files";
    if (!m_trackDao.detectMovedTracks(pTracksMovedSetOld, pTracksMovedSetNew,
                pContext->newTrackPaths, &pContext->cancelRequested)) {
        rollBack();
        return;
    }

    m_libraryHashDao.removeDeletedDirectoryHashes();
    execSavepointStatement(QStringLiteral("RELEASE SAVEPOINT scan_cleanup"));
}

void LibraryScanner::detectCoverArt(QSet<TrackId>* pTracksChanged) {
    const ScanContextPointer pContext = m_pScanContext;
    kLogger.debug() << "Detecting cover art for unscanned files";
    // In the clean-up's batch and in batches after it: what was committed
    // before a cancel or a kill is kept, and a track's cover is one row.
    // The next scan looks again at the tracks that are left without one.
    // The files this scan added were read just now.
    const TrackDAO::CommitPoint commitPoint{[this] { return isBatchDue(); },
            [this] {
                endBatchAndGiveTurn();
                ensureBatch();
            }};
    m_trackDao.detectCoverArtForTracksWithoutCover(&pContext->cancelRequested, pTracksChanged,
            m_tracksAddedWithoutEmbeddedCover + m_trackDao.tracksAddedWithoutEmbeddedCover(),
            &commitPoint);
}

void LibraryScanner::invalidateUnverified(bool exceptVerified) {
    const ScanContextPointer pContext = m_pScanContext;
    // What the scan hashed or added is verified in any case, as it was
    // written after the marks would have been.
    if (exceptVerified) {
        m_libraryHashDao.invalidateDirectoriesExcept(
                pContext->hashedDirectories + pContext->unchangedDirectories);
        m_trackDao.invalidateTrackLocationsExcept(pContext->lastTrackLocationId,
                pContext->unchangedDirectories, pContext->confirmedTracks);
    } else {
        m_libraryHashDao.invalidateDirectoriesExcept(pContext->hashedDirectories);
        m_trackDao.invalidateTrackLocationsExcept(
                pContext->lastTrackLocationId, QStringList(), QStringList());
    }
}

void LibraryScanner::cancelScanContext() {
    const std::lock_guard<std::mutex> locker(m_scanContextMutex);
    if (m_pScanContext) {
        m_pScanContext->cancelRequested = true;
    }
}

void LibraryScanner::slotCancel() {
    if (QThread::currentThread() != this) {
        // Files already queued to this thread would all still be added
        // before a queued cancel got its turn: stop the scan at once, and
        // leave the rest to the scanner thread.
        cancelScanContext();
        QMetaObject::invokeMethod(this, &LibraryScanner::slotCancel, Qt::QueuedConnection);
        return;
    }
    if (!m_pScanContext) {
        // No scan under way, or it has finished already. Taking the permit
        // now would only refuse the next start, or wait for ever on a start
        // whose slot is queued behind this one.
        return;
    }
    // Waits for the permit like a cancel must, but gives up when the
    // scanner is being destroyed, which needs this thread to end.
    while (!m_stateSema.tryAcquire(1, 10)) {
        if (m_stopping) {
            return;
        }
    }
    m_state = CANCELING;
    cancelScanContext();
    m_pool.waitForDone();
    changeScannerState(IDLE);
}
