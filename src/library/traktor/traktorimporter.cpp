/*
 * Streams an NML file once from front to end, filling the library tables and building the playlist
 * tree on the way. importLibrary() owns the XML reader and lends it to parseTrack() and
 * parsePlaylists(), and the latter lends it on to parsePlaylistEntries(). Each of them moves the
 * shared reader forward to the end tag of its own element, so the caller goes on right behind it.
 * The stored playlist name links a tree item to its row in the tables.
 */
#include "library/traktor/traktorimporter.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QVariant>
#include <QXmlStreamReader>

#include "library/externallibrarytables.h"
#include "library/treeitem.h"
#include "util/db/sqltransaction.h"
#include "util/logger.h"
#include "util/outsidefile.h"
#include "util/outsidexml.h"

namespace {

const tarvo::Logger kLogger("TraktorFeature");

const QString kEntry = QStringLiteral("ENTRY");
const QString kNode = QStringLiteral("NODE");

} // namespace

// The cancel flag and the feature are borrowed, not owned. With a null flag the import cannot be
// cancelled.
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
    // Works on a copy, since the caller still needs the folder as written for the track's key.
    // "C:", "/:Music/:" and "a.mp3" give "/Music/", then "/Music/a.mp3", then "C:/Music/a.mp3";
    // with a volume like "Macintosh HD" the result stays "/Music/a.mp3".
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
    QString error;
    if (!OutsideFile::open(&file, OutsideFile::Kind::Library, &error, QIODevice::Text)) {
        kLogger.warning().noquote() << "Cannot open Traktor music collection" << error;
        return nullptr;
    }
    OutsideXml::Refusal refusal;
    if (!OutsideXml::check(&file, &refusal)) {
        kLogger.warning() << "Cannot read Traktor music collection" << m_nmlFile << ":"
                          << refusal.text();
        return nullptr;
    }
    // Begun only after the file has been opened and checked, so a refused file leaves the earlier
    // import untouched. The tables are emptied inside the transaction, so that a rollback also
    // brings the earlier rows back.
    SqlTransaction transaction(m_database, SqlTransaction::Mode::Immediate);
    ExternalLibraryTables tables(m_database, QStringLiteral("traktor"), true, kLogger);
    tables.clear();
    // The root has no label and null data. It belongs to this method until it is returned, so the
    // error path has to delete it.
    auto* pRoot = new TreeItem(m_pFeature, QString(), QVariant());
    QXmlStreamReader xml(&file);
    // An ENTRY counts as a track only between the start and end tags of COLLECTION.
    bool inCollection = false;
    while (!xml.atEnd() && !isCancelled()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("COLLECTION")) {
                inCollection = true;
            } else if (xml.name() == kEntry && inCollection) {
                parseTrack(xml, tables);
            } else if (xml.name() == QLatin1String("PLAYLISTS")) {
                parsePlaylists(xml, tables, pRoot);
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("COLLECTION")) {
            inCollection = false;
        }
    }
    file.close();
    // A file that breaks off early ends up here too, as the reader reports a premature end as an
    // error.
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

void TraktorImporter::parseTrack(QXmlStreamReader& xml, ExternalLibraryTables& tables) {
    // Has to be read before the reader moves on, because attributes() describes only the current
    // element.
    const QXmlStreamAttributes entry = xml.attributes();
    ExternalLibraryTables::ImportedTrack track;
    track.artist = entry.value(QLatin1String("ARTIST")).toString();
    track.title = entry.value(QLatin1String("TITLE")).toString();
    // The playlists name their tracks by the volume, folder and file as
    // written.
    QString primaryKey;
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
            track.location = locationOf(volume, dir, fileName);
            // Joined from the raw strings, not from the converted location: "C:", "/:Music/:" and
            // "a.mp3" give "C:/:Music/:a.mp3". A playlist entry finds its track only if its KEY
            // has this same form.
            primaryKey = volume + dir + fileName;
        } else if (xml.name() == QLatin1String("ALBUM")) {
            track.album = attributes.value(QLatin1String("TITLE")).toString();
            track.trackNumber = attributes.value(QLatin1String("TRACK")).toString();
        } else if (xml.name() == QLatin1String("INFO")) {
            // A missing or unreadable number below becomes 0. The divisions drop the remainder: a
            // BITRATE of 320000 is kept as 320, and a RANKING of 204 gives 4 while 203 gives 3.
            track.genre = attributes.value(QLatin1String("GENRE")).toString();
            track.comment = attributes.value(QLatin1String("COMMENT")).toString();
            track.key = attributes.value(QLatin1String("KEY")).toString();
            // Bits per second; the table keeps kilobits.
            track.bitrate = attributes.value(QLatin1String("BITRATE")).toInt() / 1000;
            track.duration = attributes.value(QLatin1String("PLAYTIME")).toInt();
            // 0 to 255 becomes 0 to 5.
            track.rating = attributes.value(QLatin1String("RANKING")).toInt() / 51;
            // Keeps what stands before the first slash, so "2011/4/5" gives "2011"; a value
            // without a slash is kept whole.
            track.year = attributes.value(QLatin1String("RELEASE_DATE"))
                                 .toString()
                                 .section(QLatin1Char('/'), 0, 0);
        } else if (xml.name() == QLatin1String("TEMPO")) {
            track.bpm = attributes.value(QLatin1String("BPM")).toDouble();
        }
    }
    // locationOf() returns at least a slash, so an empty location means that the entry had no
    // LOCATION element.
    if (track.location.isEmpty()) {
        return;
    }
    // A second entry of the same file among them is not stored.
    tables.insertTrack(primaryKey, track);
}

void TraktorImporter::parsePlaylists(
        QXmlStreamReader& xml, ExternalLibraryTables& tables, TreeItem* pRoot) {
    // The open folders, the outermost first; the root folder has no item.
    QList<TreeItem*> folders;
    // Grows and shrinks in step with the folders list, one name for each open folder. The root
    // adds an empty name, which is filtered out when a playlist's full path is joined.
    QStringList path;
    while (!xml.atEnd() && !isCancelled()) {
        xml.readNext();
        if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("PLAYLISTS")) {
                return;
            }
            // An end tag seen here belongs to a folder, because playlists and nodes of other types
            // are read to their own end tags below. Leaving one of those end tags unread would
            // close the wrong folder.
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
            // The outermost $ROOT stands for the tree's root and gets no item, but it is still
            // pushed so that its end tag has something to pop. A $ROOT inside another folder is
            // treated as an ordinary folder.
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
            // With the path "", "House" and the name "Deep" the stored name becomes "House/Deep".
            // Nameless folders drop out of it as well.
            fullPath.removeAll(QString());
            QString storedName = fullPath.join(QLatin1Char('/'));
            if (storedName.isNull()) {
                // A nameless playlist at the top is still no folder.
                storedName = QStringLiteral("");
            }
            const int playlistId = tables.insertPlaylist(storedName);
            // A playlist that got no id is skipped with its entries and gets no tree item.
            if (playlistId < 0) {
                xml.skipCurrentElement();
                continue;
            }
            // The label shows the bare name, while the data carries the full stored name by which
            // the playlist is looked up later.
            pParent->appendChild(name, storedName);
            parsePlaylistEntries(xml, playlistId, tables);
        } else {
            xml.skipCurrentElement();
        }
    }
}

void TraktorImporter::parsePlaylistEntries(
        QXmlStreamReader& xml, int playlistId, ExternalLibraryTables& tables) {
    // Advances only when an entry was stored, so a refused one leaves no gap: of three keys with
    // the second refused, the others get positions 1 and 2.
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
        if (tables.appendToPlaylist(playlistId, key, position)) {
            ++position;
        }
    }
}
