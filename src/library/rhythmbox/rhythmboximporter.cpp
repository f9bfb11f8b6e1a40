/*
 * Streams two XML files through QXmlStreamReader, first the song entries and then the playlists,
 * writing rows through one ExternalLibraryTables object. importLibrary drives the work inside a
 * single transaction; the other import methods share its reader and each leaves it at the end of
 * the element it handled. Tracks go in before playlists because playlist entries refer to them by
 * local path, which localPath derives the same way for both. Malformed XML in either file undoes
 * the whole import, whereas a cancel ends the loops without counting as an error.
 */
#include "library/rhythmbox/rhythmboximporter.h"

#include <QDate>
#include <QFile>
#include <QUrl>
#include <QVariant>
#include <QXmlStreamReader>

#include "library/externallibrarytables.h"
#include "library/treeitem.h"
#include "util/db/sqltransaction.h"
#include "util/logger.h"
#include "util/outsidefile.h"
#include "util/outsidexml.h"

namespace {

const tarvo::Logger kLogger("RhythmboxFeature");

QString localPath(const QString& url) {
    const QUrl location(url);
    return location.isLocalFile() ? location.toLocalFile() : QString();
}

// The year of a day counted from 1 January of the year 1 (day 1).
QString yearOfDay(const QString& day) {
    bool ok = false;
    const qint64 days = day.toLongLong(&ok);
    // The upper bound, a little over 10,000 years, keeps absurd values away from the date
    // arithmetic. Zero, negative and non-numeric text also give an empty year.
    if (!ok || days <= 0 || days > 3660000) {
        return QString();
    }
    // Day 1 is the start date itself, hence the minus one: 365 gives 31 December of year 1, 366
    // gives year 2, and 730120 gives 1 January 2000.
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
    QString error;
    if (!OutsideFile::open(&databaseFile, OutsideFile::Kind::Library, &error, QIODevice::Text)) {
        kLogger.warning().noquote() << "Cannot open Rhythmbox music collection" << error;
        return nullptr;
    }
    OutsideXml::Refusal refusal;
    if (!OutsideXml::check(&databaseFile, &refusal)) {
        kLogger.warning() << "Cannot read Rhythmbox music collection" << m_databaseFile << ":"
                          << refusal.text();
        return nullptr;
    }
    // Begun only after the database file was opened and checked, so a failure up to here leaves
    // the previously imported rows untouched.
    SqlTransaction transaction(m_database, SqlTransaction::Mode::Immediate);
    ExternalLibraryTables tables(m_database, QStringLiteral("rhythmbox"), false, kLogger);
    tables.clear();
    QXmlStreamReader tracksXml(&databaseFile);
    if (!importTracks(tracksXml, tables)) {
        logXmlError(tracksXml, m_databaseFile);
        return nullptr; // rolled back
    }
    auto* pRoot = new TreeItem(m_pFeature, QString(), QVariant());
    QFile playlistsFile(m_playlistsFile);
    // After a cancel importTracks still returns true, so the playlists are skipped and the tracks
    // read so far are committed with an empty tree.
    if (!isCancelled() &&
            OutsideFile::open(&playlistsFile, OutsideFile::Kind::Library, &error,
                    QIODevice::Text)) {
        if (!OutsideXml::check(&playlistsFile, &refusal)) {
            kLogger.warning() << "Cannot read Rhythmbox playlists" << m_playlistsFile << ":"
                              << refusal.text();
            delete pRoot;
            // Returning before the commit also gives up the tracks already inserted. The tree has
            // no other owner yet, so each failing exit from here on must delete it.
            return nullptr;
        }
        QXmlStreamReader playlistsXml(&playlistsFile);
        if (!importPlaylists(playlistsXml, tables, pRoot)) {
            logXmlError(playlistsXml, m_playlistsFile);
            delete pRoot;
            return nullptr;
        }
    }
    transaction.commit();
    return pRoot;
}

bool RhythmboxImporter::importTracks(QXmlStreamReader& xml, ExternalLibraryTables& tables) {
    while (!xml.atEnd() && !isCancelled()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("entry")) {
            if (xml.attributes().value(QLatin1String("type")) == QLatin1String("song")) {
                importTrack(xml, tables);
            } else {
                // Radio stations, podcasts and the like.
                xml.skipCurrentElement();
            }
        }
    }
    // A file that ends too early counts as an error too, even if importTrack has already inserted
    // its last, incomplete entry; the caller then rolls that back.
    return !xml.hasError();
}

// Expects the reader on the start tag of an entry and stops at its end tag. A cancel isn't looked
// at here, so it takes effect between entries.
void RhythmboxImporter::importTrack(QXmlStreamReader& xml, ExternalLibraryTables& tables) {
    ExternalLibraryTables::ImportedTrack track;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("entry")) {
            break;
        }
        if (!xml.isStartElement()) {
            continue;
        }
        // Copied before the text is read, because the reader's name is only a view that changes as
        // the reader advances.
        const QString name = xml.name().toString();
        // Read for unknown elements as well, which moves the reader past them. Nested elements are
        // skipped instead of raising an error.
        const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements);
        if (name == QLatin1String("title")) {
            track.title = text;
        } else if (name == QLatin1String("artist")) {
            track.artist = text;
        } else if (name == QLatin1String("album")) {
            track.album = text;
        } else if (name == QLatin1String("genre")) {
            track.genre = text;
        } else if (name == QLatin1String("comment")) {
            track.comment = text;
        } else if (name == QLatin1String("track-number")) {
            track.trackNumber = text;
        } else if (name == QLatin1String("date")) {
            track.year = yearOfDay(text);
        } else if (name == QLatin1String("duration")) {
            // Text that isn't a number converts to 0, here and in the numeric fields below.
            track.duration = text.toInt();
        } else if (name == QLatin1String("bitrate")) {
            track.bitrate = text.toInt();
        } else if (name == QLatin1String("rating")) {
            track.rating = text.toInt();
        } else if (name == QLatin1String("beats-per-minute")) {
            track.bpm = text.toDouble();
        } else if (name == QLatin1String("location")) {
            track.location = localPath(text);
        }
    }
    // Entries with no location or a non-local one are dropped, since the location is the key of
    // the row.
    if (track.location.isEmpty()) {
        return;
    }
    // The playlists name their tracks by location.
    tables.insertTrack(track.location, track);
}

bool RhythmboxImporter::importPlaylists(
        QXmlStreamReader& xml, ExternalLibraryTables& tables, TreeItem* pRoot) {
    while (!xml.atEnd() && !isCancelled()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("playlist")) {
            continue;
        }
        const QXmlStreamAttributes attributes = xml.attributes();
        // Automatic playlists are queries, the queue is no playlist.
        if (attributes.value(QLatin1String("type")) != QLatin1String("static")) {
            // Passes over the whole element, so the locations inside it are never seen by this
            // loop.
            xml.skipCurrentElement();
            continue;
        }
        importPlaylist(xml, attributes.value(QLatin1String("name")).toString(), tables, pRoot);
    }
    return !xml.hasError();
}

void RhythmboxImporter::importPlaylist(QXmlStreamReader& xml, const QString& name,
        ExternalLibraryTables& tables, TreeItem* pRoot) {
    const int playlistId = tables.insertPlaylist(name);
    // Without an id there is nothing to attach tracks to: the playlist is skipped, gets no tree
    // item, and the import goes on with the next one.
    if (playlistId < 0) {
        xml.skipCurrentElement();
        return;
    }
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
        // The position advances only when the track was appended, which keeps the numbering free
        // of gaps: if the second of three locations is refused, the other two get positions 1 and
        // 2.
        if (tables.appendToPlaylist(playlistId, location, position)) {
            ++position;
        }
    }
}
