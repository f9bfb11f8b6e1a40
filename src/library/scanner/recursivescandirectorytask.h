#pragma once

#include <QDir>
#include <QVector>

#include "util/directorylisting.h"

#include "library/scanner/scannertask.h"

// Lists one directory, hashes the paths of its audio files and compares
// with the stored hash: a changed directory gets an ImportFilesTask, each
// subdirectory a task of its own. In the first pass a directory without a
// stored hash is deferred to the second.
class RecursiveScanDirectoryTask : public ScannerTask {
    Q_OBJECT
  public:
    RecursiveScanDirectoryTask(LibraryScanner* pScanner, ScanContextPointer pContext,
            const QDir& dir, SecurityTokenPointer pToken, bool scanUnhashed);
    // With the directory's canonical path known already.
    RecursiveScanDirectoryTask(LibraryScanner* pScanner, ScanContextPointer pContext,
            const QDir& dir, SecurityTokenPointer pToken, bool scanUnhashed,
            QString canonicalPath);
    ~RecursiveScanDirectoryTask() override = default;

    void run() override;

    // hash = hash * 31 + u over the UTF-16 code units, modulo 2^32, as a
    // signed int; an empty text gives 0.
    static int directoryHash(const QString& joinedPaths);
    // The hash of the text so far, given that of what came before it.
    static quint32 continueDirectoryHash(quint32 hash, const QString& text);

    using Entry = tarvo::DirectoryEntry;
    static QVector<Entry> listDirectory(const QString& dirPath) {
        return tarvo::listDirectory(dirPath);
    }

  private:
    const QDir m_dir;
    const SecurityTokenPointer m_pToken;
    const bool m_scanUnhashed;
    // Empty until needed, unless given.
    QString m_canonicalPath;
};
