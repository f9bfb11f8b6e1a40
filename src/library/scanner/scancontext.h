#pragma once

#include <QDir>
#include <QHash>
#include <QRegExp>
#include <QSet>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "util/performancetimer.h"
#include "util/sandbox.h"
#include "util/taskwatcher.h"

struct PreparedTrackImport;

// A directory left for the second pass: it had no stored hash.
struct DeferredDirectory {
    QDir dir;
    SecurityTokenPointer token;
};

// The state of one scan, shared by the scanner and all its tasks; deleted
// with the last reference. The sets and lists that tasks touch have their
// own locks; the lists filled by the scanner's slots belong to the scanner
// thread.
class ScanContext : public TaskWatcher {
    Q_OBJECT
  public:
    ScanContext(QSet<QString> knownTrackLocations, QHash<QString, int> storedDirectoryHashes,
            const QRegExp& audioExtensionPattern, QStringList skippedDirectories);
    // The known track locations follow through setKnownTrackLocations:
    // the walk can start while they are read.
    ScanContext(QHash<QString, int> storedDirectoryHashes, const QRegExp& audioExtensionPattern,
            QStringList skippedDirectories);
    ~ScanContext() override;

    // How many prepared imports wait for the scanner at most.
    static constexpr int kMaxPreparedImports = 64;

    // Once, from the scanner thread; wakes the tasks that wait for them.
    void setKnownTrackLocations(QSet<QString> knownTrackLocations);

    // True when the directory (by canonical path) was queued before;
    // otherwise marks it queued.
    bool isDirectoryVisited(const QDir& dir);
    // The same with the canonical path known already.
    bool isCanonicalPathVisited(const QString& canonicalPath);
    void deferDirectory(const QDir& dir, const SecurityTokenPointer& token);
    QList<DeferredDirectory> deferredDirectories() const;

    // Waits until the known locations are set, asking for them through
    // knownTrackLocationsNeeded the first time. False when the scan is
    // cancelled meanwhile.
    bool isKnownTrackLocation(const QString& location);
    // -1 when none is stored.
    int storedDirectoryHash(const QString& dirPath) const {
        return m_storedDirectoryHashes.value(dirPath, -1);
    }
    bool isAudioFileName(const QString& fileName) const;
    bool isSkippedDirectory(const QString& path) const {
        return m_skippedDirectories.contains(path);
    }
    // How many of the paths have a stored hash.
    int countStoredDirectories(const QStringList& dirPaths) const;
    int storedDirectoryCount() const {
        return m_storedDirectoryHashes.size();
    }

    // Scanner thread only.
    QStringList unchangedDirectories;
    // The directories whose hash this scan stored.
    QStringList hashedDirectories;
    // The highest track location id when the scan started.
    qint64 lastTrackLocationId = -1;
    QStringList confirmedTracks;
    QStringList newTrackPaths;
    int hashedDirectoryCount = 0;
    PerformanceTimer scanTimer;

    // Whether the library's marks, as read at the start of the scan, make
    // the end-of-scan clean-up write nothing when every stored directory
    // is found unchanged (see LibraryScanner::isUnchangedScan).
    bool storedStateClean = false;
    // The database's data version at the start, to tell whether another
    // connection wrote during the scan.
    int dataVersion = -1;
    // The directories of all stored track locations, when every one has a
    // directory and none needs verification.
    QSet<QString> trackDirectories;

    // Written by any thread, read by tasks between their steps.
    std::atomic<bool> cleanFinish{true};
    std::atomic<bool> cancelRequested{false};

    // The hand-over of new files' imports, read by a task ahead of the
    // scanner's add. Waits while kMaxPreparedImports wait already; false,
    // keeping nothing, when the scan is cancelled meanwhile or before.
    bool putPreparedImport(
            const QString& location, std::shared_ptr<const PreparedTrackImport> pPrepared);
    // Takes the import prepared for the location out; null when none is.
    std::shared_ptr<const PreparedTrackImport> takePreparedImport(const QString& location);
    // Drops every prepared import and wakes a waiting task.
    void dropPreparedImports();
    int preparedImportCount() const;

    // Any thread: a file of the watched folders that this scan leaves out
    // of the library (its audio is not decoded, or adding it failed).
    void noteFileNotAdded(const QString& path);
    QStringList filesNotAdded() const;

  signals:
    // From a task's thread, once, when it first needs the known locations.
    void knownTrackLocationsNeeded();

  private:
    mutable std::mutex m_knownTrackLocationsMutex;
    std::condition_variable m_knownTrackLocationsSet;
    std::atomic<bool> m_knownTrackLocationsReady{false};
    bool m_knownTrackLocationsRequested = false;
    QSet<QString> m_knownTrackLocations;
    const QHash<QString, int> m_storedDirectoryHashes;
    const QStringList m_skippedDirectories;

    mutable std::mutex m_audioExtensionMutex;
    QRegExp m_audioExtensionPattern;
    // The lower-case literals of a pattern of the form \.(a|b|c)$ : a
    // name matches exactly when it ends with "." and one of them, compared
    // as the pattern compares. Empty for patterns of any other form.
    QStringList m_audioExtensions;

    std::mutex m_visitedMutex;
    QSet<QString> m_visitedDirectories;

    mutable std::mutex m_preparedImportsMutex;
    std::condition_variable m_preparedImportTaken;
    std::map<QString, std::shared_ptr<const PreparedTrackImport>> m_preparedImports;

    mutable std::mutex m_deferredMutex;
    QList<DeferredDirectory> m_deferredDirectories;

    mutable std::mutex m_filesNotAddedMutex;
    QStringList m_filesNotAdded;
};

using ScanContextPointer = std::shared_ptr<ScanContext>;
