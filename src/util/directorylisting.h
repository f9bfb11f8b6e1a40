#pragma once

#include <QSet>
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
// The same, and in *pExistingPaths the paths of entries that the listing
// showed to exist, hidden ones and others than files and directories too:
// each is dirPath, "/" and the name, so that a status call of that text
// would name the same entry. Entries left out are not known either way.
QVector<DirectoryEntry> listDirectory(const QString& dirPath, QSet<QString>* pExistingPaths);

} // namespace tarvo
