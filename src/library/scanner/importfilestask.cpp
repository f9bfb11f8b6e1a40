#include "library/scanner/importfilestask.h"

#include <QDir>

#include "sources/soundsourceproxy.h"
#include "track/trackref.h"
#include "util/logger.h"
#include "util/scopedtimer.h"

namespace {

const tarvo::Logger kLogger("ImportFilesTask");

} // namespace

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
    // The canonical folder of the last file, to name the canonical
    // location of each file that is no link without resolving it.
    QString folderPath;
    QString canonicalFolderPath;
    for (const QFileInfo& file : m_filesToImport) {
        if (m_pContext->cancelRequested) {
            // The hash stays as stored: the next scan looks again.
            return;
        }
        const QString location = TrackRef::location(file);
        if (m_pContext->isKnownTrackLocation(location)) {
            emit trackExists(location);
        } else if (file.exists()) {
            if (kLogger.debugEnabled()) {
                kLogger.debug() << "Importing track" << location;
            }
            // Read here, while the scanner adds the files before it; the
            // scanner reads the file itself when no import is handed over.
            if (file.absolutePath() != folderPath) {
                folderPath = file.absolutePath();
                canonicalFolderPath = QDir(folderPath).canonicalPath();
            }
            const QString canonicalLocation =
                    canonicalFolderPath.isEmpty() || file.isSymLink()
                    ? QString()
                    : QDir(canonicalFolderPath).filePath(file.fileName());
            if (!m_pContext->putPreparedImport(location,
                        std::make_shared<const PreparedTrackImport>(
                                SoundSourceProxy::prepareTrackImport(
                                        file, canonicalLocation)))) {
                return;
            }
            emit addNewTrack(location);
        } else {
            kLogger.warning() << "ImportFilesTask: Skipping inaccessible file" << location;
        }
    }
    emit directoryHashedAndScanned(m_dirPath, !m_prevHashExists, m_newHash);
    m_success = true;
}
