#include "library/playlistentryresolver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <dirent.h>
#endif

namespace {

// The names of the regular files in the folder, and of links to them.
QSet<QString> listFiles(const QString& folder) {
    QSet<QString> names;
#ifdef Q_OS_UNIX
    // readdir gives the type of most entries without a look-up of each.
    DIR* pDir = opendir(QFile::encodeName(folder).constData());
    if (!pDir) {
        return names;
    }
    while (const dirent* pEntry = readdir(pDir)) {
        const QString name = QFile::decodeName(pEntry->d_name);
        if (pEntry->d_type == DT_REG) {
            names.insert(name);
        } else if (pEntry->d_type == DT_LNK || pEntry->d_type == DT_UNKNOWN) {
            if (QFileInfo(folder + name).isFile()) {
                names.insert(name);
            }
        }
    }
    closedir(pDir);
#else
    const QStringList entries = QDir(folder).entryList(
            QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& entry : entries) {
        names.insert(entry);
    }
#endif
    return names;
}

} // namespace

PlaylistEntryResolver::PlaylistEntryResolver(const QString& basePath)
        : m_basePath(basePath) {
}

QString PlaylistEntryResolver::resolve(const QString& path) {
    if (path.isEmpty()) {
        return QString();
    }
    if (fileExists(path)) {
        return path;
    }
    // As QDir(basePath).filePath(path).
    QString inBase;
    if (QDir::isAbsolutePath(path) || m_basePath.isEmpty()) {
        inBase = path;
    } else if (m_basePath.endsWith(QLatin1Char('/'))) {
        inBase = m_basePath + path;
    } else {
        inBase = m_basePath + QLatin1Char('/') + path;
    }
    if (inBase != path && fileExists(inBase)) {
        return inBase;
    }
    return QString();
}

bool PlaylistEntryResolver::fileExists(const QString& path) {
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        return false;
    }
    // Keyed by the folder as the path names it; a relative one is below
    // the working folder.
    const QString folder = path.left(slash + 1);
    const auto listing = m_listings.constFind(folder);
    if (listing != m_listings.constEnd()) {
        return listing->contains(name);
    }
    int& lookups = m_lookups[folder];
    ++lookups;
    if (lookups < 2) {
        return QFileInfo(path).isFile();
    }
    QString absoluteFolder = folder;
    if (!QDir::isAbsolutePath(folder)) {
        absoluteFolder.prepend(QDir::currentPath() + QLatin1Char('/'));
    }
    // No folders, broken links or devices.
    return m_listings.insert(folder, listFiles(absoluteFolder))->contains(name);
}
