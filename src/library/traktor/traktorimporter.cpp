#include "library/traktor/traktorimporter.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <QXmlStreamReader>

#include "library/treeitem.h"
#include "util/db/sqltransaction.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("TraktorFeature");

const QString kEntry = QStringLiteral("ENTRY");
const QString kNode = QStringLiteral("NODE");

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

} // namespace

TraktorImporter::TraktorImporter(const QSqlDatabase& database,
        const QString& nmlFile,
        LibraryFeature* pFeature,
        const std::atomic<bool>* pCancel)
        : m_database(database),
          m_nmlFile(nmlFile),
          m_pFeature(pFeature),
          m_pCancel(pCancel) {
}

QString TraktorImporter::locationOf(
        const QString& volume, const QString& dir, const QString& file) {
    static const QRegularExpression kDrive(QStringLiteral("^[A-Za-z]:$"));
    QString path = QString(dir).replace(QStringLiteral("/:"), QStringLiteral("/"));
    if (!path.startsWith(QLatin1Char('/'))) {
        path.prepend(QLatin1Char('/'));
    }
    if (!path.endsWith(QLatin1Char('/'))) {
        path.append(QLatin1Char('/'));
    }
    path += file;
    // A drive letter starts the path; a named volume is the system's root.
    return kDrive.match(volume).hasMatch() ? volume + path : path;
}

TreeItem* TraktorImporter::importLibrary() {
    kLogger.info() << "TraktorFeature::importLibrary() ";
    QFile file(m_nmlFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        kLogger.warning() << "Cannot open Traktor music collection" << m_nmlFile;
        return nullptr;
    }
    SqlTransaction transaction(m_database, SqlTransaction::Mode::Immediate);
    clearTable(m_database, QStringLiteral("traktor_playlist_tracks"));
    clearTable(m_database, QStringLiteral("traktor_library"));
    clearTable(m_database, QStringLiteral("traktor_playlists"));

    QSqlQuery query(m_database);
    query.prepare(QStringLiteral(
            "INSERT INTO traktor_library (artist, title, album, year, genre, comment, "
            "tracknumber, bpm, bitrate, duration, location, rating, key) VALUES (:artist, "
            ":title, :album, :year, :genre, :comment, :tracknumber, :bpm, :bitrate, "
            ":duration, :location, :rating, :key)"));
    auto* pRoot = new TreeItem(m_pFeature, QString(), QVariant());
    QXmlStreamReader xml(&file);
    bool inCollection = false;
    while (!xml.atEnd() && !isCancelled()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("COLLECTION")) {
                inCollection = true;
            } else if (xml.name() == kEntry && inCollection) {
                parseTrack(xml, query);
            } else if (xml.name() == QLatin1String("PLAYLISTS")) {
                parsePlaylists(xml, pRoot);
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("COLLECTION")) {
            inCollection = false;
        }
    }
    file.close();
    if (xml.hasError()) {
        kLogger.warning() << "Cannot process Traktor music collection"
                          << "line:" << xml.lineNumber() << "column:" << xml.columnNumber()
                          << "error:" << xml.errorString();
        // Nothing of a broken file is kept.
        transaction.rollback();
        delete pRoot;
        return nullptr;
    }
    transaction.commit();
    return pRoot;
}

void TraktorImporter::parseTrack(QXmlStreamReader& xml, QSqlQuery& query) {
    const QXmlStreamAttributes entry = xml.attributes();
    QString album;
    QString year;
    QString genre;
    QString comment;
    QString trackNumber;
    QString key;
    QString location;
    QString primaryKey;
    double bpm = 0.0;
    int bitrate = 0;
    int duration = 0;
    int rating = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == kEntry) {
            break;
        }
        if (!xml.isStartElement()) {
            continue;
        }
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == QLatin1String("LOCATION")) {
            const QString volume = attributes.value(QLatin1String("VOLUME")).toString();
            const QString dir = attributes.value(QLatin1String("DIR")).toString();
            const QString fileName = attributes.value(QLatin1String("FILE")).toString();
            location = locationOf(volume, dir, fileName);
            primaryKey = volume + dir + fileName;
        } else if (xml.name() == QLatin1String("ALBUM")) {
            album = attributes.value(QLatin1String("TITLE")).toString();
            trackNumber = attributes.value(QLatin1String("TRACK")).toString();
        } else if (xml.name() == QLatin1String("INFO")) {
            genre = attributes.value(QLatin1String("GENRE")).toString();
            comment = attributes.value(QLatin1String("COMMENT")).toString();
            key = attributes.value(QLatin1String("KEY")).toString();
            // Bits per second; the table keeps kilobits.
            bitrate = attributes.value(QLatin1String("BITRATE")).toInt() / 1000;
            duration = attributes.value(QLatin1String("PLAYTIME")).toInt();
            // 0 to 255 becomes 0 to 5.
            rating = attributes.value(QLatin1String("RANKING")).toInt() / 51;
            year = attributes.value(QLatin1String("RELEASE_DATE"))
                           .toString()
                           .section(QLatin1Char('/'), 0, 0);
        } else if (xml.name() == QLatin1String("TEMPO")) {
            bpm = attributes.value(QLatin1String("BPM")).toDouble();
        }
    }
    if (location.isEmpty()) {
        return;
    }
    query.bindValue(QStringLiteral(":artist"), entry.value(QLatin1String("ARTIST")).toString());
    query.bindValue(QStringLiteral(":title"), entry.value(QLatin1String("TITLE")).toString());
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
    query.bindValue(QStringLiteral(":key"), key);
    if (!query.exec()) {
        // A second entry of the same file among them.
        logFailedQuery(query);
        return;
    }
    m_trackIds.insert(primaryKey, query.lastInsertId().toInt());
}

void TraktorImporter::parsePlaylists(QXmlStreamReader& xml, TreeItem* pRoot) {
    QSqlQuery playlistQuery(m_database);
    playlistQuery.prepare(
            QStringLiteral("INSERT INTO traktor_playlists (name) VALUES (:name)"));
    QSqlQuery itemQuery(m_database);
    itemQuery.prepare(QStringLiteral(
            "INSERT INTO traktor_playlist_tracks (playlist_id, track_id, position) VALUES "
            "(:playlist_id, :track_id, :position)"));
    // The open folders, the outermost first; the root folder has no item.
    QList<TreeItem*> folders;
    QStringList path;
    while (!xml.atEnd() && !isCancelled()) {
        xml.readNext();
        if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("PLAYLISTS")) {
                return;
            }
            if (xml.name() == kNode && !folders.isEmpty()) {
                // Only folders stay open over their subnodes.
                folders.removeLast();
                path.removeLast();
            }
            continue;
        }
        if (!xml.isStartElement() || xml.name() != kNode) {
            continue;
        }
        const QString type = xml.attributes().value(QLatin1String("TYPE")).toString();
        const QString name = xml.attributes().value(QLatin1String("NAME")).toString();
        TreeItem* pParent = folders.isEmpty() ? pRoot : folders.last();
        if (type == QLatin1String("FOLDER")) {
            if (name == QLatin1String("$ROOT") && folders.isEmpty()) {
                folders.append(pRoot);
                path.append(QString());
            } else {
                folders.append(pParent->appendChild(name, QVariant()));
                path.append(name);
            }
        } else if (type == QLatin1String("PLAYLIST")) {
            QStringList fullPath = path;
            fullPath.append(name);
            fullPath.removeAll(QString());
            QString storedName = fullPath.join(QLatin1Char('/'));
            if (storedName.isNull()) {
                // A nameless playlist at the top is still no folder.
                storedName = QStringLiteral("");
            }
            playlistQuery.bindValue(QStringLiteral(":name"), storedName);
            if (!playlistQuery.exec()) {
                logFailedQuery(playlistQuery);
                xml.skipCurrentElement();
                continue;
            }
            const int playlistId = playlistQuery.lastInsertId().toInt();
            pParent->appendChild(name, storedName);
            parsePlaylistEntries(xml, playlistId, itemQuery);
        } else {
            xml.skipCurrentElement();
        }
    }
}

void TraktorImporter::parsePlaylistEntries(
        QXmlStreamReader& xml, int playlistId, QSqlQuery& itemQuery) {
    int position = 1;
    // Reads to the end of the playlist's node.
    while (!xml.atEnd() && !isCancelled()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == kNode) {
            return;
        }
        if (!xml.isStartElement() || xml.name() != QLatin1String("PRIMARYKEY")) {
            continue;
        }
        const QString key = xml.attributes().value(QLatin1String("KEY")).toString();
        const auto it = m_trackIds.constFind(key);
        if (it == m_trackIds.constEnd()) {
            kLogger.debug() << "Playlist entry not in the collection:" << key;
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
