#pragma once

#include <QFileInfo>
#include <QFlags>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

#include "library/dao/dao.h"
#include "preferences/usersettings.h"
#include "track/globaltrackcache.h"
#include "track/track.h"
#include "track/trackid.h"
#include "util/db/dbid.h"
#include "util/db/sqltransaction.h"

class AnalysisDao;
class CueDAO;
class LibraryHashDAO;
class PlaylistDAO;
class QSqlQuery;
class SqliteStatement;
struct PreparedTrackImport;
namespace LibraryTableRow {
class ValueBinder;
}

// The library's track storage: rows of "library" and "track_locations"
// turned into shared Track objects and back. One instance per connection,
// used on the thread that owns it (the main thread's inside the track
// collection, the scanner's own).
class TrackDAO : public QObject, public virtual DAO, public virtual GlobalTrackCacheRelocator {
    Q_OBJECT
  public:
    enum class ResolveTrackIdFlag : int {
        ResolveOnly = 0,
        UnhideTracks = 1,
        AddUnknownFiles = 2,
    };
    Q_DECLARE_FLAGS(ResolveTrackIdFlags, ResolveTrackIdFlag)

    TrackDAO(CueDAO& cueDao, PlaylistDAO& playlistDao, AnalysisDao& analysisDao,
            LibraryHashDAO& libraryHashDao, UserSettingsPointer pConfig);
    ~TrackDAO() override;

    void initialize(const QSqlDatabase& database) override;
    // The clean-up when the connection is given up.
    void finish();

    TrackId getTrackId(const QString& absoluteFilePath) const;
    // Every track whose location lies below the folder (exact, case-sensitive
    // path prefix with "/").
    QList<TrackId> getTrackIds(const QDir& dir) const;
    QString getTrackLocation(TrackId trackId) const;
    QSet<QString> getTrackLocations() const;

    TrackPointer getTrack(TrackId trackId) const;
    TrackPointer getTrackFromDB(TrackId trackId) const;

    QFileInfo relocateCachedTrack(TrackId trackId, QFileInfo fileInfo) override;

    // An add batch: one transaction, statements prepared once. False when
    // the batch's transaction could not begin (a transaction is already
    // open on the connection, or the write lock of an immediate one was
    // not had): every add of the batch then fails.
    bool addTracksPrepare(SqlTransaction::Mode mode = SqlTransaction::Mode::Deferred);
    // With an import prepared for the file, a new track takes its metadata
    // from it instead of reading the file.
    TrackPointer addTracksAddFile(const QFileInfo& fileInfo, bool unremove,
            const PreparedTrackImport* pPreparedImport = nullptr);
    TrackId addTracksAddTrack(const TrackPointer& pTrack, bool unremove);
    // False when the batch's commit failed (nothing of it is stored then).
    bool addTracksFinish(bool rollback = false);

    TrackPointer addSingleTrack(const QFileInfo& fileInfo, bool unremove);
    TrackPointer getOrAddTrack(const QString& trackLocation, bool processCoverArt,
            bool* pAlreadyInLibrary);

    // Writes a dirty track with a valid id; a failed save keeps it dirty.
    void saveTrack(Track* pTrack);
    bool updateTrack(Track* pTrack);

    // No signals: the caller announces after its commit.
    bool hideTracks(const QList<TrackId>& trackIds);
    bool unhideTracks(const QList<TrackId>& trackIds);
    bool purgeTracks(const QList<TrackId>& trackIds);
    void markTracksAsTarvoDeleted(const QString& dir);

    void announceTracksHidden(const QList<TrackId>& trackIds);
    // After the commit of a purge: cached tracks of the ids lose them.
    void announceTracksPurged(const QList<TrackId>& trackIds);
    void announceTracksUnhidden(const QList<TrackId>& trackIds);

    // The ids of the files that are stored, in input order. *pOk (when
    // given) is false when a step failed; the result is then incomplete.
    QList<TrackId> resolveTrackIds(const QList<QFileInfo>& files, ResolveTrackIdFlags flags,
            bool* pOk = nullptr);

    void invalidateTrackLocationsInLibrary();
    // As invalidateTrackLocationsInLibrary for the locations up to the id
    // lastLocationId, but leaves those in the verified directories, the
    // verified locations and the rows marked already untouched: a scan
    // that finds nothing changed writes nothing.
    void invalidateTrackLocationsExcept(qint64 lastLocationId,
            const QStringList& verifiedDirectories, const QStringList& verifiedLocations);
    // The highest id of "track_locations", -1 for none: rows added later
    // have higher ids.
    qint64 lastTrackLocationId() const;
    void markTrackLocationsAsVerified(const QStringList& locations);
    void markTracksInDirectoriesAsVerified(const QStringList& directories);
    bool verifyRemainingTracks(const QStringList& libraryRootDirs,
            const std::atomic<bool>* pCancel);
    void markUnverifiedTracksAsDeleted();
    bool detectMovedTracks(QSet<TrackId>* pTracksMovedSetOld,
            QSet<TrackId>* pTracksMovedSetNew, const QStringList& addedTracks,
            const std::atomic<bool>* pCancel);

    // The files of tracksWithoutEmbeddedCover are known to hold no cover
    // of their own: they are not read again, only their folders are
    // searched.
    //
    // With a commit point, what was written is handed to it between two
    // tracks whenever it says so (a long detection commits in batches).
    struct CommitPoint {
        std::function<bool()> isDue;
        std::function<void()> commit;
    };
    void detectCoverArtForTracksWithoutCover(const std::atomic<bool>* pCancel,
            QSet<TrackId>* pTracksChanged,
            const QSet<TrackId>& tracksWithoutEmbeddedCover = QSet<TrackId>(),
            const CommitPoint* pCommitPoint = nullptr);

    // The tracks that the batches since the last addTracksPrepare stored
    // from a reading of their file that found no embedded cover.
    const QSet<TrackId>& tracksAddedWithoutEmbeddedCover() const {
        return m_tracksAddedWithoutEmbeddedCover;
    }

  signals:
    void trackDirty(TrackId trackId);
    void trackClean(TrackId trackId);
    void trackChanged(TrackId trackId);
    void tracksAdded(QSet<TrackId> trackIds);
    void tracksRemoved(QSet<TrackId> trackIds);
    void dbTrackAdded(TrackPointer pTrack);
    void progressVerifyTracksOutside(QString path);
    void progressCoverArt(QString file);
    void forceModelUpdate();

  public slots:
    void databaseTrackAdded(TrackPointer pTrack);
    void databaseTracksMoved(QSet<TrackId> tracksMovedSetOld, QSet<TrackId> tracksMovedSetNew);
    void databaseTracksChanged(QSet<TrackId> tracksChanged);

  private slots:
    void slotTrackDirty(Track* pTrack);
    void slotTrackChanged(Track* pTrack);
    void slotTrackClean(Track* pTrack);

  private:
    QSqlDatabase m_database;
    CueDAO& m_cueDao;
    PlaylistDAO& m_playlistDao;
    AnalysisDao& m_analysisDao;
    LibraryHashDAO& m_libraryHashDao;
    UserSettingsPointer m_pConfig;

    // The two inserts run once per file of a batch: on the connection's
    // SQLite handle, without the query layer's per-row work.
    std::unique_ptr<SqliteStatement> m_pQueryTrackLocationInsert;
    std::unique_ptr<QSqlQuery> m_pQueryTrackLocationSelect;
    std::unique_ptr<SqliteStatement> m_pQueryLibraryInsert;
    std::unique_ptr<LibraryTableRow::ValueBinder> m_pLibraryInsertBinder;
    std::unique_ptr<QSqlQuery> m_pQueryLibraryUpdate;
    std::unique_ptr<QSqlQuery> m_pQueryLibrarySelect;
    std::unique_ptr<SqlTransaction> m_pTransaction;
    mutable std::unique_ptr<QSqlQuery> m_pQueryTrackSelect;  // of getTrackFromDB

    int m_trackLocationIdColumn;
    int m_queryLibraryIdColumn;
    int m_queryLibraryTarvoDeletedColumn;

    QSet<TrackId> m_tracksAddedSet;
    // Added rows whose cues or analyses could not be saved: their tracks
    // stay dirty.
    QSet<TrackId> m_tracksAddedIncompletely;
    QSet<TrackId> m_tracksAddedWithoutEmbeddedCover;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TrackDAO::ResolveTrackIdFlags)

// Flags the locations of a vanished folder as missing (exact folder text).
void markTrackLocationsAsDeleted(QSqlDatabase database, const QString& directory);
