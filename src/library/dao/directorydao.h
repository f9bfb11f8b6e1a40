#pragma once

#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "library/dao/dao.h"
#include "track/trackid.h"

// The library's watched root folders (table "directories"). Used only on
// the thread that owns its connection.
class DirectoryDAO : public DAO {
  public:
    enum ReturnCodes {
        QUERY_FAILED = 0,
        ALREADY_WATCHING = 1,
        ALL_FINE = 2,
    };

    ~DirectoryDAO() override = default;

    void initialize(const QSqlDatabase& database) override {
        m_database = database;
    }

    // Refuses a folder inside (or equal to) a watched one; replaces the
    // last watched folder that lies inside the new one.
    int addDirectory(const QString& newDir);
    int removeDirectory(const QString& dir);
    // Renames the watched folder and rewrites the locations of every track
    // below it, all in one transaction; the ids of the moved tracks, empty
    // on failure (nothing changed then).
    QSet<TrackId> relocateDirectory(const QString& oldFolder, const QString& newFolder);
    QStringList getDirs() const;
    // The folders of all stored track locations. False when a location has
    // no folder or is marked to be verified, or the query fails.
    bool getSettledTrackDirectories(QSet<QString>* pDirectories) const;

  private:
    QSqlDatabase m_database;
};
