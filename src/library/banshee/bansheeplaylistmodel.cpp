/*
 * Shows the entries of one Banshee playlist as a sortable, searchable table. setTableModel()
 * starts a read on a pool thread, and entriesRead() takes the result on the GUI thread, refills
 * the temporary table, rebuilds the track cache and selects again. The view supplies ids and
 * positions while the cache supplies the track columns from the table. The row playing in the
 * preview deck is found by file location, since the row ids mean nothing outside the table.
 */
#include "library/banshee/bansheeplaylistmodel.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QtConcurrentRun>

#include "library/basetrackcache.h"
#include "library/trackcollection.h"
#include "track/track.h"
#include "util/db/sqltransaction.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("BansheePlaylistModel");

const QString kTable = QStringLiteral("banshee_playlist");
const QString kView = QStringLiteral("banshee_playlist_view");

const QStringList kColumns = {QStringLiteral("id"),
        QStringLiteral("artist"),
        QStringLiteral("title"),
        QStringLiteral("album"),
        QStringLiteral("album_artist"),
        QStringLiteral("year"),
        QStringLiteral("genre"),
        QStringLiteral("tracknumber"),
        QStringLiteral("location"),
        QStringLiteral("comment"),
        QStringLiteral("duration"),
        QStringLiteral("bitrate"),
        QStringLiteral("bpm"),
        QStringLiteral("rating")};

// The text columns a search looks at; the numeric ones are left out.
const QStringList kSearchColumns = {QStringLiteral("artist"),
        QStringLiteral("album"),
        QStringLiteral("album_artist"),
        QStringLiteral("location"),
        QStringLiteral("comment"),
        QStringLiteral("title"),
        QStringLiteral("genre")};

// Logs a failure and lets the caller go on, so a failed statement shows up as missing rows and a
// warning.
void exec(QSqlQuery& query, const QString& statement) {
    if (!query.exec(statement)) {
        kLogger.warning() << "FAILED QUERY [" << statement << "]" << query.lastError();
    }
}

} // namespace

BansheePlaylistModel::BansheePlaylistModel(QObject* pParent,
        TrackCollection* pTrackCollection,
        const QString& databaseFile)
        : BaseSqlTableModel(pParent, pTrackCollection, "tarvo.db.model.banshee_playlist"),
          m_databaseFile(databaseFile) {
    QSqlQuery query(m_database);
    exec(query, QStringLiteral(
            "CREATE TEMPORARY TABLE IF NOT EXISTS %1 (id INTEGER PRIMARY KEY, artist TEXT, "
            "title TEXT, album TEXT, album_artist TEXT, year INTEGER, genre TEXT, "
            "tracknumber INTEGER, location TEXT, comment TEXT, duration INTEGER, bitrate "
            "INTEGER, bpm INTEGER, rating INTEGER)")
                        .arg(kTable));
    // A temporary table lives as long as its connection, so CREATE may have found one already
    // filled by an earlier model; its rows are dropped.
    exec(query, QStringLiteral("DELETE FROM %1").arg(kTable));
    // The id doubles as position because rows are numbered in playlist order. The preview column
    // is an empty placeholder.
    exec(query, QStringLiteral("CREATE TEMPORARY VIEW IF NOT EXISTS %1 AS SELECT id, id AS "
                               "position, '' AS preview FROM %2")
                        .arg(kView, kTable));
    m_trackSource = std::make_shared<BaseTrackCache>(
            pTrackCollection, kTable, QStringLiteral("id"), kColumns, kSearchColumns, false);
    const QStringList viewColumns = {
            QStringLiteral("id"), QStringLiteral("position"), QStringLiteral("preview")};
    setTable(kView, viewColumns.first(), viewColumns, m_trackSource);
    setSearch(QString(), QString());
    // Needs the columns set by setTable() above. Sorting by position shows the playlist in its own
    // order until the user picks another.
    setDefaultSort(fieldIndex(ColumnCache::PlaylistPosition), Qt::AscendingOrder);
    setSort(defaultSortColumn(), defaultSortOrder());
    connect(&m_watcher,
            &QFutureWatcher<QList<BansheeDbConnection::Track>>::finished,
            this,
            &BansheePlaylistModel::entriesRead);
}

BansheePlaylistModel::~BansheePlaylistModel() {
    // No result may reach entriesRead() from here on; the wait then lets a running read finish
    // before the members go.
    m_watcher.disconnect(this);
    m_future.waitForFinished();
}

void BansheePlaylistModel::setTableModel(int playlistId) {
    // Set before the rows arrive, so playlistId() already names the new playlist while the old
    // rows are still shown; playlistLoaded() marks the point where both agree.
    m_playlistId = playlistId;
    const QString databaseFile = m_databaseFile;
    // A read still running ends first; its rows are then replaced.
    m_watcher.disconnect(this);
    // Blocks the calling thread until the previous read is done, so at most one read runs per
    // model.
    m_future.waitForFinished();
    // The disconnect above also removed the constructor's connection; without this one the new
    // rows would never be taken over.
    connect(&m_watcher,
            &QFutureWatcher<QList<BansheeDbConnection::Track>>::finished,
            this,
            &BansheePlaylistModel::entriesRead);
    m_future = QtConcurrent::run([databaseFile, playlistId] {
        BansheeDbConnection database(databaseFile);
        return database.getPlaylistEntries(playlistId);
    });
    m_watcher.setFuture(m_future);
}

void BansheePlaylistModel::entriesRead() {
    const QList<BansheeDbConnection::Track> tracks = m_future.result();
    {
        // The delete and the inserts share one transaction, otherwise SQLite would commit every
        // row on its own.
        SqlTransaction transaction(m_database);
        QSqlQuery query(m_database);
        exec(query, QStringLiteral("DELETE FROM %1").arg(kTable));
        query.prepare(QStringLiteral(
                "INSERT INTO %1 (id, artist, title, album, album_artist, year, genre, "
                "tracknumber, location, comment, duration, bitrate, bpm, rating) VALUES (?, ?, "
                "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                              .arg(kTable));
        for (const BansheeDbConnection::Track& track : tracks) {
            // The order must match the column list of the INSERT: 14 values for 14 placeholders.
            // Binding is by position and starts again at the first placeholder after each exec().
            for (const QVariant& value : {QVariant(track.viewOrder), QVariant(track.artist),
                         QVariant(track.title), QVariant(track.album),
                         QVariant(track.albumArtist), QVariant(track.year),
                         QVariant(track.genre), QVariant(track.trackNumber),
                         QVariant(track.location), QVariant(track.comment),
                         QVariant(track.duration), QVariant(track.bitrate),
                         QVariant(track.bpm), QVariant(track.rating)}) {
                query.addBindValue(value);
            }
            // A row that fails is logged and left out; the rest of the playlist is still stored.
            if (!query.exec()) {
                kLogger.warning() << "FAILED QUERY [" << query.lastQuery() << "]"
                                  << query.lastError();
            }
        }
        transaction.commit();
    }
    // The order matters: the cache indexes the committed rows, select() then reads the view, and
    // the preview row is looked up last because its id belonged to the previous rows.
    m_trackSource->buildIndex();
    select();
    markPreviewRow();
    emit playlistLoaded(m_playlistId);
}

TrackPointer BansheePlaylistModel::getTrack(const QModelIndex& index) const {
    const QString location = getTrackLocation(index);
    // Web streams and files that no longer exist give a null track and are not added to the
    // library.
    if (location.isEmpty() || !QFileInfo(location).isFile()) {
        return TrackPointer();
    }
    return m_pTrackCollection->getTrackDAO().getOrAddTrack(location, true, nullptr);
}

bool BansheePlaylistModel::isColumnInternal(int column) {
    return isInternalAmong(column, {ColumnCache::Id});
}

Qt::ItemFlags BansheePlaylistModel::flags(const QModelIndex& index) const {
    return readOnlyFlags(index);
}

int BansheePlaylistModel::getCapabilities() const {
    // The rows' ids are not the library's: only what loads by track.
    return CapLoadToDeck | CapLoadToSampler | CapLoadToPreviewDeck;
}

void BansheePlaylistModel::tracksChanged(QSet<TrackId> trackIds) {
    // Another player's tracks do not change while they are shown.
    Q_UNUSED(trackIds);
}

void BansheePlaylistModel::trackLoaded(QString group, TrackPointer pTrack) {
    if (group != m_previewDeckGroup) {
        return;
    }
    // An unloaded deck passes a null track; the empty location then clears the mark.
    m_previewLocation = pTrack ? pTrack->getLocation() : QString();
    markPreviewRow();
}

void BansheePlaylistModel::markPreviewRow() {
    m_previewDeckTrackId = TrackId();
    // Takes the first row with the location: if a file stands in rows 2 and 5 of the current
    // sorting, only the id of row 2 is marked. With an empty location the loop does not run and
    // the id stays invalid.
    for (int row = 0; row < rowCount() && !m_previewLocation.isEmpty(); ++row) {
        if (getTrackLocation(index(row, 0)) == m_previewLocation) {
            m_previewDeckTrackId = getTrackId(index(row, 0));
            break;
        }
    }
    const int previewColumn = fieldIndex(ColumnCache::Preview);
    // The whole column is repainted, since the row that lost the mark has to change as well as the
    // one that gained it. An empty table has no valid index to report.
    if (rowCount() > 0 && previewColumn >= 0) {
        emit dataChanged(index(0, previewColumn), index(rowCount() - 1, previewColumn));
    }
}
