#pragma once

#include <QFileInfo>
#include <QObject>
#include <QRunnable>
#include <QStringList>

#include "library/scanner/scancontext.h"
#include "util/sandbox.h"

class LibraryScanner;

// One piece of a scan, run on the scanner's pool thread and deleted by the
// pool afterwards. Its signals reach the scanner's thread queued. A task
// that did not complete marks the scan unclean; every task counts as done
// on the scan context when it is deleted.
class ScannerTask : public QObject, public QRunnable {
    Q_OBJECT
  public:
    ScannerTask(LibraryScanner* pScanner, ScanContextPointer pContext);
    ~ScannerTask() override;

  signals:
    void taskDone(bool success);
    void queueTask(ScannerTask* pTask);
    void directoryHashedAndScanned(QString directoryPath, bool newDirectory, int hash);
    void directoryUnchanged(QString directoryPath);
    void trackExists(QString filePath);
    void addNewTrack(QString filePath);
    void progressLoading(QString fileName);
    void progressHashing(QString directoryPath);

  protected:
    LibraryScanner* const m_pScanner;
    const ScanContextPointer m_pContext;
    bool m_success = false;
};

Q_DECLARE_METATYPE(ScannerTask*)

// Lists one directory, hashes the paths of its audio files and compares
// with the stored hash: a changed directory gets an ImportFilesTask, each
// subdirectory a task of its own. In the first pass a directory without a
// stored hash is deferred to the second.
class RecursiveScanDirectoryTask : public ScannerTask {
    Q_OBJECT
  public:
    RecursiveScanDirectoryTask(LibraryScanner* pScanner, ScanContextPointer pContext,
            const QDir& dir, SecurityTokenPointer pToken, bool scanUnhashed);
    ~RecursiveScanDirectoryTask() override = default;

    void run() override;

    // hash = hash * 31 + u over the UTF-16 code units, modulo 2^32, as a
    // signed int; an empty text gives 0.
    static int directoryHash(const QString& joinedPaths);

  private:
    const QDir m_dir;
    const SecurityTokenPointer m_pToken;
    const bool m_scanUnhashed;
};

// Sorts one changed directory's audio files into known, new and missing
// ones; reports the directory's hash once all files were handed over.
class ImportFilesTask : public ScannerTask {
    Q_OBJECT
  public:
    ImportFilesTask(LibraryScanner* pScanner, ScanContextPointer pContext,
            const QString& dirPath, bool prevHashExists, int newHash,
            const QList<QFileInfo>& filesToImport, SecurityTokenPointer pToken);
    ~ImportFilesTask() override = default;

    void run() override;

  private:
    const QString m_dirPath;
    const bool m_prevHashExists;
    const int m_newHash;
    const QList<QFileInfo> m_filesToImport;
    const SecurityTokenPointer m_pToken;
};
