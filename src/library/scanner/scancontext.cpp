#include "library/scanner/scancontext.h"


ScanContext::ScanContext(QSet<QString> knownTrackLocations,
        QHash<QString, int> storedDirectoryHashes, const QRegExp& audioExtensionPattern,
        QStringList skippedDirectories)
        : m_knownTrackLocations(std::move(knownTrackLocations)),
          m_storedDirectoryHashes(std::move(storedDirectoryHashes)),
          m_skippedDirectories(std::move(skippedDirectories)),
          m_audioExtensionPattern(audioExtensionPattern) {
}

bool ScanContext::isDirectoryVisited(const QDir& dir) {
    const QString canonicalPath = dir.canonicalPath();
    const std::lock_guard<std::mutex> locker(m_visitedMutex);
    if (m_visitedDirectories.contains(canonicalPath)) {
        return true;
    }
    m_visitedDirectories.insert(canonicalPath);
    return false;
}

void ScanContext::deferDirectory(const QDir& dir, const SecurityTokenPointer& token) {
    const std::lock_guard<std::mutex> locker(m_deferredMutex);
    m_deferredDirectories.append(DeferredDirectory{dir, token});
}

QList<DeferredDirectory> ScanContext::deferredDirectories() const {
    const std::lock_guard<std::mutex> locker(m_deferredMutex);
    return m_deferredDirectories;
}

bool ScanContext::isAudioFileName(const QString& fileName) const {
    const std::lock_guard<std::mutex> locker(m_audioExtensionMutex);
    if (m_audioExtensionPattern.isEmpty()) {
        return false;
    }
    // indexIn keeps match state in the pattern object: hence the lock.
    return m_audioExtensionPattern.indexIn(fileName) >= 0;
}
