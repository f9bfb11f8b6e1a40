/*
 * Stores tracks in the library and track_locations tables, loads them through the global track
 * cache and reports changes by signals. Adding runs as a batch: addTracksPrepare opens the
 * transaction and its statements, addTracksAddFile or addTracksAddTrack fill it, and
 * addTracksFinish commits or rolls back and then emits the new ids. Saving goes through
 * updateTrack, which joins an open batch or begins a transaction of its own. Hiding and purging
 * change rows only, and the matching announce methods send the signals. The scanner's methods flag
 * locations, match moved files and search for covers.
 */
#include "library/dao/trackdao.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QPair>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <map>
#include <vector>

#include <utility>

#include "library/coverartcache.h"
#include "library/dao/analysisdao.h"
#include "library/dao/cuedao.h"
#include "library/dao/librarytablerow.h"
#include "library/dao/libraryhashdao.h"
#include "library/dao/playlistdao.h"
#include "library/dao/queryutil.h"
#include "sources/soundsourceproxy.h"
#include "track/coverartutils.h"
#include "track/cue.h"
#include "track/trackmetadata.h"
#include "util/assert.h"
#include "util/db/fieldescaper.h"
#include "util/db/fwdsqlquery.h"
#include "util/db/sqlitestatement.h"
#include "util/db/sqltransaction.h"
#include "util/logger.h"
#include "util/mdir.h"
#include "util/parallelwork.h"
#include "util/scopedtimer.h"
#include "waveform/waveform.h"

namespace {

const tarvo::Logger kLogger("TrackDAO");

// The placeholder that the schema gave every existing row when the column
// "tracktotal" was introduced.
const QString kTrackTotalPlaceholder = QStringLiteral("//");

// False when the query has an error after preparing, else its execution.
bool runQuery(FwdSqlQuery& query) {
    return !query.hasError() && query.execPrepared();
}

// An exact path-prefix test in SQL: the connection's LIKE folds case and
// accents and treats "%" and "_" in folder names as wildcards, so it would
// match the tracks of other folders.
const QString kLocationBelowPrefix = locationBelowPrefixCondition();

// What saving a track's cues and waveforms changes on the objects
// themselves: new ids, clean cues, stored waveforms. When the transaction
// is rolled back those rows are gone, so the objects must look unsaved
// again, or the retry would skip them and they would be lost.
class SavedPartsOfTrack {
  public:
    // Has to be constructed before the saves, because it copies the ids and states that they
    // overwrite. Only cues that are dirty at this moment are noted, so restore() does not touch a
    // cue that was clean.
    explicit SavedPartsOfTrack(const Track& track)
            : m_waveform(track.getWaveform()),
              m_summary(track.getWaveformSummary()) {
        for (const CuePointer& pCue : track.getCuePoints()) {
            if (pCue->isDirty()) {
                m_dirtyCues.append(qMakePair(pCue, pCue->getId()));
            }
        }
    }

    void restore() const {
        m_waveform.restore();
        m_summary.restore();
        // The id is put back only where the save changed it, but the dirty mark is set on each
        // noted cue, since a save may clear it without giving out a new id.
        for (const auto& entry : m_dirtyCues) {
            if (entry.first->getId() != entry.second) {
                entry.first->setId(entry.second);
            }
            entry.first->setDirty(true);
        }
    }

  private:
    // Holds one waveform together with the id and store state it had at construction. A track
    // without a waveform is allowed: the id is then -1 and restore() does nothing.
    class WaveformState {
      public:
        explicit WaveformState(ConstWaveformPointer pWaveform)
                : m_pWaveform(std::move(pWaveform)),
                  m_id(m_pWaveform ? m_pWaveform->getId() : -1),
                  m_state(m_pWaveform ? m_pWaveform->getStoreState()
                                      : Waveform::StoreState::StorePending) {
        }

        void restore() const {
            if (m_pWaveform) {
                // Only the track hands its waveforms out as const; id and
                // store state are lock-guarded.
                Waveform* pMutable = const_cast<Waveform*>(m_pWaveform.data());
                pMutable->setId(m_id);
                pMutable->setStoreState(m_state);
            }
        }

      private:
        // Declared before the other two because members are initialized in the order of
        // declaration: m_id and m_state read this pointer, the constructor's argument having been
        // moved from by then.
        const ConstWaveformPointer m_pWaveform;
        const int m_id;
        const Waveform::StoreState m_state;
    };

    const WaveformState m_waveform;
    const WaveformState m_summary;
    QList<QPair<CuePointer, int>> m_dirtyCues;
};

// Tells addTracksAddTrack how to go on: Inserted leads to a new library row, Duplicate to a lookup
// of the row already there, and Failed gives the track up.
enum class LocationInsert {
    Inserted,
    Duplicate,
    Failed,
};

// Positions in kTrackLocationInsert.
enum LocationInsertParameter {
    // SQLite numbers named parameters from 1 in the order in which they first appear, so the
    // enumerators must follow the VALUES list: :location is 1 and :needs_verification is 6.
    kLocationParameter = 1,
    kDirectoryParameter,
    kFileNameParameter,
    kFileSizeParameter,
    kFsDeletedParameter,
    kNeedsVerificationParameter,
};

// Bound by position, so a column added or moved here needs the same change in
// LocationInsertParameter.
const char* const kTrackLocationInsert =
        "INSERT INTO track_locations "
        "(location,directory,filename,filesize,fs_deleted,needs_verification) "
        "VALUES (:location,:directory,:filename,:filesize,:fs_deleted,:needs_verification)";

// Four placeholders do not come from the value binder's pass over the track but are bound by
// insertTrackLibrary itself: :datetime_added, :location, :tarvo_deleted and :wavesummaryhex. The
// location column of this table holds the id of a track_locations row, not a path.
const char* const kLibraryInsert =
        "INSERT INTO library "
        "(artist,title,album,album_artist,year,genre,tracknumber,tracktotal,composer,"
        "grouping,filetype,location,comment,url,duration,rating,key,key_id,bitrate,"
        "samplerate,cuepoint,bpm,replaygain,replaygain_peak,wavesummaryhex,timesplayed,"
        "played,channels,tarvo_deleted,header_parsed,beats_version,beats_sub_version,"
        "beats,bpm_lock,keys_version,keys_sub_version,keys,coverart_source,coverart_type,"
        "coverart_location,coverart_hash,datetime_added) "
        "VALUES (:artist,:title,:album,:album_artist,:year,:genre,:tracknumber,:tracktotal,"
        ":composer,:grouping,:filetype,:location,:comment,:url,:duration,:rating,:key,"
        ":key_id,:bitrate,:samplerate,:cuepoint,:bpm,:replaygain,:replaygain_peak,"
        ":wavesummaryhex,:timesplayed,:played,:channels,:tarvo_deleted,:header_parsed,"
        ":beats_version,:beats_sub_version,:beats,:bpm_lock,:keys_version,"
        ":keys_sub_version,:keys,:coverart_source,:coverart_type,:coverart_location,"
        ":coverart_hash,:datetime_added)";

// The row id of the insert just run, invalid for none (0), as the query
// layer gives it.
DbId insertedRowId(const SqliteStatement& statement) {
    const qint64 rowId = statement.lastInsertRowId();
    return rowId != 0 ? DbId(QVariant(rowId)) : DbId();
}

void logFailedStatement(const SqliteStatement& statement, const char* sql, const char* what,
        const QString& location) {
    kLogger.warning() << "FAILED QUERY [" << sql << "]" << statement.errorCode()
                      << statement.errorText() << what << location;
}

// Inserts without looking first and leaves it to the table's constraints to find a location that
// is there already. Such a constraint failure is an expected result and reaches the log only at
// debug level; another error is logged as a warning and ends the adding of this track.
LocationInsert insertTrackLocation(SqliteStatement* pTrackLocationInsert, const Track& track) {
    pTrackLocationInsert->bindText(kLocationParameter, track.getLocation());
    pTrackLocationInsert->bindText(kDirectoryParameter, track.getDirectory());
    pTrackLocationInsert->bindText(kFileNameParameter, track.getFileName());
    pTrackLocationInsert->bindInt(kFileSizeParameter, track.getFileSize());
    pTrackLocationInsert->bindInt(kFsDeletedParameter, 0);
    pTrackLocationInsert->bindInt(kNeedsVerificationParameter, 0);
    if (pTrackLocationInsert->exec()) {
        return LocationInsert::Inserted;
    }
    if (pTrackLocationInsert->failedOnConstraint()) {
        if (kLogger.debugEnabled()) {
            kLogger.debug() << "insertTrackLocation: Skip inserting duplicate track location"
                            << track.getLocation();
        }
        return LocationInsert::Duplicate;
    }
    logFailedStatement(*pTrackLocationInsert, kTrackLocationInsert,
            "Failed to insert track location", track.getLocation());
    return LocationInsert::Failed;
}

// Writes the library row that refers to trackLocationId, so the location row has to be inserted
// first. The date is passed in because addTracksAddTrack sets the very same value on the track
// afterwards.
bool insertTrackLibrary(SqliteStatement* pTrackLibraryInsert,
        LibraryTableRow::ValueBinder* pBinder, const Track& track, DbId trackLocationId,
        const QDateTime& trackDateAdded) {
    // Binds what the track itself supplies; the values that belong to the new row rather than to
    // the track follow below.
    pBinder->bindValues(pTrackLibraryInsert, track);
    if (!track.getDateAdded().isNull()) {
        kLogger.debug() << "insertTrackLibrary: Track was added" << track.getDateAdded() << "and purged";
    }
    // This column and the three below are absent from the statement in updateTrack, so a later
    // save of the track changes neither its date added, its location row and its hidden flag nor
    // wavesummaryhex.
    pBinder->bind(pTrackLibraryInsert, ":datetime_added", trackDateAdded);
    pBinder->bind(pTrackLibraryInsert, ":location", trackLocationId.toVariant());
    pBinder->bind(pTrackLibraryInsert, ":tarvo_deleted", 0);
    pBinder->bind(pTrackLibraryInsert, ":wavesummaryhex", QByteArray());
    if (!pTrackLibraryInsert->exec()) {
        logFailedStatement(*pTrackLibraryInsert, kLibraryInsert,
                "Failed to insert new track into library:", track.getLocation());
        return false;
    }
    return true;
}

} // namespace

// The three column numbers start at -2 for "not looked up yet". QSqlRecord::indexOf gives -1 for a
// column it does not find, so -1 could not serve as that mark.
TrackDAO::TrackDAO(CueDAO& cueDao, PlaylistDAO& playlistDao, AnalysisDao& analysisDao,
        LibraryHashDAO& libraryHashDao, UserSettingsPointer pConfig)
        : m_cueDao(cueDao),
          m_playlistDao(playlistDao),
          m_analysisDao(analysisDao),
          m_libraryHashDao(libraryHashDao),
          m_pConfig(std::move(pConfig)),
          m_trackLocationIdColumn(-2),
          m_queryLibraryIdColumn(-2),
          m_queryLibraryTarvoDeletedColumn(-2) {
    // The signals and slots work across threads as queued copies.
    qRegisterMetaType<TrackId>("TrackId");
    qRegisterMetaType<QSet<TrackId>>("QSet<TrackId>");
    qRegisterMetaType<TrackPointer>("TrackPointer");
    qRegisterMetaType<Track*>("Track*");
}

TrackDAO::~TrackDAO() {
    kLogger.debug() << "~TrackDAO()";
    m_pQueryTrackSelect.reset();
    // A batch that is still open at this point was not finished by its owner, so it is rolled back
    // and none of its rows are kept.
    if (m_pTransaction) {
        addTracksFinish(true);
    }
}

void TrackDAO::initialize(const QSqlDatabase& database) {
    // The prepared select belongs to the connection it was made on, so it is dropped before the
    // connection is replaced. getTrackFromDB prepares it again on the new one when it is next
    // needed.
    m_pQueryTrackSelect.reset();
    m_database = database;
}

void TrackDAO::finish() {
    m_pQueryTrackSelect.reset();
    kLogger.debug() << "TrackDAO::finish()";
    kLogger.debug() << "TrackDAO::finish():" << "Clearing played information for this session";
    QSqlQuery query(m_database);
    // Runs before the transaction below and outside it, so the played flags are cleared even when
    // that transaction cannot begin.
    if (!query.exec("UPDATE library SET played=0 where played>0")) {
        LOG_FAILED_QUERY(query) << "Error clearing played value";
    }
    kLogger.debug() << "TrackDAO::finish():" << "Cleaning LibraryHashes/track_locations tables.";
    // The hashes go only together with the marks of their locations.
    SqlTransaction transaction(m_database);
    if (!transaction.isActive()) {
        kLogger.warning() << "TrackDAO::finish(): No transaction: the tables are not cleaned";
        return;
    }
    // The list is fetched before the hashes are removed, because afterwards the deleted folders
    // could no longer be named and their locations would stay unmarked.
    const QStringList deletedDirs = m_libraryHashDao.getDeletedDirectories();
    m_libraryHashDao.removeDeletedDirectoryHashes();
    for (const QString& dir : deletedDirs) {
        markTrackLocationsAsDeleted(m_database, dir);
    }
    transaction.commit();
}

// Finds hidden tracks too, since the query does not look at tarvo_deleted. An invalid id stands
// for an unknown location as well as for a failed query; only the log tells the two apart.
TrackId TrackDAO::getTrackId(const QString& absoluteFilePath) const {
    QSqlQuery query(m_database);
    query.prepare("SELECT library.id FROM library INNER JOIN track_locations ON "
                  "library.location = track_locations.id "
                  "WHERE track_locations.location=:location");
    query.bindValue(":location", absoluteFilePath);
    if (!query.exec()) {
        LOG_FAILED_QUERY(query);
        return TrackId();
    }
    if (query.next()) {
        return TrackId(query.value(query.record().indexOf("id")));
    }
    if (tarvo::Logger::debugEnabled()) {
        kLogger.debug() << "TrackDAO::getTrackId(): Track location not found in library:"
                        << absoluteFilePath;
    }
    return TrackId();
}

// Covers the folder and what lies below it, hidden tracks included. A failed query gives an empty
// list, just like a folder without tracks.
QList<TrackId> TrackDAO::getTrackIds(const QDir& dir) const {
    QList<TrackId> trackIds;
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("SELECT library.id FROM library INNER JOIN track_locations "
                                 "ON library.location = track_locations.id WHERE ") +
            kLocationBelowPrefix);
    // The closing slash keeps out folders whose names merely begin alike: the prefix "/music/"
    // matches "/music/a/x.mp3" but not "/music2/x.mp3".
    query.bindValue(":prefix", dir.absolutePath() + QLatin1Char('/'));
    if (!query.exec()) {
        LOG_FAILED_QUERY(query) << "could not get tracks within directory:" << dir.absolutePath();
        return trackIds;
    }
    const int idColumn = query.record().indexOf("id");
    while (query.next()) {
        trackIds.append(TrackId(query.value(idColumn)));
    }
    return trackIds;
}

// Empty when no row has this id or when the query fails. relocateCachedTrack relies on that to
// fall back on the path it was given.
QString TrackDAO::getTrackLocation(TrackId trackId) const {
    if (tarvo::Logger::debugEnabled()) {
        kLogger.debug() << "TrackDAO::getTrackLocation" << QThread::currentThread()
                        << m_database.connectionName();
    }
    QSqlQuery query(m_database);
    query.prepare("SELECT track_locations.location FROM track_locations "
                  "INNER JOIN library ON library.location = track_locations.id "
                  "WHERE library.id=:id");
    query.bindValue(":id", trackId.toVariant());
    if (!query.exec()) {
        LOG_FAILED_QUERY(query);
        return QString();
    }
    QString location;
    const int locationColumn = query.record().indexOf("location");
    while (query.next()) {
        location = query.value(locationColumn).toString();
    }
    return location;
}

// The join leaves out locations to which no library row refers. Hidden tracks still have their
// rows, so their locations are part of the result.
QSet<QString> TrackDAO::getTrackLocations() const {
    QSet<QString> locations;
    QSqlQuery query(m_database);
    if (!query.exec("SELECT track_locations.location FROM track_locations "
                    "INNER JOIN library on library.location = track_locations.id")) {
        LOG_FAILED_QUERY(query);
        return locations;
    }
    const int locationColumn = query.record().indexOf("location");
    while (query.next()) {
        locations.insert(query.value(locationColumn).toString());
    }
    return locations;
}

// The database decides where a known track is: fileInfo comes back only when no location can be
// read for the id.
QFileInfo TrackDAO::relocateCachedTrack(TrackId trackId, QFileInfo fileInfo) {
    const QString location = getTrackLocation(trackId);
    if (location.isEmpty()) {
        return fileInfo;
    }
    return QFileInfo(location);
}

TrackPointer TrackDAO::getTrack(TrackId trackId) const {
    {
        // The locker lives in a block of its own so that the cache is released before the database
        // is read; getTrackFromDB goes to the cache again through its resolver.
        GlobalTrackCacheLocker cacheLocker;
        TrackPointer pTrack = cacheLocker.lookupTrackById(trackId);
        if (pTrack) {
            return pTrack;
        }
    }
    return getTrackFromDB(trackId);
}

// Reads the row first and then asks the cache for the object of that location and id. Null means
// an invalid id, a failed query, no such row, or no track from the cache. An object that is new to
// the cache is filled, marked clean or dirty, and connected here, in that order.
TrackPointer TrackDAO::getTrackFromDB(TrackId trackId) const {
    if (!trackId.isValid()) {
        return TrackPointer();
    }
    ScopedTimer timer("TrackDAO::getTrackFromDB");

    // Prepared once per connection and bound for every track: loading many
    // tracks is the library's most frequent read.
    if (!m_pQueryTrackSelect) {
        m_pQueryTrackSelect = std::make_unique<QSqlQuery>(m_database);
        m_pQueryTrackSelect->setForwardOnly(true);
        // The column list and readValues both come from LibraryTableRow and have to agree on the
        // order of the columns. This method itself depends on column 0 being the location.
        m_pQueryTrackSelect->prepare(
                QStringLiteral("SELECT %1 FROM Library INNER JOIN track_locations ON "
                               "library.location = track_locations.id "
                               "WHERE library.id = :id")
                        .arg(LibraryTableRow::columnList()));
    }
    QSqlQuery& query = *m_pQueryTrackSelect;
    query.bindValue(":id", trackId.toVariant());
    if (!query.exec()) {
        LOG_FAILED_QUERY(query) << QString("getTrack(%1)").arg(trackId.toString());
        return TrackPointer();
    }
    if (!query.next()) {
        kLogger.debug() << "getTrackFromDB: Track with id =" << trackId << "not found";
        return TrackPointer();
    }
    // The record is copied out before finish() ends the query. The statement is shared by later
    // loads, and without finish() it would keep its read open while the track is being filled.
    const QSqlRecord record = query.record();
    query.finish();
    DEBUG_ASSERT(record.count() == LibraryTableRow::columnCount());

    const QString location = record.value(0).toString();
    GlobalTrackCacheResolver cacheResolver(QFileInfo(location), trackId);
    TrackPointer pTrack = cacheResolver.getTrack();
    if (!pTrack) {
        return pTrack;
    }
    // No lock was held between the lookup in getTrack and the resolver, so another caller may have
    // loaded the track meanwhile. That object is in use already and may carry unsaved changes, so
    // the row is not read into it again.
    if (cacheResolver.getLookupResult() == GlobalTrackCacheLookupResult::HIT) {
        return pTrack;
    }
    // The track is new: fill it without holding the cache's lock.
    cacheResolver.unlockCache();

    // The return value says whether the object should count as changed although it has just been
    // loaded.
    const bool shouldDirty = LibraryTableRow::readValues(record, pTrack.get());
    pTrack->setCuePoints(m_cueDao.getCuesForTrack(trackId));

    if (shouldDirty) {
        pTrack->markDirty();
    } else {
        // Comes after the values and cues are set, so that loading does not count as a change, and
        // before the file is read, so that whatever is taken from the file can still make the
        // track dirty.
        pTrack->markClean();
        SoundSourceProxy(pTrack).updateTrackFromSource();
    }

    // If the import below fails, the placeholder stays in the track, so the next load from the
    // database tries again. After a success the file's value takes its place, and once that is
    // saved this branch is no longer entered.
    if (pTrack->getTrackTotal() == kTrackTotalPlaceholder) {
        kLogger.debug() << "getTrackFromDB: Reloading value for 'tracktotal' once-only from file to replace the "
                    "default value introduced with a previous schema upgrade";
        tarvo::TrackMetadata trackMetadata;
        if (SoundSourceProxy(pTrack).importTrackMetadata(&trackMetadata) ==
                tarvo::MetadataSource::ImportResult::Succeeded) {
            pTrack->setTrackTotal(trackMetadata.getTrackInfo().getTrackTotal());
            const QString trackNumber = trackMetadata.getTrackInfo().getTrackNumber();
            // The file only fills a gap: a track that already has number "7" keeps it even if the
            // file says "3".
            if (!trackNumber.isEmpty() && pTrack->getTrackNumber().isEmpty()) {
                pTrack->setTrackNumber(trackNumber);
            }
        } else {
            kLogger.warning() << "getTrackFromDB: Failed to reload value for 'tracktotal' "
                                 "from file tags:"
                       << location;
        }
    }

    // Reading is const for the callers; relaying the track's state is not.
    TrackDAO* pThis = const_cast<TrackDAO*>(this);
    // Direct connections run the slots at once in the thread that changes the track, while the raw
    // pointer they receive is still valid. They are made only now, so that the changes made while
    // filling the track are not relayed one by one.
    connect(pTrack.get(), &Track::dirty, pThis, &TrackDAO::slotTrackDirty,
            Qt::DirectConnection);
    connect(pTrack.get(), &Track::clean, pThis, &TrackDAO::slotTrackClean,
            Qt::DirectConnection);
    connect(pTrack.get(), &Track::changed, pThis, &TrackDAO::slotTrackChanged,
            Qt::DirectConnection);

    // Changes made before the connections existed were not relayed, so listeners are told the
    // resulting state once here.
    if (pTrack->isDirty()) {
        emit pThis->trackDirty(trackId);
    } else {
        emit pThis->trackClean(trackId);
    }
    return pTrack;
}

// Opens a batch and returns false when its transaction cannot begin. No statements exist in that
// case, and addTracksAddTrack then turns each track away with an invalid id instead of writing
// outside a transaction.
bool TrackDAO::addTracksPrepare(SqlTransaction::Mode mode) {
    if (m_pQueryTrackLocationInsert || m_pQueryTrackLocationSelect ||
            m_pQueryLibraryInsert || m_pQueryLibrarySelect || m_pTransaction) {
        kLogger.debug() << "TrackDAO::addTracksPrepare: PROGRAMMING ERROR"
                 << "old queries have been left open, rolling back.";
        addTracksFinish(true);
    }
    // Without the batch's own transaction every row would be committed by
    // itself and a rollback of the batch could not take it back.
    auto pTransaction = std::make_unique<SqlTransaction>(m_database, mode);
    if (!pTransaction->isActive()) {
        kLogger.warning() << "TrackDAO::addTracksPrepare: No transaction for the batch:"
                          << "nothing will be added";
        return false;
    }
    m_pTransaction = std::move(pTransaction);
    // This set survives a successful addTracksFinish and is emptied here, when the next batch
    // begins. The other two sets of the batch are emptied by addTracksFinish.
    m_tracksAddedWithoutEmbeddedCover.clear();

    // Prepared in this order; a statement that does not prepare fails
    // when it runs.
    m_pQueryTrackLocationInsert = std::make_unique<SqliteStatement>(m_database, kTrackLocationInsert);
    m_pQueryTrackLocationSelect = std::make_unique<QSqlQuery>(m_database);
    m_pQueryTrackLocationSelect->prepare("SELECT id FROM track_locations WHERE location=:location");
    m_pQueryLibraryInsert = std::make_unique<SqliteStatement>(m_database, kLibraryInsert);
    m_pLibraryInsertBinder = std::make_unique<LibraryTableRow::ValueBinder>();
    m_pQueryLibraryUpdate = std::make_unique<QSqlQuery>(m_database);
    m_pQueryLibrarySelect = std::make_unique<QSqlQuery>(m_database);
    m_pQueryLibraryUpdate->prepare("UPDATE library SET tarvo_deleted = 0 WHERE id=:id");
    // The location bound here is the id of a track_locations row, found by the location select,
    // not a file path.
    m_pQueryLibrarySelect->prepare(
            "SELECT location, id, tarvo_deleted from library WHERE location=:location");
    return true;
}

// A commit that fails is undone like a requested rollback but returns false, whereas a requested
// rollback returns true. Without an open transaction the method resets the statements, emits an
// empty set and returns true, so calling it after a failed addTracksPrepare does no harm.
bool TrackDAO::addTracksFinish(bool rollback) {
    bool success = true;
    if (m_pTransaction) {
        if (!rollback && !m_pTransaction->commit()) {
            success = false;
        }
        if (rollback || !success) {
            // Nothing of the batch is stored: announce nothing. The rolled
            // back ids will be handed out again, so the cached tracks that
            // got them must lose them, or their saves would overwrite the
            // rows of other tracks.
            m_pTransaction->rollback();
            for (const TrackId& trackId : qAsConst(m_tracksAddedSet)) {
                GlobalTrackCacheLocker().purgeTrackId(trackId);
            }
            m_tracksAddedSet.clear();
            // Their ids will be handed out again.
            m_tracksAddedWithoutEmbeddedCover.clear();
        }
    }
    // The statements are released before the transaction object, the reverse of the order in which
    // addTracksPrepare made them.
    m_pQueryTrackLocationInsert.reset();
    m_pQueryTrackLocationSelect.reset();
    m_pQueryLibraryInsert.reset();
    m_pLibraryInsertBinder.reset();
    m_pQueryLibraryUpdate.reset();
    m_pQueryLibrarySelect.reset();
    m_pTransaction.reset();

    // Copied and cleared before the signal is sent, so that a directly connected slot finds the
    // batch closed and could begin another. The signal is sent for an empty set too, for instance
    // after a rollback.
    const QSet<TrackId> tracksAddedSet = m_tracksAddedSet;
    m_tracksAddedSet.clear();
    m_tracksAddedIncompletely.clear();
    emit tracksAdded(tracksAddedSet);
    return success;
}

// Returns the id of the new row or, for a known location, that of the row already there.
// m_tracksAddedSet tells the two apart, since only new rows enter it. An invalid id means that the
// track could be neither stored nor found.
TrackId TrackDAO::addTracksAddTrack(const TrackPointer& pTrack, bool unremove) {
    if (!m_pQueryLibraryInsert || !m_pQueryTrackLocationInsert || !m_pQueryLibrarySelect ||
            !m_pQueryTrackLocationSelect) {
        kLogger.debug() << "TrackDAO::addTracksAddTrack: needed SqlQuerys have not been prepared. "
                    "Skipping track"
                 << pTrack->getLocation();
        return TrackId();
    }
    if (tarvo::Logger::debugEnabled()) {
        kLogger.debug() << "TrackDAO::addTracksAddTrack: Adding track" << pTrack->getLocation();
    }

    const LocationInsert locationInsert =
            insertTrackLocation(m_pQueryTrackLocationInsert.get(), *pTrack);
    if (locationInsert == LocationInsert::Failed) {
        return TrackId();
    }
    if (locationInsert == LocationInsert::Inserted) {
        // SQLite remembers one last row id per connection, so it is read here, before the library
        // insert replaces it.
        const DbId trackLocationId = insertedRowId(*m_pQueryTrackLocationInsert);
        if (!trackLocationId.isValid()) {
            return TrackId();
        }
        const QDateTime trackDateAdded = QDateTime::currentDateTimeUtc();
        if (!insertTrackLibrary(m_pQueryLibraryInsert.get(), m_pLibraryInsertBinder.get(),
                    *pTrack, trackLocationId, trackDateAdded)) {
            return TrackId();
        }
        const TrackId trackId(insertedRowId(*m_pQueryLibraryInsert).toVariant());
        if (!trackId.isValid()) {
            return TrackId();
        }
        // Set only once the row exists, with the value that the row got, so that object and
        // database agree.
        pTrack->setDateAdded(trackDateAdded);
        const bool analysesSaved = m_analysisDao.saveTrackAnalyses(
                trackId, pTrack->getWaveform(), pTrack->getWaveformSummary());
        // A new id has no stored cues (ids are never reused), so only the
        // track's own cues need writing.
        const QList<CuePointer> cues = pTrack->getCuePoints();
        const bool cuesSaved = cues.isEmpty() || m_cueDao.saveTrackCues(trackId, cues);
        if (!analysesSaved || !cuesSaved) {
            // The row is there; what is missing is saved with the track.
            kLogger.warning() << "addTracksAddTrack: Failed to save the"
                              << (cuesSaved ? "analyses" : "cues") << "of"
                              << pTrack->getLocation() << "- the track stays dirty";
            // addTracksAddFile does not mark the tracks in this set clean, so the next save writes
            // the part that is missing.
            m_tracksAddedIncompletely.insert(trackId);
        }
        m_tracksAddedSet.insert(trackId);
        return trackId;
    }

    // The location is stored already.
    m_pQueryTrackLocationSelect->bindValue(":location", pTrack->getLocation());
    // Reached only for a location that was refused as a duplicate, so a row is expected. Its id is
    // the key for finding the library row below.
    if (!m_pQueryTrackLocationSelect->exec()) {
        LOG_FAILED_QUERY(*m_pQueryTrackLocationSelect)
                << "Can't find track location ID after failing to insert. Something is wrong.";
        return TrackId();
    }
    // Looked up once and kept for later batches as well: the text of the statement, and with it
    // the position of the column, stays the same.
    if (m_trackLocationIdColumn == -2) {
        m_trackLocationIdColumn = m_pQueryTrackLocationSelect->record().indexOf("id");
    }
    DbId trackLocationId;
    while (m_pQueryTrackLocationSelect->next()) {
        trackLocationId = DbId(m_pQueryTrackLocationSelect->value(m_trackLocationIdColumn));
    }

    m_pQueryLibrarySelect->bindValue(":location", trackLocationId.toVariant());
    if (!m_pQueryLibrarySelect->exec()) {
        LOG_FAILED_QUERY(*m_pQueryLibrarySelect)
                << "Failed to query existing track: " << pTrack->getLocation();
        return TrackId();
    }
    if (m_queryLibraryIdColumn == -2) {
        const QSqlRecord record = m_pQueryLibrarySelect->record();
        m_queryLibraryIdColumn = record.indexOf("id");
        m_queryLibraryTarvoDeletedColumn = record.indexOf("tarvo_deleted");
    }
    TrackId trackId;
    bool hidden = false;
    while (m_pQueryLibrarySelect->next()) {
        trackId = TrackId(m_pQueryLibrarySelect->value(m_queryLibraryIdColumn));
        hidden = m_pQueryLibrarySelect->value(m_queryLibraryTarvoDeletedColumn).toBool();
    }
    // Without unremove a hidden track stays hidden, yet its id is returned like that of a visible
    // one.
    if (unremove && hidden) {
        m_pQueryLibraryUpdate->bindValue(":id", trackId.toVariant());
        if (!m_pQueryLibraryUpdate->exec()) {
            LOG_FAILED_QUERY(*m_pQueryLibraryUpdate)
                    << "Failed to unremove existing track: " << pTrack->getLocation();
            return TrackId();
        }
    }
    return trackId;
}

// Needs an open batch, unless the cached track has an id already: such a track is returned as it
// is, without regard to unremove. Null stands for an unsupported file type, a file for which the
// cache gives no track, or a failure to add it; each of these is logged.
TrackPointer TrackDAO::addTracksAddFile(const QFileInfo& fileInfo, bool unremove,
        const PreparedTrackImport* pPreparedImport) {
    if (!SoundSourceProxy::isFileSupported(fileInfo)) {
        kLogger.warning() << "TrackDAO::addTracksAddFile:"
                          << "Unsupported file type" << fileInfo.absoluteFilePath();
        return TrackPointer();
    }
    GlobalTrackCacheResolver cacheResolver(fileInfo);
    TrackPointer pTrack = cacheResolver.getTrack();
    if (!pTrack) {
        kLogger.warning() << "TrackDAO::addTracksAddFile:"
                          << "File not found" << fileInfo.absoluteFilePath();
        return TrackPointer();
    }
    const TrackId oldTrackId = pTrack->getId();
    if (oldTrackId.isValid()) {
        kLogger.debug() << "TrackDAO::addTracksAddFile:"
                 << "Track has already been added to the database" << oldTrackId;
        return pTrack;
    }
    // An import that was prepared beforehand spares reading the file here. Without one, or when it
    // cannot be applied to this track, the file is read now.
    if (!pPreparedImport ||
            !SoundSourceProxy::applyPreparedTrackImport(pTrack, *pPreparedImport)) {
        SoundSourceProxy(pTrack).updateTrackFromSource();
    }
    // A file whose metadata could not be read is still added; the warning is the only consequence
    // here.
    if (!pTrack->isMetadataSynchronized()) {
        kLogger.warning() << "TrackDAO::addTracksAddFile:"
                          << "Failed to parse track metadata from file" << pTrack->getLocation();
    }
    // The reading looked for an embedded cover and found none.
    const CoverInfoRelative coverInfo = pTrack->getCoverInfo();
    const bool withoutEmbeddedCover = coverInfo.source == CoverInfoRelative::UNKNOWN &&
            coverInfo.type == CoverInfoRelative::NONE;
    const TrackId newTrackId = addTracksAddTrack(pTrack, unremove);
    if (!newTrackId.isValid()) {
        kLogger.warning() << "TrackDAO::addTracksAddTrack:"
                          << "Failed to add track to database" << pTrack->getLocation();
        return TrackPointer();
    }
    // Gives the cached object its new id and releases the cache. The early returns above leave the
    // object without an id, so a failed insert cannot make it look like a stored track.
    cacheResolver.initTrackIdAndUnlockCache(newTrackId);
    if (m_tracksAddedSet.contains(newTrackId) &&
            !m_tracksAddedIncompletely.contains(newTrackId)) {
        // Written from this very track, cues and analyses included: nothing
        // left to save.
        pTrack->markClean();
    }
    // Tracks whose rows existed before are left out, because the set describes the tracks that
    // this batch has added.
    if (withoutEmbeddedCover && m_tracksAddedSet.contains(newTrackId)) {
        m_tracksAddedWithoutEmbeddedCover.insert(newTrackId);
    }
    return pTrack;
}

// A batch of one track. If addTracksPrepare fails, a new track is turned away for lack of
// statements and the result is null. A null track rolls the batch back. If the commit fails the
// track is not returned either, because addTracksFinish has taken its id away again.
TrackPointer TrackDAO::addSingleTrack(const QFileInfo& fileInfo, bool unremove) {
    addTracksPrepare();
    TrackPointer pTrack = addTracksAddFile(fileInfo, unremove);
    if (!addTracksFinish(!pTrack)) {
        return TrackPointer();
    }
    return pTrack;
}

// A track that is in the library already is returned as it is, hidden or not, and no cover is
// requested for it. pAlreadyInLibrary may be null; it is set before the track is loaded, so it can
// be true although the method returns null.
TrackPointer TrackDAO::getOrAddTrack(
        const QString& trackLocation, bool processCoverArt, bool* pAlreadyInLibrary) {
    const TrackId trackId = getTrackId(trackLocation);
    const bool trackAlreadyInLibrary = trackId.isValid();
    if (pAlreadyInLibrary) {
        *pAlreadyInLibrary = trackAlreadyInLibrary;
    }
    if (trackAlreadyInLibrary) {
        TrackPointer pTrack = getTrack(trackId);
        if (!pTrack) {
            kLogger.warning() << "getOrAddTrack: Failed to load track" << trackLocation;
        }
        return pTrack;
    }
    TrackPointer pTrack = addSingleTrack(QFileInfo(trackLocation), true);
    if (!pTrack) {
        kLogger.warning() << "getOrAddTrack: Failed to add track" << trackLocation;
        return pTrack;
    }
    if (processCoverArt) {
        CoverArtCache* pCache = Singleton<CoverArtCache>::instance();
        if (pCache) {
            pCache->requestGuessCover(pTrack);
        }
    }
    return pTrack;
}

// Skips a track without a valid id, as there is no row to update. trackClean is emitted only if
// the track is clean after the save: a change that arrived meanwhile leaves it dirty, and it then
// needs another save.
void TrackDAO::saveTrack(Track* pTrack) {
    if (!pTrack || !pTrack->isDirty() || !pTrack->getId().isValid()) {
        return;
    }
    const TrackId trackId = pTrack->getId();
    kLogger.debug() << "TrackDAO::saveTrack: Saving track" << trackId << pTrack->getLocation();
    if (updateTrack(pTrack) && !pTrack->isDirty()) {
        emit trackClean(trackId);
    }
}

bool TrackDAO::updateTrack(Track* pTrack) {
    const TrackId trackId = pTrack->getId();
    // A loaded track may change while it is written: such a change keeps
    // it dirty for the next save.
    const quint64 changeCount = pTrack->getChangeCount();
    kLogger.debug() << "TrackDAO::updateTrack:"
             << "Updating track in database" << trackId << pTrack->getLocation();

    // A track evicted while an add batch is open on this connection is
    // saved inside the batch's transaction: a guard of its own could not
    // begin, and its commit would end the batch half-way.
    std::unique_ptr<SqlTransaction> pTransaction;
    // pTransaction stays null while a batch is open, which also tells the end of this method to
    // leave the commit to addTracksFinish.
    if (!m_pTransaction) {
        // The write lock at once, or a refusal that leaves the track dirty:
        // the cache's timed save does not wait for a scan's batch.
        pTransaction = std::make_unique<SqlTransaction>(
                m_database, SqlTransaction::Mode::Immediate);
        if (!pTransaction->isActive()) {
            return false;
        }
    }
    QSqlQuery query(m_database);
    query.prepare(
            "UPDATE library SET artist=:artist,title=:title,album=:album,"
            "album_artist=:album_artist,year=:year,genre=:genre,composer=:composer,"
            "grouping=:grouping,filetype=:filetype,tracknumber=:tracknumber,"
            "tracktotal=:tracktotal,comment=:comment,url=:url,duration=:duration,"
            "rating=:rating,key=:key,key_id=:key_id,bitrate=:bitrate,samplerate=:samplerate,"
            "cuepoint=:cuepoint,bpm=:bpm,replaygain=:replaygain,"
            "replaygain_peak=:replaygain_peak,timesplayed=:timesplayed,played=:played,"
            "channels=:channels,header_parsed=:header_parsed,beats_version=:beats_version,"
            "beats_sub_version=:beats_sub_version,beats=:beats,bpm_lock=:bpm_lock,"
            "keys_version=:keys_version,keys_sub_version=:keys_sub_version,keys=:keys,"
            "coverart_source=:coverart_source,coverart_type=:coverart_type,"
            "coverart_location=:coverart_location,coverart_hash=:coverart_hash "
            "WHERE id=:track_id");
    query.bindValue(":track_id", trackId.toVariant());
    LibraryTableRow::bindValues(&query, *pTrack);
    if (!query.exec()) {
        LOG_FAILED_QUERY(query);
        return false;
    }
    // An update that matches no row is no SQL error. It means that the library has no row with
    // this id, so cues and waveforms must not be stored for it.
    if (query.numRowsAffected() == 0) {
        kLogger.warning() << "updateTrack had no effect: trackId" << trackId << "invalid";
        return false;
    }
    // The cues and waveforms belong to the same transaction; if any part
    // fails, nothing is written and the track stays dirty for a retry.
    const SavedPartsOfTrack savedParts(*pTrack);
    // Evaluated from left to right: the cues are saved only after the analyses have been, and the
    // commit runs only if both succeeded. A failure in any of the three leads to the same branch.
    if (!m_analysisDao.saveTrackAnalyses(
                trackId, pTrack->getWaveform(), pTrack->getWaveformSummary()) ||
            !m_cueDao.saveTrackCues(trackId, pTrack->getCuePoints()) ||
            (pTransaction && !pTransaction->commit())) {
        kLogger.warning() << "updateTrack: Failed to save track" << trackId
                          << pTrack->getLocation();
        savedParts.restore();
        return false;
    }
    pTrack->markCleanAt(changeCount);
    return true;
}

// Passes the signal on with the id in place of the pointer. A track without a valid id has no
// library row that a listener could look up, so nothing is sent for it. The two slots below follow
// the same rule.
void TrackDAO::slotTrackDirty(Track* pTrack) {
    if (pTrack && pTrack->getId().isValid()) {
        emit trackDirty(pTrack->getId());
    }
}

void TrackDAO::slotTrackChanged(Track* pTrack) {
    if (pTrack && pTrack->getId().isValid()) {
        emit trackChanged(pTrack->getId());
    }
}

void TrackDAO::slotTrackClean(Track* pTrack) {
    if (pTrack && pTrack->getId().isValid()) {
        emit trackClean(pTrack->getId());
    }
}

void TrackDAO::databaseTrackAdded(TrackPointer pTrack) {
    emit dbTrackAdded(pTrack);
}

// A moved track keeps its old id and takes over the location of the newly found file, whose own
// row is deleted. If track 5 was moved and the scan first added the file as 90, then 90 is
// reported as removed and 5 as added.
void TrackDAO::databaseTracksMoved(
        QSet<TrackId> tracksMovedSetOld, QSet<TrackId> tracksMovedSetNew) {
    emit tracksRemoved(tracksMovedSetNew);
    emit tracksAdded(tracksMovedSetOld);
}

// Sends tracksAdded for tracks that listeners may know already, so a receiver has to treat a known
// id as a refresh.
void TrackDAO::databaseTracksChanged(QSet<TrackId> tracksChanged) {
    emit tracksAdded(tracksChanged);
}

// Changes the flag only: the row stays and the id remains valid. No signal is sent here, as
// announceTracksHidden does that. True means that the query ran, not that a row matched.
bool TrackDAO::hideTracks(const QList<TrackId>& trackIds) {
    FwdSqlQuery query(m_database,
            QStringLiteral("UPDATE library SET tarvo_deleted=1 WHERE id in (%1)")
                    .arg(joinTrackIds(trackIds)));
    return runQuery(query);
}

// The condition on tarvo_deleted leaves rows that are visible already unwritten. As with hiding,
// the signal is sent separately, by announceTracksUnhidden.
bool TrackDAO::unhideTracks(const QList<TrackId>& trackIds) {
    FwdSqlQuery query(m_database,
            QStringLiteral("UPDATE library SET tarvo_deleted=0 WHERE tarvo_deleted!=0 "
                           "AND id in (") +
                    joinTrackIds(trackIds) + QStringLiteral(")"));
    return runQuery(query);
}

// An empty list succeeds, but a list of which no id is found in the library fails. When a later
// step fails, the deletions of the earlier ones have already been carried out, so the caller has
// to roll back its transaction.
bool TrackDAO::purgeTracks(const QList<TrackId>& trackIds) {
    if (trackIds.empty()) {
        return true;
    }
    // The cached tracks keep their ids until the caller's commit: a purge
    // that is rolled back leaves them as they were (announceTracksPurged).
    const QString idList = joinTrackIds(trackIds);
    // Paths and folders are collected first, because after the deletions the join would no longer
    // find them.
    FwdSqlQuery selectQuery(m_database,
            QStringLiteral("SELECT track_locations.location, track_locations.directory FROM "
                           "track_locations INNER JOIN library ON library.location = "
                           "track_locations.id WHERE library.id in (%1)")
                    .arg(idList));
    if (!runQuery(selectQuery)) {
        return false;
    }
    const int locationColumn = selectQuery.fieldIndex("location");
    const int directoryColumn = selectQuery.fieldIndex("directory");
    QStringList locations;
    // A set, because many tracks can share a folder and its hash needs to be written only once.
    QSet<QString> directories;
    while (selectQuery.next()) {
        locations.append(selectQuery.fieldValue(locationColumn).toString());
        directories.insert(selectQuery.fieldValue(directoryColumn).toString());
    }
    if (locations.isEmpty()) {
        return false;
    }
    const FieldEscaper escaper(m_database);
    FwdSqlQuery deleteLocations(m_database,
            QStringLiteral("DELETE FROM track_locations WHERE location in (%1)")
                    .arg(escaper.joinEscapedStrings(locations)));
    if (!runQuery(deleteLocations)) {
        return false;
    }
    FwdSqlQuery deleteTracks(m_database,
            QStringLiteral("DELETE FROM library WHERE id in (%1)").arg(idList));
    if (!runQuery(deleteTracks)) {
        return false;
    }
    FwdSqlQuery invalidateHashes(m_database,
            QStringLiteral("UPDATE LibraryHashes SET hash=-2 WHERE directory_path in (%1)")
                    .arg(escaper.joinEscapedStrings(directories)));
    return runQuery(invalidateHashes);
}

// Hides the tracks below a folder, subfolders included. dir is expected without a closing slash,
// as one is added: "/music" becomes the prefix "/music/". When the lookup finds nothing or fails,
// the update runs with an empty list, which SQLite accepts and which matches no row.
void TrackDAO::markTracksAsTarvoDeleted(const QString& dir) {
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("SELECT library.id FROM library INNER JOIN track_locations "
                                 "ON library.location = track_locations.id WHERE ") +
            kLocationBelowPrefix);
    query.bindValue(":prefix", dir + QLatin1Char('/'));
    QStringList ids;
    if (!query.exec()) {
        LOG_FAILED_QUERY(query) << "could not get tracks within directory:" << dir;
    } else {
        const int idColumn = query.record().indexOf("id");
        while (query.next()) {
            ids.append(query.value(idColumn).toString());
        }
    }
    QSqlQuery update(m_database);
    update.prepare(QStringLiteral("UPDATE library SET tarvo_deleted=1 WHERE id in (%1)")
                           .arg(ids.join(',')));
    if (!update.exec()) {
        LOG_FAILED_QUERY(update);
    }
}

// The list becomes a set, so an id that is given twice is reported once.
void TrackDAO::announceTracksHidden(const QList<TrackId>& trackIds) {
    emit tracksRemoved(QSet<TrackId>(trackIds.begin(), trackIds.end()));
}

void TrackDAO::announceTracksPurged(const QList<TrackId>& trackIds) {
    // The rows are gone for good: a cached track of a purged id loses it,
    // so that it is never saved back under it.
    for (const TrackId& trackId : trackIds) {
        GlobalTrackCacheLocker().purgeTrackId(trackId);
    }
    // Sent after the cache has let go of the ids, so that a slot that looks one up there does not
    // get the purged track.
    emit tracksRemoved(QSet<TrackId>(trackIds.begin(), trackIds.end()));
    emit forceModelUpdate();
}

void TrackDAO::announceTracksUnhidden(const QList<TrackId>& trackIds) {
    emit tracksAdded(QSet<TrackId>(trackIds.begin(), trackIds.end()));
}

// Puts the paths into a temporary table and joins it with the library. The ids come in the order
// of files: a file listed twice gives its id twice, one that is not in the library gives none, and
// hidden tracks are included. The result can therefore be shorter than files without a failure;
// pOk, which may be null, tells whether the steps themselves worked.
QList<TrackId> TrackDAO::resolveTrackIds(
        const QList<QFileInfo>& files, ResolveTrackIdFlags flags, bool* pOk) {
    QList<TrackId> trackIds;
    trackIds.reserve(files.size());
    bool ok = true;
    auto fail = [&ok](const char* step) {
        kLogger.warning() << "resolveTrackIds: Failed to" << step;
        ok = false;
    };

    QSqlQuery query(m_database);
    if (!query.exec("CREATE TEMP TABLE playlist_import (location varchar (512))")) {
        LOG_FAILED_QUERY(query);
        if (pOk) {
            *pOk = false;
        }
        return trackIds;
    }
    if (!files.isEmpty()) {
        const FieldEscaper escaper(m_database);
        QStringList rows;
        rows.reserve(files.size());
        // One statement takes all paths. Two files become a list such as
        // ('/a/x.mp3'),('/a/y.mp3'), in the order of files, on which the final query depends.
        for (const QFileInfo& file : files) {
            rows.append(QStringLiteral("(") + escaper.escapeString(file.absoluteFilePath()) +
                    QStringLiteral(")"));
        }
        if (!query.exec(QStringLiteral("INSERT INTO playlist_import (location) VALUES ") +
                    rows.join(','))) {
            // Without the files there is nothing to resolve: an empty result
            // here is a failure, not a list of unknown files.
            LOG_FAILED_QUERY(query);
            fail("take the files to resolve");
        }
    }

    const bool addUnknownFiles = ok && (flags & ResolveTrackIdFlag::AddUnknownFiles);
    if (addUnknownFiles && !addTracksPrepare()) {
        fail("begin adding the unknown files");
    } else if (addUnknownFiles) {
        // Compares with track_locations and not with visible tracks, so the file of a hidden track
        // counts as known and is neither added nor unhidden here.
        if (!query.exec("SELECT location FROM playlist_import WHERE NOT EXISTS (SELECT "
                        "location FROM track_locations WHERE playlist_import.location = "
                        "track_locations.location)")) {
            LOG_FAILED_QUERY(query);
            fail("find the unknown files");
        }
        const int locationColumn = query.record().indexOf("location");
        while (query.next()) {
            // The result is not looked at: a file that cannot be added is logged in the called
            // method and is simply absent from the ids, without making the whole call fail.
            addTracksAddFile(QFileInfo(query.value(locationColumn).toString()), true);
        }
        // Reached even if the query above failed, because the batch opened by addTracksPrepare has
        // to be closed on each path.
        if (!addTracksFinish(false)) {
            fail("add the unknown files");
        }
    }

    // The row ids of the temporary table rise in the order of insertion, so sorting by them
    // restores the order of files.
    if (ok && query.exec("SELECT library.id FROM playlist_import INNER JOIN track_locations ON "
                         "playlist_import.location = track_locations.location INNER JOIN "
                         "library ON library.location = track_locations.id "
                         "ORDER BY playlist_import.ROWID")) {
        const int idColumn = query.record().indexOf("id");
        while (query.next()) {
            trackIds.append(TrackId(query.value(idColumn)));
        }
        if (trackIds.size() < files.size()) {
            kLogger.debug() << "TrackDAO::getTrackIds(): Found only" << trackIds.size() << "of"
                     << files.size() << "tracks in library";
        }
    } else if (ok) {
        LOG_FAILED_QUERY(query);
        fail("look up the track ids");
    }

    // Also reached when a step after the creation has failed. The table lives as long as the
    // connection, so if it were left behind, the CREATE of the next call would fail.
    if (!query.exec("DROP TABLE IF EXISTS playlist_import")) {
        LOG_FAILED_QUERY(query);
    }
    if (pOk) {
        *pOk = ok;
    }
    return trackIds;
}

// Puts the mark on the whole table. The methods that verify locations then take it off what was
// found, and verifyRemainingTracks or markUnverifiedTracksAsDeleted settles what still carries it.
void TrackDAO::invalidateTrackLocationsInLibrary() {
    QSqlQuery query(m_database);
    if (!query.exec("UPDATE track_locations SET needs_verification = 1")) {
        LOG_FAILED_QUERY(query) << "Couldn't mark tracks in library as needing verification.";
    }
}

// Marks the locations up to lastLocationId except those verified by folder or by path. Rows that
// were inserted later have higher ids and need no check: with a limit of 500, row 501 stays
// unmarked.
void TrackDAO::invalidateTrackLocationsExcept(qint64 lastLocationId,
        const QStringList& verifiedDirectories, const QStringList& verifiedLocations) {
    const FieldEscaper escaper(m_database);
    QSqlQuery query(m_database);
    // The form of arg with two arguments fills both places at once; chained calls would take a
    // "%2" inside a folder name for the second place. The IS NULL tests are needed because NULL
    // NOT IN a filled list is NULL and not true, so such rows would be skipped. IS NOT 1 likewise
    // includes rows whose mark is NULL.
    query.prepare(QStringLiteral("UPDATE track_locations SET needs_verification=1 "
                                 "WHERE needs_verification IS NOT 1 AND id <= :id AND "
                                 "(directory IS NULL OR directory NOT IN (%1)) AND "
                                 "(location IS NULL OR location NOT IN (%2))")
                          .arg(escaper.joinEscapedStrings(verifiedDirectories),
                                  escaper.joinEscapedStrings(verifiedLocations)));
    query.bindValue(":id", lastLocationId);
    if (!query.exec()) {
        LOG_FAILED_QUERY(query) << "Couldn't mark tracks in library as needing verification.";
    }
}

// Gives -1 for an empty table and for a failed query. Used as the limit in
// invalidateTrackLocationsExcept, it makes the condition id <= -1, which no positive id meets.
qint64 TrackDAO::lastTrackLocationId() const {
    QSqlQuery query(m_database);
    if (!query.exec("SELECT MAX(id) FROM track_locations") || !query.next()) {
        LOG_FAILED_QUERY(query) << "Couldn't find the last track location.";
        return -1;
    }
    // MAX over an empty table still returns one row, holding NULL, so a successful next() does not
    // yet mean that there is an id.
    const QVariant id = query.value(0);
    return id.isNull() ? -1 : id.toLongLong();
}

// Also clears fs_deleted, so a file that was missing and has turned up again counts as present.
void TrackDAO::markTrackLocationsAsVerified(const QStringList& locations) {
    const FieldEscaper escaper(m_database);
    QSqlQuery query(m_database);
    // Rows that hold the values already are not written again.
    if (!query.exec(QStringLiteral("UPDATE track_locations SET needs_verification=0, "
                                   "fs_deleted=0 WHERE location IN (%1) AND "
                                   "(needs_verification IS NOT 0 OR fs_deleted IS NOT 0)")
                            .arg(escaper.joinEscapedStrings(locations)))) {
        LOG_FAILED_QUERY(query) << "Couldn't mark track locations as verified.";
    }
}

// Compares the folder itself, so tracks in a subfolder are verified only if that subfolder is in
// the list too. Unlike markTrackLocationsAsVerified, it leaves fs_deleted as it is.
void TrackDAO::markTracksInDirectoriesAsVerified(const QStringList& directories) {
    const FieldEscaper escaper(m_database);
    QSqlQuery query(m_database);
    if (!query.exec(QStringLiteral("UPDATE track_locations SET needs_verification=0 "
                                   "WHERE directory IN (%1) AND needs_verification IS NOT 0")
                            .arg(escaper.joinEscapedStrings(directories)))) {
        LOG_FAILED_QUERY(query) << "Couldn't mark tracks in" << directories.size()
                                << "directories as verified.";
    }
}

// Matches exactly one folder and nothing below it, which is why finish() calls it for each deleted
// folder. An error is logged but not returned, so the caller goes on.
void markTrackLocationsAsDeleted(QSqlDatabase database, const QString& directory) {
    QSqlQuery query(database);
    query.prepare("UPDATE track_locations SET fs_deleted=1 WHERE directory=:directory");
    query.bindValue(":directory", directory);
    if (!query.exec()) {
        LOG_FAILED_QUERY(query) << "Couldn't mark tracks in" << directory << "as deleted.";
    }
}

// Decides for each location that is still marked whether its file is gone, and takes the mark off.
// False means a failed selection or a cancel; after a cancel the rows already handled have their
// result, while the others are still marked. An update that fails is logged and does not stop the
// loop.
bool TrackDAO::verifyRemainingTracks(
        const QStringList& libraryRootDirs, const std::atomic<bool>* pCancel) {
    FwdSqlQuery query(m_database,
            QStringLiteral("SELECT location FROM track_locations WHERE needs_verification = 1"));
    if (!runQuery(query)) {
        return false;
    }
    QSqlQuery update(m_database);
    update.prepare("UPDATE track_locations SET fs_deleted=:fs_deleted, needs_verification=0 "
                   "WHERE location=:location");
    while (query.next()) {
        const QString trackLocation = query.fieldValue(0).toString();
        int fsDeleted = 0;
        bool belowRoot = false;
        for (const QString& rootDir : libraryRootDirs) {
            // A root "/music" must not claim the files of "/music2".
            const QString prefix = rootDir.endsWith('/') ? rootDir : rootDir + QLatin1Char('/');
            if (trackLocation.startsWith(prefix)) {
                belowRoot = true;
                break;
            }
        }
        if (belowRoot) {
            // The scan went through this folder and did not confirm the file.
            fsDeleted = 1;
        } else {
            // The scan did not cover this path, so its silence proves nothing and the disk itself
            // is asked.
            fsDeleted = QFileInfo::exists(trackLocation) ? 0 : 1;
        }
        update.bindValue(":fs_deleted", fsDeleted);
        update.bindValue(":location", trackLocation);
        if (!update.exec()) {
            LOG_FAILED_QUERY(update);
        }
        emit progressVerifyTracksOutside(trackLocation);
        // Tested after the update, so the row at hand is settled before the method returns.
        if (pCancel && pCancel->load()) {
            return false;
        }
    }
    return true;
}

// The ids are collected before the update, because the update clears the very mark that the
// selection looks for. Locations without a library row are marked as deleted too but have no id to
// report.
void TrackDAO::markUnverifiedTracksAsDeleted() {
    QSet<TrackId> trackIds;
    QSqlQuery query(m_database);
    if (query.exec("SELECT library.id as id FROM library INNER JOIN track_locations ON "
                   "track_locations.id=library.location WHERE "
                   "track_locations.needs_verification=1")) {
        const int idColumn = query.record().indexOf("id");
        while (query.next()) {
            trackIds.insert(TrackId(query.value(idColumn)));
        }
    } else {
        LOG_FAILED_QUERY(query) << "Couldn't find unverified tracks";
    }
    emit tracksRemoved(trackIds);
    if (!query.exec("UPDATE track_locations SET fs_deleted=1, needs_verification=0 "
                    "WHERE needs_verification=1")) {
        LOG_FAILED_QUERY(query) << "Couldn't mark unverified tracks as deleted.";
    }
}

// For each track whose file is marked as gone, looks among the added files for one with the same
// name and nearly the same duration. The old row then takes over the new location and so keeps its
// id and its values, while the new row is deleted. False means a cancel, a failed search for
// missing tracks or a failed relocation; a failed candidate query or deletion only skips that
// track.
bool TrackDAO::detectMovedTracks(QSet<TrackId>* pTracksMovedSetOld,
        QSet<TrackId>* pTracksMovedSetNew, const QStringList& addedTracks,
        const std::atomic<bool>* pCancel) {
    if (addedTracks.isEmpty()) {
        return true;
    }
    // The added paths come from the file system: quoted as literals by the
    // driver, so a quote in a file name is just a character.
    // Prepared once the first missing track turns up: the statement names
    // every added track, and a scan that lost nothing needs none of it.
    QSqlQuery newTrackQuery(m_database);
    bool newTrackQueryPrepared = false;

    QSqlQuery deletedTrackQuery(m_database);
    if (!deletedTrackQuery.exec(
                "SELECT library.id as track_id, track_locations.id as location_id, "
                "track_locations.location, filename, duration FROM library INNER JOIN "
                "track_locations ON library.location=track_locations.id WHERE fs_deleted=1")) {
        LOG_FAILED_QUERY(deletedTrackQuery);
        return false;
    }
    const QSqlRecord deletedRecord = deletedTrackQuery.record();
    const int oldTrackIdColumn = deletedRecord.indexOf("track_id");
    const int oldLocationIdColumn = deletedRecord.indexOf("location_id");
    const int oldLocationColumn = deletedRecord.indexOf("location");
    const int filenameColumn = deletedRecord.indexOf("filename");
    const int durationColumn = deletedRecord.indexOf("duration");

    while (deletedTrackQuery.next()) {
        if (pCancel && pCancel->load()) {
            return false;
        }
        const QString oldTrackLocation = deletedTrackQuery.value(oldLocationColumn).toString();
        const QString filename = deletedTrackQuery.value(filenameColumn).toString();
        // Exact: a duration rounded to whole seconds would make the
        // tolerance of one second lopsided.
        const double duration = deletedTrackQuery.value(durationColumn).toDouble();
        kLogger.info() << "detectMovedTracks: Looking for substitute of missing track location" << oldTrackLocation;

        if (!newTrackQueryPrepared) {
            const FieldEscaper escaper(m_database);
            // The comparison of durations is strict: for a track of 200.0 seconds, 200.9 matches
            // but 201.0 does not. The test of fs_deleted keeps out locations that are themselves
            // marked as missing.
            newTrackQuery.prepare(QStringLiteral(
                    "SELECT library.id as track_id, track_locations.id as location_id, "
                    "track_locations.location FROM library INNER JOIN track_locations "
                    "ON library.location=track_locations.id WHERE "
                    "track_locations.location IN (%1) AND filename=:filename AND "
                    "ABS(duration - :duration) < 1 AND fs_deleted=0")
                                          .arg(escaper.joinEscapedStrings(addedTracks)));
            newTrackQueryPrepared = true;
        }
        newTrackQuery.bindValue(":filename", filename);
        newTrackQuery.bindValue(":duration", duration);
        if (!newTrackQuery.exec()) {
            LOG_FAILED_QUERY(newTrackQuery);
            continue;
        }
        const QSqlRecord newRecord = newTrackQuery.record();
        const int newTrackIdColumn = newRecord.indexOf("track_id");
        const int newLocationIdColumn = newRecord.indexOf("location_id");
        const int newLocationColumn = newRecord.indexOf("location");
        int bestScore = 0;
        TrackId newTrackId;
        DbId newTrackLocationId;
        QString newTrackLocation;
        while (newTrackQuery.next()) {
            const QString candidate = newTrackQuery.value(newLocationColumn).toString();
            if (candidate == oldTrackLocation) {
                continue;
            }
            kLogger.info() << "detectMovedTracks: Found potential moved track location:" << candidate;
            // The score is the number of equal characters counted from the end of both paths. For
            // the missing "/music/a/x.mp3", the candidate "/new/a/x.mp3" shares "/a/x.mp3" and
            // scores 8, while "/new/b/x.mp3" shares only "/x.mp3" and scores 6, so the first is
            // chosen.
            int score = 0;
            while (score < candidate.size() && score < oldTrackLocation.size() &&
                    candidate.at(candidate.size() - 1 - score) ==
                            oldTrackLocation.at(oldTrackLocation.size() - 1 - score)) {
                ++score;
            }
            // Strictly greater, so of several candidates with the same score the first one
            // returned by the query wins.
            if (score > bestScore) {
                bestScore = score;
                newTrackId = TrackId(newTrackQuery.value(newTrackIdColumn));
                newTrackLocationId = DbId(newTrackQuery.value(newLocationIdColumn));
                newTrackLocation = candidate;
            }
        }
        if (!newTrackId.isValid()) {
            kLogger.info() << "detectMovedTracks: Found no substitute for missing track location"
                           << oldTrackLocation;
            continue;
        }
        kLogger.info() << "detectMovedTracks: Found moved track location:" << oldTrackLocation << "->"
                       << newTrackLocation;
        const TrackId oldTrackId(deletedTrackQuery.value(oldTrackIdColumn));
        const DbId oldTrackLocationId(deletedTrackQuery.value(oldLocationIdColumn));

        // With its row gone, the new track also drops out of the candidate query, so it cannot be
        // matched to a second missing track later in this loop. If the deletion fails nothing has
        // been changed for this pair, and the loop can go on.
        QSqlQuery deleteNewTrack(m_database);
        deleteNewTrack.prepare("DELETE FROM library WHERE id=:newid");
        deleteNewTrack.bindValue(":newid", newTrackId.toVariant());
        if (!deleteNewTrack.exec()) {
            LOG_FAILED_QUERY(deleteNewTrack);
            continue;
        }
        // Once the new row is gone the old track must take its location,
        // or it would point at nothing: a failure here ends the detection
        // so that the scanner rolls the whole step back.
        QSqlQuery relocateOldTrack(m_database);
        relocateOldTrack.prepare("UPDATE library SET location=:newloc WHERE id=:oldid");
        relocateOldTrack.bindValue(":newloc", newTrackLocationId.toVariant());
        relocateOldTrack.bindValue(":oldid", oldTrackId.toVariant());
        if (!relocateOldTrack.exec()) {
            LOG_FAILED_QUERY(relocateOldTrack);
            return false;
        }
        // Comes last, when the old track no longer refers to this location. A failure is only
        // logged, since the track has its new location by then and just an unused row remains.
        QSqlQuery deleteOldLocation(m_database);
        deleteOldLocation.prepare("DELETE FROM track_locations WHERE id=:id");
        deleteOldLocation.bindValue(":id", oldTrackLocationId.toVariant());
        if (!deleteOldLocation.exec()) {
            LOG_FAILED_QUERY(deleteOldLocation);
        }
        // Both sets are filled only after the relocation, so they hold pairs that were really
        // changed. databaseTracksMoved turns them into signals.
        pTracksMovedSetOld->insert(oldTrackId);
        pTracksMovedSetNew->insert(newTrackId);
    }
    return true;
}

namespace {

// A copy of what the cover search needs from a row, so that the selection can be closed before
// rows are updated. CoverWriter keeps pointers to these objects.
struct CoverlessTrack {
    TrackId trackId;
    QString location;
    QString directory;
    QString album;
};

bool isCancelled(const std::atomic<bool>* pCancel) {
    // A null flag means that the work cannot be cancelled.
    return pCancel && pCancel->load();
}

// The columns are read by position, 0 to 4, so their order matters. Sorting by folder puts the
// tracks of one folder next to each other, which lets them share one listing and one set of loaded
// images.
const char* const kCoverlessTracksSelection =
        "SELECT  library.id,  track_locations.location,  track_locations.directory,  "
        "album,  coverart_source FROM library INNER JOIN track_locations ON "
        "library.location = track_locations.id WHERE coverart_source IS NULL or "
        "coverart_source = 0 ORDER BY track_locations.directory";

// The form for a single row, with the id bound by name. CoverWriter::writeRun builds its own text
// for several rows and has to set the same columns.
const char* const kCoverUpdate =
        "UPDATE library SET   coverart_type=:coverart_type,  "
        "coverart_source=:coverart_source,  coverart_hash=:coverart_hash,  "
        "coverart_location=:coverart_location WHERE id=:track_id";

// The name of the file up to its first ".".
QString fileBaseName(const QString& location) {
    // For "/music/a.b.mp3" the name starts at 7, the first dot is at 8, and mid(7, 1) gives "a".
    // Without a dot the length -1 takes the rest of the text. Without a slash lastIndexOf gives
    // -1, so the name starts at 0.
    const int nameStart = location.lastIndexOf(QLatin1Char('/')) + 1;
    const int dot = location.indexOf(QLatin1Char('.'), nameStart);
    return location.mid(nameStart, dot < 0 ? -1 : dot - nameStart);
}

// A folder's listing for the cover search: its possible covers and the
// paths in it that the listing showed to exist.
struct FolderListing {
    QString folder;
    QList<QFileInfo> files;
    QSet<QString> existing;
};

// Called from several threads at once, so it must touch nothing but the listing it is given.
void listFolder(FolderListing* pListing) {
    const MDir directory(pListing->folder); // its access token while it is read
    pListing->files =
            CoverArtUtils::findPossibleCoversInFolder(pListing->folder, &pListing->existing);
}

// The candidates' folders, in their order, listed a chunk at a time: each
// chunk by this thread and idle threads of the global pool at once, when
// its first folder is reached.
class FolderListings {
  public:
    explicit FolderListings(const QStringList& folders)
            : m_folders(folders) {
    }

    // The listing of the folder at index; taken once each, in order.
    FolderListing take(int index) {
        // With 20 folders, take(0) lists folders 0 to 15 and take(16) lists the remaining 4.
        // take(17) then finds its listing at position 17 - 16 = 1 without any further reading.
        if (index >= m_chunkStart + static_cast<int>(m_chunk.size())) {
            m_chunkStart = index;
            const int count = std::min(kChunk, m_folders.size() - index);
            // The vector gets its full size before the work is shared out, so it does not move its
            // elements while threads write to them. Each index is one element, and the code below
            // expects them to be filled when the parallel call returns.
            m_chunk.assign(static_cast<std::size_t>(count), FolderListing());
            for (int i = 0; i < count; ++i) {
                m_chunk[static_cast<std::size_t>(i)].folder = m_folders.at(index + i);
            }
            tarvo::forEachInParallel(m_chunk.size(), kHelpers,
                    [this](std::size_t i) { listFolder(&m_chunk[i]); });
        }
        // The listing is moved out, so taking the same index a second time would give an emptied
        // one.
        return std::move(m_chunk[static_cast<std::size_t>(index - m_chunkStart)]);
    }

  private:
    static constexpr int kChunk = 16;
    static constexpr int kHelpers = 2;

    const QStringList m_folders;
    std::vector<FolderListing> m_chunk;
    // Position in m_folders of the first element of m_chunk.
    int m_chunkStart = 0;
};

// The image files of the folder of the candidates at hand, each loaded
// once for all of them that choose it while it stays as it was, and which
// of its files exist, from the same listing.
class FolderCovers {
  public:
    void reset(FolderListing listing) {
        // Uses the folder's name before the next line moves it away.
        m_directory = MDir(listing.folder);
        m_folder = std::move(listing.folder);
        // The keys are pointers to entries of the old listing. They have to go before m_files is
        // replaced, or an entry of the new listing could be taken for an old one at the same
        // address.
        m_loaded.clear();
        m_existing = std::move(listing.existing);
        // Access has to be proved again for each folder, by the first listed file that a direct
        // lookup finds.
        m_searchable = false;
        m_files = std::move(listing.files);
    }
    const QString& folder() const {
        return m_folder;
    }
    // As QFileInfo::exists of a file of the folder at the time of its
    // listing. A listed entry is looked up directly only until one has
    // been: the folder may be readable but not searchable.
    bool exists(const QString& location) {
        // Once m_searchable is set, the listing answers for the paths it contains without touching
        // the disk. A path that is not in the listing is still looked up directly each time.
        if (m_searchable && m_existing.contains(location)) {
            return true;
        }
        const bool exists = QFileInfo::exists(location);
        if (exists && m_existing.contains(location)) {
            m_searchable = true;
        }
        return exists;
    }
    // As CoverArtUtils::selectCoverArtForTrackByNames over the files.
    CoverInfoRelative select(const QString& location, const QString& album) {
        // The name is looked at only where there is a choice.
        const QFileInfo* pBest = m_files.isEmpty()
                ? nullptr
                : CoverArtUtils::bestCoverArtByNames(fileBaseName(location), album, m_files);
        if (!pBest) {
            // The source is set although no cover was found, so the row records that a search took
            // place.
            CoverInfoRelative none;
            none.source = CoverInfo::GUESSED;
            return none;
        }
        // Loaded again when the file has changed since.
        const QFileInfo file(pBest->filePath());
        const qint64 size = file.size();
        const QDateTime modified = file.lastModified();
        auto it = m_loaded.find(pBest);
        if (it == m_loaded.end() || it->size != size || it->modified != modified) {
            it = m_loaded.insert(
                    pBest, LoadedCover{CoverArtUtils::coverArtOfImageFile(file), size, modified});
        }
        return it->cover;
    }

  private:
    struct LoadedCover {
        CoverInfoRelative cover;
        qint64 size;
        QDateTime modified;
    };

    QString m_folder;
    MDir m_directory; // the folder's access token while its files are read
    QList<QFileInfo> m_files;
    QHash<const QFileInfo*, LoadedCover> m_loaded;
    QSet<QString> m_existing;
    bool m_searchable = false;
};

// The cover values written into a row.
struct CoverValues {
    int type;
    int source;
    uint hash;
    QString location;

    // QString's own comparison treats a null and an empty text as equal, hence the additional test
    // of isNull().
    bool operator==(const CoverValues& other) const {
        // A null location is written as NULL, an empty one as "".
        return type == other.type && source == other.source && hash == other.hash &&
                location == other.location && location.isNull() == other.location.isNull();
    }
};

// Writes the rows of consecutive tracks with equal cover values by one
// update of all of them; a run that fails is written again row by row, so
// that each failure is logged with its track and the rest are written.
class CoverWriter {
  public:
    // There is no destructor that writes pending rows, so the owner has to call flush() at the
    // end. The set is filled with the tracks whose rows were really updated.
    CoverWriter(const QSqlDatabase& database, QSet<TrackId>* pTracksChanged)
            : m_database(database),
              m_pTracksChanged(pTracksChanged),
              m_single(database, kCoverUpdate),
              m_typeParameter(m_single.parameterIndex(":coverart_type")),
              m_sourceParameter(m_single.parameterIndex(":coverart_source")),
              m_hashParameter(m_single.parameterIndex(":coverart_hash")),
              m_locationParameter(m_single.parameterIndex(":coverart_location")),
              m_trackIdParameter(m_single.parameterIndex(":track_id")) {
    }

    // Adds the track to the current run, which ends when the values or the failure text change or
    // when it has 64 rows. The track is kept by pointer, so it must not move or be destroyed
    // before the flush. failure is compared by address: the same text at another address merely
    // ends the run early.
    void write(const CoverlessTrack& track, CoverValues values, const char* failure) {
        if (!m_pending.isEmpty() && (m_failure != failure || !(m_values == values))) {
            flush();
        }
        if (m_pending.isEmpty()) {
            m_values = std::move(values);
            m_failure = failure;
        }
        m_pending.append(&track);
        if (m_pending.size() == kMaxRun) {
            flush();
        }
    }

    void flush() {
        // A run of one goes straight to the single update, and a longer one does so only if the
        // joint update fails. With nothing pending the loop has nothing to do, so calling flush()
        // at any time is fine.
        if (m_pending.size() > 1 && writeRun()) {
            for (const CoverlessTrack* pTrack : qAsConst(m_pending)) {
                m_pTracksChanged->insert(pTrack->trackId);
            }
        } else {
            for (const CoverlessTrack* pTrack : qAsConst(m_pending)) {
                writeOne(*pTrack);
            }
        }
        m_pending.clear();
    }

  private:
    static constexpr int kMaxRun = 64;

    void writeOne(const CoverlessTrack& track) {
        m_single.bindInt(m_typeParameter, m_values.type);
        m_single.bindInt(m_sourceParameter, m_values.source);
        m_single.bindInt(m_hashParameter, m_values.hash);
        m_single.bindText(m_locationParameter, m_values.location);
        m_single.bind(m_trackIdParameter, track.trackId.toVariant());
        // A track whose update fails is logged and stays out of the changed set, and the caller
        // goes on with the next one.
        if (!m_single.exec()) {
            logFailedStatement(m_single, kCoverUpdate, m_failure, track.location);
            return;
        }
        m_pTracksChanged->insert(track.trackId);
    }

    // The update of the pending rows, each statement prepared once for
    // its number of rows.
    bool writeRun() {
        const int count = m_pending.size();
        // operator[] creates an empty entry for a run length that has not occurred yet, so runs of
        // 3 and of 64 rows each get a statement of their own, which later runs of that length use
        // again.
        std::unique_ptr<SqliteStatement>& pStatement = m_runs[count];
        if (!pStatement) {
            QByteArray sql =
                    "UPDATE library SET coverart_type=?1, coverart_source=?2, "
                    "coverart_hash=?3, coverart_location=?4 WHERE id IN (?5";
            // The first four parameters are the cover values and the ids follow from 5. For 3 rows
            // the list becomes ?5,?6,?7, and the loop below binds the ids at i + 5, which is 5, 6
            // and 7.
            for (int i = 1; i < count; ++i) {
                sql += ",?" + QByteArray::number(i + 5);
            }
            sql += ')';
            pStatement = std::make_unique<SqliteStatement>(m_database, sql.constData());
        }
        // A statement that could not be prepared stays in the map, so it is not prepared again.
        // Runs of that length then fall back on single updates.
        if (!pStatement->isValid()) {
            return false;
        }
        pStatement->bindInt(1, m_values.type);
        pStatement->bindInt(2, m_values.source);
        pStatement->bindInt(3, m_values.hash);
        pStatement->bindText(4, m_values.location);
        for (int i = 0; i < count; ++i) {
            pStatement->bind(i + 5, m_pending.at(i)->trackId.toVariant());
        }
        return pStatement->exec();
    }

    // Only a reference, so the database object passed in has to outlive the writer.
    const QSqlDatabase& m_database;
    QSet<TrackId>* const m_pTracksChanged;
    // Declared before the parameter numbers, because the constructor looks these up in this
    // statement.
    SqliteStatement m_single;
    const int m_typeParameter;
    const int m_sourceParameter;
    const int m_hashParameter;
    const int m_locationParameter;
    const int m_trackIdParameter;
    std::map<int, std::unique_ptr<SqliteStatement>> m_runs;
    QVector<const CoverlessTrack*> m_pending;
    CoverValues m_values{};
    const char* m_failure = nullptr;
};

} // namespace

// Works in two passes: the candidates are read completely, then handled folder by folder. For a
// file that exists, an embedded cover comes first, then an image from its folder, and failing both
// the row is written as searched without a result. The ids of updated rows go into pTracksChanged.
// pCancel and pCommitPoint may be null.
void TrackDAO::detectCoverArtForTracksWithoutCover(const std::atomic<bool>* pCancel,
        QSet<TrackId>* pTracksChanged, const QSet<TrackId>& tracksWithoutEmbeddedCover,
        const CommitPoint* pCommitPoint) {
    // Read forward only on the SQLite handle, as the query layer would.
    const auto logFailedSelection = [](const SqliteStatement& query) {
        kLogger.warning() << "FAILED QUERY [" << kCoverlessTracksSelection << "]" << query.errorText()
                          << "failed looking for tracks with unknown cover art";
    };
    QList<CoverlessTrack> tracksWithoutCover;
    {
        // The surrounding block ends this selection before the updates and commits below begin, so
        // no read is open on the rows that are being changed.
        SqliteStatement query(m_database, QString::fromLatin1(kCoverlessTracksSelection));
        if (!query.isValid()) {
            logFailedSelection(query);
            return;
        }
        while (query.next()) {
            if (isCancelled(pCancel)) {
                return;
            }
            const int source = query.value(4).toInt();
            if (source == static_cast<int>(CoverInfo::USER_SELECTED)) {
                kLogger.warning() << "PROGRAMMING ERROR! detectCoverArtForTracksWithoutCover()"
                                  << "got a USER_SELECTED track. Skipping.";
                continue;
            }
            tracksWithoutCover.append(CoverlessTrack{TrackId(query.value(0)),
                    query.value(1).toString(), query.value(2).toString(),
                    query.value(3).toString()});
        }
        // next() returns false at the end of the rows and on an error alike, and only the error
        // text tells them apart. A list that was cut short by an error is not used.
        if (!query.errorText().isEmpty()) {
            logFailedSelection(query);
            return;
        }
    }

    // The rows are written in runs of equal values, on the SQLite handle.
    CoverWriter writer(m_database, pTracksChanged);
    // Each run of candidates of one folder takes the folder's listing.
    QStringList folders;
    for (const CoverlessTrack& track : qAsConst(tracksWithoutCover)) {
        // Must decide exactly as the comparison in the loop below, including the null text it
        // starts from, so that there is one entry here for each reset there. Directories a, a, b
        // give the list a, b and resets at the first and third track; if the two tests differed,
        // take() would hand out the listing of another folder.
        if (track.directory != (folders.isEmpty() ? QString() : folders.last())) {
            folders.append(track.directory);
        }
    }
    FolderListings listings(folders);
    int nextFolder = 0;
    FolderCovers folderCovers;
    for (const CoverlessTrack& track : qAsConst(tracksWithoutCover)) {
        // The pending rows are written first so that they belong to the transaction that is being
        // committed.
        if (pCommitPoint && pCommitPoint->isDue()) {
            writer.flush();
            pCommitPoint->commit();
        }
        if (isCancelled(pCancel)) {
            break;
        }
        emit progressCoverArt(track.location);
        // Comes before the tests that skip a track, so nextFolder moves on even for a folder whose
        // files are all gone and stays in step with the list.
        if (track.directory != folderCovers.folder()) {
            folderCovers.reset(listings.take(nextFolder++));
        }
        // Nothing is written for a missing file, so its cover source stays unknown and the track
        // is a candidate again the next time.
        if (!folderCovers.exists(track.location)) {
            continue;
        }
        // For these tracks the import has already looked for an embedded cover and found none, so
        // the file is not opened a second time.
        const QImage image = tracksWithoutEmbeddedCover.contains(track.trackId)
                ? QImage()
                : CoverArtUtils::extractEmbeddedCover(QFileInfo(track.location));
        if (!image.isNull()) {
            writer.write(track,
                    CoverValues{static_cast<int>(CoverInfo::METADATA),
                            static_cast<int>(CoverInfo::GUESSED),
                            static_cast<uint>(CoverArtUtils::calculateHash(image)),
                            QString("")},
                    "failed to write metadata cover");
            continue;
        }
        // The folder's images are consulted only when the file itself has no cover. A result
        // without an image is written as well, with its source set.
        CoverInfoRelative cover = folderCovers.select(track.location, track.album);
        writer.write(track,
                CoverValues{static_cast<int>(cover.type), static_cast<int>(cover.source),
                        static_cast<uint>(cover.hash), std::move(cover.coverLocation)},
                "failed to write file or none cover");
    }
    // What was looked at before a cancel is written too.
    writer.flush();
}
