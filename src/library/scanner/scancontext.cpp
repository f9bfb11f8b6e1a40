/*
 * Holds what the tasks and the scanner share during one scan: known track locations, stored
 * directory hashes, visited and deferred directories, prepared imports and the files left out.
 * Each collection that changes during the scan has its own mutex. Known locations come with the
 * constructor or are asked for by signal at the first lookup, which then waits for them. Prepared
 * imports pass through a bounded store whose producers wait for room. Both waits also watch
 * cancelRequested, which wakes nobody by itself.
 */
#include "library/scanner/scancontext.h"

#include <chrono>

#include "sources/soundsourceproxy.h"
#include "util/fileextension.h"

namespace {

// The literals of a case-insensitive pattern \.(a|b|c)$ whose
// alternatives are escaped literals; empty for any other pattern.
QStringList extensionLiterals(const QRegExp& pattern) {
    // The literals are compared without regard to case, so they can stand in only for a pattern
    // that ignores case too.
    if (pattern.caseSensitivity() != Qt::CaseInsensitive ||
            (pattern.patternSyntax() != QRegExp::RegExp &&
                    pattern.patternSyntax() != QRegExp::RegExp2)) {
        return QStringList();
    }
    const QString text = pattern.pattern();
    const QString head = QStringLiteral("\\.(");
    const QString tail = QStringLiteral(")$");
    // The size check turns away "\.()$", which has nothing between head and tail.
    if (!text.startsWith(head) || !text.endsWith(tail) ||
            text.size() <= head.size() + tail.size()) {
        return QStringList();
    }
    QStringList literals;
    QString literal;
    const int end = text.size() - tail.size();
    // For "\.(mp3|ogg)$" the loop covers "mp3|ogg": the bar stores "mp3", and "ogg" is left for
    // the append after the loop.
    for (int i = head.size(); i < end; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\')) {
            // A backslash right before the tail escapes its parenthesis, so the group does not end
            // there.
            if (i + 1 >= end) {
                return QStringList();
            }
            const QChar escaped = text.at(++i);
            // An escaped letter or digit is a class or a back reference.
            if (escaped.isLetterOrNumber()) {
                return QStringList();
            }
            literal.append(escaped.toLower());
        } else if (c == QLatin1Char('|')) {
            if (literal.isEmpty()) {
                return QStringList();
            }
            literals.append(literal);
            literal.clear();
        } else if (c.isLetterOrNumber() || c == QLatin1Char('_')) {
            literal.append(c.toLower());
        } else {
            // Any other character may be an operator, such as a dot or a star; the caller then
            // uses the regular expression itself.
            return QStringList();
        }
    }
    if (literal.isEmpty()) {
        return QStringList();
    }
    literals.append(literal);
    return literals;
}

} // namespace

// With the locations given here, isKnownTrackLocation() neither emits its request nor waits.
ScanContext::ScanContext(QSet<QString> knownTrackLocations,
        QHash<QString, int> storedDirectoryHashes, const QRegExp& audioExtensionPattern,
        QStringList skippedDirectories)
        : m_knownTrackLocationsReady(true),
          m_knownTrackLocations(std::move(knownTrackLocations)),
          m_storedDirectoryHashes(std::move(storedDirectoryHashes)),
          m_skippedDirectories(std::move(skippedDirectories)),
          m_audioExtensionPattern(audioExtensionPattern),
          m_audioExtensions(extensionLiterals(audioExtensionPattern)) {
}

ScanContext::ScanContext(QHash<QString, int> storedDirectoryHashes,
        const QRegExp& audioExtensionPattern, QStringList skippedDirectories)
        : m_storedDirectoryHashes(std::move(storedDirectoryHashes)),
          m_skippedDirectories(std::move(skippedDirectories)),
          m_audioExtensionPattern(audioExtensionPattern),
          m_audioExtensions(extensionLiterals(audioExtensionPattern)) {
}

ScanContext::~ScanContext() = default;

void ScanContext::setKnownTrackLocations(QSet<QString> knownTrackLocations) {
    {
        const std::lock_guard<std::mutex> locker(m_knownTrackLocationsMutex);
        // The first set wins. Readers use the set without the lock once the flag is up, so
        // replacing it later would race with them.
        if (m_knownTrackLocationsReady.load()) {
            return;
        }
        m_knownTrackLocations = std::move(knownTrackLocations);
        // Raised only after the set is in place, and under the mutex, so that a waiter cannot miss
        // the change between its check and its wait.
        m_knownTrackLocationsReady.store(true);
    }
    m_knownTrackLocationsSet.notify_all();
}

bool ScanContext::isKnownTrackLocation(const QString& location) {
    if (!m_knownTrackLocationsReady.load()) {
        bool request = false;
        {
            const std::lock_guard<std::mutex> locker(m_knownTrackLocationsMutex);
            // Of several tasks that get here together, only the first finds both flags down, so
            // the request goes out once.
            request = !m_knownTrackLocationsReady.load() && !m_knownTrackLocationsRequested;
            m_knownTrackLocationsRequested = true;
        }
        if (request) {
            // Emitted with the mutex released: a directly connected slot may call
            // setKnownTrackLocations(), which locks it.
            emit knownTrackLocationsNeeded();
        }
        std::unique_lock<std::mutex> locker(m_knownTrackLocationsMutex);
        while (!m_knownTrackLocationsReady.load()) {
            // A cancel sets a plain flag: look at it now and then, as the
            // scanner thread may be waiting for this task.
            if (cancelRequested.load()) {
                // This false means cancelled, not that the location is new.
                return false;
            }
            m_knownTrackLocationsSet.wait_for(locker, std::chrono::milliseconds(10));
        }
    }
    // Never changed once set.
    return m_knownTrackLocations.contains(location);
}

int ScanContext::countStoredDirectories(const QStringList& dirPaths) const {
    int count = 0;
    for (const QString& dirPath : dirPaths) {
        // A path listed twice counts twice.
        if (m_storedDirectoryHashes.contains(dirPath)) {
            ++count;
        }
    }
    return count;
}

bool ScanContext::isDirectoryVisited(const QDir& dir) {
    return isCanonicalPathVisited(dir.canonicalPath());
}

bool ScanContext::isCanonicalPathVisited(const QString& canonicalPath) {
    // Lookup and insert share one lock, so of two threads asking about the same path exactly one
    // gets false and goes on to scan it.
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
    // Returns a copy, which the caller can walk without the lock while tasks defer more.
    return m_deferredDirectories;
}

bool ScanContext::isAudioFileName(const QString& fileName) const {
    if (!m_audioExtensions.isEmpty()) {
        for (const QString& extension : m_audioExtensions) {
            if (tarvo::hasLowerFileExtension(fileName, extension)) {
                return true;
            }
        }
        return false;
    }
    const std::lock_guard<std::mutex> locker(m_audioExtensionMutex);
    // An empty pattern would match at position 0 of every name.
    if (m_audioExtensionPattern.isEmpty()) {
        return false;
    }
    // indexIn keeps match state in the pattern object: hence the lock.
    return m_audioExtensionPattern.indexIn(fileName) >= 0;
}

bool ScanContext::putPreparedImport(
        const QString& location, std::shared_ptr<const PreparedTrackImport> pPrepared) {
    // Waits while kMaxPreparedImports are stored, which bounds the memory they take when the
    // scanner falls behind. A second import for the same location replaces the first.
    std::unique_lock<std::mutex> locker(m_preparedImportsMutex);
    // A cancel sets a plain flag, and the scanner may be waiting for this
    // task: look at it now and then.
    while (!cancelRequested.load() &&
            m_preparedImports.size() >= static_cast<std::size_t>(kMaxPreparedImports)) {
        m_preparedImportTaken.wait_for(locker, std::chrono::milliseconds(10));
    }
    // Checked under the lock: a drop after a cancel leaves nothing behind.
    if (cancelRequested.load()) {
        return false;
    }
    m_preparedImports[location] = std::move(pPrepared);
    return true;
}

std::shared_ptr<const PreparedTrackImport> ScanContext::takePreparedImport(
        const QString& location) {
    std::shared_ptr<const PreparedTrackImport> pPrepared;
    {
        const std::lock_guard<std::mutex> locker(m_preparedImportsMutex);
        const auto it = m_preparedImports.find(location);
        if (it == m_preparedImports.end()) {
            // Null tells the caller that nothing is stored for this location.
            return pPrepared;
        }
        pPrepared = std::move(it->second);
        m_preparedImports.erase(it);
    }
    // One entry left, so there is room for one waiting producer.
    m_preparedImportTaken.notify_one();
    return pPrepared;
}

void ScanContext::dropPreparedImports() {
    std::map<QString, std::shared_ptr<const PreparedTrackImport>> dropped;
    {
        const std::lock_guard<std::mutex> locker(m_preparedImportsMutex);
        // The swap keeps the lock short: the imports are released when the local map goes, after
        // unlocking. cancelRequested has to be set before this call, or a waiting producer would
        // fill the emptied store again.
        dropped.swap(m_preparedImports);
    }
    m_preparedImportTaken.notify_all();
}

int ScanContext::preparedImportCount() const {
    const std::lock_guard<std::mutex> locker(m_preparedImportsMutex);
    return static_cast<int>(m_preparedImports.size());
}

void ScanContext::noteFileNotAdded(const QString& path) {
    const std::lock_guard<std::mutex> locker(m_filesNotAddedMutex);
    m_filesNotAdded.append(path);
}

QStringList ScanContext::filesNotAdded() const {
    const std::lock_guard<std::mutex> locker(m_filesNotAddedMutex);
    // A copy in the order the tasks reported, neither sorted nor freed of duplicates.
    return m_filesNotAdded;
}
