#pragma once

#include <QDir>
#include <QVector>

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

    struct Entry {
        // As QDirIterator gives it.
        QString path;
        bool isDir;
        bool isSymLink;
    };
    // The files and directories in the directory, without "." and "..",
    // hidden and system entries, in the order the file system returns
    // them: what QDirIterator lists with QDir::Files | QDir::Dirs |
    // QDir::NoDotAndDotDot, without a file status call for entries whose
    // kind the listing tells.
    static QVector<Entry> listDirectory(const QString& dirPath);

  private:
    const QDir m_dir;
    const SecurityTokenPointer m_pToken;
    const bool m_scanUnhashed;
    // Empty until needed, unless given.
    QString m_canonicalPath;
};
