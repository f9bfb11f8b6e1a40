/*
 * Runs the library operations that span several tables over one database connection. Connecting
 * repairs leftovers, hands the connection to the storage objects, removes orphaned rows and builds
 * the temporary view with the track cache that table models share. The crate and track changes go
 * through the storage objects first; signals and announcements follow only when the write has
 * succeeded, so that listeners read the new state. Until connectDatabase has run, m_database is an
 * invalid handle and there is no track cache.
 */
#include "library/trackcollection.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QSqlError>
#include <QSqlQuery>

#include "library/basetrackcache.h"
#include "library/columncache.h"
#include "sources/soundsourceproxy.h"
#include "track/globaltrackcache.h"
#include "track/track.h"
#include "util/db/sqltransaction.h"
#include "util/logger.h"
#include "util/sandbox.h"
#include "util/windowsystem.h"

namespace {

const tarvo::Logger kLogger("TrackCollection");

const ConfigKey kSyncTrackMetadataExportKey(
        QStringLiteral("[Library]"), QStringLiteral("SyncTrackMetadataExport"));

// Asks before hiding tracks that playlists hold. Without a window system
// (the offscreen platform of the tests) there is nobody to ask: the
// question is answered with Cancel, which changes nothing.
bool confirmHidingTracks(const QStringList& playlistNames) {
    // For playlists A and B the placeholder becomes two line breaks, "A", a line break, "B" and
    // two line breaks, each name in quotes. The single arg() call does not scan the inserted names
    // again, so a playlist name that contains "%1" stays as it is.
    const QString text = QCoreApplication::translate("TrackCollection",
            "The selected tracks are in the following playlists:"
            "%1"
            "Hiding them will remove them from these playlists. Continue?")
                                 .arg(QStringLiteral("\n\n\"") +
                                         playlistNames.join(QStringLiteral("\"\n\"")) +
                                         QStringLiteral("\"\n\n"));
    const QString title = QCoreApplication::translate("TrackCollection", "Hiding tracks");
    if (!tarvo::hasWindowSystem()) {
        kLogger.warning() << title << ":" << text << "(no one to ask: cancelled)";
        return false;
    }
    return QMessageBox::question(nullptr, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                   QMessageBox::NoButton) == QMessageBox::Ok;
}

const QString kTrackSourceView = QStringLiteral("library_view");

// The library columns of the track source, one row per track. Unset texts
// read as empty texts, as a search matches them in memory.
const QStringList kTrackSourceColumns = {
        "library.id AS id",
        "COALESCE(artist, '') AS artist",
        "COALESCE(title, '') AS title",
        "COALESCE(album, '') AS album",
        "COALESCE(album_artist, '') AS album_artist",
        "COALESCE(year, '') AS year",
        "COALESCE(genre, '') AS genre",
        "COALESCE(composer, '') AS composer",
        "COALESCE(grouping, '') AS grouping",
        "COALESCE(tracknumber, '') AS tracknumber",
        "filetype",
        "track_locations.location AS location",
        "COALESCE(comment, '') AS comment",
        "duration",
        "bitrate",
        "bpm",
        "replaygain",
        "cuepoint",
        "url",
        "samplerate",
        "wavesummaryhex",
        "channels",
        "tarvo_deleted",
        "datetime_added",
        "header_parsed",
        "timesplayed",
        "played",
        "rating",
        "COALESCE(key, '') AS key",
        "key_id",
        "bpm_lock",
        "coverart_source",
        "coverart_type",
        "coverart_location",
        "coverart_hash",
        "track_locations.fs_deleted AS fs_deleted",
};

// What a bare search word looks at.
const QStringList kTrackSourceSearchColumns = {"artist", "album", "album_artist", "location",
        "grouping", "comment", "title", "genre", "crate"};

// Gives the name under which the view exposes an expression: in "library.id AS id" the last " AS "
// starts at 10, so the text from 14 on, "id", is returned. A plain column such as "filetype" has
// no alias and comes back whole.
QString columnAlias(const QString& expression) {
    const int as = expression.lastIndexOf(QLatin1String(" AS "));
    return as < 0 ? expression : expression.mid(as + 4);
}

} // namespace

// m_trackDao is built from four other storage members, so it must stay declared after them in the
// header: members are constructed in the order of declaration, whatever the order here, and
// destroyed in reverse.
TrackCollection::TrackCollection(const UserSettingsPointer& pConfig)
        : m_pConfig(pConfig),
          m_analysisDao(pConfig),
          m_trackDao(m_cueDao, m_playlistDao, m_analysisDao, m_libraryHashDao, pConfig) {
}

TrackCollection::~TrackCollection() {
    kLogger.debug() << "~TrackCollection()";
}

// Works on its argument, not on m_database, because connectDatabase calls it before m_database is
// set.
void TrackCollection::repairDatabase(QSqlDatabase database) {
    m_crates.repairDatabase(database);
}

void TrackCollection::connectDatabase(QSqlDatabase database) {
    // The library opens here: what an earlier run left half-done goes first.
    repairDatabase(database);
    // Must be set before the last two calls below, which take the connection from this member. The
    // copy is a further handle to the same connection, not a new one.
    m_database = database;
    m_trackDao.initialize(database);
    m_playlistDao.initialize(database);
    m_cueDao.initialize(database);
    m_directoryDao.initialize(database);
    m_analysisDao.initialize(database);
    m_libraryHashDao.initialize(database);
    m_crates.connectDatabase(database);
    // Needs the storage objects initialized above, and comes before the track source so that the
    // cache is created on a library already cleaned up.
    removeRowsOfMissingTracks();
    createTrackSource();
}

void TrackCollection::removeRowsOfMissingTracks() {
    SqlTransaction transaction(m_database, SqlTransaction::Mode::Immediate);
    if (!transaction.isActive()) {
        return;
    }
    PlaylistDAO::Removal playlistRemoval;
    QList<int> analysisIds;
    const int cues = m_cueDao.deleteCuesOfMissingTracks();
    // A negative count is an error, while 0 just means that no cue was left over. The null list
    // stands where purgeTracks passes its ids: wanted here are the analyses whose tracks are gone,
    // not those of given tracks. The commit is last in the chain, so it is reached only when every
    // removal has succeeded.
    if (cues < 0 || !m_playlistDao.removeEntriesOfMissingTracksInner(&playlistRemoval) ||
            !m_analysisDao.deleteAnalysisRows(nullptr, &analysisIds) || !transaction.commit()) {
        kLogger.warning() << "Failed to remove the rows of tracks no longer in the library";
        return;
    }
    if (cues > 0) {
        kLogger.warning() << "Removed" << cues << "cues of tracks no longer in the library";
    }
    if (!playlistRemoval.entries.isEmpty()) {
        kLogger.warning() << "Removed" << playlistRemoval.entries.size()
                          << "playlist entries of tracks no longer in the library";
        m_playlistDao.announceRemoval(playlistRemoval);
    }
    if (!analysisIds.isEmpty()) {
        kLogger.warning() << "Removed" << analysisIds.size()
                          << "analyses of tracks no longer in the library";
        // Deleting files cannot be rolled back, so it waits until the commit has made the removal
        // of their rows final.
        m_analysisDao.deleteAnalysisFiles(analysisIds);
    }
}

// Drops the old cache first, so that after a failed query getTrackSource returns null even though
// a database is connected.
void TrackCollection::createTrackSource() {
    m_pTrackSource.reset();
    QSqlQuery query(m_database);
    // A temporary view belongs to this connection and is not written to the library file; IF NOT
    // EXISTS lets the method run again on the same connection. library.location holds the id of a
    // track_locations row, while the view's location column is that row's path. The inner join
    // leaves out tracks without such a row.
    const QString statement =
            QStringLiteral("CREATE TEMPORARY VIEW IF NOT EXISTS %1 AS SELECT %2 FROM library "
                           "INNER JOIN track_locations ON library.location = track_locations.id")
                    .arg(kTrackSourceView, kTrackSourceColumns.join(QLatin1Char(',')));
    if (!query.exec(statement)) {
        kLogger.warning() << "FAILED QUERY [" << statement << "]" << query.lastError();
        return;
    }
    QStringList columns;
    // The cache asks the view for these names, so they must be the aliases and not the expressions
    // behind them.
    for (const QString& expression : kTrackSourceColumns) {
        columns.append(columnAlias(expression));
    }
    m_pTrackSource = std::make_shared<BaseTrackCache>(this,
            kTrackSourceView,
            QStringLiteral("id"),
            columns,
            kTrackSourceSearchColumns,
            true);
    BaseTrackCache* pSource = m_pTrackSource.get();
    // The cache learns of track changes only through these connections, so each newly created
    // cache needs its own. Qt drops them when the cache is destroyed, which is why no disconnect
    // is needed on reset. A holder of the shared pointer keeps the cache alive and connected
    // beyond that.
    connect(&m_trackDao, &TrackDAO::trackDirty, pSource, &BaseTrackCache::slotTrackDirty);
    connect(&m_trackDao, &TrackDAO::trackClean, pSource, &BaseTrackCache::slotTrackClean);
    connect(&m_trackDao, &TrackDAO::trackChanged, pSource, &BaseTrackCache::slotTrackChanged);
    connect(&m_trackDao, &TrackDAO::tracksAdded, pSource, &BaseTrackCache::slotTracksAdded);
    connect(&m_trackDao, &TrackDAO::tracksRemoved, pSource, &BaseTrackCache::slotTracksRemoved);
    connect(&m_trackDao, &TrackDAO::dbTrackAdded, pSource, &BaseTrackCache::slotDbTrackAdded);
}

// Lets go of the cache while the connection is still in place. Clearing m_database gives up this
// object's handle, since Qt wants no handles left in use when a connection is removed.
void TrackCollection::disconnectDatabase() {
    m_pTrackSource.reset();
    m_database = QSqlDatabase();
    m_trackDao.finish();
    m_crates.disconnectDatabase();
}

bool TrackCollection::insertCrate(const Crate& crate, CrateId* pCrateId) {
    SqlTransaction transaction(m_database);
    if (!transaction.isActive()) {
        return false;
    }
    CrateId crateId;
    if (!m_crates.insertCrate(crate, &crateId) || !transaction.commit()) {
        return false;
    }
    // Written only after the commit, so on failure the caller's id is untouched. It is set before
    // the signal because directly connected slots run inside the emit.
    if (pCrateId) {
        *pCrateId = crateId;
    }
    emit crateInserted(crateId);
    return true;
}

bool TrackCollection::updateCrate(const Crate& crate) {
    SqlTransaction transaction(m_database);
    if (!transaction.isActive() || !m_crates.updateCrate(crate) || !transaction.commit()) {
        return false;
    }
    emit crateUpdated(crate.getId());
    return true;
}

bool TrackCollection::deleteCrate(CrateId crateId) {
    SqlTransaction transaction(m_database);
    if (!transaction.isActive() || !m_crates.deleteCrate(crateId) || !transaction.commit()) {
        return false;
    }
    emit crateDeleted(crateId);
    return true;
}

bool TrackCollection::addCrateTracks(CrateId crateId, const QList<TrackId>& trackIds) {
    SqlTransaction transaction(m_database);
    if (!transaction.isActive() || !m_crates.addCrateTracks(crateId, trackIds) ||
            !transaction.commit()) {
        return false;
    }
    // The first list holds added tracks, the second removed ones. The ids are passed on as given,
    // without a check here whether a track was in the crate before.
    emit crateTracksChanged(crateId, trackIds, QList<TrackId>());
    return true;
}

bool TrackCollection::removeCrateTracks(CrateId crateId, const QList<TrackId>& trackIds) {
    SqlTransaction transaction(m_database);
    if (!transaction.isActive() || !m_crates.removeCrateTracks(crateId, trackIds) ||
            !transaction.commit()) {
        return false;
    }
    emit crateTracksChanged(crateId, QList<TrackId>(), trackIds);
    return true;
}

// Returns false not only on failure but also when the flag already has the wanted value; then
// nothing is written or emitted. A real change goes through updateCrate, which brings the
// transaction and the signal.
bool TrackCollection::updateAutoDjCrate(CrateId crateId, bool isAutoDjSource) {
    Crate crate;
    if (!m_crates.readCrateById(crateId, &crate) ||
            crate.isAutoDjSource() == isAutoDjSource) {
        return false;
    }
    crate.setAutoDjSource(isAutoDjSource);
    return updateCrate(crate);
}

// Asks first and writes afterwards, so a cancelled question leaves the library as it was. The
// caller gets false for a cancel as well as for a database failure.
bool TrackCollection::hideTracks(const QList<TrackId>& trackIds) {
    QSet<int> allPlaylistIds;
    for (const TrackId& trackId : trackIds) {
        QSet<int> playlistIds;
        m_playlistDao.getPlaylistsTrackIsIn(trackId, &playlistIds);
        for (int playlistId : playlistIds) {
            // Playlists of type PLHT_SETLOG do not count for the question: tracks held only by
            // those are hidden without asking. The set names a playlist once even if it holds
            // several of the tracks.
            if (m_playlistDao.getHiddenType(playlistId) != PlaylistDAO::PLHT_SETLOG) {
                allPlaylistIds.insert(playlistId);
            }
        }
    }
    if (!allPlaylistIds.isEmpty()) {
        QStringList playlistNames;
        for (int playlistId : allPlaylistIds) {
            playlistNames.append(m_playlistDao.getPlaylistName(playlistId));
        }
        if (!confirmHidingTracks(playlistNames)) {
            return false;
        }
    }

    // Opened only after the dialog has been answered, so that no transaction stays open while the
    // user thinks.
    SqlTransaction transaction(m_database);
    if (!transaction.isActive() || !m_trackDao.hideTracks(trackIds) || !transaction.commit()) {
        return false;
    }
    m_playlistDao.removeTracksFromPlaylists(trackIds);
    m_trackDao.announceTracksHidden(trackIds);
    // No crate membership is removed here, so the crates can still be found after the hiding,
    // unlike in purgeTracks.
    emit crateSummaryChanged(m_crates.collectCrateIdsOfTracks(trackIds));
    return true;
}

// Does not put back the playlist entries that hideTracks removed.
bool TrackCollection::unhideTracks(const QList<TrackId>& trackIds) {
    if (!m_trackDao.unhideTracks(trackIds)) {
        return false;
    }
    m_trackDao.announceTracksUnhidden(trackIds);
    emit crateSummaryChanged(m_crates.collectCrateIdsOfTracks(trackIds));
    return true;
}

bool TrackCollection::purgeTracks(const QList<TrackId>& trackIds) {
    // The library rows and everything that refers to them go in one
    // transaction: a kill at any moment leaves all of it or none.
    SqlTransaction transaction(m_database, SqlTransaction::Mode::Immediate);
    if (!transaction.isActive()) {
        return false;
    }
    // Must be collected before the removal: afterwards no crate row leads from these tracks to
    // their crates. The ids are kept for the signal at the end.
    const QSet<CrateId> crateIds = m_crates.collectCrateIdsOfTracks(trackIds);
    PlaylistDAO::Removal playlistRemoval;
    QList<int> analysisIds;
    // The chain stops at the first failure, before the commit. playlistRemoval and analysisIds
    // record what was removed, for the announcement and the file deletion that have to wait for
    // the commit.
    if (!m_trackDao.purgeTracks(trackIds) || !m_crates.removeTracksFromAllCrates(trackIds) ||
            !m_cueDao.deleteCuesForTracks(trackIds) ||
            !m_playlistDao.removeTracksFromPlaylistsInner(trackIds, &playlistRemoval) ||
            !m_analysisDao.deleteAnalysisRows(&trackIds, &analysisIds) ||
            !transaction.commit()) {
        kLogger.warning() << "Failed to purge tracks";
        return false;
    }
    m_playlistDao.announceRemoval(playlistRemoval);
    // Files follow their rows; one left by a kill here is never read.
    m_analysisDao.deleteAnalysisFiles(analysisIds);
    m_trackDao.announceTracksPurged(trackIds);
    emit crateSummaryChanged(crateIds);
    return true;
}

bool TrackCollection::purgeTracksInDirectory(const QString& dir) {
    return purgeTracks(m_trackDao.getTrackIds(QDir(dir)));
}

void TrackCollection::relocateDirectory(const QString& oldDir, const QString& newDir) {
    // Access to the new directory is requested before any path is rewritten. canonicalPath()
    // resolves symbolic links and gives an empty text for a directory that does not exist.
    Sandbox::createSecurityToken(QDir(newDir).canonicalPath(), true);
    const QSet<TrackId> movedIds = m_directoryDao.relocateDirectory(oldDir, newDir);
    m_trackDao.databaseTracksMoved(movedIds, QSet<TrackId>());
    // Tracks already loaded are updated last, when the database holds the new paths. The locker is
    // created this late to keep the cache locked only for this step, until the method returns.
    GlobalTrackCacheLocker cacheLocker;
    cacheLocker.relocateCachedTracks(&m_trackDao);
}

QList<TrackId> TrackCollection::resolveTrackIds(const QList<QFileInfo>& trackFiles,
        TrackDAO::ResolveTrackIdFlags flags, bool* pOk) {
    const QList<TrackId> trackIds = m_trackDao.resolveTrackIds(trackFiles, flags, pOk);
    // Unhiding goes through this class's own method, so that the unhidden tracks are announced and
    // their crates' summaries refreshed.
    if (flags & TrackDAO::ResolveTrackIdFlag::UnhideTracks) {
        unhideTracks(trackIds);
    }
    return trackIds;
}

// More than a lookup: with these two flags, unknown files are added to the library and hidden
// tracks become visible again.
QList<TrackId> TrackCollection::resolveTrackIdsFromLocations(
        const QList<QString>& trackLocations) {
    QList<QFileInfo> trackFiles;
    trackFiles.reserve(trackLocations.size());
    for (const QString& trackLocation : trackLocations) {
        trackFiles.append(QFileInfo(trackLocation));
    }
    return resolveTrackIds(trackFiles,
            TrackDAO::ResolveTrackIdFlag::UnhideTracks |
                    TrackDAO::ResolveTrackIdFlag::AddUnknownFiles);
}

void TrackCollection::saveTrack(Track* pTrack) {
    m_trackDao.saveTrack(pTrack);
}

void TrackCollection::exportTrackMetadata(Track* pTrack) const {
    // A marked track is exported whatever the setting says. Otherwise it must be dirty and the
    // setting must be 1; a missing setting reads as 0 and a null configuration also means no
    // export.
    if (pTrack->isMarkedForMetadataExport() ||
            (pTrack->isDirty() && m_pConfig &&
                    m_pConfig->getValue(kSyncTrackMetadataExportKey, 0) == 1)) {
        SoundSourceProxy::exportTrackMetadata(pTrack);
    }
}
