#pragma once

#include <QFileInfo>
#include <QList>
#include <QString>

#include <memory>

#include "library/scanner/scannertask.h"

struct PreparedTrackImport;

// Sorts one changed directory's audio files into known, new and missing
// ones; reports the directory's hash once all files were handed over.
// Each new file is read here, several at once, and its import handed over
// through the scan context before the scanner is asked to add it.
class ImportFilesTask : public ScannerTask {
    Q_OBJECT
  public:
    ImportFilesTask(LibraryScanner* pScanner, ScanContextPointer pContext,
            const QString& dirPath, bool prevHashExists, int newHash,
            const QList<QFileInfo>& filesToImport, SecurityTokenPointer pToken);
    ~ImportFilesTask() override = default;

    void run() override;

  private:
    struct File {
        enum class Kind { Unsorted, Known, New, Inaccessible };
        Kind kind = Kind::Unsorted;
        QString location;
        std::shared_ptr<const PreparedTrackImport> pPrepared;
    };
    // Unsorted when the scan is cancelled first. Any thread.
    void sortFile(const QFileInfo& fileInfo, File* pFile) const;

    const QString m_dirPath;
    const bool m_prevHashExists;
    const int m_newHash;
    const QList<QFileInfo> m_filesToImport;
    const SecurityTokenPointer m_pToken;
};
