/*
 * Turns an iTunes library XML file into database rows and a playlist tree in one forward pass of a
 * stream reader. importLibrary() looks for keys and hands the shared reader to parseTracks() and
 * then parsePlaylists(), so each helper has to leave the reader where the next one can carry on.
 * guessMusicLibraryMountpoint() may replace the path translation rule, which parseTrack() applies
 * to locations; when the music folder comes after the tracks, the rule is applied to the stored
 * rows instead. The cancel flag ends the loops over tracks and playlists early. Failed inserts are
 * logged and do not stop the import.
 */
#include "library/itunes/itunesimporter.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QXmlStreamReader>

#include "library/treeitem.h"
#include "library/dao/scopedtransaction.h"
#include "util/lcs.h"
#include "util/logger.h"
#include "util/outsidefile.h"
#include "util/outsidexml.h"

namespace {

const tarvo::Logger kLogger("ITunesFeature");

// QUrl::toLocalFile() keeps the host of a URL as a leading //host/, so a location on localhost
// arrives as //localhost/C:/a.mp3. Removing this prefix is the default translation rule and leaves
// C:/a.mp3.
const QString kLocalhost = QStringLiteral("//localhost/");
const QString kDict = QStringLiteral("dict");
const QString kKey = QStringLiteral("key");
const QString kArray = QStringLiteral("array");

// SQLite's result code of a violated constraint.
const QString kConstraintError = QStringLiteral("19");

// A path of the exporting machine whose root was stripped with the host:
// drive paths stay as they are, any other becomes absolute again.
QString rootedPath(const QString& path) {
    static const QRegularExpression kDrive(QStringLiteral("^[A-Za-z]:"));
    // An empty path stays empty, as it would otherwise turn into the root directory. C:/a.mp3 and
    // /a.mp3 pass unchanged, while Users/me/a.mp3 becomes /Users/me/a.mp3.
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || kDrive.match(path).hasMatch()) {
        return path;
    }
    return QLatin1Char('/') + path;
}

// The text of the element under the reader; nested elements are skipped.
QString elementText(QXmlStreamReader& xml) {
    // The reader must stand on a start element and is left on the matching end element. Without
    // SkipChildElements a nested element would raise a reader error and end the import.
    return xml.readElementText(QXmlStreamReader::SkipChildElements);
}

// The text of the next start element; empty when there is none.
QString nextElementText(QXmlStreamReader& xml) {
    // Reads the value that follows a key. An element without text gives an empty string too, so
    // callers cannot tell it from a missing one.
    return ITunesImporter::skipToNextStartElement(xml) ? elementText(xml) : QString();
}

// The presence of one of these keys marks the playlist; the value that follows is not looked at.
bool isSystemPlaylistKey(const QString& key) {
    return key == QLatin1String("Master") || key == QLatin1String("Movies") ||
            key == QLatin1String("TV Shows") || key == QLatin1String("Music") ||
            key == QLatin1String("Books") || key == QLatin1String("Purchased");
}

// lastError() belongs to the latest execution, so call this before the query is run again.
void logFailedQuery(const QSqlQuery& query) {
    kLogger.warning() << "FAILED QUERY [" << query.lastQuery() << "]" << query.lastError();
}

} // namespace

// The feature and the flag are kept as plain pointers and must outlive the import. A null flag
// means that the import cannot be cancelled.
ITunesImporter::ITunesImporter(const QSqlDatabase& database,
        const QString& libraryFile,
        LibraryFeature* pFeature,
        const std::atomic<bool>* pCancel)
        : m_database(database),
          m_dbfile(libraryFile),
          m_pFeature(pFeature),
          m_pCancel(pCancel) {
}

// End elements are passed over as well, so the search can leave the element it began in.
bool ITunesImporter::skipToNextStartElement(QXmlStreamReader& xml) {
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            return true;
        }
        if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndDocument) {
            return false;
        }
    }
    return false;
}

TreeItem* ITunesImporter::importLibrary() {
    kLogger.info() << "ITunesFeature::importLibrary() ";
    // Writers of other connections wait for this one; readers do not.
    ScopedTransaction transaction(m_database, SqlTransaction::Mode::Immediate);

    // Each import starts from the default rule, so a rule found by an earlier run is not applied
    // to this file.
    m_tarvoItunesRoot = QString();
    m_dbItunesRoot = kLocalhost;

    QFile itunesFile(m_dbfile);
    QString error;
    // This return and the next one leave before commit() and before a row has been written.
    if (!OutsideFile::open(&itunesFile, OutsideFile::Kind::Library, &error, QIODevice::Text)) {
        kLogger.warning().noquote() << "Cannot open iTunes music collection" << error;
        return nullptr;
    }
    OutsideXml::Refusal refusal;
    if (!OutsideXml::check(&itunesFile, &refusal)) {
        kLogger.warning() << "Cannot read iTunes music collection" << m_dbfile << ":"
                          << refusal.text();
        return nullptr;
    }
    QXmlStreamReader xml(&itunesFile);
    TreeItem* pPlaylistRoot = nullptr;
    bool tracksParsed = false;
    bool musicFolderAfterTracks = false;
    // Keys are matched at whatever depth they appear. The text of a key is read first and decides
    // who consumes the value after it; the value of an unknown key is passed over because it is
    // not a key element.
    while (!xml.atEnd() && !isCancelled()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != kKey) {
            continue;
        }
        const QString key = elementText(xml);
        if (key == QLatin1String("Music Folder")) {
            // The rows stored so far were translated by the earlier rule, so they need the UPDATE
            // after the loop.
            if (tracksParsed) {
                musicFolderAfterTracks = true;
            }
            if (skipToNextStartElement(xml)) {
                guessMusicLibraryMountpoint(xml);
            }
        } else if (key == QLatin1String("Tracks")) {
            // parseTracks() stops at the end of the track dictionary, and parsePlaylists() reads
            // on from there to the end of the playlist array, so the two have to run in this
            // order.
            parseTracks(xml);
            // A second track list in the file would otherwise leak the tree built for the first.
            delete pPlaylistRoot;
            pPlaylistRoot = parsePlaylists(xml);
            tracksParsed = true;
        }
    }
    itunesFile.close();

    if (musicFolderAfterTracks) {
        kLogger.info() << "Updating iTunes real path from " << m_dbItunesRoot << " to "
                       << m_tarvoItunesRoot;
        // The stored locations have already lost the host prefix, so the pattern must lose it too.
        // With the rule //localhost/C: to /media/win, the pattern becomes C: and C:/Music/a.mp3
        // turns into /media/win/Music/a.mp3. iTunesRoot() returns the shortened form afterwards.
        m_dbItunesRoot.remove(kLocalhost);
        QSqlQuery query(m_database);
        query.prepare(QStringLiteral(
                "UPDATE itunes_library SET location = replace( location, :itunes_path, "
                ":tarvo_path )"));
        query.bindValue(QStringLiteral(":itunes_path"), m_dbItunesRoot);
        query.bindValue(QStringLiteral(":tarvo_path"), m_tarvoItunesRoot);
        if (!query.exec()) {
            logFailedQuery(query);
        }
    }

    // Cancelling raises no reader error: the rows read up to then are committed and the tree built
    // so far is returned.
    transaction.commit();

    if (xml.hasError()) {
        kLogger.warning() << "Abbort processing iTunes music collection"
                          << "line:" << xml.lineNumber() << "column:" << xml.columnNumber()
                          << "error:" << xml.errorString();
        // The caller receives null here, so nobody else could free the tree.
        delete pPlaylistRoot;
        return nullptr;
    }
    // Null for a file without a track list.
    return pPlaylistRoot;
}

// Compares the folder named in the file with the place of the file itself to find where the
// exporting machine's disk is mounted. Take the folder //localhost/C:/Users/me/Music and the file
// /media/win/Users/me/Music/lib.xml. The shared /Users/me/Music starts at index 14 in the first
// and at 10 in the second, so the rule becomes //localhost/C: to /media/win. The early returns
// leave both roots as they were.
void ITunesImporter::guessMusicLibraryMountpoint(QXmlStreamReader& xml) {
    const QString musicFolder = QUrl(elementText(xml)).toLocalFile();
    const QString musicFolderStripped = rootedPath(QString(musicFolder).remove(kLocalhost));
    // A folder that exists under its own path needs no more than the default rule. The test for
    // empty comes first because QDir takes an empty path as the current directory, which exists.
    if (!musicFolderStripped.isEmpty() && QDir(musicFolderStripped).exists()) {
        return;
    }
    const QString commonPart = LCS(m_dbfile, musicFolder);
    // A single shared character, such as a slash, says nothing about the mount point.
    if (commonPart.size() < 2) {
        kLogger.warning() << "ERROR: Couldn't find a suitable transformation to load iTunes "
                             "data files. Leaving defaults intact.";
        return;
    }
    const int musicFolderIndex = musicFolder.indexOf(commonPart);
    // left() with a negative length returns the whole string, so a part that was not found must
    // not reach the assignments below.
    if (musicFolderIndex < 0) {
        kLogger.warning() << "ERROR: Detected LCS" << commonPart
                          << "is not present in music_folder:" << musicFolder;
        return;
    }
    const int dbfileIndex = m_dbfile.indexOf(commonPart);
    if (dbfileIndex < 0) {
        kLogger.warning() << "ERROR: Detected LCS" << commonPart
                          << "is not present in m_dbfile" << m_dbfile;
        return;
    }
    m_dbItunesRoot = musicFolder.left(musicFolderIndex);
    m_tarvoItunesRoot = m_dbfile.left(dbfileIndex);
    kLogger.info() << "Detected translation rule for iTunes files:" << m_dbItunesRoot << "->"
                   << m_tarvoItunesRoot;
}

// Expects the reader just behind the Tracks key. The first dictionary is the container and each
// later one a track, whose end parseTrack() consumes, so a dictionary end seen here closes the
// container.
void ITunesImporter::parseTracks(QXmlStreamReader& xml) {
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral(
            "INSERT INTO itunes_library (id, artist, title, album, album_artist, year, "
            "genre, grouping, comment, tracknumber,bpm, bitrate,duration, location,rating ) "
            "VALUES (:id, :artist, :title, :album, :album_artist, :year, :genre, :grouping, "
            ":comment, :tracknumber,:bpm, :bitrate,:duration, :location,:rating )"));
    kLogger.info() << "Parse iTunes music collection";
    bool inContainer = false;
    while (!xml.atEnd() && !isCancelled()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == kDict) {
            if (!inContainer) {
                inContainer = true;
            } else {
                parseTrack(xml, query);
            }
        } else if (xml.isEndElement() && xml.name() == kDict && inContainer) {
            // A track's own end is read by parseTrack.
            return;
        }
    }
}

// Gathers the values up to the end of the dictionary before it inserts, so the order of the keys
// does not matter. The loop does not look at the cancel flag, so cancelling cannot cut a track
// short.
void ITunesImporter::parseTrack(QXmlStreamReader& xml, QSqlQuery& query) {
    int id = -1;
    QString title;
    QString artist;
    QString album;
    QString albumArtist;
    QString year;
    QString genre;
    QString grouping;
    QString location;
    QString comment;
    QString trackNumber;
    QString trackType;
    int bpm = 0;
    int bitrate = 0;
    int playtime = 0;
    int rating = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == kDict) {
            break;
        }
        if (!xml.isStartElement() || xml.name() != kKey) {
            continue;
        }
        const QString key = elementText(xml);
        const QString content = nextElementText(xml);
        if (key == QLatin1String("Track ID")) {
            bool ok = false;
            id = content.toInt(&ok, 10);
            // toInt() gives 0 on failure; with this reset an unreadable id and a missing one both
            // end up as -1.
            if (!ok) {
                id = -1;
            }
        } else if (key == QLatin1String("Name")) {
            title = content;
        } else if (key == QLatin1String("Artist")) {
            artist = content;
        } else if (key == QLatin1String("Album")) {
            album = content;
        } else if (key == QLatin1String("Album Artist")) {
            albumArtist = content;
        } else if (key == QLatin1String("Genre")) {
            genre = content;
        } else if (key == QLatin1String("Grouping")) {
            grouping = content;
        } else if (key == QLatin1String("Year")) {
            year = content;
        } else if (key == QLatin1String("Comments")) {
            comment = content;
        } else if (key == QLatin1String("Track Number")) {
            trackNumber = content;
        } else if (key == QLatin1String("BPM")) {
            bpm = content.toInt();
        } else if (key == QLatin1String("Bit Rate")) {
            bitrate = content.toInt();
        } else if (key == QLatin1String("Total Time")) {
            // Milliseconds become whole seconds: 245760 gives 245.
            playtime = content.toInt() / 1000;
        } else if (key == QLatin1String("Rating")) {
            // iTunes counts 20 points a star: 80 gives 4, and 90 gives 4 too because the division
            // drops the half star.
            rating = content.toInt() / 20;
        } else if (key == QLatin1String("Location")) {
            location = QUrl(content).toLocalFile();
            // The rule goes first because it matches the form that still has the host. An empty
            // root is kept out since QString::replace() with an empty pattern would insert the
            // local root around each character.
            if (!m_dbItunesRoot.isEmpty()) {
                location.replace(m_dbItunesRoot, m_tarvoItunesRoot);
            }
            location = rootedPath(location);
        } else if (key == QLatin1String("Track Type")) {
            trackType = content;
        }
    }
    // The type may follow any other key, so it can only be judged after the loop. Remote entries
    // get no row.
    if (trackType == QLatin1String("Remote")) {
        return;
    }
    // The query is reused for the whole list, so each placeholder is bound anew; one left out
    // would keep the previous track's value.
    query.bindValue(QStringLiteral(":id"), id);
    query.bindValue(QStringLiteral(":artist"), artist);
    query.bindValue(QStringLiteral(":title"), title);
    query.bindValue(QStringLiteral(":album"), album);
    query.bindValue(QStringLiteral(":album_artist"), albumArtist);
    query.bindValue(QStringLiteral(":genre"), genre);
    query.bindValue(QStringLiteral(":grouping"), grouping);
    query.bindValue(QStringLiteral(":year"), year);
    query.bindValue(QStringLiteral(":duration"), playtime);
    query.bindValue(QStringLiteral(":location"), location);
    query.bindValue(QStringLiteral(":rating"), rating);
    query.bindValue(QStringLiteral(":comment"), comment);
    query.bindValue(QStringLiteral(":tracknumber"), trackNumber);
    query.bindValue(QStringLiteral(":bpm"), bpm);
    query.bindValue(QStringLiteral(":bitrate"), bitrate);
    if (!query.exec()) {
        logFailedQuery(query);
    }
}

// The root is created up front, so the result is an empty tree, not null, when no playlist is
// stored.
TreeItem* ITunesImporter::parsePlaylists(QXmlStreamReader& xml) {
    kLogger.info() << "Parse iTunes playlists";
    auto* pRoot = new TreeItem(m_pFeature, QString(), QVariant());
    QSqlQuery playlistQuery(m_database);
    playlistQuery.prepare(
            QStringLiteral("INSERT INTO itunes_playlists (id, name) VALUES (:id, :name)"));
    QSqlQuery itemQuery(m_database);
    itemQuery.prepare(QStringLiteral(
            "INSERT INTO itunes_playlist_tracks (playlist_id, track_id, position) VALUES "
            "(:playlist_id, :track_id, :position)"));
    while (!xml.atEnd() && !isCancelled()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == kDict) {
            // For a playlist with items this returns at the end of the item array. The playlist's
            // own closing tag is then read by this loop and ignored, and the next array end closes
            // the list of playlists.
            parsePlaylist(xml, playlistQuery, itemQuery, pRoot);
        } else if (xml.isEndElement() && xml.name() == kArray) {
            break;
        }
    }
    return pRoot;
}

// Depends on the order of the keys: the name, the id and the system marks count only when they
// come before Playlist Items, because the playlist's row is inserted there.
void ITunesImporter::parsePlaylist(QXmlStreamReader& xml,
        QSqlQuery& playlistQuery,
        QSqlQuery& itemQuery,
        TreeItem* pRoot) {
    QString name;
    int playlistId = -1;
    int position = -1;
    bool isSystemPlaylist = false;
    bool isStored = false;
    bool itemsStarted = false;
    while (!xml.atEnd() && !isCancelled()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == kKey) {
            const QString key = elementText(xml);
            if (key == QLatin1String("Name")) {
                name = nextElementText(xml);
            } else if (key == QLatin1String("Playlist ID")) {
                playlistId = nextElementText(xml).toInt();
                // Numbering restarts with each playlist, so its items get the positions 1, 2, 3.
                position = 1;
            } else if (isSystemPlaylistKey(key)) {
                isSystemPlaylist = true;
            } else if (key == QLatin1String("Playlist Items")) {
                itemsStarted = true;
                // The items of a system playlist still have to be read through to the end of their
                // array; isStored stays false, so none of them is inserted.
                if (isSystemPlaylist || isStored) {
                    continue;
                }
                playlistQuery.bindValue(QStringLiteral(":id"), playlistId);
                playlistQuery.bindValue(QStringLiteral(":name"), name);
                if (playlistQuery.exec()) {
                    isStored = true;
                } else if (playlistQuery.lastError().nativeErrorCode() == kConstraintError) {
                    // One retry under a name extended by the id: Party with the id 42 becomes
                    // Party #42. If the id itself clashes, the retry fails as well and the
                    // playlist is left out.
                    name += QStringLiteral(" #%1").arg(playlistId, 0, 10);
                    playlistQuery.bindValue(QStringLiteral(":name"), name);
                    isStored = playlistQuery.exec();
                    if (!isStored) {
                        logFailedQuery(playlistQuery);
                    }
                } else {
                    logFailedQuery(playlistQuery);
                }
                // The node takes the name as it was stored, including a suffix added by the retry.
                if (isStored) {
                    pRoot->appendChild(name, QVariant());
                }
            } else if (key == QLatin1String("Track ID") && itemsStarted) {
                const int trackId = nextElementText(xml).toInt();
                itemQuery.bindValue(QStringLiteral(":playlist_id"), playlistId);
                itemQuery.bindValue(QStringLiteral(":track_id"), trackId);
                itemQuery.bindValue(QStringLiteral(":position"), position++);
                // The items of a playlist that was not stored would join
                // the playlist that holds its id.
                if (isStored && !itemQuery.exec()) {
                    kLogger.warning() << "SQL Error in ITunesFeature.cpp: line" << __LINE__
                                      << itemQuery.lastError();
                    kLogger.warning() << "trackid" << trackId;
                    kLogger.warning() << "playlistname; " << name;
                }
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == kArray) {
                return;
            }
            // Each item is a dictionary of its own, so a closing dictionary ends the playlist only
            // before the items have begun. A playlist without items returns here with neither a
            // row nor a tree node.
            if (xml.name() == kDict && !itemsStarted) {
                return;
            }
        }
    }
}
