/*
 * Makes folders and files that only their owner can use, through POSIX calls because these take
 * the permissions at creation, so a new entry is never open to others in between. What already
 * exists is accepted and keeps its permissions. Failure is reported as false, without a reason.
 */
#include "util/ownerfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>

namespace tarvo {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

bool isFolder(const QByteArray& path) {
    struct stat status;
    return ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

bool makeOwnerOnlyPath(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    // The missing folders, the innermost first.
    QStringList missing;
    QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!QFileInfo::exists(folder)) {
        // Walking upwards and prepending puts the outermost folder first, the order mkdir needs:
        // with only /a present, /a/b/c gives /a/b, then /a/b/c.
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        // The root is its own parent; without this the loop would not end.
        if (parent == folder) {
            break;
        }
        folder = parent;
    }
    for (const QString& name : qAsConst(missing)) {
        const QByteArray encoded = QFile::encodeName(name);
        if (::mkdir(encoded.constData(), kFolderMode) != 0) {
            // Another process may have made it meanwhile.
            if (errno == EEXIST && isFolder(encoded)) {
                continue;
            }
            return false;
        }
        // A umask can take the owner's own bits away; the folder is ours.
        ::chmod(encoded.constData(), kFolderMode);
    }
    // Also catches a path that exists but is a file, for which nothing was missing above.
    return isFolder(QFile::encodeName(path));
}

bool openOwnerOnly(QFile* pFile, QIODevice::OpenMode mode) {
    if (!(mode & QIODevice::WriteOnly)) {
        return false;
    }
    int flags = O_CREAT | O_CLOEXEC | ((mode & QIODevice::ReadOnly) ? O_RDWR : O_WRONLY);
    // Append wins over Truncate; reading and writing without Truncate keeps the contents.
    if (mode & QIODevice::Append) {
        flags |= O_APPEND;
    } else if ((mode & QIODevice::Truncate) || !(mode & QIODevice::ReadOnly)) {
        // As QFile does: writing only replaces the contents.
        flags |= O_TRUNC;
    }
    const int fd = ::open(QFile::encodeName(pFile->fileName()).constData(), flags, kFileMode);
    if (fd < 0) {
        return false;
    }
    // From here on the QFile closes the descriptor; if it refuses, that is still up to this
    // function.
    if (!pFile->open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool createOwnerOnlyFile(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    // O_EXCL makes the test and the creation one step; an existing file is left untouched and
    // counts as success.
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno == EEXIST;
}

} // namespace tarvo
