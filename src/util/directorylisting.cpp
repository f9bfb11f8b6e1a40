#include "util/directorylisting.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_LINUX
#include <dirent.h>
#endif

namespace tarvo {

QVector<DirectoryEntry> listDirectory(const QString& dirPath) {
    QVector<DirectoryEntry> entries;
#ifdef Q_OS_LINUX
    QByteArray nativePrefix = QFile::encodeName(dirPath);
    if (!nativePrefix.endsWith('/')) {
        nativePrefix.append('/');
    }
    DIR* pDir = opendir(nativePrefix.constData());
    if (!pDir) {
        return entries;
    }
    while (const dirent* pEntry = readdir(pDir)) {
        // Hidden, and "." and "..".
        if (pEntry->d_name[0] == '.') {
            continue;
        }
        QByteArray nativePath = nativePrefix;
        nativePath.append(pEntry->d_name);
        const QString path = QFile::decodeName(nativePath);
        switch (pEntry->d_type) {
        case DT_REG:
            entries.append(DirectoryEntry{path, false, false});
            break;
        case DT_DIR:
            entries.append(DirectoryEntry{path, true, false});
            break;
        case DT_LNK:
        case DT_UNKNOWN: {
            // Followed, as QDirIterator does; a broken link is a system
            // entry.
            const QFileInfo info(path);
            if (info.isFile() || info.isDir()) {
                entries.append(DirectoryEntry{path, info.isDir(), info.isSymLink()});
            }
            break;
        }
        default:
            // Devices, pipes and sockets are system entries.
            break;
        }
    }
    closedir(pDir);
#else
    QDirIterator it(dirPath, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isFile() || info.isDir()) {
            entries.append(DirectoryEntry{path, info.isDir(), info.isSymLink()});
        }
    }
#endif
    return entries;
}

} // namespace tarvo
