#include "util/savefile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "util/logger.h"

namespace tarvo {

namespace {

const tarvo::Logger kLogger("SaveFile");

const QString kTempInfix = QStringLiteral(".tarvo-save-");
constexpr int kTempSuffixLength = 6;
const char kTempSuffixCharacters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The temporary files that saves of this program are writing now: a
// leftover search beside another save never takes them. A save also holds
// an exclusive lock on its file until it is in place, which a leftover
// search of another process finds taken: only a file whose writer has
// gone (ended, killed) is a leftover.
std::mutex s_activeMutex;
QSet<QString> s_activeTempFiles;

void setError(QString* pErrorString, const QString& text) {
    if (pErrorString) {
        *pErrorString = text;
    }
}

QString errnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool isTempSuffix(const QString& suffix) {
    if (suffix.size() != kTempSuffixLength) {
        return false;
    }
    for (const QChar ch : suffix) {
        if (ch.unicode() > 0x7F ||
                !std::strchr(kTempSuffixCharacters, static_cast<char>(ch.unicode()))) {
            return false;
        }
    }
    return true;
}

// With s_activeMutex held. Removes the file at path when it is a regular
// file that no save holds; true when removed.
bool removeIfLeftover(const QString& path) {
    if (s_activeTempFiles.contains(path)) {
        return false;
    }
    struct stat status;
    const QByteArray encoded = QFile::encodeName(path);
    if (::lstat(encoded.constData(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    const int fd = ::open(encoded.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // A save of another process holds it. Otherwise it is held while it
    // is removed, so that its writer, if it just made it, finds it gone
    // once it has the lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        return false;
    }
    const bool unlinked = ::unlink(encoded.constData()) == 0;
    const QString error = unlinked ? QString() : errnoText();
    ::close(fd);
    if (unlinked) {
        kLogger.info() << "Removed a file of an unfinished save:" << path;
    } else {
        kLogger.warning() << "Failed to remove a file of an unfinished save:" << path << error;
    }
    return unlinked;
}

// With s_activeMutex held.
int removeLeftoversLocked(const QString& fileName) {
    const QFileInfo fileInfo(fileName);
    const QDir dir = fileInfo.absoluteDir();
    const QString prefix = fileInfo.fileName() + kTempInfix;
    int removed = 0;
    const QStringList names = dir.entryList(QStringList{prefix + QLatin1Char('*')},
            QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (name.startsWith(prefix) && isTempSuffix(name.mid(prefix.size())) &&
                removeIfLeftover(dir.filePath(name))) {
            ++removed;
        }
    }
    return removed;
}

// A rename is durable only once its folder is written: until then a power
// cut may bring back the old file beside the new temporary one, which the
// next start removes.
bool syncFolderOf(const QString& fileName, QString* pErrorString) {
    const QString folder = QFileInfo(fileName).absolutePath();
    const int fd = ::open(QFile::encodeName(folder).constData(),
            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A file system that cannot sync a folder (EINVAL) writes its renames
    // by itself.
    if (fd < 0 || (::fsync(fd) != 0 && errno != EINVAL)) {
        setError(pErrorString, errnoText());
        kLogger.warning() << "Failed to write the folder of" << fileName << errnoText();
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    ::close(fd);
    return true;
}

// A device or pipe has no folder entry that a new file could replace. An
// owner-only file gets its mode before it is cut short and written.
bool writeInPlace(const QString& fileName,
        const std::function<bool(QIODevice*)>& writer,
        QString* pErrorString,
        bool ownerOnly = false) {
    QFile file(fileName);
    if (ownerOnly) {
        const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            setError(pErrorString, errnoText());
            return false;
        }
        if (::fchmod(fd, 0600) != 0 || ::ftruncate(fd, 0) != 0) {
            setError(pErrorString, errnoText());
            ::close(fd);
            return false;
        }
        if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            setError(pErrorString, file.errorString());
            return false;
        }
    } else if (!file.open(QIODevice::WriteOnly)) {
        setError(pErrorString, file.errorString());
        return false;
    }
    const bool written = writer(&file) && file.flush() &&
            (::fsync(file.handle()) == 0 || errno == EINVAL);
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        setError(pErrorString, file.errorString());
        return false;
    }
    return true;
}

// The file a save replaces: the last target of a chain of links.
QString resolveLinks(const QString& fileName) {
    QFileInfo fileInfo(fileName);
    for (int depth = 0; depth < 128 && fileInfo.isSymLink(); ++depth) {
        fileInfo.setFile(fileInfo.symLinkTarget());
    }
    return fileInfo.isSymLink() ? fileName : fileInfo.filePath();
}

// Creates a new temporary file beside the target; -1 with errno set.
int createTempFile(const QString& targetName, mode_t mode, QString* pTempName) {
    QRandomGenerator* pRandom = QRandomGenerator::global();
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = targetName + kTempInfix;
        for (int i = 0; i < kTempSuffixLength; ++i) {
            name += QLatin1Char(kTempSuffixCharacters[pRandom->bounded(
                    static_cast<int>(sizeof(kTempSuffixCharacters) - 1))]);
        }
        const int fd = ::open(QFile::encodeName(name).constData(),
                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) {
            return fd;
        }
        if (fd < 0) {
            continue;
        }
        // Locked until the save is over (see s_activeTempFiles), where the
        // file system has locks. Another process's leftover search may have
        // taken it in the moment before: then another name.
        struct stat status;
        if (::flock(fd, LOCK_EX) != 0 || (::fstat(fd, &status) == 0 && status.st_nlink > 0)) {
            *pTempName = name;
            return fd;
        }
        ::close(fd);
    }
    return -1;
}

// Removes the temporary file unless it was renamed into place.
class TempFile {
  public:
    explicit TempFile(QString name)
            : m_name(std::move(name)) {
        std::lock_guard<std::mutex> lock(s_activeMutex);
        s_activeTempFiles.insert(m_name);
    }
    ~TempFile() {
        if (!m_renamed) {
            ::unlink(QFile::encodeName(m_name).constData());
        }
        std::lock_guard<std::mutex> lock(s_activeMutex);
        s_activeTempFiles.remove(m_name);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool renameTo(const QString& targetName) {
        m_renamed = ::rename(QFile::encodeName(m_name).constData(),
                            QFile::encodeName(targetName).constData()) == 0;
        return m_renamed;
    }

  private:
    const QString m_name;
    bool m_renamed = false;
};

} // namespace

namespace {

bool save(const QString& fileName,
        const std::function<bool(QIODevice*)>& writer,
        QString* pErrorString,
        bool ownerOnly) {
    const QFileInfo fileInfo(fileName);
    if (fileInfo.exists() && !fileInfo.isFile() && !fileInfo.isDir()) {
        return writeInPlace(fileName, writer, pErrorString);
    }
    const QString targetName = resolveLinks(fileName);
    const QFileInfo targetInfo(targetName);
    if (targetInfo.isDir()) {
        setError(pErrorString, QStringLiteral("Filename refers to a directory"));
        return false;
    }
    if (targetInfo.exists() && !targetInfo.isWritable()) {
        setError(pErrorString, QStringLiteral("Existing file %1 is not writable").arg(targetName));
        return false;
    }
    // A new file gets the usual permissions less the umask; a replaced one
    // keeps its own.
    struct stat status;
    const bool exists = ::stat(QFile::encodeName(targetName).constData(), &status) == 0;
    // A file that holds secrets is its owner's alone, from its first byte.
    const mode_t mode = ownerOnly ? 0600 : exists ? (status.st_mode & 07777) : 0666;
    QString tempName;
    int fd;
    {
        std::lock_guard<std::mutex> lock(s_activeMutex);
        removeLeftoversLocked(targetName);
        fd = createTempFile(targetName, mode, &tempName);
        if (fd >= 0) {
            s_activeTempFiles.insert(tempName);
        }
    }
    if (fd < 0) {
        if ((errno == EACCES || errno == EROFS) && exists) {
            // The folder takes no new file, but the file itself is writable.
            return writeInPlace(targetName, writer, pErrorString, ownerOnly);
        }
        setError(pErrorString, errnoText());
        return false;
    }
    // Registered above already, so that no leftover search takes it.
    TempFile tempFile(tempName);
    if ((exists || ownerOnly) && ::fchmod(fd, mode) != 0) {
        kLogger.warning() << "Failed to keep the permissions of" << targetName << errnoText();
    }
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        setError(pErrorString, file.errorString());
        return false;
    }
    if (!writer(&file) || !file.flush() || file.error() != QFileDevice::NoError) {
        setError(pErrorString, file.errorString());
        return false;
    }
    if (::fsync(fd) != 0) {
        setError(pErrorString, errnoText());
        return false;
    }
    // In place before it is closed, which lets its lock go.
    if (!tempFile.renameTo(targetName)) {
        setError(pErrorString, errnoText());
        return false;
    }
    const bool synced = syncFolderOf(targetName, pErrorString);
    file.close();
    return synced;
}

} // namespace

bool saveFileWhole(const QString& fileName,
        const std::function<bool(QIODevice*)>& writer,
        QString* pErrorString) {
    return save(fileName, writer, pErrorString, false);
}

bool saveFileWholeOwnerOnly(const QString& fileName,
        const std::function<bool(QIODevice*)>& writer,
        QString* pErrorString) {
    return save(fileName, writer, pErrorString, true);
}

bool saveFileWhole(const QString& fileName, const QByteArray& bytes, QString* pErrorString) {
    return saveFileWhole(
            fileName,
            [&bytes](QIODevice* pDevice) { return pDevice->write(bytes) == bytes.size(); },
            pErrorString);
}

bool saveFileWholeOwnerOnly(
        const QString& fileName, const QByteArray& bytes, QString* pErrorString) {
    return saveFileWholeOwnerOnly(
            fileName,
            [&bytes](QIODevice* pDevice) { return pDevice->write(bytes) == bytes.size(); },
            pErrorString);
}

int removeSaveLeftovers(const QString& fileName) {
    std::lock_guard<std::mutex> lock(s_activeMutex);
    return removeLeftoversLocked(resolveLinks(fileName));
}

int removeSaveLeftoversIn(const QString& folder) {
    std::lock_guard<std::mutex> lock(s_activeMutex);
    int removed = 0;
    // Links are not followed: what they point to is not the folder's.
    QDirIterator it(folder,
            QStringList{QLatin1Char('*') + kTempInfix + QLatin1Char('*')},
            QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        const int infix = name.lastIndexOf(kTempInfix);
        if (infix > 0 && isTempSuffix(name.mid(infix + kTempInfix.size())) &&
                !it.fileInfo().isSymLink() && removeIfLeftover(path)) {
            ++removed;
        }
    }
    return removed;
}

} // namespace tarvo
