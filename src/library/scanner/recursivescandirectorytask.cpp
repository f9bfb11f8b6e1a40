/*
 * Handles one directory of a scan: lists it, sorts the entries into audio files, undecoded audio
 * and subdirectories, and hashes the audio paths on the way. The hash then decides whether the
 * directory is reported unchanged, handed on for import, reported as scanned, or deferred.
 * Subdirectories are queued as further tasks whatever the outcome, with the shared context keeping
 * any canonical path from being queued twice.
 */
#include "library/scanner/recursivescandirectorytask.h"

#include <QFile>

#include "library/scanner/importfilestask.h"
#include "library/scanner/libraryscanner.h"
#include "sources/soundsourceproxy.h"
#include "util/scopedtimer.h"

RecursiveScanDirectoryTask::RecursiveScanDirectoryTask(LibraryScanner* pScanner,
        ScanContextPointer pContext, const QDir& dir, SecurityTokenPointer pToken,
        bool scanUnhashed)
        : ScannerTask(pScanner, std::move(pContext)),
          m_dir(dir),
          m_pToken(std::move(pToken)),
          m_scanUnhashed(scanUnhashed) {
}

RecursiveScanDirectoryTask::RecursiveScanDirectoryTask(LibraryScanner* pScanner,
        ScanContextPointer pContext, const QDir& dir, SecurityTokenPointer pToken,
        bool scanUnhashed, QString canonicalPath)
        : ScannerTask(pScanner, std::move(pContext)),
          m_dir(dir),
          m_pToken(std::move(pToken)),
          m_scanUnhashed(scanUnhashed),
          m_canonicalPath(std::move(canonicalPath)) {
}

// static
int RecursiveScanDirectoryTask::directoryHash(const QString& joinedPaths) {
    return static_cast<int>(continueDirectoryHash(0, joinedPaths));
}

// static
quint32 RecursiveScanDirectoryTask::continueDirectoryHash(quint32 hash, const QString& text) {
    // Going on from an earlier hash equals hashing the joined text: "a" gives 97, and continuing
    // with "b" gives 97 * 31 + 98 = 3105, the same as "ab" from 0. The unsigned type lets the
    // product wrap, where signed overflow would be undefined.
    for (const QChar c : text) {
        hash = hash * 31u + c.unicode();
    }
    return hash;
}


void RecursiveScanDirectoryTask::run() {
    ScopedTimer timer("RecursiveScanDirectoryTask::run");
    if (m_pContext->cancelRequested) {
        return;
    }

    // The hash of the joined paths, taken path by path.
    quint32 hash = 0;
    QStringList filesToImport;
    // Audio files of formats that are not decoded: reported, not added.
    QStringList undecodedFiles;
    QList<QDir> subDirs;
    // The canonical path of each subdirectory: below a canonical path, that
    // of an entry that is no symbolic link is the path plus its name.
    QStringList subDirCanonicalPaths;
    for (const Entry& entry : listDirectory(m_dir.path())) {
        const QString& path = entry.path;
        if (!entry.isDir) {
            const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
            if (m_pContext->isAudioFileName(fileName)) {
                // Order counts ("ab" gives 3105, "ba" 3135), so recognising an unchanged directory
                // relies on a listing order that stays the same. Only paths go in: a file edited
                // in place leaves the hash as it was.
                hash = continueDirectoryHash(hash, path);
                filesToImport.append(path);
            } else if (SoundSourceProxy::isFileNameOfUndecodedAudio(fileName)) {
                undecodedFiles.append(path);
            }
        } else if (!m_pContext->isSkippedDirectory(path)) {
            subDirs.append(QDir(path));
            if (entry.isSymLink) {
                // A link may point anywhere, so its target has to be resolved on the file system.
                subDirCanonicalPaths.append(QFileInfo(path).canonicalFilePath());
            } else {
                // Resolved at most once for all plain subdirectories, and not at all for a
                // directory without any.
                if (m_canonicalPath.isEmpty()) {
                    m_canonicalPath = m_dir.canonicalPath();
                }
                const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
                // A root path already ends in a slash: "/" and "a" must give "/a", as "//a" would
                // not match the same directory in the visited set.
                subDirCanonicalPaths.append(m_canonicalPath.isEmpty()
                                ? QFileInfo(path).canonicalFilePath()
                                : m_canonicalPath.endsWith(QLatin1Char('/'))
                                ? m_canonicalPath + fileName
                                : m_canonicalPath + QLatin1Char('/') + fileName);
            }
        }
    }

    const int newHash = static_cast<int>(hash);
    const QString dirPath = m_dir.path();
    const int prevHash = m_pContext->storedDirectoryHash(dirPath);
    const bool prevHashExists = prevHash != -1;

    // A deferred directory skips this branch, so its undecoded files are noted when the second
    // pass handles it and not twice.
    if (prevHashExists || m_scanUnhashed) {
        for (const QString& path : qAsConst(undecodedFiles)) {
            m_pContext->noteFileNotAdded(path);
        }
        if (prevHash == newHash) {
            emit directoryUnchanged(dirPath);
        } else if (!filesToImport.isEmpty()) {
            QList<QFileInfo> files;
            files.reserve(filesToImport.size());
            for (const QString& path : qAsConst(filesToImport)) {
                files.append(QFileInfo(path));
            }
            // The new hash travels with the files instead of being reported here, as the files
            // have yet to be looked at.
            m_pScanner->queueTask(new ImportFilesTask(m_pScanner, m_pContext, dirPath,
                    prevHashExists, newHash, files, m_pToken));
        } else {
            // No audio file is left to import, for example after the last one was removed: the
            // hash is then 0 and differs from the stored one.
            emit directoryHashedAndScanned(dirPath, !prevHashExists, newHash);
        }
    } else {
        m_pContext->deferDirectory(m_dir, m_pToken);
    }

    for (int i = 0; i < subDirs.size(); ++i) {
        const QString& canonicalPath = subDirCanonicalPaths.at(i);
        // The check also marks the path as visited, so links that form a cycle come to an end.
        if (!m_pContext->isCanonicalPathVisited(canonicalPath)) {
            m_pScanner->queueTask(new RecursiveScanDirectoryTask(m_pScanner, m_pContext,
                    subDirs.at(i), m_pToken, m_scanUnhashed, canonicalPath));
        }
    }
    // Says that this directory was dealt with, not that the tasks queued above have run.
    m_success = true;
}
