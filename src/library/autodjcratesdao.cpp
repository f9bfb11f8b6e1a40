/*
 * Picks random tracks for the Auto DJ queue from the crates marked as sources. getRandomTrackId()
 * builds, once, a temporary table with one row per candidate and a view of those neither queued
 * nor on a deck, then connects slots that keep the counts current as crates, playlists, play
 * counts and decks change. It draws from the front of the view, or from the queue when the view is
 * empty. A separate method draws from the whole library without the table. SQLite keeps temporary
 * objects private to their connection, so the queries go through m_database.
 */
#include "library/autodjcratesdao.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QTime>
#include <QVariant>

#include <cstdlib>

#include "library/crate/crate.h"
#include "library/dao/playlistdao.h"
#include "library/dao/queryutil.h"
#include "library/trackcollection.h"
#include "mixer/playerinfo.h"
#include "mixer/playermanager.h"
#include "track/track.h"
#include "library/dao/scopedtransaction.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("AutoDJCratesDAO");

const ConfigKey kUseIgnoreTimeKey(QStringLiteral("[Auto DJ]"), QStringLiteral("UseIgnoreTime"));
const ConfigKey kMinimumAvailableKey(
        QStringLiteral("[Auto DJ]"), QStringLiteral("MinimumAvailable"));
const ConfigKey kIgnoreTimeKey(QStringLiteral("[Auto DJ]"), QStringLiteral("IgnoreTime"));

// A percentage, not a number of tracks: with 50 active tracks the default keeps at least 10 of
// them in the draw.
constexpr int kMinimumAvailableDefault = 20;

const QString kNoRandomTrack = QStringLiteral("No random track available for Auto DJ");

// Every track of a source crate, one row each, with the number of source
// crates that hold it; deleted library tracks are left out.
const QString kFillStatement = QStringLiteral(
        "INSERT INTO temp_autodj_crates (track_id, craterefs, timesplayed, autodjrefs, "
        "lastplayed) SELECT crate_tracks.%1 , COUNT (*), library.%2, 0, \"\" FROM "
        "crate_tracks, library WHERE crate_tracks.%4 IN (SELECT %5 FROM crates WHERE %6 = "
        "1) AND crate_tracks.%1 = library.%7 AND library.%3 == 0 GROUP BY "
        "crate_tracks.%1, library.%2")
                                       .arg("track_id",
                                               "timesplayed",
                                               "tarvo_deleted",
                                               "crate_id",
                                               "id",
                                               "autodj_source",
                                               "id");

// The number of entries of the track in the Auto DJ queue playlists. The
// row keeps its other columns (a replaced row would lose its last-played
// time), and a track that left the queue drops back to 0.
const QString kQueueReferencesExpression = QStringLiteral(
        "(SELECT COUNT(*) FROM PlaylistTracks WHERE PlaylistTracks.track_id = "
        "temp_autodj_crates.track_id AND PlaylistTracks.playlist_id IN (SELECT id FROM "
        "Playlists WHERE hidden = %1))")
                                                   .arg(PlaylistDAO::PLHT_AUTODJ);

// The number of source crates that hold the track of the row.
const QString kCrateReferencesExpression = QStringLiteral(
        "(SELECT COUNT(*) FROM crate_tracks WHERE crate_tracks.track_id = "
        "temp_autodj_crates.track_id AND crate_tracks.crate_id IN (SELECT id FROM crates "
        "WHERE autodj_source = 1))");

// Builds the statement that writes the newest set log date of a track into lastplayed. The insert
// replaces the whole row, so the inner SELECT carries craterefs, timesplayed and autodjrefs over,
// in the order of the column list. A track without a set log entry yields no row and is left
// alone. trackCondition is empty or an AND clause that ends in a space, as the next AND follows it
// directly.
QString lastPlayedStatement(const QString& trackCondition) {
    return QStringLiteral(
            "INSERT OR REPLACE INTO temp_autodj_crates (track_id, craterefs, timesplayed, "
            "autodjrefs, lastplayed) SELECT * FROM (SELECT PlaylistTracks.%1, craterefs, "
            "timesplayed, autodjrefs, MAX(%3) AS newlastplayed FROM PlaylistTracks, "
            "temp_autodj_crates WHERE PlaylistTracks.%2 IN (SELECT %4 FROM Playlists WHERE "
            "%5 = %6) %7AND PlaylistTracks.%1 = temp_autodj_crates.track_id GROUP BY "
            "PlaylistTracks.%1) WHERE newlastplayed != \"\"")
            .arg("track_id",
                    "playlist_id",
                    "pl_datetime_added",
                    "id",
                    "hidden",
                    QString::number(PlaylistDAO::PLHT_SETLOG),
                    trackCondition);
}

// Runs a statement with named values; false (logged) when it fails.
bool execBound(QSqlQuery* pQuery,
        const QString& statement,
        std::initializer_list<std::pair<const char*, QVariant>> values) {
    pQuery->prepare(statement);
    for (const auto& value : values) {
        pQuery->bindValue(value.first, value.second);
    }
    if (!pQuery->exec()) {
        LOG_FAILED_QUERY(*pQuery);
        return false;
    }
    return true;
}

// Runs a statement that draws one track id among the first :active rows;
// invalid when it fails or finds none.
TrackId drawTrackId(QSqlQuery* pQuery, const QString& statement, int pool) {
    // Both callers use :active as the divisor in RANDOM() % :active, so pool must be at least 1:
    // in SQLite a remainder by 0 is NULL, which is no usable offset.
    if (!execBound(pQuery, statement, {{":active", pool}})) {
        return TrackId();
    }
    if (!pQuery->next()) {
        kLogger.debug() << kNoRandomTrack;
        return TrackId();
    }
    return TrackId(pQuery->value(0));
}

} // namespace

// Only stores its arguments and runs no query; the table comes with
// createAndConnectAutoDjCratesDatabase().
AutoDJCratesDAO::AutoDJCratesDAO(int autoDjPlaylistId,
        TrackCollection* pTrackCollection,
        const QSqlDatabase& database,
        UserSettingsPointer pConfig)
        : m_autoDjPlaylistId(autoDjPlaylistId),
          m_pTrackCollection(pTrackCollection),
          m_database(database),
          m_pConfig(std::move(pConfig)),
          m_bAutoDjCratesDbCreated(false),
          m_bUseIgnoreTime(false) {
}

AutoDJCratesDAO::~AutoDJCratesDAO() {
    // The temporary objects would outlive this object on the connection
    // and stop the next owner from creating them.
    if (m_bAutoDjCratesDbCreated && m_database.isOpen()) {
        // The view selects from the table, so it goes first. A failed drop is logged and does not
        // stop the other one.
        QSqlQuery query(m_database);
        if (!query.exec("DROP VIEW IF EXISTS temp_autodj_activetracks")) {
            LOG_FAILED_QUERY(query);
        }
        if (!query.exec("DROP TABLE IF EXISTS temp_autodj_crates")) {
            LOG_FAILED_QUERY(query);
        }
    }
}

// Runs at the start of each getRandomTrackId() and has two jobs: build everything once, and
// rebuild the view when the UseIgnoreTime setting has changed since. The build is one transaction
// and sets m_bAutoDjCratesDbCreated as its last step; a return on the way leaves it false, and the
// next call starts again.
void AutoDJCratesDAO::createAndConnectAutoDjCratesDatabase() {
    const bool useIgnoreTime = m_pConfig->getValue<bool>(kUseIgnoreTimeKey, false);
    if (!m_bAutoDjCratesDbCreated) {
        m_bUseIgnoreTime = useIgnoreTime;
    } else if (useIgnoreTime != m_bUseIgnoreTime) {
        ScopedTransaction transaction(m_database);
        QSqlQuery query(m_database);
        // Only the sort order of the view depends on the setting, so the table and its counts
        // stay. If a step fails, m_bUseIgnoreTime keeps the old value, still differs from the
        // setting, and the next call tries again.
        if (!query.exec("DROP VIEW IF EXISTS temp_autodj_activetracks")) {
            LOG_FAILED_QUERY(query);
        } else if (createActiveTracksView(useIgnoreTime) && transaction.commit()) {
            m_bUseIgnoreTime = useIgnoreTime;
        }
    }
    if (m_bAutoDjCratesDbCreated) {
        return;
    }

    ScopedTransaction transaction(m_database);
    if (!transaction.isActive()) {
        return;
    }
    QSqlQuery query(m_database);
    // UNIQUE on track_id is what lets INSERT OR REPLACE overwrite a row instead of adding a second
    // one. craterefs counts source crates, and a row is dropped when it reaches 0. autodjrefs
    // counts queue entries plus decks, and the track can be drawn from the view while it is 0.
    if (!query.exec("CREATE TEMP TABLE temp_autodj_crates (track_id INTEGER UNIQUE, "
                    "craterefs INTEGER, timesplayed INTEGER, autodjrefs INTEGER, "
                    "lastplayed DATETIME)")) {
        LOG_FAILED_QUERY(query);
        return;
    }
    if (!query.exec(kFillStatement)) {
        LOG_FAILED_QUERY(query);
        return;
    }
    // The fill leaves autodjrefs at 0, so these updates have to follow it; they correct existing
    // rows and add none.
    if (!updateAutoDjPlaylistReferences() || !updateLastPlayedDateTime() ||
            !createActiveTracksView(m_bUseIgnoreTime)) {
        return;
    }
    // Collected in locals and handed to the members after the commit, so that a failed build, when
    // repeated, does not append the same ids twice.
    QList<int> setLogPlaylistIds;
    if (!execBound(&query,
                QStringLiteral("SELECT id FROM Playlists WHERE hidden = :hidden"),
                {{":hidden", PlaylistDAO::PLHT_SETLOG}})) {
        return;
    }
    while (query.next()) {
        setLogPlaylistIds.append(query.value(0).toInt());
    }
    QSet<CrateId> sourceCrateIds;
    if (!query.exec("SELECT id FROM crates WHERE autodj_source = 1")) {
        LOG_FAILED_QUERY(query);
        return;
    }
    while (query.next()) {
        sourceCrateIds.insert(CrateId(query.value(0)));
    }
    if (!transaction.commit()) {
        return;
    }
    m_setLogPlaylistIds.append(setLogPlaylistIds);
    m_sourceCrateIds = sourceCrateIds;

    TrackCollection* pCollection = m_pTrackCollection;
    // The slots change the table, so they are connected after it is committed. They must be
    // connected just once: a second connection would run each slot twice and count a load or a
    // queue entry double.
    connect(&pCollection->getTrackDAO(),
            &TrackDAO::trackDirty,
            this,
            &AutoDJCratesDAO::slotTrackDirty);
    connect(pCollection,
            &TrackCollection::crateInserted,
            this,
            &AutoDJCratesDAO::slotCrateInserted);
    connect(pCollection,
            &TrackCollection::crateUpdated,
            this,
            &AutoDJCratesDAO::slotCrateUpdated);
    connect(pCollection,
            &TrackCollection::crateDeleted,
            this,
            &AutoDJCratesDAO::slotCrateDeleted);
    connect(pCollection,
            &TrackCollection::crateTracksChanged,
            this,
            &AutoDJCratesDAO::slotCrateTracksChanged);
    PlaylistDAO* pPlaylists = &pCollection->getPlaylistDAO();
    connect(pPlaylists, &PlaylistDAO::added, this, &AutoDJCratesDAO::slotPlaylistAdded);
    connect(pPlaylists, &PlaylistDAO::deleted, this, &AutoDJCratesDAO::slotPlaylistDeleted);
    connect(pPlaylists,
            &PlaylistDAO::trackAdded,
            this,
            &AutoDJCratesDAO::slotPlaylistTrackAdded);
    connect(pPlaylists,
            &PlaylistDAO::trackRemoved,
            this,
            &AutoDJCratesDAO::slotPlaylistTrackRemoved);
    PlayerInfo* pPlayerInfo = &PlayerInfo::instance();
    connect(pPlayerInfo,
            &PlayerInfo::trackLoaded,
            this,
            &AutoDJCratesDAO::slotPlayerInfoTrackLoaded);
    connect(pPlayerInfo,
            &PlayerInfo::trackUnloaded,
            this,
            &AutoDJCratesDAO::slotPlayerInfoTrackUnloaded);
    m_bAutoDjCratesDbCreated = true;
}

// The order of the view decides which tracks can be drawn, since getRandomTrackId() picks from its
// first rows. Normally the least played come first and lastplayed breaks ties. With the ignore
// time lastplayed counts alone, so a track played often but long ago is ahead of one played once
// an hour ago. A view is evaluated on each read, so a track is back as soon as its autodjrefs
// returns to 0.
bool AutoDJCratesDAO::createActiveTracksView(bool useIgnoreTime) {
    QSqlQuery query(m_database);
    const QString statement = QStringLiteral(
            "CREATE TEMP VIEW temp_autodj_activetracks AS SELECT * FROM temp_autodj_crates "
            "WHERE autodjrefs = 0 ORDER BY %1lastplayed")
                                      .arg(useIgnoreTime ? QString()
                                                         : QStringLiteral("timesplayed, "));
    if (!query.exec(statement)) {
        LOG_FAILED_QUERY(query);
        return false;
    }
    return true;
}

// Recounts autodjrefs for the whole table: the queue entries are set outright, then each deck adds
// 1 to the track it holds. A track queued once and loaded on two decks ends at 1 + 2 = 3. The
// first statement overwrites the old value, so repeated calls do not add up.
bool AutoDJCratesDAO::updateAutoDjPlaylistReferences() {
    QSqlQuery query(m_database);
    if (!query.exec(QStringLiteral("UPDATE temp_autodj_crates SET autodjrefs = ") +
                kQueueReferencesExpression)) {
        LOG_FAILED_QUERY(query);
        return false;
    }
    const int numDecks = static_cast<int>(PlayerManager::numDecks());
    for (int i = 0; i < numDecks; ++i) {
        const TrackPointer pTrack =
                PlayerInfo::instance().getTrackInfo(PlayerManager::deckGroupName(i));
        if (!pTrack) {
            continue;
        }
        // A loaded track from outside the source crates has no row; the update then changes
        // nothing and still succeeds.
        if (!execBound(&query,
                    QStringLiteral("UPDATE temp_autodj_crates SET autodjrefs = autodjrefs + "
                                   "1 WHERE track_id IN (:track_id)"),
                    {{":track_id", pTrack->getId().toVariant()}})) {
            return false;
        }
    }
    return true;
}

// Gives one row the value updateAutoDjPlaylistReferences() would give it, with queue and decks in
// a single statement.
bool AutoDJCratesDAO::updateAutoDjPlaylistReferencesForTrack(TrackId trackId) {
    // The decks count as well: a track that is loaded when it joins the
    // table would otherwise go below 0 when it is ejected.
    QSqlQuery query(m_database);
    return execBound(&query,
            QStringLiteral("UPDATE temp_autodj_crates SET autodjrefs = %1 + :decks WHERE "
                           "track_id = :track_id")
                    .arg(kQueueReferencesExpression),
            {{":decks", countDecksHoldingTrack(trackId)},
                    {":track_id", trackId.toVariant()}});
}

bool AutoDJCratesDAO::updateLastPlayedDateTime() {
    QSqlQuery query(m_database);
    if (!query.exec(lastPlayedStatement(QString()))) {
        LOG_FAILED_QUERY(query);
        return false;
    }
    return true;
}

bool AutoDJCratesDAO::updateLastPlayedDateTimeForTrack(TrackId trackId) {
    QSqlQuery query(m_database);
    return execBound(&query,
            lastPlayedStatement(QStringLiteral("AND PlaylistTracks.track_id = :track_id ")),
            {{":track_id", trackId.toVariant()}});
}

// Adds a crate that has just become a source. Existing rows get craterefs + 1 before the missing
// tracks are inserted with 1; the other way round the new rows would be raised as well. If the
// crate holds A, already at 1, and B, not yet in the table, A ends at 2 and B at 1. A second call
// for the same crate would count it again, so callers check first that it is new.
void AutoDJCratesDAO::updateAutoDjCrate(CrateId crateId) {
    ScopedTransaction transaction(m_database);
    if (!transaction.isActive()) {
        return;
    }
    QSqlQuery query(m_database);
    if (!execBound(&query,
                QStringLiteral("UPDATE temp_autodj_crates SET craterefs = craterefs + 1 WHERE "
                               "track_id IN (SELECT temp_autodj_crates.track_id FROM "
                               "crate_tracks, temp_autodj_crates WHERE crate_tracks.crate_id "
                               "= :crate_id AND crate_tracks.track_id = "
                               "temp_autodj_crates.track_id)"),
                {{":crate_id", crateId.toVariant()}})) {
        return;
    }
    if (!execBound(&query,
                QStringLiteral("INSERT INTO temp_autodj_crates (track_id, craterefs, "
                               "timesplayed, autodjrefs) SELECT crate_tracks.track_id, 1, "
                               "library.timesplayed, 0 FROM crate_tracks, library WHERE "
                               "crate_tracks.crate_id = :crate_id AND crate_tracks.track_id "
                               "NOT IN (SELECT track_id FROM temp_autodj_crates ) AND "
                               "crate_tracks.track_id = library.id AND library.tarvo_deleted "
                               "= 0"),
                {{":crate_id", crateId.toVariant()}})) {
        return;
    }
    // New rows start with autodjrefs 0 and no last-played time, although the track may be queued,
    // loaded or in a set log, so both are worked out again. If the insert added nothing, this work
    // is saved.
    if (query.numRowsAffected() > 0 &&
            (!updateAutoDjPlaylistReferences() || !updateLastPlayedDateTime())) {
        return;
    }
    transaction.commit();
}

// Takes back what updateAutoDjCrate() added: a track in two source crates drops from 2 to 1 and
// stays, one that reaches 0 goes. The members are read from crate_tracks, so this works only while
// the crate still has them; a deleted crate goes through recountCrateReferences() instead.
void AutoDJCratesDAO::deleteAutoDjCrate(CrateId crateId) {
    ScopedTransaction transaction(m_database);
    if (!transaction.isActive()) {
        return;
    }
    QSqlQuery query(m_database);
    if (!execBound(&query,
                QStringLiteral("UPDATE temp_autodj_crates SET craterefs = craterefs - 1 WHERE "
                               "track_id IN (SELECT track_id FROM crate_tracks WHERE "
                               "crate_tracks.crate_id = :crate_id)"),
                {{":crate_id", crateId.toVariant()}})) {
        return;
    }
    if (!query.exec("DELETE FROM temp_autodj_crates WHERE craterefs = 0")) {
        LOG_FAILED_QUERY(query);
        return;
    }
    transaction.commit();
}

// Sets craterefs afresh from crate_tracks. It adds no rows, which is enough after a deletion,
// since losing a source crate cannot bring in a new track. The caller supplies the transaction.
bool AutoDJCratesDAO::recountCrateReferences() {
    QSqlQuery query(m_database);
    if (!query.exec(QStringLiteral("UPDATE temp_autodj_crates SET craterefs = ") +
                kCrateReferencesExpression)) {
        LOG_FAILED_QUERY(query);
        return false;
    }
    if (!query.exec("DELETE FROM temp_autodj_crates WHERE craterefs = 0")) {
        LOG_FAILED_QUERY(query);
        return false;
    }
    return true;
}

// Brings one track in line with crate_tracks, whatever its row held before: without a source crate
// the row is deleted, otherwise it is updated or, if missing, inserted. A track that joins its
// second source crate gets 2 written rather than the old value plus 1, so a repeated call does no
// harm.
bool AutoDJCratesDAO::recountCrateReferencesForTrack(TrackId trackId) {
    QSqlQuery query(m_database);
    if (!execBound(&query,
                QStringLiteral("SELECT COUNT(*) FROM crate_tracks WHERE track_id = :track_id "
                               "AND crate_id IN (SELECT id FROM crates WHERE autodj_source = "
                               "1)"),
                {{":track_id", trackId.toVariant()}})) {
        return false;
    }
    const int crateRefs = query.next() ? query.value(0).toInt() : 0;
    if (crateRefs == 0) {
        return execBound(&query,
                QStringLiteral("DELETE FROM temp_autodj_crates WHERE track_id = :track_id"),
                {{":track_id", trackId.toVariant()}});
    }
    if (!execBound(&query,
                QStringLiteral("UPDATE temp_autodj_crates SET craterefs = :craterefs WHERE "
                               "track_id = :track_id"),
                {{":craterefs", crateRefs}, {":track_id", trackId.toVariant()}})) {
        return false;
    }
    // At most one row can match, and SQLite counts a matched row even when its value stays the
    // same, so any other result means the row is missing.
    if (query.numRowsAffected() == 1) {
        return true;
    }
    if (!execBound(&query,
                QStringLiteral("INSERT INTO temp_autodj_crates (track_id, craterefs, "
                               "timesplayed, autodjrefs) SELECT :track_id_1, :craterefs, "
                               "library.timesplayed, 0 FROM library WHERE :track_id_2 = "
                               "library.id AND library.tarvo_deleted = 0"),
                {{":track_id_1", trackId.toVariant()},
                        {":craterefs", crateRefs},
                        {":track_id_2", trackId.toVariant()}})) {
        return false;
    }
    // A track deleted from the library adds no row. That is a valid outcome, and true lets the
    // caller go on with the next track.
    if (query.numRowsAffected() <= 0) {
        return true;
    }
    return updateAutoDjPlaylistReferencesForTrack(trackId) &&
            updateLastPlayedDateTimeForTrack(trackId);
}

// Returns a count rather than yes or no: a track on two decks gives 2, because each eject later
// takes 1 away.
int AutoDJCratesDAO::countDecksHoldingTrack(TrackId trackId) const {
    int decks = 0;
    const int numDecks = static_cast<int>(PlayerManager::numDecks());
    for (int i = 0; i < numDecks; ++i) {
        const TrackPointer pTrack =
                PlayerInfo::instance().getTrackInfo(PlayerManager::deckGroupName(i));
        if (pTrack && pTrack->getId() == trackId) {
            ++decks;
        }
    }
    return decks;
}

// Reads the current flag from the database, while m_sourceCrateIds holds the one the slots saw
// last. A crate that cannot be read counts as no source.
bool AutoDJCratesDAO::isSourceCrate(CrateId crateId) const {
    Crate crate;
    return m_pTrackCollection->crates().readCrateById(crateId, &crate) &&
            crate.isAutoDjSource();
}

// The condition on the old value does the test: with the counter at 5 only a row at 4 is changed.
// A signal without a new play finds the row already at 5 and matches nothing, and a jump from 4 to
// 9 is passed over as well.
void AutoDJCratesDAO::slotTrackDirty(TrackId trackId) {
    const TrackPointer pTrack = m_pTrackCollection->getTrackDAO().getTrack(trackId);
    if (!pTrack) {
        return;
    }
    const int timesPlayed = pTrack->getPlayCounter().getTimesPlayed();
    if (timesPlayed == 0) {
        return;
    }
    // Only an increase by exactly one is a play.
    QSqlQuery query(m_database);
    execBound(&query,
            QStringLiteral("UPDATE temp_autodj_crates SET timesplayed = :newplayed WHERE "
                           "track_id = :track_id AND timesplayed = :oldplayed"),
            {{":newplayed", timesPlayed},
                    {":track_id", trackId.toVariant()},
                    {":oldplayed", timesPlayed - 1}});
}

void AutoDJCratesDAO::slotCrateInserted(CrateId crateId) {
    if (!isSourceCrate(crateId)) {
        return;
    }
    // Remembering the id keeps a later slotCrateUpdated() from taking the crate for a new source
    // and counting it again.
    m_sourceCrateIds.insert(crateId);
    updateAutoDjCrate(crateId);
}

// The crate that is read already has its new flag, so a switch shows only against
// m_sourceCrateIds. Switching on adds the crate's tracks, switching off subtracts them.
void AutoDJCratesDAO::slotCrateUpdated(CrateId crateId) {
    Crate crate;
    if (!m_pTrackCollection->crates().readCrateById(crateId, &crate)) {
        return;
    }
    // A rename or a lock leaves the source flag as it was: nothing to do.
    const bool wasSource = m_sourceCrateIds.contains(crateId);
    if (crate.isAutoDjSource() && !wasSource) {
        m_sourceCrateIds.insert(crateId);
        updateAutoDjCrate(crateId);
    } else if (!crate.isAutoDjSource() && wasSource) {
        m_sourceCrateIds.remove(crateId);
        deleteAutoDjCrate(crateId);
    }
}

// Membership in the set tells that the crate was a source. Another crate had no share in the
// counts and needs no recount.
void AutoDJCratesDAO::slotCrateDeleted(CrateId crateId) {
    // The crate's tracks are gone from crate_tracks by now, so its
    // references cannot be subtracted: every row is counted again.
    if (!m_sourceCrateIds.remove(crateId)) {
        return;
    }
    ScopedTransaction transaction(m_database);
    if (transaction.isActive() && recountCrateReferences()) {
        transaction.commit();
    }
}

void AutoDJCratesDAO::slotCrateTracksChanged(CrateId crateId,
        QList<TrackId> addedTrackIds,
        QList<TrackId> removedTrackIds) {
    if (!isSourceCrate(crateId)) {
        return;
    }
    // Each named track is counted again rather than moved by one: a track
    // added twice or removed while absent changes nothing.
    ScopedTransaction transaction(m_database);
    if (!transaction.isActive()) {
        return;
    }
    // Added and removed tracks can share the loop because the recount reads crate_tracks, which
    // must already hold the change when this slot runs. A failure returns before the commit that
    // covers the whole batch.
    for (const TrackId& trackId : addedTrackIds + removedTrackIds) {
        if (!recountCrateReferencesForTrack(trackId)) {
            return;
        }
    }
    transaction.commit();
}

void AutoDJCratesDAO::slotPlaylistAdded(int playlistId) {
    if (m_pTrackCollection->getPlaylistDAO().getHiddenType(playlistId) !=
            PlaylistDAO::PLHT_SETLOG) {
        return;
    }
    // The list lets slotPlaylistDeleted() recognise a set log by its id alone; the update below
    // finds set logs in the database by their type.
    m_setLogPlaylistIds.append(playlistId);
    updateLastPlayedDateTime();
}

void AutoDJCratesDAO::slotPlaylistDeleted(int playlistId) {
    if (!m_setLogPlaylistIds.removeOne(playlistId)) {
        return;
    }
    updateLastPlayedDateTime();
}

// Counts by entry, since the queue can hold a track more than once; the first entry already takes
// it out of the view. A track without a row in the table matches nothing.
void AutoDJCratesDAO::slotPlaylistTrackAdded(
        int playlistId, TrackId trackId, int /*position*/) {
    if (playlistId != m_autoDjPlaylistId) {
        return;
    }
    QSqlQuery query(m_database);
    execBound(&query,
            QStringLiteral("UPDATE temp_autodj_crates SET autodjrefs = autodjrefs + 1 WHERE "
                           "track_id = :track_id"),
            {{":track_id", trackId.toVariant()}});
}

// Mirror of slotPlaylistTrackAdded(): a track queued twice needs two removals before it can be
// drawn again, and a deck that holds it still keeps it above 0.
void AutoDJCratesDAO::slotPlaylistTrackRemoved(
        int playlistId, TrackId trackId, int /*position*/) {
    if (playlistId != m_autoDjPlaylistId) {
        return;
    }
    QSqlQuery query(m_database);
    execBound(&query,
            QStringLiteral("UPDATE temp_autodj_crates SET autodjrefs = autodjrefs - 1 WHERE "
                           "track_id = :track_id"),
            {{":track_id", trackId.toVariant()}});
}

// Keeps other player groups out of autodjrefs. It has to accept the same groups that
// countDecksHoldingTrack() and updateAutoDjPlaylistReferences() walk through, or loads and ejects
// would not match the recounts.
bool AutoDJCratesDAO::isDeckGroup(const QString& group) const {
    const int numDecks = static_cast<int>(PlayerManager::numDecks());
    for (int i = 0; i < numDecks; ++i) {
        if (group == PlayerManager::deckGroupName(i)) {
            return true;
        }
    }
    return false;
}

// delta is 1 for a load and -1 for an eject. pTrack is used without a test, so the callers check
// it.
bool AutoDJCratesDAO::updateDeckReference(TrackPointer pTrack, int delta) {
    QSqlQuery query(m_database);
    return execBound(&query,
            QStringLiteral("UPDATE temp_autodj_crates SET autodjrefs = autodjrefs + :delta "
                           "WHERE track_id = :track_id"),
            {{":delta", delta}, {":track_id", pTrack->getId().toVariant()}});
}

void AutoDJCratesDAO::slotPlayerInfoTrackLoaded(QString group, TrackPointer pTrack) {
    if (pTrack && isDeckGroup(group)) {
        updateDeckReference(pTrack, 1);
    }
}

void AutoDJCratesDAO::slotPlayerInfoTrackUnloaded(QString group, TrackPointer pTrack) {
    if (pTrack && isDeckGroup(group)) {
        updateDeckReference(pTrack, -1);
    }
}

// Draws at a random offset among the first rows of the active view. Their number, the pool, is the
// largest of the unplayed tracks, the minimum percentage and, with the ignore time, the tracks
// last played before the cut-off. With 50 active tracks, 3 unplayed and 20 percent it is max(3,
// 10) = 10. Nothing is marked as used, so a track can come up again until it is queued or loaded.
TrackId AutoDJCratesDAO::getRandomTrackId() {
    createAndConnectAutoDjCratesDatabase();

    QSqlQuery query(m_database);
    // UNION ALL keeps both rows even when the counts are equal. A plain UNION would merge 5
    // unplayed and 5 in total into one row, and total would be read as 0.
    if (!query.exec("SELECT COUNT(*) AS count FROM temp_autodj_activetracks WHERE "
                    "timesplayed = 0 UNION ALL SELECT COUNT(*) AS count FROM "
                    "temp_autodj_activetracks")) {
        LOG_FAILED_QUERY(query);
        return TrackId();
    }
    const int unplayed = query.next() ? query.value(0).toInt() : 0;
    const int total = query.next() ? query.value(0).toInt() : 0;

    const int percent = m_pConfig->getValue<int>(kMinimumAvailableKey, kMinimumAvailableDefault);
    // No track is active: they are all queued or loaded, or the table is empty.
    if (total == 0) {
        return getRandomTrackIdFromAutoDj(percent);
    }
    int minimum = 0;
    // The division rounds down, so 20 percent of 3 tracks would be 0; the lower limit of 1 keeps
    // one in the draw. At 0 percent there is no such limit, and the pool can end up at 0.
    if (percent != 0) {
        minimum = std::max(percent * total / 100, 1);
    }
    int pool = std::max(unplayed, minimum);

    if (m_bUseIgnoreTime) {
        const QTime ignoreTime = QTime::fromString(
                m_pConfig->getValue(kIgnoreTimeKey, "23:59"), QStringLiteral("hh:mm"));
        // The setting is a length, not a time of day: 01:30 puts the cut-off 3600 + 1800 = 5400
        // seconds before now. It is compared as text, which follows time order because the format
        // runs from year to second with leading zeros.
        const QDateTime cutOff = QDateTime::currentDateTimeUtc().addSecs(
                -(ignoreTime.hour() * 3600 + ignoreTime.minute() * 60));
        if (!execBound(&query,
                    QStringLiteral("SELECT COUNT(*) FROM temp_autodj_activetracks WHERE "
                                   "lastplayed < :lastplayed"),
                    {{":lastplayed", cutOff.toString("yyyy-MM-dd hh:mm:ss")}})) {
            return TrackId();
        }
        const int older = query.next() ? query.value(0).toInt() : 0;
        pool = std::max(pool, older);
        kLogger.debug() << "Random pool" << pool << "of which not played recently" << older;
    }

    if (pool == 0) {
        kLogger.debug() << kNoRandomTrack;
        return TrackId();
    }
    // RANDOM() is a signed 64-bit number. Taking the remainder before ABS avoids the smallest
    // negative value, on which ABS fails. With a pool of 10 the offset is 0 to 9.
    return drawTrackId(&query,
            QStringLiteral("SELECT track_id FROM temp_autodj_activetracks LIMIT 1 OFFSET ABS "
                           "(RANDOM() % :active)"),
            pool);
}

// Draws a track that is already queued, for when no active one is left. Tracks with the fewest
// references come first, then those with the lowest position; with 40 referenced tracks and 20
// percent the offset stays within the first 8. At 0 percent or with the ignore time no repeats are
// made and the id is invalid.
TrackId AutoDJCratesDAO::getRandomTrackIdFromAutoDj(int percent) {
    if (percent == 0 || m_bUseIgnoreTime) {
        kLogger.debug() << "All crate Tracks already added to Auto DJ";
        return TrackId();
    }
    QSqlQuery query(m_database);
    if (!query.exec("SELECT COUNT(*) AS count FROM temp_autodj_crates WHERE autodjrefs > 0")) {
        LOG_FAILED_QUERY(query);
        return TrackId();
    }
    if (!query.next()) {
        return TrackId();
    }
    const int count = query.value(0).toInt();
    if (count == 0) {
        kLogger.debug() << "No tracks for re-add to Auto DJ";
        return TrackId();
    }
    const int pool = std::max(percent * count / 100, 1);
    return drawTrackId(&query,
            QStringLiteral("SELECT DISTINCT temp_autodj_crates.track_id FROM temp_autodj_crates "
                           "INNER JOIN PlaylistTracks ON temp_autodj_crates.track_id = "
                           "PlaylistTracks.track_id AND PlaylistTracks.playlist_id = %1 ORDER BY "
                           "temp_autodj_crates.autodjrefs, PlaylistTracks.position LIMIT 1 "
                           "OFFSET ABS (RANDOM() % :active)")
                    .arg(m_autoDjPlaylistId),
            pool);
}

// Works on the library directly, without the temporary table or the source crates. It counts the
// candidates, picks an offset from that count and reads the row there, so both statements must
// keep the same conditions or the offset would no longer fit.
TrackId AutoDJCratesDAO::getRandomTrackIdFromLibrary(int playlistId) {
    QSqlQuery query(m_database);
    if (!execBound(&query,
                QStringLiteral(" SELECT COUNT(*) FROM library WHERE id NOT IN (     SELECT "
                               "track_id      FROM PlaylistTracks     WHERE playlist_id = :id "
                               ") AND location NOT IN (     SELECT id FROM track_locations    "
                               " WHERE fs_deleted == 1 ) AND tarvo_deleted != 1"),
                {{":id", playlistId}})) {
        return TrackId();
    }
    if (!query.next()) {
        return TrackId();
    }
    const int count = query.value(0).toInt();
    if (count == 0) {
        kLogger.debug() << "No tracks available not already in"
                        << (playlistId == m_autoDjPlaylistId
                                           ? QStringLiteral("Auto DJ queue")
                                           : QStringLiteral("Playlist %1").arg(playlistId));
        return TrackId();
    }

    // Mostly the middle of the play-count order, one time in 16 the
    // least-played and one time in 16 the most-played 15 %.
    const int edge = 15 * count / 100;
    const int region = std::rand() % 16;
    int offset;
    if (region == 0 && edge > 0) {
        offset = 1 + (std::rand() % edge);
    } else if (region == 1 && edge > 0) {
        offset = 1 + (count - edge) + (std::rand() % edge);
    } else {
        offset = 1 + edge + (std::rand() % (count - 2 * edge));
    }
    // Offsets start at 1, so the highest can equal count, one past the last row, and wraps to 0.
    // With a single candidate 1 turns into 0, its only row.
    if (offset >= count) {
        offset = 0;
    }

    if (!execBound(&query,
                QStringLiteral(" SELECT id FROM library WHERE id NOT IN ( SELECT track_id  "
                               "FROM PlaylistTracks WHERE playlist_id = :id ) AND location NOT "
                               "IN ( SELECT id FROM track_locations WHERE fs_deleted == 1 ) AND "
                               "tarvo_deleted != 1 ORDER BY timesplayed LIMIT 1 OFFSET "
                               ":offset"),
                {{":id", playlistId}, {":offset", offset}})) {
        return TrackId();
    }
    if (!query.next()) {
        kLogger.debug() << "No random track available for Auto DJ in playlist" << playlistId;
        return TrackId();
    }
    return TrackId(query.value(0));
}
