/*
 * Lists a directory's visible files and directories and, on request, collects paths that the
 * listing showed to exist. On Linux it reads the entries with readdir and goes by their d_type, so
 * that a status call is left to links and entries of unknown type; elsewhere QDirIterator does the
 * work and the set stays as it was passed. A directory that cannot be opened gives an empty list,
 * just as an empty one does.
 */
#include "util/directorylisting.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_LINUX
#include <dirent.h>
#endif

namespace tarvo {

namespace {

// Whether the text names the native path, as a status call of it would.
bool encodesTo(const QString& path, const QByteArray& nativePath) {
    // Plain ASCII names survive decoding and encoding unchanged, so the comparison is left to
    // names with other bytes. In a UTF-8 locale a stray byte 0xFF decodes to U+FFFD, which encodes
    // to three different bytes: such a path would name another file, so it is kept out of the set.
    for (const char byte : nativePath) {
        if (static_cast<unsigned char>(byte) >= 0x80) {
            return QFile::encodeName(path) == nativePath;
        }
    }
    return true;
}

} // namespace

QVector<DirectoryEntry> listDirectory(const QString& dirPath) {
    return listDirectory(dirPath, nullptr);
}

QVector<DirectoryEntry> listDirectory(const QString& dirPath, QSet<QString>* pExistingPaths) {
    QVector<DirectoryEntry> entries;
#ifdef Q_OS_LINUX
    QByteArray nativePrefix = QFile::encodeName(dirPath);
    // The root stays "/" instead of becoming "//".
    if (!nativePrefix.endsWith('/')) {
        nativePrefix.append('/');
    }
    DIR* pDir = opendir(nativePrefix.constData());
    if (!pDir) {
        return entries;
    }
    while (const dirent* pEntry = readdir(pDir)) {
        const char* const name = pEntry->d_name;
        // "." and "..".
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
            continue;
        }
        // Hidden.
        const bool hidden = name[0] == '.';
        // Hidden entries matter for the set alone, never for the list.
        if (hidden && !pExistingPaths) {
            continue;
        }
        QByteArray nativePath = nativePrefix;
        nativePath.append(name);
        const QString path = QFile::decodeName(nativePath);
        const bool named = pExistingPaths && encodesTo(path, nativePath);
        switch (pEntry->d_type) {
        case DT_REG:
        case DT_DIR:
            if (named) {
                pExistingPaths->insert(path);
            }
            if (!hidden) {
                entries.append(DirectoryEntry{path, pEntry->d_type == DT_DIR, false});
            }
            break;
        case DT_LNK:
        case DT_UNKNOWN: {
            if (hidden) {
                // Not known without a status call.
                break;
            }
            // Followed, as QDirIterator does; a broken link is a system
            // entry.
            const QFileInfo info(path);
            // Both tests fail for a broken link, which thus gets into neither the list nor the
            // set.
            if (info.isFile() || info.isDir()) {
                entries.append(DirectoryEntry{path, info.isDir(), info.isSymLink()});
                if (named) {
                    pExistingPaths->insert(path);
                }
            }
            break;
        }
        default:
            // Devices, pipes and sockets are system entries.
            if (named) {
                pExistingPaths->insert(path);
            }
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
