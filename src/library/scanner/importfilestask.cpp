#include "library/scanner/importfilestask.h"

#include <vector>

#include "sources/soundsourceproxy.h"
#include "track/trackref.h"
#include "util/logger.h"
#include "util/parallelwork.h"
#include "util/scopedtimer.h"

namespace {

const tarvo::Logger kLogger("ImportFilesTask");

// Threads of the global pool that help read a folder's new files.
constexpr int kReadingHelpers = 3;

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
    // Each file sorted, and each new one read, by this thread and idle
    // threads of the global pool at once; then reported in order.
    std::vector<File> files(static_cast<std::size_t>(m_filesToImport.size()));
    tarvo::forEachInParallel(files.size(), kReadingHelpers, [this, &files](std::size_t i) {
        sortFile(m_filesToImport.at(static_cast<int>(i)), &files[i]);
    });
    for (const File& file : files) {
        if (m_pContext->cancelRequested || file.kind == File::Kind::Unsorted) {
            // The hash stays as stored: the next scan looks again.
            return;
        }
        switch (file.kind) {
        case File::Kind::Known:
            emit trackExists(file.location);
            break;
        case File::Kind::New:
            if (kLogger.debugEnabled()) {
                kLogger.debug() << "Importing track" << file.location;
            }
            // The scanner reads the file itself when no import is handed
            // over.
            if (!m_pContext->putPreparedImport(file.location, file.pPrepared)) {
                return;
            }
            emit addNewTrack(file.location);
            break;
        case File::Kind::Inaccessible:
            kLogger.warning() << "ImportFilesTask: Skipping inaccessible file" << file.location;
            break;
        case File::Kind::Unsorted:
            break;
        }
    }
    emit directoryHashedAndScanned(m_dirPath, !m_prevHashExists, m_newHash);
    m_success = true;
}

void ImportFilesTask::sortFile(const QFileInfo& fileInfo, File* pFile) const {
    if (m_pContext->cancelRequested) {
        return;
    }
    pFile->location = TrackRef::location(fileInfo);
    if (m_pContext->isKnownTrackLocation(pFile->location)) {
        pFile->kind = File::Kind::Known;
    } else if (fileInfo.exists()) {
        pFile->pPrepared = std::make_shared<const PreparedTrackImport>(
                SoundSourceProxy::prepareTrackImport(fileInfo));
        pFile->kind = File::Kind::New;
    } else {
        pFile->kind = File::Kind::Inaccessible;
    }
}
