#include "util/settingsfolderlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>

namespace tarvo {

namespace {

const QString kLockFileName = QStringLiteral("tarvo.lock");

// Held open until the process ends; never inherited by a child, which
// would otherwise keep the folder locked after a crash.
int s_lockFd = -1;

} // namespace

SettingsFolderLock lockSettingsFolder(const QString& folder, QString* pError) {
    const QString path = QDir(folder).filePath(kLockFileName);
    const int fd = ::open(QFile::encodeName(path).constData(),
            O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
            0600);
    if (fd < 0) {
        *pError = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return SettingsFolderLock::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        *pError = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
        return error == EWOULDBLOCK ? SettingsFolderLock::InUse : SettingsFolderLock::Unavailable;
    }
    s_lockFd = fd;
    return SettingsFolderLock::Held;
}

} // namespace tarvo
