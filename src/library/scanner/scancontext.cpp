#include "library/scanner/scancontext.h"

#include <QMutexLocker>

ScanContext::ScanContext(QSet<QString> knownTrackLocations,
        QHash<QString, int> storedDirectoryHashes, const QRegExp& audioExtensionPattern,
        QStringList skippedDirectories)
        : m_knownTrackLocationsReady(true),
          m_knownTrackLocations(std::move(knownTrackLocations)),
          m_storedDirectoryHashes(std::move(storedDirectoryHashes)),
          m_skippedDirectories(std::move(skippedDirectories)),
          m_audioExtensionPattern(audioExtensionPattern) {
}

ScanContext::ScanContext(QHash<QString, int> storedDirectoryHashes,
        const QRegExp& audioExtensionPattern, QStringList skippedDirectories)
        : m_storedDirectoryHashes(std::move(storedDirectoryHashes)),
          m_skippedDirectories(std::move(skippedDirectories)),
          m_audioExtensionPattern(audioExtensionPattern) {
}

void ScanContext::setKnownTrackLocations(QSet<QString> knownTrackLocations) {
    QMutexLocker locker(&m_knownTrackLocationsMutex);
    if (m_knownTrackLocationsReady.load()) {
        return;
    }
    m_knownTrackLocations = std::move(knownTrackLocations);
    m_knownTrackLocationsReady.store(true);
    m_knownTrackLocationsSet.wakeAll();
}

bool ScanContext::isKnownTrackLocation(const QString& location) const {
    if (!m_knownTrackLocationsReady.load()) {
        QMutexLocker locker(&m_knownTrackLocationsMutex);
        while (!m_knownTrackLocationsReady.load()) {
            m_knownTrackLocationsSet.wait(&m_knownTrackLocationsMutex);
        }
    }
    // Never changed once set.
    return m_knownTrackLocations.contains(location);
}

int ScanContext::countStoredDirectories(const QStringList& dirPaths) const {
    int count = 0;
    for (const QString& dirPath : dirPaths) {
        if (m_storedDirectoryHashes.contains(dirPath)) {
            ++count;
        }
    }
    return count;
}

bool ScanContext::isDirectoryVisited(const QDir& dir) {
    const QString canonicalPath = dir.canonicalPath();
    QMutexLocker locker(&m_visitedMutex);
    if (m_visitedDirectories.contains(canonicalPath)) {
        return true;
    }
    m_visitedDirectories.insert(canonicalPath);
    return false;
}

void ScanContext::deferDirectory(const QDir& dir, const SecurityTokenPointer& token) {
    QMutexLocker locker(&m_deferredMutex);
    m_deferredDirectories.append(DeferredDirectory{dir, token});
}

QList<DeferredDirectory> ScanContext::deferredDirectories() const {
    QMutexLocker locker(&m_deferredMutex);
    return m_deferredDirectories;
}

bool ScanContext::isAudioFileName(const QString& fileName) const {
    QMutexLocker locker(&m_audioExtensionMutex);
    if (m_audioExtensionPattern.isEmpty()) {
        return false;
    }
    // indexIn keeps match state in the pattern object: hence the lock.
    return m_audioExtensionPattern.indexIn(fileName) >= 0;
}
