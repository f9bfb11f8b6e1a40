#include "library/rhythmbox/rhythmboximporter.h"

#include <QDate>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>
#include <QXmlStreamReader>

#include "library/treeitem.h"
#include "util/db/sqltransaction.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("RhythmboxFeature");

void logFailedQuery(const QSqlQuery& query) {
    kLogger.warning() << "FAILED QUERY [" << query.lastQuery() << "]" << query.lastError();
}

bool clearTable(const QSqlDatabase& database, const QString& table) {
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("DELETE FROM ") + table)) {
        logFailedQuery(query);
        return false;
    }
    return true;
}

QString localPath(const QString& url) {
    const QUrl location(url);
    return location.isLocalFile() ? location.toLocalFile() : QString();
}

// The year of a day counted from 1 January of the year 1 (day 1).
QString yearOfDay(const QString& day) {
    bool ok = false;
    const qint64 days = day.toLongLong(&ok);
    if (!ok || days <= 0 || days > 3660000) {
        return QString();
    }
    return QString::number(QDate(1, 1, 1).addDays(days - 1).year());
}

void logXmlError(const QXmlStreamReader& xml, const QString& file) {
    kLogger.warning() << "Cannot process Rhythmbox file" << file << "line:" << xml.lineNumber()
                      << "column:" << xml.columnNumber() << "error:" << xml.errorString();
}

} // namespace

RhythmboxImporter::RhythmboxImporter(const QSqlDatabase& database,
        const QString& databaseFile,
        const QString& playlistsFile,
        LibraryFeature* pFeature,
        const std::atomic<bool>* pCancel)
        : m_database(database),
          m_databaseFile(databaseFile),
          m_playlistsFile(playlistsFile),
          m_pFeature(pFeature),
          m_pCancel(pCancel) {
}

TreeItem* RhythmboxImporter::importLibrary() {
    QFile databaseFile(m_databaseFile);
    if (!databaseFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        kLogger.warning() << "Cannot open Rhythmbox music collection" << m_databaseFile;
        return nullptr;
    }
    SqlTransaction transaction(m_database, SqlTransaction::Mode::Immediate);
    clearTable(m_database, QStringLiteral("rhythmbox_playlist_tracks"));
    clearTable(m_database, QStringLiteral("rhythmbox_library"));
    clearTable(m_database, QStringLiteral("rhythmbox_playlists"));
    QXmlStreamReader tracksXml(&databaseFile);
    if (!importTracks(tracksXml)) {
        logXmlError(tracksXml, m_databaseFile);
        return nullptr; // rolled back
    }
    auto* pRoot = new TreeItem(m_pFeature, QString(), QVariant());
    QFile playlistsFile(m_playlistsFile);
    if (!isCancelled() && playlistsFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QXmlStreamReader playlistsXml(&playlistsFile);
        if (!importPlaylists(playlistsXml, pRoot)) {
            logXmlError(playlistsXml, m_playlistsFile);
            delete pRoot;
            return nullptr;
        }
    }
    transaction.commit();
    return pRoot;
}

bool RhythmboxImporter::importTracks(QXmlStreamReader& xml) {
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral(
            "INSERT INTO rhythmbox_library (artist, title, album, year, genre, comment, "
            "tracknumber, bpm, bitrate, duration, location, rating) VALUES (:artist, :title, "
            ":album, :year, :genre, :comment, :tracknumber, :bpm, :bitrate, :duration, "
            ":location, :rating)"));
    while (!xml.atEnd() && !isCancelled()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("entry")) {
            if (xml.attributes().value(QLatin1String("type")) == QLatin1String("song")) {
                importTrack(xml, query);
            } else {
                // Radio stations, podcasts and the like.
                xml.skipCurrentElement();
            }
        }
    }
    return !xml.hasError();
}

void RhythmboxImporter::importTrack(QXmlStreamReader& xml, QSqlQuery& query) {
    QString title;
    QString artist;
    QString album;
    QString year;
    QString genre;
    QString comment;
    QString trackNumber;
    QString location;
    double bpm = 0.0;
    int bitrate = 0;
    int duration = 0;
    int rating = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("entry")) {
            break;
        }
        if (!xml.isStartElement()) {
            continue;
        }
        const QString name = xml.name().toString();
        const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements);
        if (name == QLatin1String("title")) {
            title = text;
        } else if (name == QLatin1String("artist")) {
            artist = text;
        } else if (name == QLatin1String("album")) {
            album = text;
        } else if (name == QLatin1String("genre")) {
            genre = text;
        } else if (name == QLatin1String("comment")) {
            comment = text;
        } else if (name == QLatin1String("track-number")) {
            trackNumber = text;
        } else if (name == QLatin1String("date")) {
            year = yearOfDay(text);
        } else if (name == QLatin1String("duration")) {
            duration = text.toInt();
        } else if (name == QLatin1String("bitrate")) {
            bitrate = text.toInt();
        } else if (name == QLatin1String("rating")) {
            rating = text.toInt();
        } else if (name == QLatin1String("beats-per-minute")) {
            bpm = text.toDouble();
        } else if (name == QLatin1String("location")) {
            location = localPath(text);
        }
    }
    if (location.isEmpty()) {
        return;
    }
    query.bindValue(QStringLiteral(":artist"), artist);
    query.bindValue(QStringLiteral(":title"), title);
    query.bindValue(QStringLiteral(":album"), album);
    query.bindValue(QStringLiteral(":year"), year);
    query.bindValue(QStringLiteral(":genre"), genre);
    query.bindValue(QStringLiteral(":comment"), comment);
    query.bindValue(QStringLiteral(":tracknumber"), trackNumber);
    query.bindValue(QStringLiteral(":bpm"), bpm);
    query.bindValue(QStringLiteral(":bitrate"), bitrate);
    query.bindValue(QStringLiteral(":duration"), duration);
    query.bindValue(QStringLiteral(":location"), location);
    query.bindValue(QStringLiteral(":rating"), rating);
    if (!query.exec()) {
        logFailedQuery(query);
        return;
    }
    m_trackIds.insert(location, query.lastInsertId().toInt());
}

bool RhythmboxImporter::importPlaylists(QXmlStreamReader& xml, TreeItem* pRoot) {
    QSqlQuery playlistQuery(m_database);
    playlistQuery.prepare(
            QStringLiteral("INSERT INTO rhythmbox_playlists (name) VALUES (:name)"));
    QSqlQuery itemQuery(m_database);
    itemQuery.prepare(QStringLiteral(
            "INSERT INTO rhythmbox_playlist_tracks (playlist_id, track_id, position) VALUES "
            "(:playlist_id, :track_id, :position)"));
    while (!xml.atEnd() && !isCancelled()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("playlist")) {
            continue;
        }
        const QXmlStreamAttributes attributes = xml.attributes();
        // Automatic playlists are queries, the queue is no playlist.
        if (attributes.value(QLatin1String("type")) != QLatin1String("static")) {
            xml.skipCurrentElement();
            continue;
        }
        importPlaylist(xml, attributes.value(QLatin1String("name")).toString(), playlistQuery,
                itemQuery, pRoot);
    }
    return !xml.hasError();
}

void RhythmboxImporter::importPlaylist(QXmlStreamReader& xml, const QString& name,
        QSqlQuery& playlistQuery, QSqlQuery& itemQuery, TreeItem* pRoot) {
    playlistQuery.bindValue(QStringLiteral(":name"), name);
    if (!playlistQuery.exec()) {
        logFailedQuery(playlistQuery);
        xml.skipCurrentElement();
        return;
    }
    const int playlistId = playlistQuery.lastInsertId().toInt();
    pRoot->appendChild(name, playlistId);
    int position = 1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("playlist")) {
            return;
        }
        if (!xml.isStartElement() || xml.name() != QLatin1String("location")) {
            continue;
        }
        const QString location =
                localPath(xml.readElementText(QXmlStreamReader::SkipChildElements));
        const auto it = m_trackIds.constFind(location);
        if (it == m_trackIds.constEnd()) {
            kLogger.debug() << "Playlist entry not in the collection:" << location;
            continue;
        }
        itemQuery.bindValue(QStringLiteral(":playlist_id"), playlistId);
        itemQuery.bindValue(QStringLiteral(":track_id"), it.value());
        itemQuery.bindValue(QStringLiteral(":position"), position++);
        if (!itemQuery.exec()) {
            logFailedQuery(itemQuery);
        }
    }
}
