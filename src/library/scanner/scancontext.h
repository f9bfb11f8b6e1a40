#pragma once

#include <QDir>
#include <QHash>
#include <QRegExp>
#include <QSet>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>

#include "util/performancetimer.h"
#include "util/sandbox.h"
#include "util/taskwatcher.h"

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
    ~ScanContext() override = default;

    // True when the directory (by canonical path) was queued before;
    // otherwise marks it queued.
    bool isDirectoryVisited(const QDir& dir);
    void deferDirectory(const QDir& dir, const SecurityTokenPointer& token);
    QList<DeferredDirectory> deferredDirectories() const;

    bool isKnownTrackLocation(const QString& location) const {
        return m_knownTrackLocations.contains(location);
    }
    // -1 when none is stored.
    int storedDirectoryHash(const QString& dirPath) const {
        return m_storedDirectoryHashes.value(dirPath, -1);
    }
    bool isAudioFileName(const QString& fileName) const;
    bool isSkippedDirectory(const QString& path) const {
        return m_skippedDirectories.contains(path);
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

    // Written by any thread, read by tasks between their steps.
    std::atomic<bool> cleanFinish{true};
    std::atomic<bool> cancelRequested{false};

  private:
    const QSet<QString> m_knownTrackLocations;
    const QHash<QString, int> m_storedDirectoryHashes;
    const QStringList m_skippedDirectories;

    mutable std::mutex m_audioExtensionMutex;
    QRegExp m_audioExtensionPattern;

    std::mutex m_visitedMutex;
    QSet<QString> m_visitedDirectories;

    mutable std::mutex m_deferredMutex;
    QList<DeferredDirectory> m_deferredDirectories;
};

using ScanContextPointer = std::shared_ptr<ScanContext>;
