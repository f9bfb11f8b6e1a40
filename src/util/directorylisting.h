#pragma once

#include <QString>
#include <QVector>

namespace tarvo {

struct DirectoryEntry {
    // As QDirIterator gives it.
    QString path;
    bool isDir;
    bool isSymLink;
};

// The files and directories in the directory, without "." and "..",
// hidden and system entries, in the order the file system returns them:
// what QDirIterator lists with QDir::Files | QDir::Dirs |
// QDir::NoDotAndDotDot, without a file status call for entries whose kind
// the listing tells.
QVector<DirectoryEntry> listDirectory(const QString& dirPath);

} // namespace tarvo
