/*
 * Sets up a file-backed library for tests and fills it with synthetic tracks. Construction opens
 * the pool, creates the schema, connects the collection and installs the object as the global
 * track cache's saver; destruction undoes this, starting with the cache. The collection and the
 * constructing thread share one pooled connection, while bulk inserts run on whichever connection
 * the caller passes.
 */
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "library/tarvodb.h"
#include "library/trackcollection.h"
#include "track/globaltrackcache.h"
#include "util/db/dbconnectionpooled.h"
#include "util/db/dbconnectionpooler.h"

// A library database file in a temporary folder (or in the given one) with
// the schema, its pool, the calling thread's connection and a collection on
// it. Other threads take their own connections from pool(). Evicted tracks
// are not saved.
class FileLibrary : public GlobalTrackCacheSaver {
  public:
    // Each initializer uses members declared before it, so the declaration order below matters.
    // With a folder given, the settings path lies there and the temporary folder is still created.
    explicit FileLibrary(const QString& folder = QString())
            : m_pConfig(new UserSettings(
                      QDir(folder.isEmpty() ? m_dir.path() : folder).filePath("library.cfg"))),
              m_db(m_pConfig, false),
              m_pooler(m_db.connectionPool()),
              m_database(DbConnectionPooled(m_db.connectionPool())),
              m_collection(m_pConfig) {
        m_schemaCreated = TarvoDb::initDatabaseSchema(m_database);
        m_collection.connectDatabase(m_database);
        GlobalTrackCache::createInstance(this, [](Track* pTrack) { delete pTrack; });
    }
    ~FileLibrary() override {
        // The cache goes first, while this object can still act as its saver. Deletions queued
        // with deleteLater are then run by hand, before the collection loses its database.
        GlobalTrackCache::destroyInstance();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_collection.disconnectDatabase();
    }

    void saveEvictedTrack(Track*) noexcept override {
    }

    bool schemaCreated() const {
        return m_schemaCreated;
    }
    TrackCollection* collection() {
        return &m_collection;
    }
    UserSettingsPointer config() const {
        return m_pConfig;
    }
    QSqlDatabase database() const {
        return m_database;
    }
    DbConnectionPoolPtr pool() const {
        return m_db.connectionPool();
    }
    static sqlite3* handle(const QSqlDatabase& database) {
        // The driver's QVariant holds a sqlite3*, so data() points to that pointer and needs one
        // more dereference. This holds only for Qt's SQLite driver, and the connection keeps
        // ownership of the handle.
        return *static_cast<sqlite3* const*>(database.driver()->handle().data());
    }

    // Inserts a location and a library row for each track, in one
    // transaction on the given connection; returns the ids.
    template<typename Fields>
    static QList<TrackId> insertTracks(const QSqlDatabase& database, int first, int count,
            Fields fields) {
        QList<TrackId> ids;
        // transaction() and commit() are not const; the copy refers to the same connection.
        QSqlDatabase db = database;
        db.transaction();
        QSqlQuery location(db);
        location.prepare("INSERT INTO track_locations (location, filename, directory, "
                         "filesize, fs_deleted, needs_verification) VALUES (?, ?, ?, 1, 0, 0)");
        QSqlQuery library(db);
        library.prepare("INSERT INTO library (artist, title, album, genre, comment, "
                        "bpm, duration, location, tarvo_deleted, timesplayed, played, rating, "
                        "datetime_added) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, "
                        "CURRENT_TIMESTAMP)");
        for (int i = first; i < first + count; ++i) {
            // For i = 205 the location is /music/folder5/track205.mp3, with genre "Genre 1", bpm
            // 115 and duration 325.
            const QString folder = QStringLiteral("/music/folder%1").arg(i % 100);
            const QString fileName = QStringLiteral("track%1.mp3").arg(i);
            location.addBindValue(folder + QLatin1Char('/') + fileName);
            location.addBindValue(fileName);
            location.addBindValue(folder);
            location.exec();
            QString artist;
            QString title;
            QString album;
            fields(i, &artist, &title, &album);
            library.addBindValue(artist);
            library.addBindValue(title);
            library.addBindValue(album);
            library.addBindValue(QStringLiteral("Genre %1").arg(i % 17));
            library.addBindValue(QString(""));
            library.addBindValue(90.0 + i % 60);
            library.addBindValue(120.0 + i % 300);
            // The library row refers to its location by row id, so the location insert has to run
            // first.
            library.addBindValue(location.lastInsertId());
            library.exec();
            // Ids follow the loop, so entry k belongs to index first + k.
            ids.append(TrackId(library.lastInsertId()));
        }
        db.commit();
        return ids;
    }

  private:
    // Declared first, so destroyed last: the folder is removed after the members that use the
    // database in it.
    QTemporaryDir m_dir;
    UserSettingsPointer m_pConfig;
    TarvoDb m_db;
    DbConnectionPooler m_pooler;
    QSqlDatabase m_database;
    TrackCollection m_collection;
    bool m_schemaCreated = false;
};
