/*
 * Runs the SQL that keeps one hash and two state flags for each folder in LibraryHashes. The flags
 * work in sequence: rows are marked as needing verification, folders found again have that mark
 * cleared, and rows still marked are then turned into deleted ones. The deleted paths can be read
 * until their rows are removed, so reading them has to come before the removal. Failed queries are
 * logged, and the writing methods give their caller no sign of them.
 */
#include "library/dao/libraryhashdao.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "library/dao/queryutil.h"
#include "util/db/fieldescaper.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("LibraryHashDAO");

} // namespace

QHash<QString, int> LibraryHashDAO::getDirectoryHashes() {
    return getDirectoryHashes(nullptr);
}

QHash<QString, int> LibraryHashDAO::getDirectoryHashes(int* pMarkedCount) {
    QSqlQuery query(m_database);
    query.setForwardOnly(true);
    // IS NOT also holds for NULL, so a row with a NULL flag counts as marked; a plain "<> 0" would
    // yield NULL there and leave the row out of the count.
    query.prepare("SELECT hash, directory_path, "
                  "(needs_verification IS NOT 0 OR directory_deleted IS NOT 0) AS marked "
                  "FROM LibraryHashes");
    QHash<QString, int> hashes;
    if (pMarkedCount) {
        *pMarkedCount = 0;
    }
    if (!query.exec()) {
        LOG_FAILED_QUERY(query);
        if (pMarkedCount) {
            // Unknown: taken as marked.
            *pMarkedCount = 1;
        }
        // An empty hash is also what an empty table gives. Only the count tells the two apart: 1
        // after a failure, 0 for an empty table.
        return hashes;
    }
    const int hashColumn = query.record().indexOf("hash");
    const int directoryColumn = query.record().indexOf("directory_path");
    const int markedColumn = query.record().indexOf("marked");
    while (query.next()) {
        hashes[query.value(directoryColumn).toString()] = query.value(hashColumn).toInt();
        if (pMarkedCount && query.value(markedColumn).toInt() != 0) {
            ++*pMarkedCount;
        }
    }
    return hashes;
}

// Adds a row, whereas updateDirectoryHash changes existing rows and creates none, so the caller
// has to know whether the folder is stored already. needs_verification is not named here and takes
// the column's default.
void LibraryHashDAO::saveDirectoryHash(const QString& dirPath, int hash) {
    QSqlQuery query(m_database);
    query.prepare("INSERT INTO LibraryHashes (directory_path, hash, directory_deleted) "
                  "VALUES (:directory_path, :hash, :directory_deleted)");
    query.bindValue(":directory_path", dirPath);
    query.bindValue(":hash", hash);
    query.bindValue(":directory_deleted", 0);
    if (!query.exec()) {
        LOG_FAILED_QUERY(query) << "Creating new dirhash failed.";
    }
}

// Clears needs_verification as well, which spares the row in markUnverifiedDirectoriesAsDeleted. A
// path without a row matches nothing, and that is not logged as a failure.
void LibraryHashDAO::updateDirectoryHash(const QString& dirPath, int newHash, int dirDeleted) {
    QSqlQuery query(m_database);
    query.prepare("UPDATE LibraryHashes "
                  "SET hash=:hash, directory_deleted=:directory_deleted, "
                  "needs_verification=0 "
                  "WHERE directory_path=:directory_path");
    query.bindValue(":hash", newHash);
    query.bindValue(":directory_deleted", dirDeleted);
    query.bindValue(":directory_path", dirPath);
    if (!query.exec()) {
        LOG_FAILED_QUERY(query) << "Updating existing dirhash failed.";
    }
}

// The paths are escaped into the statement because a placeholder stands for a single value, not
// for a list. "verified" is stored inverted: deleted=false with verified=true writes 0 to both
// flags.
void LibraryHashDAO::updateDirectoryStatuses(
        const QStringList& dirPaths, bool deleted, bool verified) {
    const FieldEscaper escaper(m_database);
    QSqlQuery query(m_database);
    // Rows that hold the values already are not written again.
    query.prepare(QStringLiteral("UPDATE LibraryHashes "
                                 "SET directory_deleted=:directory_deleted, "
                                 "needs_verification=:needs_verification "
                                 "WHERE directory_path IN (%1) AND "
                                 "(directory_deleted IS NOT :old_directory_deleted OR "
                                 "needs_verification IS NOT :old_needs_verification)")
                          .arg(escaper.joinEscapedStrings(dirPaths)));
    query.bindValue(":directory_deleted", deleted ? 1 : 0);
    query.bindValue(":needs_verification", verified ? 0 : 1);
    // The comparison needs the new values a second time. With IS NOT, a flag that is still NULL
    // differs from 0 and from 1 and gets written.
    query.bindValue(":old_directory_deleted", deleted ? 1 : 0);
    query.bindValue(":old_needs_verification", verified ? 0 : 1);
    if (!query.exec()) {
        LOG_FAILED_QUERY(query) << "Updating directory status failed.";
    }
}

void LibraryHashDAO::invalidateAllDirectories() {
    QSqlQuery query(m_database);
    query.prepare("UPDATE LibraryHashes SET needs_verification=1");
    if (!query.exec()) {
        LOG_FAILED_QUERY(query)
                << "Couldn't mark directories previously hashed as needing verification.";
    }
}

void LibraryHashDAO::invalidateDirectoriesExcept(const QStringList& dirPaths) {
    const FieldEscaper escaper(m_database);
    QSqlQuery query(m_database);
    if (!query.exec(QStringLiteral("UPDATE LibraryHashes SET needs_verification=1 "
                                   "WHERE needs_verification IS NOT 1 AND "
                                   "directory_path NOT IN (%1)")
                            .arg(escaper.joinEscapedStrings(dirPaths)))) {
        LOG_FAILED_QUERY(query)
                << "Couldn't mark directories previously hashed as needing verification.";
    }
}

// Relies on the marks left by the earlier steps: it must run after the folders that were found had
// their mark cleared, or they become deleted too.
void LibraryHashDAO::markUnverifiedDirectoriesAsDeleted() {
    QSqlQuery query(m_database);
    query.prepare("UPDATE LibraryHashes SET directory_deleted=:directory_deleted "
                  "WHERE needs_verification=1");
    query.bindValue(":directory_deleted", 1);
    if (!query.exec()) {
        LOG_FAILED_QUERY(query);
    }
}

void LibraryHashDAO::removeDeletedDirectoryHashes() {
    QSqlQuery query(m_database);
    query.prepare("DELETE FROM LibraryHashes WHERE directory_deleted=:directory_deleted");
    query.bindValue(":directory_deleted", 1);
    if (!query.exec()) {
        LOG_FAILED_QUERY(query);
    }
}

// The result is empty both when no row is marked deleted and when the query fails.
QStringList LibraryHashDAO::getDeletedDirectories() {
    QSqlQuery query(m_database);
    query.prepare("SELECT directory_path FROM LibraryHashes WHERE directory_deleted=1");
    QStringList directories;
    if (!query.exec()) {
        LOG_FAILED_QUERY(query);
        return directories;
    }
    const int directoryColumn = query.record().indexOf("directory_path");
    while (query.next()) {
        directories.append(query.value(directoryColumn).toString());
    }
    return directories;
}
