/*
 * Copies the playlists and tracks of a Banshee SQLite file into plain value lists, so nothing
 * handed out depends on the connection. Each object registers a named Qt connection, opens it in
 * the constructor and drops it in the destructor. The readers return an empty list both when the
 * file did not open and when a query fails; isOpen() tells the first case apart.
 */
#include "library/banshee/bansheedbconnection.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>

#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("BansheeDbConnection");

// Numbers the connection names BANSHEE_0, BANSHEE_1 and so on. Atomic because objects are built on
// pool threads as well as on the GUI thread, and Qt replaces a connection when its name is added
// again.
QAtomicInt s_connectionCount;

// The columns of a track, in the order the readers take them.
const QString kTrackColumns = QStringLiteral(
        "t.Title, a.Name, al.Title, al.ArtistName, t.Genre, t.Comment, t.Uri, t.Year, "
        "t.TrackNumber, t.Duration, t.BitRate, t.BPM, t.Rating");

// The indexes follow the order of kTrackColumns, so a change there needs one here. A NULL, as for
// a track without an artist row, becomes an empty string or 0.
BansheeDbConnection::Track trackOf(const QSqlQuery& query, int viewOrder) {
    BansheeDbConnection::Track track;
    track.viewOrder = viewOrder;
    track.title = query.value(0).toString();
    track.artist = query.value(1).toString();
    track.album = query.value(2).toString();
    track.albumArtist = query.value(3).toString();
    track.genre = query.value(4).toString();
    track.comment = query.value(5).toString();
    const QUrl uri(query.value(6).toString());
    track.location = uri.isLocalFile() ? uri.toLocalFile() : uri.toString();
    track.year = query.value(7).toInt();
    track.trackNumber = query.value(8).toInt();
    // Milliseconds.
    track.duration = query.value(9).toInt() / 1000;
    track.bitrate = query.value(10).toInt();
    track.bpm = query.value(11).toInt();
    track.rating = query.value(12).toInt();
    return track;
}

} // namespace

BansheeDbConnection::BansheeDbConnection(const QString& databaseFile)
        : m_connectionName(
                  QStringLiteral("BANSHEE_%1").arg(s_connectionCount.fetchAndAddRelaxed(1))) {
    m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_database.setDatabaseName(databaseFile);
    m_database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    // A failure leaves the object closed rather than throwing, and the readers then return
    // nothing.
    if (!QFileInfo(databaseFile).isFile() || !m_database.open()) {
        kLogger.warning() << "Cannot open the Banshee database" << databaseFile
                          << m_database.lastError();
        m_database.close();
    }
}

BansheeDbConnection::~BansheeDbConnection() {
    m_database.close();
    // removeDatabase() expects that no QSqlDatabase still refers to the connection, so the member
    // is emptied first; otherwise Qt warns that it is still in use.
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool BansheeDbConnection::isOpen() const {
    return m_database.isOpen();
}

QString BansheeDbConnection::getDatabaseFile() {
    const QString path = QDir::homePath() + QStringLiteral("/.config/banshee-1/banshee.db");
    return QFileInfo(path).isFile() ? path : QString();
}

QList<BansheeDbConnection::Playlist> BansheeDbConnection::getPlaylists() {
    QList<Playlist> playlists;
    if (!isOpen()) {
        return playlists;
    }
    QSqlQuery query(m_database);
    if (!query.exec(QStringLiteral(
                "SELECT PlaylistID, Name FROM CorePlaylists ORDER BY Name, PlaylistID"))) {
        kLogger.warning() << "FAILED QUERY [" << query.lastQuery() << "]" << query.lastError();
        return playlists;
    }
    while (query.next()) {
        playlists.append(Playlist{query.value(0).toInt(), query.value(1).toString()});
    }
    return playlists;
}

QList<BansheeDbConnection::Track> BansheeDbConnection::getPlaylistEntries(int playlistId) {
    QList<Track> tracks;
    if (!isOpen()) {
        return tracks;
    }
    QSqlQuery query(m_database);
    const QString joins = QStringLiteral(
            " LEFT JOIN CoreArtists a ON a.ArtistID = t.ArtistID LEFT JOIN CoreAlbums al ON "
            "al.AlbumID = t.AlbumID");
    // Every negative id takes this branch, not just -1.
    if (playlistId < 0) {
        query.prepare(QStringLiteral("SELECT ") + kTrackColumns +
                QStringLiteral(" FROM CoreTracks t") + joins +
                QStringLiteral(" ORDER BY t.TrackID"));
    } else {
        query.prepare(QStringLiteral("SELECT ") + kTrackColumns +
                QStringLiteral(" FROM CorePlaylistEntries e JOIN CoreTracks t ON t.TrackID = "
                               "e.TrackID") +
                joins +
                QStringLiteral(" WHERE e.PlaylistID = :playlist ORDER BY e.ViewOrder, "
                               "e.EntryID"));
        query.bindValue(QStringLiteral(":playlist"), playlistId);
    }
    if (!query.exec()) {
        kLogger.warning() << "FAILED QUERY [" << query.lastQuery() << "]" << query.lastError();
        return tracks;
    }
    // Rows are numbered by their place in the result, not by the stored ViewOrder. Entries with
    // ViewOrder 0, 0 and 5 get 1, 2 and 3, so a track listed twice still has two distinct numbers,
    // which the playlist model uses as primary key.
    int viewOrder = 0;
    while (query.next()) {
        tracks.append(trackOf(query, ++viewOrder));
    }
    return tracks;
}
