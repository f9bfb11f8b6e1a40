#include "library/playlistentryresolver.h"

#include <QDir>
#include <QFileInfo>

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
    const QString inBase = QDir(m_basePath).filePath(path);
    if (fileExists(inBase)) {
        return inBase;
    }
    return QString();
}

bool PlaylistEntryResolver::fileExists(const QString& path) {
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QString name = info.fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        return false;
    }
    auto listing = m_listings.constFind(folder);
    if (listing != m_listings.constEnd()) {
        return listing->contains(name);
    }
    int& lookups = m_lookups[folder];
    ++lookups;
    if (lookups < 2) {
        return info.isFile();
    }
    // Regular files and links to them; no folders, broken links or
    // devices.
    const QStringList names = QDir(folder).entryList(
            QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    QSet<QString>& set = m_listings[folder];
    set.reserve(names.size());
    for (const QString& entry : names) {
        set.insert(entry);
    }
    return set.contains(name);
}
