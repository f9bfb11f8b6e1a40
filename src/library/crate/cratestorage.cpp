/*
 * Translates crate reads and changes into SQL and returns flags, ids or cursors over the rows.
 * Except for repairDatabase(), which works on the connection passed in, the queries run on
 * m_database, so connectDatabase() has to come first; it also creates the view behind the summary
 * reads. A failed read gives false, 0 or a default-constructed cursor, so a failed count looks
 * like an empty table. Changes stop at the first failing statement and leave earlier ones in
 * effect, so the caller's transaction must be rolled back on false.
 */
#include "library/crate/cratestorage.h"

#include <QStringList>

#include "library/crate/crateschema.h"
#include "library/dao/queryutil.h"
#include "util/db/dbconnection.h"
#include "util/db/fieldescaper.h"
#include "util/db/fwdsqlquery.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("CrateStorage");

const QString LIBRARY_TABLE = QStringLiteral("library");
const QString LIBRARYTABLE_ID = QStringLiteral("id");
const QString LIBRARYTABLE_DURATION = QStringLiteral("duration");
const QString LIBRARYTABLE_TARVO_DELETED = QStringLiteral("tarvo_deleted");

// LEFT JOIN keeps crates without any tracks, which then appear with NULL track columns.
const QString kCrateTracksJoin =
        QStringLiteral("LEFT JOIN %3 ON %3.%4=%1.%2")
                .arg(CRATE_TABLE, CRATETABLE_ID, CRATE_TRACKS_TABLE, CRATETRACKSTABLE_CRATEID);

// Builds on the join above, because the library row is reached through crate_tracks.track_id.
const QString kLibraryTracksJoin = kCrateTracksJoin +
        QStringLiteral(" LEFT JOIN %3 ON %3.%4=%1.%2")
                .arg(CRATE_TRACKS_TABLE, CRATETRACKSTABLE_TRACKID, LIBRARY_TABLE, LIBRARYTABLE_ID);

// Counts only tracks whose tarvo_deleted is 0. COUNT skips NULL, so an empty crate, whose joined
// columns are NULL, gets 0. With visible tracks of 200 and 100 seconds and a hidden one of 50, the
// view shows a count of 2 and a duration of 300.
const QString kCrateSummaryViewSelect =
        QStringLiteral(
                "SELECT %1.*,"
                "COUNT(CASE %2.%4 WHEN 0 THEN 1 ELSE NULL END) AS %5,"
                "SUM(CASE %2.%4 WHEN 0 THEN %2.%3 ELSE 0 END) AS %6 "
                "FROM %1")
                .arg(CRATE_TABLE, LIBRARY_TABLE, LIBRARYTABLE_DURATION,
                        LIBRARYTABLE_TARVO_DELETED, CRATETABLE_TRACK_COUNT,
                        CRATETABLE_TRACK_DURATION);

// GROUP BY the crate id folds the joined rows into one per crate. A temporary view belongs to its
// connection, so it has to be created again for each new one.
const QString kCrateSummaryViewQuery =
        QStringLiteral("CREATE TEMPORARY VIEW IF NOT EXISTS %1 AS %2 %3 GROUP BY %4.%5")
                .arg(CRATE_SUMMARY_VIEW, kCrateSummaryViewSelect, kLibraryTracksJoin,
                        CRATE_TABLE, CRATETABLE_ID);

// Runs a statement that changes rows; -1 when it failed, else the count.
int execChange(const QSqlDatabase& database, const QString& statement) {
    FwdSqlQuery query(database, statement);
    if (!query.execPrepared()) {
        return -1;
    }
    return query.numRowsAffected();
}

} // namespace

// Removes or corrects bad rows step by step. The order matters: crates are deleted first so that
// their track rows count as orphans further down. A failed step yields -1, which the > 0 tests
// skip, and the next step still runs.
void CrateStorage::repairDatabase(QSqlDatabase database) {
    // Crates without a name cannot be shown or selected.
    const int emptyNames = execChange(database,
            QStringLiteral("DELETE FROM %1 WHERE %2 IS NULL OR TRIM(%2)=''")
                    .arg(CRATE_TABLE, CRATETABLE_NAME));
    if (emptyNames > 0) {
        kLogger.warning() << "Deleted" << emptyNames << "crates with empty names";
    }
    // Any stored number other than 0 and 1 is reset to 0, so a crate with 2 in locked becomes
    // unlocked.
    for (const QString& column : {CRATETABLE_LOCKED, CRATETABLE_AUTODJ_SOURCE}) {
        const int fixed = execChange(database,
                QStringLiteral("UPDATE %1 SET %2=0 WHERE %2 NOT IN (0,1)")
                        .arg(CRATE_TABLE, column));
        if (fixed > 0) {
            kLogger.warning() << "Fixed boolean values in table" << CRATE_TABLE
                              << "column" << column << "for" << fixed << "crates";
        }
    }
    const QString orphansTemplate = QStringLiteral("DELETE FROM %1 WHERE %2 NOT IN (SELECT %3 FROM %4)");
    const int orphanCrates = execChange(database,
            orphansTemplate.arg(CRATE_TRACKS_TABLE, CRATETRACKSTABLE_CRATEID,
                    CRATETABLE_ID, CRATE_TABLE));
    if (orphanCrates > 0) {
        kLogger.warning() << "Removed" << orphanCrates << "crate tracks from non-existent crates";
    }
    // Tracks hidden through tarvo_deleted still have a library row and therefore keep their place
    // in the crate.
    const int orphanTracks = execChange(database,
            orphansTemplate.arg(CRATE_TRACKS_TABLE, CRATETRACKSTABLE_TRACKID,
                    LIBRARYTABLE_ID, LIBRARY_TABLE));
    if (orphanTracks > 0) {
        kLogger.warning() << "Removed" << orphanTracks << "library purged tracks from crates";
    }
}

void CrateStorage::connectDatabase(QSqlDatabase database) {
    m_database = database;
    createViews();
}

// Drops this object's copy of the connection, since Qt expects no copies to be in use when a
// connection is removed.
void CrateStorage::disconnectDatabase() {
    m_database = QSqlDatabase();
}

// A failure is only logged; counting and changing crates still work, but the reads that go through
// the view do not.
void CrateStorage::createViews() {
    FwdSqlQuery query(m_database, kCrateSummaryViewQuery);
    if (!query.execPrepared()) {
        kLogger.critical() << "Failed to create database view for crate summaries!";
    }
}

uint CrateStorage::countCrates() const {
    FwdSqlQuery query(m_database, QStringLiteral("SELECT COUNT(*) FROM %1").arg(CRATE_TABLE));
    if (query.execPrepared() && query.next()) {
        return query.fieldValue(0).toUInt();
    }
    return 0;
}

// Counts every membership row, including hidden tracks, so the number can exceed the track_count
// of the summary view.
uint CrateStorage::countCrateTracks(CrateId crateId) const {
    FwdSqlQuery query(m_database,
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=:crateId")
                    .arg(CRATE_TRACKS_TABLE, CRATETRACKSTABLE_CRATEID));
    query.bindValue(":crateId", crateId.toVariant());
    if (query.execPrepared() && query.next()) {
        return query.fieldValue(0).toUInt();
    }
    return 0;
}

// Returns false both for a failed query and for a missing row; in either case the output crate is
// left as it was.
bool CrateStorage::readCrateById(CrateId id, Crate* pCrate) const {
    FwdSqlQuery query(m_database,
            QStringLiteral("SELECT * FROM %1 WHERE %2=:id").arg(CRATE_TABLE, CRATETABLE_ID));
    query.bindValue(":id", id.toVariant());
    if (!query.execPrepared()) {
        return false;
    }
    CrateSelectResult crates(std::move(query));
    Crate crate;
    // The local crate takes the row when the caller passes no output, so an existence check
    // follows the same path.
    if (!crates.populateNext(pCrate ? pCrate : &crate)) {
        kLogger.warning() << "Crate not found by id:" << id;
        return false;
    }
    // A second row is only reported; the output keeps the first one.
    if (crates.next()) {
        kLogger.warning() << "Ambiguous crate id:" << id;
    }
    return true;
}

// Serves as a test for free names too, so a missing crate is an ordinary result and logged at
// debug level.
bool CrateStorage::readCrateByName(const QString& name, Crate* pCrate) const {
    FwdSqlQuery query(m_database,
            QStringLiteral("SELECT * FROM %1 WHERE %2=:name").arg(CRATE_TABLE, CRATETABLE_NAME));
    query.bindValue(":name", name);
    if (!query.execPrepared()) {
        return false;
    }
    CrateSelectResult crates(std::move(query));
    Crate crate;
    if (!crates.populateNext(pCrate ? pCrate : &crate)) {
        kLogger.debug() << "Crate not found by name:" << name;
        return false;
    }
    if (crates.next()) {
        kLogger.warning() << "Ambiguous crate name:" << name;
    }
    return true;
}

bool CrateStorage::readCrateSummaryById(CrateId id, CrateSummary* pCrateSummary) const {
    FwdSqlQuery query(m_database,
            QStringLiteral("SELECT * FROM %1 WHERE %2=:id")
                    .arg(CRATE_SUMMARY_VIEW, CRATETABLE_ID));
    query.bindValue(":id", id.toVariant());
    if (!query.execPrepared()) {
        return false;
    }
    CrateSummarySelectResult summaries(std::move(query));
    CrateSummary summary;
    if (!summaries.populateNext(pCrateSummary ? pCrateSummary : &summary)) {
        kLogger.warning() << "Crate summary not found by id:" << id;
        return false;
    }
    if (summaries.next()) {
        kLogger.warning() << "Ambiguous crate id:" << id;
    }
    return true;
}

CrateSummarySelectResult CrateStorage::selectCrateSummaries() const {
    FwdSqlQuery query(m_database,
            tarvo::DbConnection::collateLexicographically(
                    QStringLiteral("SELECT * FROM %1 ORDER BY %2")
                            .arg(CRATE_SUMMARY_VIEW, CRATETABLE_NAME)));
    if (query.execPrepared()) {
        return CrateSummarySelectResult(std::move(query));
    }
    return CrateSummarySelectResult();
}

// Lists all crates, with track_count holding how many of the given tracks each contains: for
// tracks 3, 5 and 8 and a crate with 5, 8 and 9 it is 2. Hidden tracks count as well because
// library is not joined. The constant 0 supplies the track_duration column that
// CrateSummaryQueryFields looks up.
CrateSummarySelectResult CrateStorage::selectCratesWithTrackCount(
        const QList<TrackId>& trackIds) const {
    FwdSqlQuery query(m_database,
            QStringLiteral(
                    "SELECT *, (    SELECT COUNT(*) FROM %1 WHERE %2.%3 = %1.%4 and "
                    "%1.%5 in (%9) ) AS %6, 0 as %7 FROM %2 ORDER BY %8")
                    .arg(CRATE_TRACKS_TABLE, CRATE_TABLE, CRATETABLE_ID,
                            CRATETRACKSTABLE_CRATEID, CRATETRACKSTABLE_TRACKID,
                            CRATETABLE_TRACK_COUNT, CRATETABLE_TRACK_DURATION,
                            CRATETABLE_NAME, joinTrackIds(trackIds)));
    if (query.execPrepared()) {
        return CrateSummarySelectResult(std::move(query));
    }
    return CrateSummarySelectResult();
}

CrateTrackSelectResult CrateStorage::selectCrateTracksSorted(CrateId crateId) const {
    FwdSqlQuery query(m_database,
            QStringLiteral("SELECT * FROM %1 WHERE %2=:crateId ORDER BY %3")
                    .arg(CRATE_TRACKS_TABLE, CRATETRACKSTABLE_CRATEID,
                            CRATETRACKSTABLE_TRACKID));
    query.bindValue(":crateId", crateId.toVariant());
    if (query.execPrepared()) {
        return CrateTrackSelectResult(std::move(query));
    }
    return CrateTrackSelectResult();
}

// The order by crate id is relied on: CrateFeature runs a binary search over the ids read from
// this cursor.
CrateTrackSelectResult CrateStorage::selectTrackCratesSorted(TrackId trackId) const {
    FwdSqlQuery query(m_database,
            QStringLiteral("SELECT * FROM %1 WHERE %2=:trackId ORDER BY %3")
                    .arg(CRATE_TRACKS_TABLE, CRATETRACKSTABLE_TRACKID,
                            CRATETRACKSTABLE_CRATEID));
    query.bindValue(":trackId", trackId.toVariant());
    if (query.execPrepared()) {
        return CrateTrackSelectResult(std::move(query));
    }
    return CrateTrackSelectResult();
}

// A track in two matching crates is returned twice, once with each crate id.
CrateTrackSelectResult CrateStorage::selectTracksSortedByCrateNameLike(
        const QString& crateNameLike) const {
    FwdSqlQuery query(m_database,
            QStringLiteral("SELECT %1,%2 FROM %3 JOIN %4 ON %5 = %6 WHERE %7 "
                           "LIKE :crateNameLike ORDER BY %1")
                    .arg(CRATETRACKSTABLE_TRACKID, CRATETRACKSTABLE_CRATEID,
                            CRATE_TRACKS_TABLE, CRATE_TABLE, CRATETABLE_ID,
                            CRATETRACKSTABLE_CRATEID, CRATETABLE_NAME));
    // Binding the pattern keeps quotes in the name from ending the SQL text; the added wildcards
    // match it anywhere, so "ous" finds "House".
    query.bindValue(":crateNameLike", QStringLiteral("%") + crateNameLike + QStringLiteral("%"));
    if (query.execPrepared()) {
        return CrateTrackSelectResult(std::move(query));
    }
    return CrateTrackSelectResult();
}

// The result is plain SQL text with nothing left to bind, so the pattern is escaped into a
// literal. DISTINCT gives each track once, unlike the cursor version above.
QString CrateStorage::formatTrackIdsByCrateNameLikeQuery(const QString& crateNameLike) const {
    const FieldEscaper escaper(m_database);
    // All values go into one arg() call, so a % followed by a digit in the search text is not
    // taken for a placeholder.
    return QStringLiteral("SELECT DISTINCT %1 FROM %2 JOIN %3 ON %4=%5 WHERE %6 LIKE %7 ORDER BY %1")
            .arg(CRATETRACKSTABLE_TRACKID, CRATE_TRACKS_TABLE, CRATE_TABLE,
                    CRATETRACKSTABLE_CRATEID, CRATETABLE_ID, CRATETABLE_NAME,
                    escaper.escapeString(QStringLiteral("%") + crateNameLike +
                            QStringLiteral("%")));
}

// The row id is written into the text directly and needs no quoting.
QString CrateStorage::formatCrateTrackIdsSubselect(CrateId crateId) {
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3=%4")
            .arg(CRATETRACKSTABLE_TRACKID, CRATE_TRACKS_TABLE,
                    CRATETRACKSTABLE_CRATEID, crateId.toString());
}

// Runs one query per track; the set merges repeated crates. Track 1 in crates 4 and 7 and track 2
// in crate 7 give {4, 7}.
QSet<CrateId> CrateStorage::collectCrateIdsOfTracks(const QList<TrackId>& trackIds) const {
    QSet<CrateId> crateIds;
    for (const TrackId& trackId : trackIds) {
        CrateTrackSelectResult crateTracks(selectTrackCratesSorted(trackId));
        while (crateTracks.next()) {
            crateIds.insert(crateTracks.crateId());
        }
    }
    return crateIds;
}

// Accepts only a crate that has no id yet, because the database assigns it. Whether the name is
// already taken is not checked here; CrateFeature looks it up beforehand.
bool CrateStorage::insertCrate(const Crate& crate, CrateId* pInsertedId) {
    if (crate.getId().isValid()) {
        kLogger.warning() << "Cannot insert crate with a valid id:" << crate.getId();
        return false;
    }
    FwdSqlQuery query(m_database,
            QStringLiteral("INSERT INTO %1 (%2,%3,%4) VALUES (:name,:locked,:autoDjSource)")
                    .arg(CRATE_TABLE, CRATETABLE_NAME, CRATETABLE_LOCKED,
                            CRATETABLE_AUTODJ_SOURCE));
    query.bindValue(":name", crate.getName());
    query.bindValue(":locked", QVariant(crate.isLocked()));
    query.bindValue(":autoDjSource", QVariant(crate.isAutoDjSource()));
    if (!query.execPrepared() || query.numRowsAffected() < 1) {
        return false;
    }
    if (pInsertedId) {
        *pInsertedId = CrateId(query.lastInsertId());
    }
    return true;
}

// Rewrites the name and both flags together, so the crate should have been read from the database
// first; a freshly built one would overwrite the stored flags.
bool CrateStorage::updateCrate(const Crate& crate) {
    if (!crate.getId().isValid()) {
        kLogger.warning() << "Cannot update crate without a valid id";
        return false;
    }
    FwdSqlQuery query(m_database,
            QStringLiteral("UPDATE %1 SET %2=:name,%3=:locked,%4=:autoDjSource WHERE %5=:id")
                    .arg(CRATE_TABLE, CRATETABLE_NAME, CRATETABLE_LOCKED,
                            CRATETABLE_AUTODJ_SOURCE, CRATETABLE_ID));
    query.bindValue(":id", crate.getId().toVariant());
    query.bindValue(":name", crate.getName());
    query.bindValue(":locked", QVariant(crate.isLocked()));
    query.bindValue(":autoDjSource", QVariant(crate.isAutoDjSource()));
    if (!query.execPrepared()) {
        return false;
    }
    // SQLite counts matched rows even when the values stay the same, so 0 means that no crate has
    // this id.
    const int rows = query.numRowsAffected();
    if (rows > 1) {
        kLogger.warning() << "Updated multiple crates with the same id" << crate.getId();
        return true;
    }
    if (rows < 1) {
        kLogger.warning() << "Cannot update non-existent crate with id" << crate.getId();
        return false;
    }
    return true;
}

// Membership rows go first, then the crate itself. If the second step returns false, the first has
// already run and only a rollback brings the rows back.
bool CrateStorage::deleteCrate(CrateId crateId) {
    if (!crateId.isValid()) {
        kLogger.warning() << "Cannot delete crate without a valid id";
        return false;
    }
    {
        FwdSqlQuery query(m_database,
                QStringLiteral("DELETE FROM %1 WHERE %2=:id")
                        .arg(CRATE_TRACKS_TABLE, CRATETRACKSTABLE_CRATEID));
        query.bindValue(":id", crateId.toVariant());
        if (!query.execPrepared()) {
            return false;
        }
        // Having no membership rows is not an error; the crate is still deleted.
        if (query.numRowsAffected() <= 0) {
            kLogger.debug() << "Deleting empty crate with id" << crateId;
        }
    }
    FwdSqlQuery query(m_database,
            QStringLiteral("DELETE FROM %1 WHERE %2=:id").arg(CRATE_TABLE, CRATETABLE_ID));
    query.bindValue(":id", crateId.toVariant());
    if (!query.execPrepared()) {
        return false;
    }
    const int rows = query.numRowsAffected();
    if (rows > 1) {
        kLogger.warning() << "Deleted multiple crates with the same id" << crateId;
        return true;
    }
    if (rows < 1) {
        kLogger.warning() << "Cannot delete non-existent crate with id" << crateId;
        return false;
    }
    return true;
}

// OR IGNORE turns a conflict with a uniqueness constraint into zero changed rows instead of an
// error, so such a track does not stop the rest.
bool CrateStorage::addCrateTracks(CrateId crateId, const QList<TrackId>& trackIds) {
    return execForCrateTracks(crateId, trackIds,
            QStringLiteral("INSERT OR IGNORE INTO %1 (%2, %3) VALUES (:crateId,:trackId)"),
            "not added to crate");
}

bool CrateStorage::removeCrateTracks(CrateId crateId, const QList<TrackId>& trackIds) {
    return execForCrateTracks(crateId, trackIds,
            QStringLiteral("DELETE FROM %1 WHERE %2=:crateId AND %3=:trackId"),
            "not removed from crate");
}

// The template must use %1 for the table, %2 for the crate column and %3 for the track column, and
// name its bindings :crateId and :trackId. An empty list returns true without running anything.
bool CrateStorage::execForCrateTracks(CrateId crateId, const QList<TrackId>& trackIds,
        const QString& statementTemplate, const char* unchangedText) {
    FwdSqlQuery query(m_database,
            statementTemplate.arg(CRATE_TRACKS_TABLE, CRATETRACKSTABLE_CRATEID,
                    CRATETRACKSTABLE_TRACKID));
    // Bound once; the loop replaces only :trackId between executions of the same statement.
    query.bindValue(":crateId", crateId.toVariant());
    for (const TrackId& trackId : trackIds) {
        query.bindValue(":trackId", trackId.toVariant());
        if (!query.execPrepared()) {
            return false;
        }
        if (query.numRowsAffected() == 0) {
            kLogger.debug() << "Track" << trackId << unchangedText << crateId;
        }
    }
    return true;
}

// A track that is in no crate matches no row and is not an error.
bool CrateStorage::removeTracksFromAllCrates(const QList<TrackId>& trackIds) {
    FwdSqlQuery query(m_database,
            QStringLiteral("DELETE FROM %1 WHERE %2=:trackId")
                    .arg(CRATE_TRACKS_TABLE, CRATETRACKSTABLE_TRACKID));
    for (const TrackId& trackId : trackIds) {
        query.bindValue(":trackId", trackId.toVariant());
        if (!query.execPrepared()) {
            return false;
        }
    }
    return true;
}
