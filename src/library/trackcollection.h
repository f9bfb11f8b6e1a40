#pragma once

#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

#include <memory>

#include "library/crate/cratestorage.h"
#include "library/dao/analysisdao.h"
#include "library/dao/cuedao.h"
#include "library/dao/directorydao.h"
#include "library/dao/libraryhashdao.h"
#include "library/dao/playlistdao.h"
#include "library/dao/sqlstorage.h"
#include "library/dao/trackdao.h"
#include "preferences/usersettings.h"
#include "track/trackid.h"

class BaseTrackCache;
class Track;

// The library's access point to the database on one connection: owns the
// storage objects and runs the operations that touch several of them, each
// change in one transaction and announced after its commit. Main thread.
class TrackCollection : public QObject, public virtual SqlStorage {
    Q_OBJECT
  public:
    explicit TrackCollection(const UserSettingsPointer& pConfig);
    ~TrackCollection() override;

    void repairDatabase(QSqlDatabase database) override;
    void connectDatabase(QSqlDatabase database) override;
    void disconnectDatabase() override;
    // Lets go of the shared track cache and the track it keeps at hand,
    // while the database stays connected: before the process-wide track
    // cache goes, so that the track is saved through it.
    void releaseTrackSource() {
        m_pTrackSource.reset();
    }

    QSqlDatabase database() const {
        return m_database;
    }

    TrackDAO& getTrackDAO() {
        return m_trackDao;
    }
    PlaylistDAO& getPlaylistDAO() {
        return m_playlistDao;
    }
    CueDAO& getCueDAO() {
        return m_cueDao;
    }
    DirectoryDAO& getDirectoryDAO() {
        return m_directoryDao;
    }
    AnalysisDao& getAnalysisDAO() {
        return m_analysisDao;
    }
    LibraryHashDAO& getLibraryHashDAO() {
        return m_libraryHashDao;
    }
    const CrateStorage& crates() const {
        return m_crates;
    }

    // The track cache that every table model on this connection shares;
    // null while no database is connected.
    std::shared_ptr<BaseTrackCache> getTrackSource() const {
        return m_pTrackSource;
    }

    bool insertCrate(const Crate& crate, CrateId* pCrateId = nullptr);
    bool updateCrate(const Crate& crate);
    bool deleteCrate(CrateId crateId);
    bool addCrateTracks(CrateId crateId, const QList<TrackId>& trackIds);
    bool removeCrateTracks(CrateId crateId, const QList<TrackId>& trackIds);
    bool updateAutoDjCrate(CrateId crateId, bool isAutoDjSource);

    bool hideTracks(const QList<TrackId>& trackIds);
    bool unhideTracks(const QList<TrackId>& trackIds);
    bool purgeTracks(const QList<TrackId>& trackIds);
    bool purgeTracksInDirectory(const QString& dir);
    void relocateDirectory(const QString& oldDir, const QString& newDir);

    // *pOk as in TrackDAO::resolveTrackIds.
    QList<TrackId> resolveTrackIds(const QList<QFileInfo>& trackFiles,
            TrackDAO::ResolveTrackIdFlags flags, bool* pOk = nullptr);
    QList<TrackId> resolveTrackIdsFromLocations(const QList<QString>& trackLocations);

    void saveTrack(Track* pTrack);
    void exportTrackMetadata(Track* pTrack) const;

  signals:
    void crateInserted(CrateId id);
    void crateUpdated(CrateId id);
    void crateDeleted(CrateId id);
    void crateTracksChanged(CrateId crate, QList<TrackId> tracksAdded,
            QList<TrackId> tracksRemoved);
    void crateSummaryChanged(QSet<CrateId> crates);

  private:
    void createTrackSource();
    // Rows left by a change that a killed program did not finish.
    void removeRowsOfMissingTracks();

    UserSettingsPointer m_pConfig;
    QSqlDatabase m_database;
    PlaylistDAO m_playlistDao;
    CrateStorage m_crates;
    CueDAO m_cueDao;
    DirectoryDAO m_directoryDao;
    AnalysisDao m_analysisDao;
    LibraryHashDAO m_libraryHashDao;
    TrackDAO m_trackDao;
    std::shared_ptr<BaseTrackCache> m_pTrackSource;
};
