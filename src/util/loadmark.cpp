/*
 * Keeps a small file on disk for as long as a load runs. Scope sets the mark when it is made and
 * clears it when it goes, while found reads back a name left by an earlier run, so it must be
 * called before a new set replaces that name. With an empty settings path, set, clear and found
 * return without touching the disk.
 */
#include "util/loadmark.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "util/logger.h"
#include "util/savefile.h"

namespace tarvo {

namespace {

const Logger kLogger("LoadMark");

// What a mark may name: a path. A longer file is no mark of ours.
constexpr qint64 kMaxMarkBytes = 64 * 1024;

QString markFileName(LoadMark::Kind kind) {
    switch (kind) {
    case LoadMark::Kind::Skin:
        return QStringLiteral("loading-skin.mark");
    case LoadMark::Kind::Preset:
        return QStringLiteral("loading-preset.mark");
    }
    return QString();
}

// Syncing a file does not by itself make its folder entry durable, so a new or removed name needs
// the folder synced too.
void syncFolder(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    ::fsync(fd);
    ::close(fd);
}

} // namespace

LoadMark::LoadMark(const QString& settingsPath, Kind kind)
        : m_fileName(settingsPath.isEmpty()
                          ? QString()
                          : QDir(settingsPath).filePath(markFileName(kind))) {
}

bool LoadMark::set(const QString& what) const {
    if (m_fileName.isEmpty()) {
        return false;
    }
    QString error;
    if (!saveFileWholeOwnerOnly(m_fileName, what.toUtf8(), &error)) {
        kLogger.warning() << "Cannot write" << m_fileName << error;
        return false;
    }
    syncFolder(QFileInfo(m_fileName).absolutePath());
    return true;
}

void LoadMark::clear() const {
    if (m_fileName.isEmpty() || !QFile::exists(m_fileName)) {
        return;
    }
    if (!QFile::remove(m_fileName)) {
        kLogger.warning() << "Cannot remove" << m_fileName;
        return;
    }
    syncFolder(QFileInfo(m_fileName).absolutePath());
}

QString LoadMark::found() const {
    if (m_fileName.isEmpty()) {
        return QString();
    }
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    const QByteArray bytes = file.read(kMaxMarkBytes);
    return QString::fromUtf8(bytes).trimmed();
}

// Keeps a reference to the mark, which must therefore outlive the scope.
LoadMark::Scope::Scope(const LoadMark& mark, const QString& what)
        : m_mark(mark),
          m_set(mark.set(what)) {
}

// Leaving by an exception clears the mark too; a crash or kill does not get here, so the mark
// stays.
LoadMark::Scope::~Scope() {
    if (m_set) {
        m_mark.clear();
    }
}

} // namespace tarvo
