#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "library/dao/dao.h"

// One content hash per scanned folder (table "LibraryHashes") with the
// scan's "needs_verification" and "directory_deleted" flags. Opens no
// transaction: the scanner's transaction covers its end-of-scan steps.
class LibraryHashDAO : public DAO {
  public:
    ~LibraryHashDAO() override = default;

    void initialize(const QSqlDatabase& database) override {
        m_database = database;
    }

    QHash<QString, int> getDirectoryHashes();
    // Also counts the rows that are marked deleted or to be verified.
    QHash<QString, int> getDirectoryHashes(int* pMarkedCount);
    void saveDirectoryHash(const QString& dirPath, int hash);
    void updateDirectoryHash(const QString& dirPath, int newHash, int dirDeleted);
    void updateDirectoryStatuses(const QStringList& dirPaths, bool deleted, bool verified);
    void invalidateAllDirectories();
    // As invalidateAllDirectories, but leaves the given directories and the
    // rows that are marked already untouched: a scan that finds nothing
    // changed writes nothing.
    void invalidateDirectoriesExcept(const QStringList& dirPaths);
    void markUnverifiedDirectoriesAsDeleted();
    void removeDeletedDirectoryHashes();
    QStringList getDeletedDirectories();

  private:
    QSqlDatabase m_database;
};
