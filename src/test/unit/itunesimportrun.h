/*
 * Times an importer and a hand-written baseline on equal terms. Construction writes the generated
 * XML into a temporary directory, imports it once and keeps the resulting rows in memory. Those
 * rows feed the baseline's inserts, so it depends on that first import having succeeded. Every
 * timed or traced run starts from emptied tables, so runs can follow each other in either order.
 */
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QVector>
#include <QXmlStreamReader>

#include <sqlite3.h>

#include <map>
#include <string>

#include "library/itunes/itunesimporter.h"
#include "library/treeitem.h"
#include "test/unit/filelibrary.h"
#include "test/unit/ituneslibraryxml.h"
#include "util/db/sqltransaction.h"

// A generated iTunes library imported into a library database file,
// against a floor that reads the same XML token by token and makes the
// same inserts with the values known beforehand. Both empty the tables
// first.
class ITunesImportRun {
  public:
    // The counts come from this first import and stay fixed; later runs do not refresh them.
    ITunesImportRun(int tracks, int playlists, int tracksPerPlaylist)
            : m_path(m_dir.filePath("iTunes Music Library.xml")) {
        QFile file(m_path);
        file.open(QIODevice::WriteOnly);
        file.write(ITunesLibraryXml::generated(tracks, playlists, tracksPerPlaylist));
        file.close();
        // This has to come before the rowsOf() calls, which read back what the import stored.
        importNanos(&m_treePlaylists);
        // The column order must match the placeholders in floorNanos(), since values are bound by
        // position.
        m_tracks = rowsOf("SELECT id, artist, title, album, album_artist, year, genre, "
                          "grouping, comment, tracknumber, bpm, bitrate, duration, location, "
                          "rating FROM itunes_library");
        m_playlists = rowsOf("SELECT id, name FROM itunes_playlists");
        m_items = rowsOf("SELECT playlist_id, track_id, position FROM itunes_playlist_tracks");
    }

    int importedTracks() const {
        return m_tracks.size();
    }
    int importedPlaylists() const {
        return m_playlists.size();
    }
    int importedItems() const {
        return m_items.size();
    }
    int treePlaylists() const {
        return m_treePlaylists;
    }

    // The time covers emptying the tables and the import, but not counting or deleting the tree. A
    // null root is reported as -1 playlists, which sets it apart from an empty tree's 0.
    qint64 importNanos(int* pPlaylists = nullptr) {
        QElapsedTimer timer;
        timer.start();
        clear();
        ITunesImporter importer(m_files.database(), m_path, nullptr, nullptr);
        TreeItem* pRoot = importer.importLibrary();
        const qint64 nanos = timer.nsecsElapsed();
        if (pPlaylists) {
            *pPlaylists = pRoot ? pRoot->childCount() : -1;
        }
        delete pRoot;
        return nanos;
    }

    // The statements one import runs, counted by their first three words
    // ("INSERT INTO itunes_library", "COMMIT").
    std::map<std::string, int> importStatements() {
        // Emptied before the trace is set, so the DELETE statements are not counted.
        clear();
        std::map<std::string, int> statements;
        sqlite3* pDb = FileLibrary::handle(m_files.database());
        sqlite3_trace_v2(pDb, SQLITE_TRACE_STMT, &countStatement, &statements);
        {
            // The block destroys the importer while the trace is still on, so statements it might
            // run on destruction count too.
            ITunesImporter importer(m_files.database(), m_path, nullptr, nullptr);
            delete importer.importLibrary();
        }
        // The trace holds a pointer to the local map, so it must be off before the function
        // returns.
        sqlite3_trace_v2(pDb, 0, nullptr, nullptr);
        return statements;
    }

    // Gives -1 when the query yields no row, so a failure differs from an empty table.
    int rowCount(const char* table) {
        QSqlQuery query(m_files.database());
        query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table);
        return query.next() ? query.value(0).toInt() : -1;
    }

    qint64 floorNanos() {
        QElapsedTimer timer;
        timer.start();
        clear();
        QFile file(m_path);
        file.open(QIODevice::ReadOnly | QIODevice::Text);
        QXmlStreamReader xml(&file);
        // atEnd() also turns true on a parse error, so malformed XML ends the loop as well.
        while (!xml.atEnd()) {
            xml.readNext();
        }
        SqlTransaction transaction(m_files.database(), SqlTransaction::Mode::Immediate);
        insert("INSERT INTO itunes_library (id, artist, title, album, album_artist, year, "
               "genre, grouping, comment, tracknumber, bpm, bitrate, duration, location, "
               "rating) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                m_tracks);
        insert("INSERT INTO itunes_playlists (id, name) VALUES (?, ?)", m_playlists);
        insert("INSERT INTO itunes_playlist_tracks (playlist_id, track_id, position) VALUES "
               "(?, ?, ?)",
                m_items);
        // The commit lies inside the timed stretch, as the import's own does.
        transaction.commit();
        return timer.nsecsElapsed();
    }

  private:
    using Rows = QVector<QVariantList>;

    // SQLite passes the statement's text as the last argument. simplified() folds line breaks and
    // runs of spaces, so layout does not split a kind; a statement of fewer than three words, such
    // as COMMIT, is its own key.
    static int countStatement(unsigned int, void* pContext, void*, void* pText) {
        const QStringList words =
                QString::fromUtf8(static_cast<const char*>(pText)).simplified().split(' ');
        const QString kind = QStringList(words.mid(0, 3)).join(' ');
        ++(*static_cast<std::map<std::string, int>*>(pContext))[kind.toStdString()];
        return 0;
    }

    // Playlist items go first because they refer to rows of the other two tables.
    void clear() {
        QSqlQuery query(m_files.database());
        for (const char* table : {"itunes_playlist_tracks", "itunes_library", "itunes_playlists"}) {
            query.exec(QStringLiteral("DELETE FROM ") + table);
        }
    }

    Rows rowsOf(const QString& statement) {
        QSqlQuery query(m_files.database());
        query.exec(statement);
        Rows rows;
        while (query.next()) {
            QVariantList row;
            for (int i = 0; i < query.record().count(); ++i) {
                row.append(query.value(i));
            }
            rows.append(row);
        }
        return rows;
    }

    // Prepared once and rebound for each row, so parsing the SQL is paid for once per table.
    void insert(const char* statement, const Rows& rows) {
        QSqlQuery query(m_files.database());
        query.prepare(statement);
        for (const QVariantList& row : rows) {
            for (int i = 0; i < row.size(); ++i) {
                query.bindValue(i, row.at(i));
            }
            query.exec();
        }
    }

    // Declared before m_path, which is initialised from it; the directory is removed when this is
    // destroyed.
    QTemporaryDir m_dir;
    FileLibrary m_files;
    const QString m_path;
    int m_treePlaylists = 0;
    // Rows as the first import stored them, replayed by floorNanos().
    Rows m_tracks;
    Rows m_playlists;
    Rows m_items;
};
