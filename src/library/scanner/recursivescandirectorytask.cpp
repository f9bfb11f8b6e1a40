#include "library/scanner/recursivescandirectorytask.h"

#include <QDirIterator>

#include "library/scanner/importfilestask.h"
#include "library/scanner/libraryscanner.h"
#include "util/scopedtimer.h"

RecursiveScanDirectoryTask::RecursiveScanDirectoryTask(LibraryScanner* pScanner,
        ScanContextPointer pContext, const QDir& dir, SecurityTokenPointer pToken,
        bool scanUnhashed)
        : ScannerTask(pScanner, std::move(pContext)),
          m_dir(dir),
          m_pToken(std::move(pToken)),
          m_scanUnhashed(scanUnhashed) {
}

// static
int RecursiveScanDirectoryTask::directoryHash(const QString& joinedPaths) {
    quint32 hash = 0;
    for (const QChar c : joinedPaths) {
        hash = hash * 31u + c.unicode();
    }
    return static_cast<int>(hash);
}

void RecursiveScanDirectoryTask::run() {
    ScopedTimer timer("RecursiveScanDirectoryTask::run");
    if (m_pContext->cancelRequested) {
        return;
    }

    QString hashInput;
    QList<QFileInfo> filesToImport;
    QList<QDir> subDirs;
    QDirIterator it(m_dir.path(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isFile()) {
            if (m_pContext->isAudioFileName(info.fileName())) {
                hashInput.append(path);
                filesToImport.append(info);
            }
        } else if (info.isDir()) {
            if (!m_pContext->isSkippedDirectory(path)) {
                subDirs.append(QDir(path));
            }
        }
    }

    const int newHash = directoryHash(hashInput);
    const QString dirPath = m_dir.path();
    const int prevHash = m_pContext->storedDirectoryHash(dirPath);
    const bool prevHashExists = prevHash != -1;

    if (prevHashExists || m_scanUnhashed) {
        if (prevHash == newHash) {
            emit directoryUnchanged(dirPath);
        } else if (!filesToImport.isEmpty()) {
            m_pScanner->queueTask(new ImportFilesTask(m_pScanner, m_pContext, dirPath,
                    prevHashExists, newHash, filesToImport, m_pToken));
        } else {
            emit directoryHashedAndScanned(dirPath, !prevHashExists, newHash);
        }
    } else {
        m_pContext->deferDirectory(m_dir, m_pToken);
    }

    for (const QDir& subDir : qAsConst(subDirs)) {
        if (!m_pContext->isDirectoryVisited(subDir)) {
            m_pScanner->queueTask(new RecursiveScanDirectoryTask(
                    m_pScanner, m_pContext, subDir, m_pToken, m_scanUnhashed));
        }
    }
    m_success = true;
}
