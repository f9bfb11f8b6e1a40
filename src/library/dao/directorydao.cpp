/*
 * Maintains the list of watched folders and moves the stored track paths when such a folder gets a
 * new place. addDirectory() compares the new folder with the list from getDirs() and may replace
 * an entry through removeDirectory(), all in one transaction. relocateDirectory() changes the
 * folder entry and the paths in "track_locations" together, again in one transaction, so that the
 * two tables agree. Methods that change several rows return before commit() when a step fails.
 */
#include "library/dao/directorydao.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "library/dao/queryutil.h"
#include "library/dao/scopedtransaction.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("DirectoryDAO");

const QString kDirectoryTable = QStringLiteral("directories");
const QString kDirectoryColumn = QStringLiteral("directory");

// Whether folder a lies inside folder b or is b (Qt's directory equality,
// moving a up one level at a time).
bool isChildOrEqual(const QString& a, const QString& b) {
    QDir child(a);
    const QDir parent(b);
    // The folder itself is compared before the first step up, so equal folders count. For a =
    // "/music/rock/live" and b = "/music" the loop tries "/music/rock/live", "/music/rock" and
    // "/music", where it matches.
    do {
        if (child == parent) {
            return true;
        }
    } while (child.cdUp());
    return false;
}

} // namespace

int DirectoryDAO::addDirectory(const QString& newDir) {
    // Reads the list before it writes.
    ScopedTransaction transaction(m_database, SqlTransaction::Mode::Immediate);
    if (!transaction.isActive()) {
        return QUERY_FAILED;
    }

    // Null means that no such folder was found. The two tests in the loop ask opposite questions:
    // does a listed folder contain the new one, or the new one a listed one?
    QString coveringDir;
    QString coveredDir;
    for (const QString& dir : getDirs()) {
        if (isChildOrEqual(newDir, dir)) {
            coveringDir = dir;
        }
        if (isChildOrEqual(dir, newDir)) {
            coveredDir = dir;
        }
    }
    // Must come before the removal below: a folder that is already listed matches both tests, and
    // its entry would otherwise be deleted and inserted again.
    if (!coveringDir.isNull()) {
        kLogger.debug() << "addDirectory: return already watching";
        return ALREADY_WATCHING;
    }
    // The tracks below the old entry stay covered by the wider new folder, so only the entry is
    // removed.
    if (!coveredDir.isNull() && removeDirectory(coveredDir) != ALL_FINE) {
        return QUERY_FAILED;
    }

    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (:dir)")
                          .arg(kDirectoryTable, kDirectoryColumn));
    query.bindValue(":dir", newDir);
    if (!query.exec()) {
        LOG_FAILED_QUERY(query) << "Adding new dir (" + newDir + ") failed.";
        return QUERY_FAILED;
    }
    if (!transaction.commit()) {
        return QUERY_FAILED;
    }
    return ALL_FINE;
}

QStringList DirectoryDAO::getDirs() const {
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("SELECT %1 FROM %2").arg(kDirectoryColumn, kDirectoryTable));
    QStringList dirs;
    // A failed query gives an empty list, just like a table without folders; only the log shows
    // the difference.
    if (!query.exec()) {
        LOG_FAILED_QUERY(query) << "could not retrieve directory list from database";
        return dirs;
    }
    const int columnIndex = query.record().indexOf(kDirectoryColumn);
    while (query.next()) {
        dirs.append(query.value(columnIndex).toString());
    }
    return dirs;
}

// True only when no location has an unknown folder or still waits for verification. In the other
// cases, a failed query included, the set is left empty, so a partial list cannot be taken for a
// full one. A table without locations gives true and an empty set.
bool DirectoryDAO::getSettledTrackDirectories(QSet<QString>* pDirectories) const {
    pDirectories->clear();
    QSqlQuery query(m_database);
    query.setForwardOnly(true);
    // One result row per folder, with 1 as soon as a single location in it is unsettled: values of
    // 0, 0 and 1 give MAX = 1. IS NOT treats NULL as different from 0, so a missing value counts
    // as unsettled too.
    if (!query.exec(QStringLiteral(
                "SELECT directory, MAX(directory IS NULL OR needs_verification IS NOT 0) "
                "FROM track_locations GROUP BY directory"))) {
        LOG_FAILED_QUERY(query) << "could not list the folders of the track locations";
        return false;
    }
    while (query.next()) {
        if (query.value(1).toInt() != 0) {
            pDirectories->clear();
            return false;
        }
        pDirectories->insert(query.value(0).toString());
    }
    return true;
}

// Matches the stored text exactly, not an equivalent path. A folder that is not listed is no
// error. It opens no transaction, so addDirectory() can call it inside its own.
int DirectoryDAO::removeDirectory(const QString& dir) {
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = :dir")
                          .arg(kDirectoryTable, kDirectoryColumn));
    query.bindValue(":dir", dir);
    if (!query.exec()) {
        LOG_FAILED_QUERY(query) << "purging dir (" + dir + ") failed";
        return QUERY_FAILED;
    }
    return ALL_FINE;
}

QSet<TrackId> DirectoryDAO::relocateDirectory(
        const QString& oldFolder, const QString& newFolder) {
    // Covers the folder entry and all path updates, so a failure halfway does not leave some
    // tracks on the old path and some on the new.
    ScopedTransaction transaction(m_database);
    if (!transaction.isActive()) {
        return QSet<TrackId>();
    }
    QSqlQuery query(m_database);
    // An entry that is not in the list is no failure: the update then changes nothing, and the
    // tracks below the folder are still moved.
    query.prepare(QStringLiteral("UPDATE %1 SET %2 = :newFolder WHERE %2 = :oldFolder")
                          .arg(kDirectoryTable, kDirectoryColumn));
    query.bindValue(":newFolder", newFolder);
    query.bindValue(":oldFolder", oldFolder);
    if (!query.exec()) {
        LOG_FAILED_QUERY(query) << "could not relocate directory" << oldFolder
                                << "to" << newFolder;
        return QSet<TrackId>();
    }

    // A location lies below the folder exactly when it starts with the
    // folder's path and "/". The comparison is binary: the connection's
    // LIKE folds case and accents and would treat "%" and "_" in folder
    // names as wildcards, which on this file system would move the tracks
    // of other folders.
    const QString oldPath = QDir(oldFolder).absolutePath();
    // The slash keeps neighbours apart: "/music/old/" is the start of "/music/old/a.mp3" but not
    // of "/music/older/b.mp3".
    const QString oldPrefix = oldPath + QLatin1Char('/');
    query.prepare(QStringLiteral(
            "SELECT library.id, track_locations.id, track_locations.location, "
            "track_locations.directory "
            "FROM library INNER JOIN track_locations ON "
            "track_locations.id = library.location WHERE ") +
            locationBelowPrefixCondition());
    query.bindValue(":prefix", oldPrefix);
    if (!query.exec()) {
        LOG_FAILED_QUERY(query) << "could not relocate path of tracks";
        return QSet<TrackId>();
    }

    // The rows are collected before the first update, because the updates change the very column
    // the query selects by. The three lists run in parallel: the same index belongs to the same
    // location.
    QSet<TrackId> movedIds;
    QList<int> locationIds;
    QStringList oldLocations;
    QStringList oldDirectories;
    while (query.next()) {
        movedIds.insert(TrackId(query.value(0)));
        locationIds.append(query.value(1).toInt());
        oldLocations.append(query.value(2).toString());
        oldDirectories.append(query.value(3).toString());
    }

    // The matched prefix is replaced as a whole, so a trailing "/" or a
    // relative form of the old folder cannot cut into the file names.
    const QString newPath = QDir(newFolder).absolutePath();
    QSqlQuery update(m_database);
    // The folder of a file moves with it: queries match on "directory" too.
    update.prepare(QStringLiteral("UPDATE track_locations SET location = :newloc, "
                                  "directory = :newdir WHERE id = :id"));
    for (int i = 0; i < locationIds.size(); ++i) {
        // With oldPath "/music/old", 10 characters long, and newPath "/mnt/new",
        // "/music/old/rock/a.mp3" loses its first 10 characters and becomes "/mnt/new/rock/a.mp3".
        const QString newLocation = newPath + oldLocations.at(i).mid(oldPath.length());
        const QString& oldDirectory = oldDirectories.at(i);
        // A stored folder at or below the old one gets the same replacement; for the old folder
        // itself nothing remains after the cut, which gives newPath. Any other value, such as an
        // empty one, is replaced by the folder of the new location.
        const QString newDirectory = oldDirectory == oldPath || oldDirectory.startsWith(oldPrefix)
                ? newPath + oldDirectory.mid(oldPath.length())
                : QFileInfo(newLocation).absolutePath();
        update.bindValue(":newloc", newLocation);
        update.bindValue(":newdir", newDirectory);
        update.bindValue(":id", locationIds.at(i));
        if (!update.exec()) {
            LOG_FAILED_QUERY(update) << "could not relocate path of tracks";
            return QSet<TrackId>();
        }
    }

    kLogger.debug() << "relocateDirectory: Relocated tracks:" << movedIds.size();
    if (!transaction.commit()) {
        // An empty set means either a failure or that no track lay below the folder.
        return QSet<TrackId>();
    }
    return movedIds;
}
