/*
 * Turns file names into readable files while limiting where they may lie and how large they may
 * be. resolve() maps a name to a canonical path inside the caller's folders; open() and read()
 * take a path as it is, without a folder check, and test type and size on the descriptor they
 * opened. readNamed() chains resolve() and read() and so applies both kinds of check. Names of Qt
 * resources branch off early and skip the folder check. No state is kept between calls.
 */
#include "util/outsidefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr qint64 kMiB = 1024 * 1024;

bool isResourceName(const QString& name) {
    return name.startsWith(QLatin1String(":/")) || name.startsWith(QLatin1String("qrc:/"));
}

// Cuts "qrc:/a.png" to ":/a.png", the form QFile understands; the colon stays.
QString resourcePath(const QString& name) {
    return name.startsWith(QLatin1String("qrc:")) ? name.mid(3) : name;
}

QString capText(qint64 bytes) {
    return QStringLiteral("%1 bytes").arg(bytes);
}

// Returns false in every case, so that callers can report and leave in one statement; a null
// pError just drops the message.
bool fail(QString* pError, const QString& message) {
    if (pError) {
        *pError = message;
    }
    return false;
}

// A Qt resource is part of the program: only its size is checked.
bool readResource(const QString& path, OutsideFile::Kind kind, QByteArray* pBytes,
        QString* pError) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(pError, QStringLiteral("%1: no such file").arg(path));
    }
    const qint64 cap = OutsideFile::maxBytes(kind);
    if (file.size() > cap) {
        return fail(pError,
                QStringLiteral("%1: %2 of %3 bytes is larger than the limit of %4")
                        .arg(path, OutsideFile::kindName(kind))
                        .arg(file.size())
                        .arg(capText(cap)));
    }
    *pBytes = file.readAll();
    return true;
}

} // namespace

qint64 OutsideFile::maxBytes(Kind kind) {
    switch (kind) {
    case Kind::Xml:
        return 4 * kMiB;
    case Kind::Style:
        return 2 * kMiB;
    case Kind::Script:
        return 4 * kMiB;
    case Kind::Image:
        return 16 * kMiB;
    case Kind::Playlist:
        return 4 * kMiB;
    case Kind::Library:
        return 256 * kMiB;
    }
    // Reached only by a value outside the enumeration; a cap of 0 then refuses every file that is
    // not empty.
    return 0;
}

QString OutsideFile::kindName(Kind kind) {
    switch (kind) {
    case Kind::Xml:
        return QStringLiteral("XML file");
    case Kind::Style:
        return QStringLiteral("style sheet");
    case Kind::Script:
        return QStringLiteral("script file");
    case Kind::Image:
        return QStringLiteral("picture");
    case Kind::Playlist:
        return QStringLiteral("playlist");
    case Kind::Library:
        return QStringLiteral("library file");
    }
    return QString();
}

QStringList OutsideFile::canonicalFolders(const QStringList& folders) {
    QStringList result;
    for (const QString& folder : folders) {
        if (folder.isEmpty()) {
            continue;
        }
        // A folder made later is taken as named: a link put in its place
        // then leads its files outside, which the check of each file sees.
        QString canonical = QFileInfo(folder).canonicalFilePath();
        if (canonical.isEmpty()) {
            // cleanPath also drops a trailing slash, which isInside() relies on when it looks for
            // the slash right behind the folder.
            canonical = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
        }
        if (!result.contains(canonical)) {
            result.append(canonical);
        }
    }
    return result;
}

// Compares text only, so both sides must already be canonical. The slash test keeps
// "/data/skin2/a.png" out of "/data/skin", and the folder itself does not count as inside. The
// root is handled apart because its name already ends in the slash.
bool OutsideFile::isInside(const QString& path, const QStringList& folders) {
    for (const QString& folder : folders) {
        if (folder == QLatin1String("/") ||
                (path.startsWith(folder) && path.size() > folder.size() &&
                        path.at(folder.size()) == QLatin1Char('/'))) {
            return true;
        }
    }
    return false;
}

// The first candidate that exists decides: if it is refused, later folders are not tried.
// Found::No leaves pError untouched, so the caller has to supply a message; Found::Refused has
// already reported one. pPath is written only for Found::Yes.
OutsideFile::Found OutsideFile::resolve(const QString& name, const QStringList& folders,
        QString* pPath, QString* pError) {
    if (name.isEmpty()) {
        return Found::No;
    }
    // Must come before the search path test below, which would take "qrc" for a search path
    // prefix.
    if (isResourceName(name)) {
        const QString path = resourcePath(name);
        if (!QFileInfo(path).isFile()) {
            return Found::No;
        }
        *pPath = path;
        return Found::Yes;
    }
    QStringList searched = folders;
    QString rest = name;
    const int colon = name.indexOf(QLatin1Char(':'));
    const int slash = name.indexOf(QLatin1Char('/'));
    // A colon counts as a prefix only ahead of the first slash: "skin:img/a.png" splits into
    // "skin" and "img/a.png", while "img/a:b.png" stays a plain relative path.
    if (colon > 0 && (slash < 0 || colon < slash)) {
        // A Qt search path: its folders, each of which must be allowed.
        searched = QDir::searchPaths(name.left(colon));
        rest = name.mid(colon + 1);
        if (searched.isEmpty()) {
            fail(pError,
                    QStringLiteral("%1: names no folder the program reads from").arg(name));
            return Found::Refused;
        }
    }
    // Built from the caller's folders even when a search path supplies the candidates, so
    // registering a search path does not widen what may be read.
    const QStringList allowed = canonicalFolders(folders);
    QStringList candidates;
    // An absolute path is the sole candidate, but it still has to pass the folder check below.
    if (QDir::isAbsolutePath(rest)) {
        candidates.append(rest);
    } else {
        for (const QString& folder : searched) {
            candidates.append(QDir(folder).filePath(rest));
        }
    }
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (!info.exists() && !info.isSymLink()) {
            continue;
        }
        const QString canonical = info.canonicalFilePath();
        if (canonical.isEmpty()) {
            // A link to nothing.
            continue;
        }
        // Tested on the canonical path, where ".." and links are already resolved, so neither can
        // lead out of the folders unnoticed.
        if (!isInside(canonical, allowed)) {
            fail(pError,
                    QStringLiteral("%1: is outside the folders the program reads such files "
                                   "from (%2)")
                            .arg(name, folders.join(QStringLiteral(", "))));
            return Found::Refused;
        }
        if (!QFileInfo(canonical).isFile()) {
            fail(pError, QStringLiteral("%1: is no regular file").arg(name));
            return Found::Refused;
        }
        *pPath = canonical;
        return Found::Yes;
    }
    return Found::No;
}

namespace {

// Depends on errno, so it has to run before another system call, such as close(), can overwrite
// it.
QString errnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The file opened without blocking (a FIFO never waits) and checked on the
// opened descriptor: a regular file of at most the kind's cap. -1 when
// refused.
int openChecked(const QString& path, OutsideFile::Kind kind, qint64* pSize, QString* pError) {
    const QByteArray encoded = QFile::encodeName(path);
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile, and O_NOCTTY keeps a
    // terminal opened by this name from becoming the controlling one.
    const int fd = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        fail(pError, QStringLiteral("%1: %2").arg(path, errnoText()));
        return -1;
    }
    struct stat status;
    QString refusal;
    if (::fstat(fd, &status) != 0) {
        refusal = QStringLiteral("%1: %2").arg(path, errnoText());
    } else if (!S_ISREG(status.st_mode)) {
        refusal = QStringLiteral("%1: is no regular file").arg(path);
    } else if (status.st_size > OutsideFile::maxBytes(kind)) {
        refusal = QStringLiteral("%1: %2 of %3 bytes is larger than the limit of %4")
                          .arg(path, OutsideFile::kindName(kind))
                          .arg(static_cast<qint64>(status.st_size))
                          .arg(capText(OutsideFile::maxBytes(kind)));
    }
    // Shared exit of the three refusals: the descriptor is closed here, after the message with its
    // errno text has been composed. On success it passes to the caller, who must close it.
    if (!refusal.isEmpty()) {
        ::close(fd);
        fail(pError, refusal);
        return -1;
    }
    *pSize = static_cast<qint64>(status.st_size);
    return fd;
}

} // namespace

bool OutsideFile::open(QFile* pFile, Kind kind, QString* pError, QIODevice::OpenMode mode) {
    const QString path = pFile->fileName();
    if (isResourceName(path)) {
        return pFile->open(QIODevice::ReadOnly | mode) ||
                fail(pError, QStringLiteral("%1: no such file").arg(path));
    }
    qint64 size = 0;
    const int fd = openChecked(path, kind, &size, pError);
    if (fd < 0) {
        return false;
    }
    // AutoCloseHandle hands the descriptor to the QFile once this succeeds; after a failure it
    // still has to be closed here.
    if (!pFile->open(fd, QIODevice::ReadOnly | mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(pError, QStringLiteral("%1: %2").arg(path, pFile->errorString()));
    }
    return true;
}

bool OutsideFile::read(const QString& path, Kind kind, QByteArray* pBytes, QString* pError) {
    if (isResourceName(path)) {
        return readResource(resourcePath(path), kind, pBytes, pError);
    }
    const qint64 cap = maxBytes(kind);
    qint64 size = 0;
    const int fd = openChecked(path, kind, &size, pError);
    if (fd < 0) {
        return false;
    }
    // Closes the descriptor on every return below, errors included.
    struct Closer {
        int fd;
        ~Closer() {
            ::close(fd);
        }
    } closer{fd};
    // One byte more than the cap tells a file that grew.
    QByteArray bytes;
    // For a file of 100 bytes the buffer holds 101: the first read usually brings 100, the next
    // one 0, which ends the loop. The largest cap, 256 MiB, plus one still fits an int.
    bytes.resize(static_cast<int>(size) + 1);
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t got =
                ::read(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
        // A signal interrupted the call before any data came; nothing is lost by repeating it.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return fail(pError, QStringLiteral("%1: %2").arg(path, errnoText()));
        }
        if (got == 0) {
            break;
        }
        done += got;
        // A full buffer means the file holds more than fstat() reported. It doubles, but never
        // beyond cap + 1, so the loop ends there at the latest and memory stays bounded.
        if (done == bytes.size() && done <= cap) {
            bytes.resize(static_cast<int>(std::min(cap + 1, done * 2)));
        }
    }
    if (done > cap) {
        return fail(pError,
                QStringLiteral("%1: %2 grows past the limit of %3")
                        .arg(path, kindName(kind), capText(cap)));
    }
    // Trims the spare byte, and more if the file shrank after its size was taken. pBytes is
    // assigned only now, so a failed read leaves it as it was.
    bytes.resize(static_cast<int>(done));
    *pBytes = std::move(bytes);
    return true;
}

// pPath may be null; otherwise it receives the resolved path even when the read after it fails.
bool OutsideFile::readNamed(const QString& name, const QStringList& folders, Kind kind,
        QByteArray* pBytes, QString* pError, QString* pPath) {
    QString path;
    switch (resolve(name, folders, &path, pError)) {
    case Found::No:
        return fail(pError, QStringLiteral("%1: no such file").arg(name));
    case Found::Refused:
        return false;
    case Found::Yes:
        break;
    }
    if (pPath) {
        *pPath = path;
    }
    return read(path, kind, pBytes, pError);
}
