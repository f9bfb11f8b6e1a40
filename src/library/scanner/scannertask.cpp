#include "library/scanner/scannertask.h"

#include <QDirIterator>

#include "library/scanner/libraryscanner.h"
#include "track/trackref.h"
#include "util/logger.h"
#include "util/scopedtimer.h"

namespace {

const tarvo::Logger kLogger("ScannerTask");

} // namespace

ScannerTask::ScannerTask(LibraryScanner* pScanner, ScanContextPointer pContext)
        : m_pScanner(pScanner),
          m_pContext(std::move(pContext)) {
    setAutoDelete(true);
}

ScannerTask::~ScannerTask() {
    if (!m_success) {
        m_pContext->cleanFinish = false;
    }
    m_pContext->taskDone();
}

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

ImportFilesTask::ImportFilesTask(LibraryScanner* pScanner, ScanContextPointer pContext,
        const QString& dirPath, bool prevHashExists, int newHash,
        const QList<QFileInfo>& filesToImport, SecurityTokenPointer pToken)
        : ScannerTask(pScanner, std::move(pContext)),
          m_dirPath(dirPath),
          m_prevHashExists(prevHashExists),
          m_newHash(newHash),
          m_filesToImport(filesToImport),
          m_pToken(std::move(pToken)) {
}

void ImportFilesTask::run() {
    ScopedTimer timer("ImportFilesTask::run");
    for (const QFileInfo& file : m_filesToImport) {
        if (m_pContext->cancelRequested) {
            // The hash stays as stored: the next scan looks again.
            return;
        }
        const QString location = TrackRef::location(file);
        if (m_pContext->isKnownTrackLocation(location)) {
            emit trackExists(location);
        } else if (file.exists()) {
            kLogger.debug() << "Importing track" << location;
            emit addNewTrack(location);
        } else {
            kLogger.warning() << "ImportFilesTask: Skipping inaccessible file" << location;
        }
    }
    emit directoryHashedAndScanned(m_dirPath, !m_prevHashExists, m_newHash);
    m_success = true;
}
